// SQLData's query methods: reading results, existence tests, list filling, data
// changes and parameterised statements, on SQLite and on the driver engines.
#include "sqldata/sql_data.h"

#include "db/db_connection.h"
#include "db/give_up.h"
#include "db/postgresql_connection.h"
#include "sqldata/db_log.h"
#include "sqldata/db_number.h"
#include "sqldata/engine_statements.h"
#include "sqldata/sql_literals.h"
#include "sqldata/sql_translate.h"
#include "sqldata/sqlite_lock_wait.h"
#include "sqldata/statement_watch.h"

#include <wx/ctrlsub.h>
#include <wx/numformatter.h>
#include <wx/wxsqlite3.h>

#include <sqlite3.h>

namespace {

// A row of a wxSQLite3 result set. The wrapper's getters are not const, hence mutable.
class SqliteRow : public SqlRow {
 public:
  explicit SqliteRow(wxSQLite3ResultSet& rows) : rows_(rows) {}
  int columnCount() const override { return rows_.GetColumnCount(); }
  wxString text(int column) const override { return rows_.GetAsString(column); }
  bool isFloat(int column) const override { return rows_.GetColumnType(column) == WXSQLITE_FLOAT; }
  double asDouble(int column) const override { return rows_.GetDouble(column, 0.0); }
  long asLong(int column) const override { return static_cast<long>(rows_.GetInt64(column, 0).GetValue()); }

 private:
  wxSQLite3ResultSet& rows_;
};

class DriverRow : public SqlRow {
 public:
  DriverRow(const DbResultSet& set, int row) : set_(set), row_(row) {}
  int columnCount() const override { return static_cast<int>(set_.columns.size()); }
  wxString text(int column) const override { return set_.text(row_, column); }
  bool isFloat(int) const override { return false; }
  double asDouble(int column) const override {
    double value = 0.0;
    return ParseDbNumber(text(column), &value) ? value : 0.0;
  }
  long asLong(int column) const override {
    long value = 0;
    return text(column).ToLong(&value, 10) ? value : 0;
  }

 private:
  const DbResultSet& set_;
  int row_;
};

bool StartsWithInsert(const wxString& sql) { return StartsWithNoCase(CollapseSqlWhitespace(sql), "insert "); }

}  // namespace

std::int64_t LastInsertIdQuery(IDbConnection* connection, const wxString& engine) {
  if (!connection) return 0;
  const wxString query = LastInsertIdStatement(engine);
  if (query.empty()) return 0;
  DbQueryResult result;
  wxString error;
  if (!connection->execute(query, &result, &error)) return 0;
  return SQLData::NewIdOf(result);
}

wxString SQLData::PrepareStatementForEngine(const wxString& sql) const {
  // SQL Server statements get rewritten from the SQLite dialect into T-SQL; the
  // other engines take the text as written.
  return TranslateSqlForEngine(sql, engine);
}

wxSQLite3Exception SQLData::NoteSqliteFailure(const wxString& context, const wxSQLite3Exception& exception) {
  errorFlag = true;
  deadlockFailure_ = false;
  connectionFailure_ = ConnectionFailure::None;
  // The busy handler gave up: another connection held the file's lock for the
  // row-lock bound, or during the pause after such a wait. A statement prepared
  // on a schema the lock kept SQLite from reading again fails with what the old
  // schema says ("no such table"), which is no answer: the lock is the failure.
  const int code = exception.GetErrorCode();
  const bool gaveUp = sqliteDb && sqliteDb->LockWaitGivenUp();
  const wxSQLite3Exception told = gaveUp && code != SQLITE_BUSY && code != SQLITE_LOCKED
                                      ? wxSQLite3Exception(SQLITE_BUSY, wxString::FromUTF8(sqlite3_errstr(SQLITE_BUSY)))
                                      : exception;
  lastError = FormatSqliteError(context, told);
  rowLockFailure_ = gaveUp || code == SQLITE_BUSY || code == SQLITE_LOCKED;
  const int extended = exception.GetExtendedErrorCode();
  duplicateKeyFailure_ = extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY;
  failureCause_ = FailureCause::None;
  if (!rowLockFailure_ && code == SQLITE_FULL) failureCause_ = FailureCause::DiskFull;
  if (!rowLockFailure_ && (code == SQLITE_CANTOPEN || extended == SQLITE_READONLY_DBMOVED ||
                           extended == SQLITE_READONLY_DIRECTORY)) {
    failureCause_ = FailureCause::FileUnreachable;
  }
  connectionFailureText_ = lastError;
  NoteTransactionFailure();
  return told;
}

