#include "db/give_up.h"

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

GiveUpFindings CarryOutGiveUp(ServerAction action, int boundMs, std::function<GiveUpFindings(ServerAction)> work) {
  if (action == ServerAction::None || !work) return GiveUpFindings();
  struct Shared {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    GiveUpFindings findings;
  };
  auto shared = std::make_shared<Shared>();
  std::thread([shared, action, work = std::move(work)] {
    const GiveUpFindings findings = work(action);
    std::lock_guard<std::mutex> guard(shared->lock);
    shared->finished = true;
    shared->findings = findings;
    shared->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> guard(shared->lock);
  shared->done.wait_for(guard, std::chrono::milliseconds(boundMs > 0 ? boundMs : 0),
                        [&] { return shared->finished; });
  return shared->finished ? shared->findings : GiveUpFindings();
}

void NoteGiveUp(GiveUpCause cause, const GiveUpFindings& findings, DbQueryResult* result) {
  result->connectionLost = true;
  if (cause == GiveUpCause::Silence) result->answerTimedOut = true;
  result->serverAlive = findings.found != ServerFound::NoAnswer;
  result->pathDied = findings.found == ServerFound::NotRunning;
  result->commitFate = findings.fate;
}
