// The SQLite database of an SQLData, with a bound on how long its statements wait
// for a lock another connection holds on the file (another program, another copy,
// a worker). Once a statement of the process has waited the bound out, every
// statement that meets a lock on the same file gives up at once for
// SQLData::kReconnectPause, so that one user action waits one bound, not one for
// each of its statements.
#pragma once

#include <wx/wxsqlite3.h>

#include <chrono>
#include <functional>
#include <string>

// Told, on its own thread, before each pause of a statement of that thread that
// waits for a lock another program holds on a SQLite file, so that what shows the
// work can say what it waits for. Installed on a thread for a stretch of work.
class LockWaitObserver {
 public:
  explicit LockWaitObserver(std::function<void()> whileWaiting);
  ~LockWaitObserver();
  LockWaitObserver(const LockWaitObserver&) = delete;
  LockWaitObserver& operator=(const LockWaitObserver&) = delete;

  // Called by the busy handler.
  static void Tell();

 private:
  std::function<void()> whileWaiting_;
  LockWaitObserver* previous_;
};

class SqliteFileDatabase : public wxSQLite3Database {
 public:
  // Replaces the wrapper's own busy time-out on the open database.
  void BoundLockWaits(int boundMs);
  // Called before each statement; LockWaitGivenUp then tells whether it gave up
  // waiting for a lock, whatever error SQLite reported for it.
  void StartStatement() { gaveUp_ = false; }
  bool LockWaitGivenUp() const { return gaveUp_; }

 private:
  static int OnBusy(void* self, int count);

  int boundMs_ = 0;
  // The file as SQLite names it (absolute): the pause is the file's, whatever
  // path or connection string each object reached it by.
  std::string file_;
  std::chrono::steady_clock::time_point waitStart_;
  // Written by the busy handler, which runs inside this connection's statements on
  // the thread that owns the object.
  bool gaveUp_ = false;
};