void SQLData::RecordSqliteFailure(const wxString& context, const wxString& sql, const wxSQLite3Exception& exception) {
  LogSqlException(context, sql, NoteSqliteFailure(context, exception));
}

void SQLData::RecordDbFailure(const wxString& context, const wxString& sql, const wxString& error,
                              ConnectionFailure failure) {
  NoteDbFailure(context, error, failure);
  LogDbError(context, sql, error);
}

void SQLData::NoteDbFailure(const wxString& context, const wxString& error, ConnectionFailure failure) {
  errorFlag = true;
  deadlockFailure_ = false;
  duplicateKeyFailure_ = false;
  lastError = FormatDbError(context, error);
  connectionFailure_ = failure;
  rowLockFailure_ = false;
  // An open, or the pause it began, whose login a pooler took without a server
  // session answering, or that the pooler said had none free.
  failureCause_ = IsPoolFullFailure(error)               ? FailureCause::PoolFull
                  : IsPoolWithoutSessionFailure(error) ? FailureCause::PoolerWithoutSession
                                                       : FailureCause::None;
  connectionFailureText_ = lastError;
  lostCommit_.clear();
  NoteTransactionFailure();
}

void SQLData::RecordDriverFailure(const wxString& context, const wxString& sql, const wxString& error,
                                  const DbQueryResult& result, StatementRole role) {
  ConnectionFailure failure = ConnectionFailure::None;
  if (result.connectionLost) {
    // The server undoes an unfinished transaction with its session, and a read or
    // a begin stores nothing; a commit may have been carried out before the answer
    // was lost, unless the server said it was not, and so may a change outside a
    // transaction, which commits itself.
    const bool mayBeStored = (role == StatementRole::Commit && result.commitFate != CommitFate::NotStored) ||
                             (role == StatementRole::Change && !inTransaction_);
    failure = mayBeStored ? ConnectionFailure::Unknown : ConnectionFailure::Lost;
  }
  RecordDbFailure(context, sql, error, failure);
  lostCommit_ = failure == ConnectionFailure::Unknown && role == StatementRole::Commit ? result.lostCommit
                                                                                       : std::string();
  deadlockFailure_ = result.deadlock;
  duplicateKeyFailure_ = result.duplicateKey;
  rowLockFailure_ = result.lockTimeout;
  if (result.statementTimeLimit) failureCause_ = FailureCause::ServerTimeLimit;
  if (result.poolFull) failureCause_ = FailureCause::PoolFull;
  if (result.poolerWithoutSession) failureCause_ = FailureCause::PoolerWithoutSession;
}

