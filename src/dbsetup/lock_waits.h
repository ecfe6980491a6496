// How a run of the database worker waits for another session of the server, with
// RunWaitBounds' times: the waits of every connection it opens (its own, and those
// beside it: the clean-up's, the look after a rollback, the settling of a lost
// commit), and the tries of each statement that meets another session's lock,
// which every wait of the run counts against. Used by the worker's own files.
#pragma once

#include "db/connection_info.h"
#include "dbsetup/db_worker.h"
#include "dbsetup/lock_wait_look.h"

#include <wx/string.h>

#include <chrono>
#include <functional>
#include <memory>

class SQLData;

// A statement that waits for a lock of a table (or of its definition, or of the
// whole server) gives the wait up after one try and is tried again until the run's
// bound has passed, counted from the run's first wait: another client's read
// queued behind it waits one try at most, and a workstation gone meanwhile holds
// the database no longer. Each try is undone alone (SQLData::ChangeUndoable); the
// user's stop ends the tries.
class LockWaits {
 public:
  // waiting(text) is told when the tries begin or what they wait for changes, and
  // with an empty text once the statement went through after all.
  LockWaits(bool update, const wxString& engine, const wxString& database, const RunWaitBounds& bounds,
            std::function<bool()> stopped, std::function<void(const wxString&)> waiting);

  // The waits of the run's own connection.
  ServerWaits RunConnection() const;
  // A connection to the database beside the run's, with the run's waits for a lock;
  // a glance only looks, so it gives up a server out of reach soon. Not open where
  // the open failed.
  std::unique_ptr<SQLData> OpenBeside(bool glance) const;

  // Follows the run's session on db, so that what a statement waits for is asked
  // of the server while it waits.
  void Follow(SQLData& db);

  // Runs attempt (whether the statement went through) until it did, it failed
  // otherwise, or the bound passed or the user stopped; sql is the statement.
  bool Run(SQLData& db, const wxString& sql, const std::function<bool()>& attempt);

  // For a wait the server counts itself (the structure lock's): starts the bound's
  // clock where nothing has waited yet, and gives what is left of it in seconds.
  int WaitSeconds();
  // The bound has passed, or the user stopped: a wait is not tried again.
  bool Over() const;
  // After Run gave up waiting: which table the statement waited for, who holds it
  // where the server tells, and to try again once that session is done; empty
  // otherwise.
  const wxString& Told() const { return told_; }
  // Of that, only what it waited for ("Tabelę z_b blokuje inna sesja ...").
  const wxString& WaitedFor() const { return waitedFor_; }
  // The user's stop ended a wait.
  bool StoppedAWait() const { return stoppedWait_; }

 private:
  // Whether a try that waited out its bound may be tried again: on MySQL a change
  // of rows only where the server undoes the statement alone
  // (innodb_rollback_on_timeout off), not the transaction.
  bool Retries(SQLData& db, const wxString& sql);
  // What the statement waits for, as the server told it during the try.
  wxString WaitText(const SQLData& db, unsigned attempt, bool waitingLine);

  const bool update_;
  const wxString engine_;
  const wxString database_;
  const RunWaitBounds bounds_;
  std::function<bool()> stopped_;
  std::function<void(const wxString&)> waiting_;
  std::chrono::steady_clock::time_point firstWait_{};
  bool waited_ = false;
  int statementAlone_ = -1;  // MySQL's answer, once read
  wxString told_;
  wxString waitedFor_;
  bool stoppedWait_ = false;
  std::unique_ptr<LockWaitLook> look_;
  LockWaitLook::Seen seen_;  // the last look of the statement that waits
};
