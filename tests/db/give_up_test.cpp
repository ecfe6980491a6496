#include "db/give_up.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The second connection's work as the bound finds it: what it answered before the
// bound, and whether a later question was still waiting when the bound ran out.
struct WorkRow {
  const char* name;
  bool answersBeforeTheBound;
  bool outlivesTheBound;
  ServerFound found;
  CommitFate fate;
};

class GiveUpBound : public ::testing::TestWithParam<WorkRow> {};

TEST_P(GiveUpBound, WhatTheServerAnsweredWithinTheBoundCounts) {
  const WorkRow& row = GetParam();
  const int boundMs = 200;
  // Lets the work end once the test is done with it.
  auto released = std::make_shared<std::atomic<bool>>(false);
  auto ended = std::make_shared<std::atomic<bool>>(false);
  const Clock::time_point start = Clock::now();
  const GiveUpFindings findings =
      CarryOutGiveUp(ServerAction::LearnCommit, boundMs, [&row, released, ended](ServerAction, const GiveUpReport& report) {
        GiveUpFindings found;
        if (row.answersBeforeTheBound) {
          found.found = ServerFound::StillRunning;
          report(found);
        }
        if (row.outlivesTheBound) {
          // The next question's answer comes after the bound, and says otherwise.
          while (!*released) std::this_thread::sleep_for(std::chrono::milliseconds(5));
          found.found = ServerFound::NotRunning;
          found.fate = CommitFate::NotStored;
          report(found);
        } else {
          found.fate = CommitFate::Stored;
        }
        *ended = true;
        return found;
      });
  const double waitedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  *released = true;
  while (!*ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  EXPECT_EQ(findings.found, row.found);
  EXPECT_EQ(findings.fate, row.fate);
  EXPECT_LT(waitedMs, boundMs + 150.0);
  if (row.outlivesTheBound) {
    EXPECT_GE(waitedMs, boundMs - 5.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Work, GiveUpBound,
    ::testing::Values(WorkRow{"AnsweredThenCutByTheBound", true, true, ServerFound::StillRunning, CommitFate::Unknown},
                      WorkRow{"NothingAnsweredWithinTheBound", false, true, ServerFound::NoAnswer, CommitFate::Unknown},
                      WorkRow{"FinishedWithinTheBound", true, false, ServerFound::StillRunning, CommitFate::Stored}),
    [](const ::testing::TestParamInfo<WorkRow>& info) { return std::string(info.param.name); });

// The program exits while a give-up's thread is still at work (inside a client
// library, which the exit tears down): the exit waits for it within its bound.
TEST(GiveUpThreads, TheExitWaitsForTheWorkWithinItsBound) {
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(done[0]);
    StartGiveUpThread(1000, [out = done[1]] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const char finished = 1;
      (void)!write(out, &finished, 1);
    });
    std::exit(0);
  }
  close(done[1]);
  char finished = 0;
  const ssize_t read = ::read(done[0], &finished, 1);
  close(done[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(read, 1);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