bool SQLData::RunOnConnection(const wxString& context, const wxString& statement, const wxString& loggedSql,
                              StatementRole role, DbQueryResult* result, wxString* error) {
  StatementWatch* watch = StatementWatch::Current();
  auto send = [&](wxString* failure) {
    switch (role) {
      case StatementRole::Begin: return connection->begin(statement, result, failure);
      case StatementRole::Commit: return connection->end(IDbConnection::End::Commit, statement, result, failure);
      case StatementRole::Rollback: return connection->end(IDbConnection::End::Rollback, statement, result, failure);
      default: return connection->execute(statement, result, failure);
    }
  };
  auto run = [&](wxString* failure) {
    if (!watch) return send(failure);
    watch->Enter(connection);
    const bool ok = send(failure);
    watch->Leave();
    return ok;
  };
  wxString failure;
  if (run(&failure)) return true;
  // The other objects on the string need not wait for the same silence. A server
  // that answered a second connection is alive: only the paths of the connections
  // held to it may have died, and unless it was found running the statement they
  // are all replaced before their next statement instead of being waited on.
  if (result->answerTimedOut && !result->serverAlive) NoteServerSilent(failure, true);
  if (result->pathDied || result->heldSuspect) NotePathDied();
  // The server says the commit whose answer was lost was carried out.
  if (role == StatementRole::Commit && result->connectionLost && result->commitFate == CommitFate::Stored) {
    wxString why = NormalizeDbErrorText(failure);
    why.Replace("\n", " ");
    LogDbMessage(context + " | The answer to the commit was lost (" + why +
                 "); the server reports the transaction committed.");
    return true;
  }
  // A read or a begin runs again on a new connection where the connection broke,
  // or where the server, answering, showed that it never ran the statement or that
  // the connection's path died (a statement the server did not answer would only
  // wait as long again), never where the user gave the work up.
  const bool rerun = result->connectionLost && (!result->answerTimedOut || result->pathDied) && !KeepsSession() &&
                     (role == StatementRole::Read || role == StatementRole::Begin) && !(watch && watch->Stopped());
  if (rerun) {
    if (!Reconnect(context, failure)) {
      if (error) *error = ErrorReason();
      return false;
    }
    result->clear();
    failure.clear();
    if (run(&failure)) return true;
  }
  if (role != StatementRole::Rollback || !result->connectionLost) {
    RecordDriverFailure(context, loggedSql, failure, *result, role);
  }
  if (error) *error = failure;
  return false;
}

bool SQLData::ExecuteOnConnection(const wxString& traceContext, const wxString& errorContext, const wxString& sql,
                                  StatementRole role, DbQueryResult* result, wxString* error,
                                  const wxString& loggedSql) {
  const wxString statement = PrepareStatementForEngine(sql);
  const wxString logged = loggedSql.empty() ? statement : PrepareStatementForEngine(loggedSql);
  LogSqlStatement(traceContext, engine, logged);
  return RunOnConnection(errorContext, statement, logged, role, result, error);
}

bool SQLData::ForEachRow(const wxString& context, const wxString& sql,
                         const std::function<bool(const SqlRow&)>& onRow) {
  if (IsSQLite()) {
    if (PrepareSession(context) != Session::Open) return false;
    LogSqlStatement(context, engine, sql);
    try {
      wxSQLite3ResultSet rows = sqliteDb->ExecuteQuery(sql);
      SqliteRow row(rows);
      while (rows.NextRow()) {
        if (!onRow(row)) break;
      }
      return true;
    } catch (const wxSQLite3Exception& e) {
      RecordSqliteFailure(context, sql, e);
      return false;
    }
  }
  if (PrepareSession(context) != Session::Open) return false;
  DbQueryResult result;
  if (!ExecuteOnConnection(context, context, sql, StatementRole::Read, &result, nullptr)) return false;
  if (result.resultSets.empty()) return true;
  const DbResultSet& set = result.resultSets.front();
  for (int r = 0; r < set.rowCount; ++r) {
    if (!onRow(DriverRow(set, r))) break;
  }
  return true;
}

wxArrayString SQLData::FrameData(wxString sql) { return FrameData(std::move(sql), nullptr); }

wxArrayString SQLData::FrameData(wxString sql, int* columnCount) {
  wxArrayString cells;
  if (columnCount) *columnCount = 0;
  const bool ok = ForEachRow("FrameData", sql, [&](const SqlRow& row) {
    const int count = row.columnCount();
    if (columnCount) *columnCount = count;
    for (int i = 0; i < count; ++i) {
      // On SQLite a REAL cell is shown in the UI locale; driver cells stay as delivered.
      cells.Add(row.isFloat(i) ? wxNumberFormatter::ToString(row.asDouble(i), 2, wxNumberFormatter::Style_None)
                               : row.text(i));
    }
    return true;
  });
  if (!ok) {
    cells.Clear();
    if (columnCount) *columnCount = 0;
  }
  return cells;
}

