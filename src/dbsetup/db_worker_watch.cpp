/*
 * A thread of its own wakes every 100 ms until Finish and picks one status line for the run: a
 * silent server first, else a SQLite file noted as held within the last 400 ms, else the clean-up.
 * It sends that line through tell only when its text or kind changed. NoteFileHeld and
 * NoteCleaningUp come from the run's thread and share lock_ with the loop, which lets the lock go
 * while it builds and tells the line. ServerSilence asks the StatementWatch, and gives the
 * statement up instead when the run is stopped or the program is exiting.
 */
#include "dbsetup/db_worker_watch.h"

#include "app/common/i18n.h"
#include "app/common/worker_registry.h"
#include "dbsetup/append_db_log.h"

namespace {

using Clock = std::chrono::steady_clock;

// The busy handler pauses at most 100 ms between its tries: a longer quiet means
// the wait is over.
constexpr auto kFileHeldQuiet = std::chrono::milliseconds(400);
// At each tick, a note older than kFileHeldQuiet ends the held-file line: noted at 0 ms and
// checked at 400 ms, 400 < 400 is false, so that line goes.
constexpr auto kTick = std::chrono::milliseconds(100);

// Short enough for one line beside "Przerwij".
wxString SilenceText(int seconds, ServerFound found) {
  switch (found) {
    case ServerFound::StillRunning:
      return wxString::Format(_("Serwer nie odpowiada od %d s, ale nadal wykonuje polecenie. Możesz poczekać albo "
                                "przerwać."),
                              seconds);
    case ServerFound::NotRunning:
      return wxString::Format(_("Serwer nie odpowiada od %d s i nie wykonuje już polecenia. Przerwij operację."),
                              seconds);
    default:
      return wxString::Format(_("Serwer nie odpowiada od %d s; nie wiadomo, czy wykonuje polecenie. Możesz poczekać "
                                "albo przerwać."),
                              seconds);
  }
}

}  // namespace

DbWorkerWatch::DbWorkerWatch(std::shared_ptr<DbWorkerControl> control,
                             std::function<void(const wxString&, long)> tell)
    : control_(std::move(control)), tell_(std::move(tell)) {
  // thread_ is the last member, so every field Run reads is built before the thread starts.
  thread_ = std::thread([this] { Run(); });
}

// Joining here keeps tell_ from being called once the watch is gone.
DbWorkerWatch::~DbWorkerWatch() { Finish(); }

void DbWorkerWatch::NoteFileHeld() {
  std::lock_guard<std::mutex> guard(lock_);
  fileHeldAt_ = Clock::now();
}

void DbWorkerWatch::NoteCleaningUp(bool cleaningUp) {
  std::lock_guard<std::mutex> guard(lock_);
  cleaningUp_ = cleaningUp;
}

bool DbWorkerWatch::CleaningUp() {
  std::lock_guard<std::mutex> guard(lock_);
  return cleaningUp_;
}

wxString DbWorkerWatch::CleaningUpText() {
  return _("Sprawdzanie, co ta próba zostawiła w bazie danych, i usuwanie tego...");
}

void DbWorkerWatch::Finish() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    finished_ = true;
  }
  wake_.notify_all();
  // An explicit Finish followed by the destructor's is harmless: the second finds the thread
  // already joined.
  if (thread_.joinable()) thread_.join();
}

void DbWorkerWatch::Run() {
  wxString told;
  long toldKind = DbWorkerStatus;
  std::unique_lock<std::mutex> guard(lock_);
  // True only once finished_ is set; a timed-out tick returns false and runs the body.
  while (!wake_.wait_for(guard, kTick, [this] { return finished_; })) {
    const bool fileHeld = Clock::now() - fileHeldAt_ < kFileHeldQuiet;
    const bool cleaningUp = cleaningUp_;
    // Without lock_, the run's thread can note a held file while the status is asked for and sent.
    guard.unlock();
    // A silent server first: the user may stop the wait for it.
    wxString text = ServerSilence();
    long kind = text.empty() ? DbWorkerStatus : DbWorkerServerSilent;
    if (text.empty() && (fileHeld || cleaningUp)) {
      text = fileHeld ? FileHeldElsewhereWaitingText() : CleaningUpText();
      kind = DbWorkerWaiting;
    }
    if (kind != toldKind || text != told) {
      // Logged once, when a silence begins, not at every tick it lasts.
      if (kind == DbWorkerServerSilent && toldKind != kind) {
        AppendDbLog(wxString::Format("DB worker: the server has not answered for %d ms.", control_->SilentAfterMs()));
      }
      tell_(text, kind);
      told = text;
      toldKind = kind;
    }
    guard.lock();
  }
}

wxString DbWorkerWatch::ServerSilence() {
  const int bound = control_->SilentAfterMs();
  StatementWatch::Waiting waiting = statements_.Now();
  if (waiting.waitedMs < bound) return wxString();
  // Nor does the program's exit wait for a silent server.
  if (control_->StopRequested() || veldrix::Workers().IsShuttingDown()) {
    // Once stopped, no statement of the run waits longer than the bound.
    if (!statements_.Stopped()) AppendDbLog("DB worker: the statement the server has not answered is given up.");
    statements_.GiveUp();
    return wxString();
  }
  // With a bound of 5000 ms, one statement is looked at around 5000 ms, 10000 ms and so on, not at
  // every tick.
  if (lookedAt_ != waiting.statement || waiting.waitedMs - lookedAtMs_ >= bound) {
    found_ = statements_.Look();
    lookedAt_ = waiting.statement;
    lookedAtMs_ = waiting.waitedMs;
    waiting = statements_.Now();
    if (waiting.statement != lookedAt_ || waiting.waitedMs < 0) return wxString();  // answered meanwhile
  }
  // Seconds are truncated: 7999 ms reads as 7 s.
  return SilenceText(waiting.waitedMs / 1000, found_);
}
