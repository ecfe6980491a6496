// What a driver does on the server for a connection it gives up, whatever gave it
// up: the answer bound running out (a silence), or the connection breaking (a
// reset, an error that lost it). The decision is taken here for every driver that
// can reach its server over a second, short connection (PostgreSQL, MySQL); the
// driver only carries it out. Its findings tell the caller whether the server is
// alive, whether the path of the connections held to it died, and what became of
// a commit whose answer was lost.
#pragma once

#include "db/query_result.h"

#include <functional>
#include <string>

enum class GiveUpCause {
  Silence,  // the server sent nothing for the answer bound
  Loss,     // the connection broke: a reset, a closed socket, an error that ended it
};

// Where the connection stood when it was given up: outside a transaction begun
// through IDbConnection::begin, inside one, or with its COMMIT or ROLLBACK sent.
enum class GiveUpPoint { Outside, InTransaction, AtCommit, AtRollback };

// What the second connection does on the server.
enum class ServerAction {
  None,
  // Finds whether the cut statement still runs and, if so, stops it.
  StopStatement,
  // Ends the session, only while it is still inside the transaction that was given
  // up (the one whose begin read its identity), and finds whether it was running.
  EndSession,
  // Finds what became of the COMMIT. A session provably still inside the program's
  // own transaction (the COMMIT never arrived) is ended; one running the COMMIT is
  // waited for; one that left the transaction (behind a pooler it may serve
  // another client) is left alone.
  LearnCommit,
  // Only finds whether the session still runs the statement.
  Look,
};

// How long a give-up's second connection may take, for a connection whose answer
// bound is answerMs (0: none, as while a database is created).
int GiveUpBoundMs(int answerMs);

// A session or transaction id that goes into a statement: digits alone.
bool IsIdDigits(const std::string& text);

// sessionEnded: the server itself said that it ended the session (an
// administrator's terminate, a shutdown), so nothing is left there to end.
ServerAction PlanGiveUp(GiveUpCause cause, GiveUpPoint point, bool sessionEnded);

// What the second connection found of the session that was given up.
enum class ServerFound {
  NoAnswer,     // the server could not be reached or did not answer within the bound
  // The server refused the second connection with a reason (too many connections,
  // a pool's limit, a login refused), or a pooler took it with no server session
  // free: alive, but no new connection got through.
  Refused,
  // The second connection got through, but nothing was learnt of the session
  // (behind a pooler: a session runs its text, without the connection's own mark,
  // which may be another client's).
  Reached,
  StillRunning, // the server was running the statement: it is slow, not cut off
  // Idle, or gone (behind a pooler: no session of the server runs its text): the
  // server never saw the statement, or the session's path died.
  NotRunning,
};

struct GiveUpFindings {
  ServerFound found = ServerFound::NoAnswer;
  CommitFate fate = CommitFate::Unknown;  // of LearnCommit
  // With Refused: a pooler took the second login but no server session answered
  // it either, within the bound (all busy, or the server behind it silent).
  bool poolerWithoutSession = false;
};

// The failure of an open whose login a pooler took without any server session then
// answering it within the bound of seconds, and whether a failure is one: every
// session of the pool may be busy, or the server behind the pooler silent.
wxString PoolWithoutSessionFailure(int seconds);
bool IsPoolWithoutSessionFailure(const wxString& failure);
// Whether a failure is the pooler's own word that no server session came free for
// it in its wait (pgbouncer's query_wait_timeout): the one proof of a full pool.
bool IsPoolFullFailure(const wxString& failure);

// What the work has found so far: each answer of the second connection is reported
// as it comes, so that one that arrives just before the bound is not lost with a
// later question the bound cuts.
using GiveUpReport = std::function<void(const GiveUpFindings&)>;

// Runs the driver's work for the action on a thread of its own and waits for it
// boundMs at most: a server that answers nothing adds no more than that to the
// wait the user already had. The work must own everything it uses (it may outlive
// the connection). After the bound the last reported findings count; what the work
// finds later is dropped. None runs nothing.
GiveUpFindings CarryOutGiveUp(ServerAction action, int boundMs,
                              std::function<GiveUpFindings(ServerAction, const GiveUpReport&)> work);

// Runs work on a detached thread that the program's exit waits for, boundMs twice
// over at most (a connect and an answer), so that no give-up is still inside a
// client library while the process tears it down. The work must own what it uses.
void StartGiveUpThread(int boundMs, std::function<void()> work);

// Marks the failed result with what the give-up found: the connection lost (and,
// after a silence, the answer timed out), the server alive when it answered, the
// path dead when it answered but was not running the statement, and a commit's fate.
void NoteGiveUp(GiveUpCause cause, const GiveUpFindings& findings, DbQueryResult* result);