bool SQLData::IsExistsData(wxString sql) {
  bool found = false;
  ForEachRow("IsExistsData", sql, [&](const SqlRow&) {
    found = true;
    return false;
  });
  return found;
}

bool SQLData::IsExistsData(const wxString& sql, bool* found) {
  *found = false;
  const bool ok = ForEachRow("IsExistsData", sql, [&](const SqlRow&) {
    *found = true;
    return false;
  });
  if (!ok && !errorFlag) RecordNotOpen("IsExistsData");
  return ok;
}

int SQLData::ComboBoxData(wxString sql, wxControlWithItems* control, wxArrayInt* ids, wxArrayDouble* values,
                          bool textInSecondColumn, bool selectDefault) {
  if (!control || !ids || PrepareSession("ComboBoxData") != Session::Open) return 0;
  control->Clear();
  ids->Clear();
  if (values) values->Clear();
  const int textColumn = textInSecondColumn ? 1 : 0;
  int defaultIndex = 0;
  int index = 0;
  const bool ok = ForEachRow("ComboBoxData", sql, [&](const SqlRow& row) {
    control->Append(row.text(textColumn));
    if (values) {
      double value = 0.0;
      ParseDbNumber(row.text(textColumn + 1), &value);
      values->Add(value);
    }
    long id = 0;
    row.text(row.columnCount() - 1).ToLong(&id, 10);
    ids->Add(static_cast<int>(id));
    if (selectDefault && row.asLong(0) == 1) defaultIndex = index;
    ++index;
    return true;
  });
  if (!ok) return 0;
  if (selectDefault && control->GetCount() > 0) control->SetSelection(defaultIndex);
  return defaultIndex;
}

void SQLData::SimpleListData(wxArrayString* texts, wxArrayInt* ids, wxString sql) {
  if (!texts || !ids) return;
  ForEachRow("SimpleListData", sql, [&](const SqlRow& row) {
    texts->Add(row.text(0));
    long id = 0;
    row.text(1).ToLong(&id, 10);
    ids->Add(static_cast<int>(id));
    return true;
  });
}

int SQLData::DeleteData(wxString sql) {
  const Session session = PrepareSession("SQLData");
  if (session == Session::Lost) return -1;
  if (session == Session::Closed) {
    RecordNotOpen("SQLData");
    return -1;
  }
  if (IsSQLite()) {
    LogSqlStatement("DeleteData", engine, sql);
    try {
      return sqliteDb->ExecuteUpdate(sql);
    } catch (const wxSQLite3Exception& e) {
      RecordSqliteFailure("SQLData", sql, e);
      return -1;
    }
  }
  DbQueryResult result;
  if (!ExecuteOnConnection("DeleteData", "SQLData", sql, StatementRole::Change, &result, nullptr)) return -1;
  return result.rowsAffected < 0 ? 0 : result.rowsAffected;
}

long SQLData::InsertData(wxString sql) {
  if (PrepareSession("InsertData") != Session::Open) return -1;
  if (IsSQLite()) {
    LogSqlStatement("InsertData", engine, sql);
    try {
      if (sqliteDb->ExecuteUpdate(sql) < 1) return 0;
      return static_cast<long>(sqliteDb->GetLastRowId().GetValue());
    } catch (const wxSQLite3Exception& e) {
      RecordSqliteFailure("InsertData", sql, e);
      return -1;
    }
  }
  DbQueryResult result;
  const bool withId = ReadsNewIdWithChange();
  const wxString text = withId ? WithNewIdRead(sql) : sql;
  if (!ExecuteOnConnection("InsertData", "InsertData", text, StatementRole::Change, &result, nullptr,
                           withId ? sql : wxString())) {
    return -1;
  }
  if (result.rowsAffected < 1) return 0;
  return static_cast<long>(withId ? NewIdOf(result) : LastInsertIdQuery(connection.get(), engine));
}

