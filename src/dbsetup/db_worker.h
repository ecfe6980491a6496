// The database worker: the one thread that creates or upgrades a program database
// from the scripts, in one transaction, reporting to the window or event loop
// that started it through DbWorkerEvent (wxEVT_THREAD, id 9099).
#pragma once

#include "app/common/worker_registry.h"

#include <wx/event.h>
#include <wx/string.h>

#include <atomic>
#include <memory>
#include <mutex>

// Id of the worker's thread events. The event's int is the progress (0 to 10000;
// 10000 ends the run, 9999 is sent while the last statement runs), its string the
// text, its extra long the kind.
constexpr int DbWorkerEventId = 9099;
constexpr int DbWorkerProgressEnd = 10000;

enum DbWorkerEventKind : long {
  DbWorkerStatus = 0,
  DbWorkerInformation = 1,
  DbWorkerError = 2,
  DbWorkerEndedQuietly = 3,  // ended with nothing to report
  // While the run waits, with the progress reached; the text says what for, and a
  // status event (its text may be empty) ends the wait. Waiting: for a SQLite file
  // another program holds (the run ends within the row-lock bound), or for the
  // clean-up of a failed create on a server; ServerSilent: for a server that has
  // not answered for the control's bound, which the starter may Stop.
  DbWorkerWaiting = 4,
  DbWorkerServerSilent = 5,
  // For a lock another session of the server holds, within the run's bound; the
  // starter may Stop, which ends the wait within one try.
  DbWorkerLockWait = 6,
};

// What a window shows while a SQLite file it works on is held by another program.
wxString FileHeldElsewhereWaitingText();
// The lead of a create (update false) or upgrade that another program's hold on
// the SQLite file kept from changing anything.
wxString HeldFileFailureLead(bool update);

// How long a run waits for another session of the server, in one place (lock_waits.h
// applies it): a lock another session holds is waited for one short try at a time,
// every wait of the run (its statements, its clean-up, its reads) counted against
// one bound from its first; the server ends the run's session, and frees what it
// holds, once its workstation has been silent for the idle bound.
struct RunWaitBounds {
  static constexpr int kTryMs = 2000;
  int boundSeconds = 15;
  int idleSeconds = 60;
};

// The starter's hold on its worker, any thread: the user's way out of a statement
// the server has not answered, since the run sets no answer bound of its own.
class DbWorkerControl {
 public:
  DbWorkerControl();  // the screens' answer bound, the run's own waits
  // sessionIdleSeconds and lockWaitSeconds stand in for RunWaitBounds' idle bound
  // and bound.
  explicit DbWorkerControl(int silentAfterMs, int sessionIdleSeconds = RunWaitBounds().idleSeconds,
                           int lockWaitSeconds = RunWaitBounds().boundSeconds)
      : silentAfterMs_(silentAfterMs), waits_{lockWaitSeconds, sessionIdleSeconds} {}

  // Gives up the statement that waits for a silent server, and any later one of
  // the run that waits longer than the bound, as the answer bound would, or a wait
  // for another session's lock after its try; the run then fails.
  void Stop() { stop_ = true; }
  bool StopRequested() const { return stop_; }
  int SilentAfterMs() const { return silentAfterMs_; }
  const RunWaitBounds& Waits() const { return waits_; }
  // Set by a failed create that found the database holding no table or view after
  // it, before its final event.
  void NoteLeftEmpty() { leftEmpty_ = true; }
  bool LeftEmpty() const { return leftEmpty_; }
  // Set by a run refused because another workstation changes the structure now,
  // with the version the database has stored (empty where none could be read).
  void NoteRefusedBusy(const wxString& version) {
    std::lock_guard<std::mutex> guard(lock_);
    versionWhenRefused_ = version;
    refusedBusy_ = true;
  }
  bool RefusedBusy() const {
    std::lock_guard<std::mutex> guard(lock_);
    return refusedBusy_;
  }
  wxString VersionWhenRefused() const {
    std::lock_guard<std::mutex> guard(lock_);
    return versionWhenRefused_;
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> leftEmpty_{false};
  mutable std::mutex lock_;
  bool refusedBusy_ = false;
  wxString versionWhenRefused_;
  const int silentAfterMs_;
  const RunWaitBounds waits_;
};

class BazaSkrypt;
class DbWorkerWatch;
class LockWaits;
class SQLData;
struct CreateRun;

// Queues a DbWorkerEvent to the sink; nothing with a null sink.
void PostDbWorkerEvent(wxEvtHandler* sink, int progress, const wxString& text, long kind);

// Creates (update false) or upgrades (update true) the database named by a SQLite
// file path or a connection string. A worker thread (app/common/worker_registry.h):
// in the worker registry while it runs, joined and deleted by it when done. It
// stops at the next statement when the application shuts down and rolls back.
class MyThread : public veldrix::WorkerThread {
 public:
  MyThread(wxEvtHandler* sink, bool update, const wxString& database, std::shared_ptr<DbWorkerControl> control);

 protected:
  ExitCode Entry() override;

 private:
  bool StopRequested();
  void Send(int progress, const wxString& text, long kind);
  // Ends the run with the error text, logged after logPrefix.
  void EndFailed(const wxString& logPrefix, const wxString& text);
  // A failure's text, led by the user's stop where there was one (lockWaitStopped:
  // of a wait for another session's lock, else for a silent server), and by lead
  // (what happened, what stays in the database and what to do) where given.
  wxString FailureOf(const SQLData& db, const wxString& error, const wxString& lead = wxString(),
                     bool lockWaitStopped = false) const;
  // The run's bounded waits for another session's locks, told as waits.
  LockWaits Locks();
  void RunCreate();
  // The parts of a create; each false once the run has ended with its final event.
  bool CheckExistingDatabase(bool fileExisted, bool* resetNeeded);
  bool LoadCreateScripts(CreateRun& run);
  bool ResetPartialSchema(const BazaSkrypt& script);
  bool MakeWorkFile(CreateRun& run);
  // The structure and its rows in the run's transaction, with the clean-up of a
  // failure; what came of it in run.
  void BuildStructure(CreateRun& run);
  // A failed create's text: what the database holds after it, read where it can be,
  // and what to do; commitUntold: whether the commit went through is not known.
  void TellCreateFailure(SQLData& db, CreateRun& run, LockWaits& locks, bool commitUntold);
  void FinishCreate(CreateRun& run);
  void RunUpdate();

  wxEvtHandler* sink_;
  wxString database_;
  wxString engine_;
  bool update_;
  std::shared_ptr<DbWorkerControl> control_;
  DbWorkerWatch* watch_ = nullptr;  // while Entry runs
  std::atomic<int> progress_{0};     // the last progress sent
};

// Starts a worker; null when the thread cannot be started. The caller never deletes
// the thread, nor uses the pointer after the final event; it stops the run through
// the control it gave, which stays valid as long as it holds it.
MyThread* StartDbWorker(wxEvtHandler* sink, bool update, const wxString& database,
                        std::shared_ptr<DbWorkerControl> control = nullptr);

