// One engine (IDatabaseDriver) and one connection to a database (IDbConnection).
// Connections are held by shared ownership; each serialises its native handle with
// a lock of its own. Every driver returns values as UTF-8 text and reports failures
// as false plus one English error text.
#pragma once

#include "db/connection_info.h"
#include "db/give_up.h"
#include "db/query_result.h"

#include <wx/string.h>

#include <memory>
#include <string>

class IDbConnection {
 public:
  virtual ~IDbConnection() = default;
  // Releases any native connection first, then connects; on failure nothing stays open.
  virtual bool open(const DbConnectionInfo& info, wxString* error) = 0;
  virtual void close() = 0;
  virtual bool isConnected() const = 0;
  // Runs the whole text (several statements where the engine accepts them). On an
  // error the sets of the statements completed before it stay in the result.
  virtual bool execute(const wxString& sql, DbQueryResult* result, wxString* error) = 0;
  virtual void cancel() = 0;
  // From another thread, while a statement of a connection without an answer bound
  // waits for its answer (as while a database is created): gives it up as the bound
  // would (db/give_up.h), so that it fails at once, the connection lost. Nothing
  // where no statement waits, or where the engine cannot.
  virtual void giveUpWaiting() {}
  // From another thread: whether the server still runs the statement that waits,
  // asked over a second connection within the give-up's bound. StillRunning or
  // NotRunning where the session's own identity tells it; otherwise what the second
  // connection met (NoAnswer, Refused, Reached), Reached also where none waits.
  virtual ServerFound lookAtWaiting() { return ServerFound::Reached; }
  // Runs the engine's begin statement. A connection given up inside the
  // transaction (db/give_up.h) ends its session on the server, so that its locks
  // go; a driver that needs to know the session and the transaction for that reads
  // them here, in the same round trip.
  virtual bool begin(const wxString& sql, DbQueryResult* result, wxString* error) {
    return execute(sql, result, error);
  }
  // Runs the engine's COMMIT or ROLLBACK of a transaction begun with begin. A commit
  // whose answer is lost reports what the server says became of it
  // (DbQueryResult::commitFate); its session is ended from outside only where it is
  // provably still inside the program's own transaction, so that its locks go.
  enum class End { Commit, Rollback };
  virtual bool end(End how, const wxString& sql, DbQueryResult* result, wxString* error) {
    (void)how;
    return execute(sql, result, error);
  }
  // Asks, on this connection, what became of a commit given up on another one of
  // the same login (DbQueryResult::lostCommit): Stored or NotStored once the server
  // tells it, Ended once its session is gone (ending it first where it is provably
  // still the program's own), Unknown while it may still change. False when no
  // answer came (*error says why); *fate is then Unknown.
  virtual bool askLostCommit(const std::string& lostCommit, CommitFate* fate, wxString* error) {
    (void)lostCommit;
    *fate = CommitFate::Unknown;
    if (error) *error = "The engine cannot tell what became of a lost commit.";
    return false;
  }
  // Whether the server or the network has ended the connection since it was opened,
  // told from what the connection already holds: nothing is sent on it, so it may
  // be asked before every statement. *reason gets the engine's text. A connection
  // that was closed, or whose end shows only when a statement is sent, is not lost.
  // One found broken inside a transaction is given up there (db/give_up.h), which
  // may take a second connection's short bound.
  virtual bool lost(wxString* reason) {
    (void)reason;
    return false;
  }
  // The session holds a lock of its own (a named lock, not a transaction's) until
  // it ends: given up anywhere, it is ended on the server as one given up inside a
  // transaction is, where the session is provably this one, so that the lock goes.
  virtual void noteSessionLock() {}
};

class IDatabaseDriver {
 public:
  virtual ~IDatabaseDriver() = default;
  virtual wxString name() const = 0;
  virtual std::shared_ptr<IDbConnection> createConnection() = 0;
};
