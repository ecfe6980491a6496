// Watches a run of the database worker from a thread of its own, since the run's
// thread is inside the statement that waits: a wait for a SQLite file another
// program holds, for a server that has not answered for the control's bound, or
// for the clean-up of a failed create is told as it goes on, and a statement of a
// run the user stopped, or the program's exit waits for, is given up once it has
// waited the bound.
#pragma once

#include "dbsetup/db_worker.h"
#include "sqldata/statement_watch.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class DbWorkerWatch {
 public:
  // tell(text, kind) sends an event with the run's progress.
  DbWorkerWatch(std::shared_ptr<DbWorkerControl> control, std::function<void(const wxString&, long)> tell);
  ~DbWorkerWatch();
  DbWorkerWatch(const DbWorkerWatch&) = delete;
  DbWorkerWatch& operator=(const DbWorkerWatch&) = delete;

  // What the run's thread installs (StatementWatch::Scope) for its server statements.
  StatementWatch& statements() { return statements_; }
  // From the run's thread, while a statement waits for a held SQLite file.
  void NoteFileHeld();
  // From the run's thread, around the clean-up of a failed run.
  void NoteCleaningUp(bool cleaningUp);
  bool CleaningUp();
  // What the window shows while the clean-up runs.
  static wxString CleaningUpText();
  // Nothing is told once it returns.
  void Finish();

 private:
  void Run();
  // How long the server has been silent, or empty; with stop, gives the statement up.
  wxString ServerSilence();

  std::shared_ptr<DbWorkerControl> control_;
  std::function<void(const wxString&, long)> tell_;
  StatementWatch statements_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool finished_ = false;
  std::chrono::steady_clock::time_point fileHeldAt_{};  // the last note of a held file
  bool cleaningUp_ = false;
  // What the last look at the silent statement found, and when in its wait.
  unsigned lookedAt_ = 0;
  int lookedAtMs_ = 0;
  ServerFound found_ = ServerFound::Reached;
  std::thread thread_;
};
