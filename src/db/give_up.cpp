#include "db/give_up.h"

#include "db/connection_info.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

ServerAction PlanGiveUp(GiveUpCause cause, GiveUpPoint point, bool sessionEnded) {
  switch (point) {
    case GiveUpPoint::Outside:
      // A broken connection left nothing running that holds a lock; a silent one
      // may have left a slow statement running on.
      return cause == GiveUpCause::Silence && !sessionEnded ? ServerAction::StopStatement : ServerAction::None;
    case GiveUpPoint::InTransaction:
      // The server never hears of a close on a path that died, and would keep the
      // session with its transaction's locks until its own idle bound.
      return sessionEnded ? ServerAction::None : ServerAction::EndSession;
    case GiveUpPoint::AtCommit:
      // Also where the server ended the session itself: it may have done so after
      // the commit.
      return ServerAction::LearnCommit;
    case GiveUpPoint::AtRollback:
      return cause == GiveUpCause::Silence && !sessionEnded ? ServerAction::Look : ServerAction::None;
  }
  return ServerAction::None;
}

int GiveUpBoundMs(int answerMs) {
  // Without an answer bound the second connection still waits only briefly.
  return std::max(1, CutCancelMs(answerMs > 0 ? answerMs : 6000));
}

bool IsIdDigits(const std::string& text) {
  return !text.empty() && text.size() < 24 && text.find_first_not_of("0123456789") == std::string::npos;
}

namespace {

// The give-up threads still at work, and until when the exit waits for them.
struct GiveUpThreads {
  std::mutex lock;
  std::condition_variable done;
  int running = 0;
  std::chrono::steady_clock::time_point latest;
};

GiveUpThreads& Threads() {
  // Never destroyed: a thread may end after the exit stopped waiting for it.
  static auto* threads = new GiveUpThreads;
  return *threads;
}

void WaitForGiveUpThreads() {
  GiveUpThreads& threads = Threads();
  std::unique_lock<std::mutex> guard(threads.lock);
  threads.done.wait_until(guard, threads.latest, [&] { return threads.running == 0; });
}

}  // namespace

void StartGiveUpThread(int boundMs, std::function<void()> work) {
  static std::once_flag atExit;
  // Registered after whatever the work uses was set up, so it runs before that
  // is torn down.
  std::call_once(atExit, [] { std::atexit(WaitForGiveUpThreads); });
  GiveUpThreads& threads = Threads();
  {
    std::lock_guard<std::mutex> guard(threads.lock);
    ++threads.running;
    threads.latest = std::max(threads.latest, std::chrono::steady_clock::now() +
                                                  std::chrono::milliseconds(2 * std::max(boundMs, 0) + 1000));
  }
  std::thread([work = std::move(work)] {
    work();
    GiveUpThreads& threads = Threads();
    std::lock_guard<std::mutex> guard(threads.lock);
    if (--threads.running == 0) threads.done.notify_all();
  }).detach();
}

GiveUpFindings CarryOutGiveUp(ServerAction action, int boundMs,
                              std::function<GiveUpFindings(ServerAction, const GiveUpReport&)> work) {
  if (action == ServerAction::None || !work) return GiveUpFindings();
  struct Shared {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool late = false;
    GiveUpFindings findings;

    void keep(const GiveUpFindings& found, bool last) {
      std::lock_guard<std::mutex> guard(lock);
      if (late) return;
      findings = found;
      finished = finished || last;
      if (last) done.notify_all();
    }
  };
  auto shared = std::make_shared<Shared>();
  StartGiveUpThread(boundMs, [shared, action, work = std::move(work)] {
    const GiveUpReport report = [shared](const GiveUpFindings& found) { shared->keep(found, false); };
    shared->keep(work(action, report), true);
  });
  std::unique_lock<std::mutex> guard(shared->lock);
  shared->done.wait_for(guard, std::chrono::milliseconds(boundMs > 0 ? boundMs : 0),
                        [&] { return shared->finished; });
  shared->late = true;
  return shared->findings;
}

namespace {

// The beginning of that failure's text, by which it is told again.
constexpr const char* kPoolWithoutSessionLead = "The pooler took the login but no server session answered it";

}  // namespace

wxString PoolWithoutSessionFailure(int seconds) {
  return wxString::Format("%s within %d s (every session of its pool is busy, or the database server behind the "
                          "pooler does not answer); the connection was closed.",
                          kPoolWithoutSessionLead, seconds);
}

bool IsPoolFullFailure(const wxString& failure) { return failure.Contains("query_wait_timeout"); }

bool IsPoolWithoutSessionFailure(const wxString& failure) { return failure.Contains(kPoolWithoutSessionLead); }

void NoteGiveUp(GiveUpCause cause, const GiveUpFindings& findings, DbQueryResult* result) {
  result->connectionLost = true;
  if (cause == GiveUpCause::Silence) result->answerTimedOut = true;
  result->serverAlive = findings.found != ServerFound::NoAnswer;
  result->pathDied = findings.found == ServerFound::NotRunning;
  result->heldSuspect = cause == GiveUpCause::Silence && (result->pathDied || findings.found == ServerFound::Reached);
  result->poolerWithoutSession = findings.found == ServerFound::Refused && findings.poolerWithoutSession;
  result->commitFate = findings.fate;
}
