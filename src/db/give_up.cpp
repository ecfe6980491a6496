#include "db/give_up.h"

#include "db/connection_info.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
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
  std::thread([shared, action, work = std::move(work)] {
    const GiveUpReport report = [shared](const GiveUpFindings& found) { shared->keep(found, false); };
    shared->keep(work(action, report), true);
  }).detach();
  std::unique_lock<std::mutex> guard(shared->lock);
  shared->done.wait_for(guard, std::chrono::milliseconds(boundMs > 0 ? boundMs : 0),
                        [&] { return shared->finished; });
  shared->late = true;
  return shared->findings;
}

void NoteGiveUp(GiveUpCause cause, const GiveUpFindings& findings, DbQueryResult* result) {
  result->connectionLost = true;
  if (cause == GiveUpCause::Silence) result->answerTimedOut = true;
  result->serverAlive = findings.found != ServerFound::NoAnswer;
  result->pathDied = findings.found == ServerFound::NotRunning;
  result->commitFate = findings.fate;
}