int SQLData::InsertData(wxString& blad, wxString sql) {
  blad.clear();
  const Session session = PrepareSession("InsertData(blad)");
  if (session != Session::Open) {
    blad = session == Session::Lost ? ErrorReason() : wxString("DB not open");
    return -1;
  }
  if (IsSQLite()) {
    LogSqlStatement("InsertData(blad)", engine, sql);
    try {
      sqliteDb->ExecuteUpdate(sql);
      return 0;
    } catch (const wxSQLite3Exception& e) {
      blad = wxString::Format("%d: %s", e.GetErrorCode(), e.GetMessage());
      RecordSqliteFailure("InsertData(blad)", sql, e);
      return -1;
    }
  }
  DbQueryResult result;
  return ExecuteOnConnection("InsertData(blad)", "InsertData(blad)", sql, StatementRole::Change, &result, &blad)
             ? 0
             : -1;
}

bool SQLData::UndoesToPoint() const { return inTransaction_ && engine.IsSameAs("PostgreSQL", false); }

bool SQLData::RunUndoable(const wxString& context, const wxString& sql, StatementRole role, DbQueryResult* result,
                          wxString* blad) {
  const Session session = PrepareSession(context);
  if (session != Session::Open) {
    if (session == Session::Closed) RecordNotOpen(context);
    *blad = ErrorReason();
    return false;
  }
  // On a line of its own, so that the position an error names stays on the statement's.
  const bool held = undoPointIn_ == transactionsBegun_;
  const wxString point = wxString(held ? "RELEASE SAVEPOINT veldrix_krok; " : "") + "SAVEPOINT veldrix_krok;\n";
  const wxString before = transactionFailure_;
  if (ExecuteOnConnection(context, context, point + sql, role, result, blad)) {
    undoPointIn_ = transactionsBegun_;
    return true;
  }
  if (result->positionInStatement) *blad = WithoutLeadingLine(*blad);
  if (LastConnectionFailure() != ConnectionFailure::None) return false;
  // The failure stays told as it is: a rollback that goes through changes no state.
  DbQueryResult undone;
  const wxString back = "ROLLBACK TO SAVEPOINT veldrix_krok";
  LogSqlStatement(context, engine, back);
  if (RunOnConnection(context, back, back, StatementRole::Change, &undone, nullptr)) {
    undoPointIn_ = transactionsBegun_;
    transactionFailure_ = before;
  }
  return false;
}

int SQLData::ChangeUndoable(const wxString& sql, wxString* blad) {
  blad->clear();
  if (!UndoesToPoint()) {
    const int rows = DeleteData(sql);
    if (rows < 0) *blad = ErrorReason();
    return rows;
  }
  DbQueryResult result;
  if (!RunUndoable("ChangeUndoable", sql, StatementRole::Change, &result, blad)) return -1;
  return result.rowsAffected < 0 ? 0 : result.rowsAffected;
}

bool SQLData::ReadUndoable(const wxString& sql, wxArrayString* cells, wxString* blad) {
  blad->clear();
  cells->Clear();
  if (!UndoesToPoint()) {
    // Only this read's failure is told: the state before it stays where it went through.
    const bool hadError = errorFlag;
    const wxString hadText = lastError;
    errorFlag = false;
    *cells = FrameData(sql);
    if (errorFlag) {
      *blad = ErrorReason();
      return false;
    }
    errorFlag = hadError;
    lastError = hadText;
    return true;
  }
  DbQueryResult result;
  if (!RunUndoable("ReadUndoable", sql, StatementRole::Read, &result, blad)) return false;
  if (result.resultSets.empty()) return true;
  const DbResultSet& set = result.resultSets.back();
  for (int r = 0; r < set.rowCount; ++r) {
    const DriverRow row(set, r);
    for (int i = 0; i < row.columnCount(); ++i) cells->Add(row.text(i));
  }
  return true;
}

