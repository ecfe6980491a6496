#include "db/give_up.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

}  // namespace