int SQLData::InsertUnlessPresent(wxString& blad, const wxString& sql, bool* present) {
  *present = false;
  const wxString before = transactionFailure_;
  if (ChangeUndoable(sql, &blad) >= 0) return 0;
  if (!LastFailureWasDuplicateKey()) return -1;
  LogDbMessage("InsertUnlessPresent | the row is there already: " + blad);
  transactionFailure_ = before;
  ClearError();
  blad.clear();
  *present = true;
  return 0;
}

SqlExecResult SQLData::ExecPrepared(const wxString& sql, const std::vector<SqlValue>& params) {
  SqlExecResult outcome;
  const Session session = PrepareSession("ExecPrepared");
  if (session == Session::Lost) return outcome;
  if (session == Session::Closed) {
    RecordNotOpen("ExecPrepared");
    return outcome;
  }
  if (IsSQLite()) {
    try {
      wxSQLite3Statement statement = sqliteDb->PrepareStatement(sql);
      for (size_t i = 0; i < params.size(); ++i) {
        const SqlValue& value = params[i];
        const int index = static_cast<int>(i) + 1;
        switch (value.kind) {
          case SqlValueNull:
            statement.BindNull(index);
            break;
          case SqlValueInt:
            statement.Bind(index, static_cast<int>(value.intValue));
            break;
          case SqlValueInt64:
            statement.Bind(index, wxLongLong(value.int64Value));
            break;
          case SqlValueDouble:
            statement.Bind(index, value.doubleValue);
            break;
          case SqlValueBool:
            statement.Bind(index, value.boolValue ? 1 : 0);
            break;
          case SqlValueText:
            statement.Bind(index, value.textValue);
            break;
          default:
            break;  // an unknown kind binds nothing but keeps its position
        }
      }
      LogSqlStatement("ExecPrepared", engine, sql, &params);
      outcome.changes = statement.ExecuteUpdate();
      if (outcome.changes > 0) outcome.newRowId = sqliteDb->GetLastRowId().GetValue();
    } catch (const wxSQLite3Exception& e) {
      // The caller running a unit of statements catches this and rolls back; the
      // error state is set as well, so a caller checking errorFlag sees it too.
      NoteSqliteFailure("ExecPrepared", e);
      throw;
    }
    return outcome;
  }
  DbQueryResult result;
  const wxString inlined = InlineSqlParameters(sql, params);
  // The logs get the statement with every secret value written as "***".
  std::vector<SqlValue> shown(params);
  bool hasSecret = false;
  for (SqlValue& value : shown) {
    if (!value.secret) continue;
    value = SqlValue("***");
    hasSecret = true;
  }
  const bool withId = ReadsNewIdWithChange();
  wxString logged = hasSecret ? InlineSqlParameters(sql, shown) : wxString();
  if (withId && logged.empty()) logged = inlined;
  if (!ExecuteOnConnection("ExecPrepared", "ExecPrepared", withId ? WithNewIdRead(inlined) : inlined,
                           StatementRole::Change, &result, nullptr, logged)) {
    return outcome;
  }
  if (result.rowsAffected >= 0) {
    outcome.changes = result.rowsAffected;
  } else {
    outcome.changes = StartsWithInsert(inlined) ? 1 : 0;
  }
  if (outcome.changes > 0) outcome.newRowId = withId ? NewIdOf(result) : LastInsertIdQuery(connection.get(), engine);
  return outcome;
}

// On PostgreSQL the new row's id is read in the change's own round trip: behind a
// transaction pooler the next statement may run on another server session, whose
// lastval() is another client's.
bool SQLData::ReadsNewIdWithChange() const { return engine.IsSameAs("PostgreSQL", false); }

wxString SQLData::WithNewIdRead(const wxString& statement) const {
  // On a line of its own, after whatever comment ends the statement.
  return statement + "\n; " + LastInsertIdStatement(engine);
}

std::int64_t SQLData::NewIdOf(const DbQueryResult& result) {
  if (result.resultSets.empty()) return 0;
  const DbResultSet& set = result.resultSets.back();
  long long id = 0;
  return set.rowCount > 0 && !set.columns.empty() && set.text(0, 0).ToLongLong(&id, 10) ? id : 0;
}
