// The MySQL and MariaDB engine behind IDbConnection, on MariaDB Connector/C: TCP,
// utf8mb4, several statements per text, optional SSL without certificate checks.
#include "db/mysql_connection.h"

#include "db/driver_registry.h"
#include "db/give_up.h"
#include "db/idle_socket.h"
#include "db/locked_connection.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The program writes SQL in the SQLite dialect: "||" concatenates and a backslash in
// a literal is an ordinary character (EscapeSqlText only doubles "'"). A value too
// long for its column must be refused, never stored cut short, whatever the server's
// own mode. Every session therefore adds these modes to whatever the server sets.
constexpr const char* kSessionSqlMode =
    "SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), 'PIPES_AS_CONCAT', "
    "'NO_BACKSLASH_ESCAPES', 'STRICT_ALL_TABLES')";

// Connector/C and the server count these waits in whole seconds.
unsigned int WholeSeconds(int milliseconds) { return static_cast<unsigned int>((milliseconds + 999) / 1000); }

// The session settings of every open: the SQL modes, and the bound of a lock wait,
// a row's (InnoDB's) and a table's metadata lock (an ALTER or LOCK TABLES behind
// another session's open transaction), which InnoDB's bound does not cover.
}  // namespace

std::string MySqlSessionSettings(const ServerWaits& waits) {
  std::string settings = kSessionSqlMode;
  if (waits.rowLockMs > 0) {
    const std::string seconds = std::to_string(WholeSeconds(waits.rowLockMs));
    settings += ", SESSION innodb_lock_wait_timeout = " + seconds + ", SESSION lock_wait_timeout = " + seconds;
  }
  // A session left idle in a transaction (given up, but not ended, by a cut
  // connection) is ended by the server. MySQL has no such setting: the comment
  // is run by MariaDB 10.3 and later alone.
  if (IdleTransactionMs(waits) > 0) {
    settings += " /*M!100300 , SESSION idle_transaction_timeout = " +
                std::to_string(WholeSeconds(IdleTransactionMs(waits))) + " */";
  }
  return settings;
}

namespace {

// Who a session is: its thread id, never reused while its server runs, and that
// server's run (its host name, port, data folder and start), which a fail-over to
// another server behind the same address or a restart changes.
struct ServerSession {
  std::string thread;
  std::string host;
  std::string port;
  std::string folder;
  long long started = 0;  // seconds since the epoch

  bool known() const { return !thread.empty(); }
  // The start is told from the uptime, read a moment apart from the clock and
  // both in whole seconds: two reads of one run differ by two seconds at most.
  bool sameRun(const ServerSession& other) const {
    const long long apart = started > other.started ? started - other.started : other.started - started;
    return host == other.host && port == other.port && folder == other.folder && apart <= 2;
  }
};

// Read with the begin of a transaction, in its round trip, and by the second
// connection of a give-up before it acts.
constexpr const char* kSessionSql = "SELECT CONNECTION_ID(), @@hostname, @@port, @@datadir, UNIX_TIMESTAMP()";
constexpr const char* kUptimeSql = "SHOW GLOBAL STATUS LIKE 'Uptime'";

// The session of the two rows read with kSessionSql and kUptimeSql.
ServerSession SessionFrom(const std::vector<std::string>& own, const std::vector<std::string>& uptime) {
  ServerSession session;
  // The id goes into a KILL: digits alone.
  if (own.size() != 5 || uptime.size() != 2 || !IsIdDigits(own[0])) return session;
  session.host = own[1];
  session.port = own[2];
  session.folder = own[3];
  session.started = std::atoll(own[4].c_str()) - std::atoll(uptime[1].c_str());
  session.thread = own[0];
  return session;
}

std::vector<std::string> FirstRow(const DbResultSet& set) {
  std::vector<std::string> cells;
  for (std::size_t column = 0; set.rowCount > 0 && column < set.columns.size(); ++column) {
    cells.push_back(set.text(0, static_cast<int>(column)).utf8_string());
  }
  return cells;
}

// Runs the text and appends the first row of each of its result sets (empty for a
// set without rows). False when a statement failed.
bool FirstRows(MYSQL* handle, const std::string& text, std::vector<std::vector<std::string>>* rows) {
  if (mysql_real_query(handle, text.c_str(), static_cast<unsigned long>(text.size())) != 0) return false;
  for (;;) {
    if (MYSQL_RES* stored = mysql_store_result(handle)) {
      std::vector<std::string> cells;
      if (MYSQL_ROW row = mysql_fetch_row(stored)) {
        for (unsigned int f = 0; f < mysql_num_fields(stored); ++f) cells.push_back(row[f] ? row[f] : "");
      }
      rows->push_back(std::move(cells));
      mysql_free_result(stored);
    } else if (mysql_field_count(handle) != 0) {
      return false;
    }
    const int next = mysql_next_result(handle);
    if (next != 0) return next < 0;
  }
}

// mysql_init initialises the library on its first call, which is not thread-safe.
MYSQL* InitHandle() {
  static std::once_flag once;
  std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
  return mysql_init(nullptr);
}

wxString MySqlError(MYSQL* handle) { return wxString::FromUTF8(mysql_error(handle)); }

// Errors after which the connection is gone: the server went away or dropped it
// during a query, ended the session (KILL, shutdown) or timed it out as idle.
constexpr unsigned int kIdleTimeoutNotice = 4031;  // MySQL 8's idle time-out notice

bool EndsConnection(unsigned int code) {
  return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_SERVER_LOST_EXTENDED ||
         code == ER_CONNECTION_KILLED || code == ER_SERVER_SHUTDOWN || code == kIdleTimeoutNotice;
}

}  // namespace

void ApplyMySqlOptions(bool ssl, const ServerWaits& waits, MYSQL* handle) {
  const unsigned int timeout = static_cast<unsigned int>(waits.connectSeconds);
  mysql_options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  if (waits.answerMs > 0) {
    // A read that gets nothing for this long fails and closes the connection.
    const unsigned int answer = WholeSeconds(waits.answerMs);
    mysql_options(handle, MYSQL_OPT_READ_TIMEOUT, &answer);
    mysql_options(handle, MYSQL_OPT_WRITE_TIMEOUT, &answer);
  }
  mysql_options(handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  const unsigned int protocol = MYSQL_PROTOCOL_TCP;
  mysql_options(handle, MYSQL_OPT_PROTOCOL, &protocol);
  const my_bool noVerify = 0;
  mysql_options(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &noVerify);
  if (ssl) {
    mysql_ssl_set(handle, nullptr, nullptr, nullptr, nullptr, nullptr);
    const my_bool enforce = 1;
    mysql_options(handle, MYSQL_OPT_SSL_ENFORCE, &enforce);
  } else {
    handle->options.client_flag &= ~static_cast<unsigned long>(CLIENT_SSL);
    handle->options.use_ssl = 0;
    const my_bool enforce = 0;
    mysql_options(handle, MYSQL_OPT_SSL_ENFORCE, &enforce);
  }
}

namespace {

std::string Utf8(const wxString& text) {
  const wxScopedCharBuffer buffer = text.utf8_str();
  return std::string(buffer.data(), buffer.length());
}

struct ConnectValues {
  std::string host;
  std::string user;
  std::string password;
  std::string database;  // empty: no default database
  unsigned int port = 3306;

  const char* databaseOrNull() const { return database.empty() ? nullptr : database.c_str(); }
};

MYSQL* TryMySqlConnect(const ConnectValues& values, const char* host, bool ssl, const ServerWaits& waits,
                       wxString* error, unsigned long flags = 0) {
  MYSQL* handle = InitHandle();
  if (!handle) return nullptr;
  ApplyMySqlOptions(ssl, waits, handle);
  if (mysql_real_connect(handle, host, values.user.c_str(), values.password.c_str(), values.databaseOrNull(),
                         values.port, nullptr, flags)) {
    return handle;
  }
  *error = MySqlError(handle);
  mysql_close(handle);
  return nullptr;
}

// What a second connection does on the server for a connection given up
// (db/give_up.h). thread: the session's id, from the handshake; session: the server
// run and id a begin read, unknown outside a transaction; sent: the statement that
// was cut, which proves a running session with that id to be this one.
GiveUpFindings MySqlGiveUpWork(const ConnectValues& values, bool ssl, const ServerWaits& waits,
                               const std::string& thread, const ServerSession& session, const std::string& sent,
                               ServerAction action, std::chrono::steady_clock::time_point deadline,
                               const GiveUpReport& report) {
  GiveUpFindings findings;
  wxString ignored;
  MYSQL* other = TryMySqlConnect(values, values.host.c_str(), ssl, waits, &ignored, CLIENT_MULTI_STATEMENTS);
  if (!other) return findings;
  findings.found = ServerFound::Reached;
  const std::string process = "FROM information_schema.PROCESSLIST WHERE ID = " + thread;
  std::vector<std::vector<std::string>> rows;
  // The run of the server there, then the row of the session (empty when gone).
  // False when no answer came (an error, a right refused); *same: the session's
  // server run is the one its begin read.
  auto look = [&](const std::string& columns, std::vector<std::string>* row, bool* same) {
    rows.clear();
    if (!FirstRows(other, std::string(kSessionSql) + "; " + kUptimeSql + "; SELECT " + columns + " " + process,
                   &rows) ||
        rows.size() != 3) {
      return false;
    }
    *row = rows[2];
    *same = session.sameRun(SessionFrom(rows[0], rows[1]));
    return true;
  };
  auto kill = [&] {
    const std::string statement = "KILL CONNECTION " + thread;
    mysql_real_query(other, statement.c_str(), static_cast<unsigned long>(statement.size()));
  };
  std::vector<std::string> row;
  bool same = false;
  switch (action) {
    case ServerAction::None:
      break;
    case ServerAction::StopStatement:
      // No run was read outside a transaction: the session is this one only while
      // it runs the very statement that was cut.
      if (!FirstRows(other, "SELECT COMMAND, INFO " + process, &rows)) break;
      findings.found = rows.size() == 1 && rows[0].size() == 2 && rows[0][0] == "Query" && !rows[0][1].empty() &&
                               sent.find(rows[0][1]) != std::string::npos
                           ? ServerFound::StillRunning
                           : ServerFound::NotRunning;
      report(findings);
      if (findings.found == ServerFound::StillRunning) kill();
      break;
    case ServerAction::EndSession:
    case ServerAction::Look: {
      // Without the run its begin read, the id tells nothing.
      if (!session.known() || !look("COMMAND", &row, &same)) break;
      // On another run of the server the session is gone with the one it had.
      findings.found = same && !row.empty() && row[0] == "Query" ? ServerFound::StillRunning : ServerFound::NotRunning;
      report(findings);
      // The id is never reused while the server runs, and the session cannot have
      // left the transaction: no COMMIT or ROLLBACK was sent.
      if (action == ServerAction::EndSession && same && !row.empty()) kill();
      break;
    }
    case ServerAction::LearnCommit: {
      // A session idle without a transaction after its COMMIT was sent has
      // committed; one idle inside it has not got the COMMIT (and is left alone, as
      // the COMMIT may yet arrive); one gone took the outcome with it. The
      // transaction list needs the PROCESS privilege: without it no answer comes
      // and nothing is learnt.
      if (!session.known()) break;
      const std::string columns =
          "COMMAND, (SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE trx_mysql_thread_id = ID)";
      while (look(columns, &row, &same)) {
        if (same && row.size() == 2 && row[0] == "Query") {
          findings.found = ServerFound::StillRunning;
        } else if (findings.found != ServerFound::StillRunning) {
          findings.found = ServerFound::NotRunning;
        }
        if (same && row.size() == 2 && row[0] == "Sleep" && row[1] == "0") findings.fate = CommitFate::Stored;
        report(findings);
        if (!same || row.size() != 2 || findings.fate == CommitFate::Stored) break;
        // Still running, or not yet read by the session: waited for within the bound.
        const auto pause = std::chrono::milliseconds(50);
        if (std::chrono::steady_clock::now() + pause >= deadline) break;
        std::this_thread::sleep_for(pause);
      }
      break;
    }
  }
  mysql_close(other);
  return findings;
}

class MySqlConnection : public LockedConnection<MYSQL> {
 public:
  ~MySqlConnection() override {
    std::lock_guard<std::mutex> guard(lock_);
    closeLocked();
  }

  bool open(const DbConnectionInfo& info, wxString* error) override {
    std::lock_guard<std::mutex> guard(lock_);
    closeLocked();
    ConnectValues values;
    values.host = info.server.empty() ? std::string("localhost") : Utf8(info.server);
    values.user = Utf8(info.user);
    values.password = Utf8(info.password);
    values.database = Utf8(info.database);
    values.port = info.port > 0 ? static_cast<unsigned int>(info.port) : 3306u;

    MYSQL* handle = InitHandle();
    if (!handle) {
      if (error) *error = "MySQL init failed.";
      return false;
    }
    ApplyMySqlOptions(info.ssl, info.waits, handle);
    if (mysql_real_connect(handle, values.host.c_str(), values.user.c_str(), values.password.c_str(),
                           values.databaseOrNull(), values.port, nullptr, CLIENT_MULTI_STATEMENTS)) {
      return startSession(handle, values, info, true, error);
    }
    wxString reason = MySqlError(handle);
    if (reason.Lower().Contains("ssl is required")) {
      mysql_close(handle);
      handle = nullptr;
      std::vector<std::string> hosts = {values.host};
      if (values.host != "localhost") hosts.push_back("localhost");
      if (values.host != "127.0.0.1") hosts.push_back("127.0.0.1");
      for (const std::string& candidate : hosts) {
        if (MYSQL* retried = TryMySqlConnect(values, candidate.c_str(), info.ssl, info.waits, &reason)) {
          ConnectValues used = values;
          used.host = candidate;
          return startSession(retried, used, info, false, error);
        }
      }
    }
    if (error) {
      const char* client = mysql_get_client_info();
      if (client && *client) reason += wxString("\nClient library: ") + wxString::FromUTF8(client);
      if (handle) reason += SslOptionsLine(handle);
      *error = reason;
    }
    if (handle) mysql_close(handle);
    return false;
  }

  bool execute(const wxString& sql, DbQueryResult* result, wxString* error) override {
    std::lock_guard<std::mutex> guard(lock_);
    return executeLocked(sql, result, error, GiveUpPoint::Outside);
  }

  // The session's server run is read in the first begin's round trip, where a
  // connection that takes several statements in one text allows it: a give-up
  // inside a transaction ends the session only on that run. The run does not
  // change while the connection lives (a restart ends it).
  bool begin(const wxString& sql, DbQueryResult* result, wxString* error) override {
    std::lock_guard<std::mutex> guard(lock_);
    const bool readRun = several_ && !session_.known();
    const wxString text = readRun ? sql + "; " + kSessionSql + "; " + kUptimeSql : sql;
    if (!executeLocked(text, result, error, GiveUpPoint::Outside)) {
      // The begin ran but the run could not be read (a proxy refusing one of the
      // statements): the transaction goes on without it, a give-up inside it ends
      // nothing, and later begins do not ask again.
      if (!readRun || !handle_ || !(handle_->server_status & SERVER_STATUS_IN_TRANS)) return false;
      several_ = false;
      *result = DbQueryResult();
      if (error) error->clear();
    }
    inTransaction_ = true;
    if (readRun && result->resultSets.size() >= 2) {
      const std::size_t count = result->resultSets.size();
      session_ = SessionFrom(FirstRow(result->resultSets[count - 2]), FirstRow(result->resultSets[count - 1]));
      result->resultSets.resize(count - 2);
    }
    return true;
  }

  bool end(End how, const wxString& sql, DbQueryResult* result, wxString* error) override {
    std::lock_guard<std::mutex> guard(lock_);
    const bool ok =
        executeLocked(sql, result, error, how == End::Commit ? GiveUpPoint::AtCommit : GiveUpPoint::AtRollback);
    leaveTransaction();
    return ok;
  }

  // A running statement of this engine cannot be interrupted from its connection.
  void cancel() override {}

  bool lost(wxString* reason) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (!handle_ && lostReason_.empty()) return false;
    if (handle_ && lostReason_.empty()) {
      // Nothing comes unasked on an idle connection of this protocol. Over SSL the
      // bytes may be the encryption's own, so there only the end itself counts.
      const IdleSocket socket = ProbeIdleSocket(static_cast<int>(mysql_get_socket(handle_)));
      if (socket == IdleSocket::Closed || (socket == IdleSocket::Unread && !mysql_get_ssl_cipher(handle_))) {
        const wxString why = "MySQL server has gone away: it closed the idle connection.";
        // Found broken between the statements of a transaction: given up like a
        // statement that broke.
        if (inTransaction_) {
          DbQueryResult ignored;
          giveUp(GiveUpCause::Loss, GiveUpPoint::InTransaction, false, std::string(), &ignored);
        }
        lostReason_ = why;
      }
    }
    if (!lostReason_.empty() && reason) *reason = lostReason_;
    return !lostReason_.empty();
  }

 private:
  // several: the connection takes several statements in one text.
  bool startSession(MYSQL* handle, const ConnectValues& values, const DbConnectionInfo& info, bool several,
                    wxString* error) {
    // Connector/C connects in plain text to a server that offers no encryption,
    // even with SSL enforced; a connection that must be encrypted is refused here.
    if (info.ssl && !mysql_get_ssl_cipher(handle)) {
      if (error) *error = "MySQL connection is not encrypted: the server does not offer SSL.";
      mysql_close(handle);
      return false;
    }
    const std::string settings = MySqlSessionSettings(info.waits);
    if (mysql_real_query(handle, settings.c_str(), static_cast<unsigned long>(settings.size())) != 0) {
      if (error) *error = MySqlError(handle);
      mysql_close(handle);
      return false;
    }
    handle_ = handle;
    answerMs_ = info.waits.answerMs;
    values_ = values;
    ssl_ = info.ssl;
    several_ = several;
    return true;
  }

  // point: AtCommit or AtRollback for the end of a transaction, otherwise Outside,
  // which becomes InTransaction inside one begun with begin.
  bool executeLocked(const wxString& sql, DbQueryResult* result, wxString* error, GiveUpPoint point) {
    if (!startExecute(result, "MySQL is not connected.", error)) return false;
    // The server says whether a transaction is open: one ended by a statement of
    // its own (an implicit commit) is over.
    if (!(handle_->server_status & SERVER_STATUS_IN_TRANS)) leaveTransaction();
    if (point == GiveUpPoint::Outside && inTransaction_) point = GiveUpPoint::InTransaction;
    const wxScopedCharBuffer utf8 = sql.utf8_str();
    const char* text = utf8.data() ? utf8.data() : "";
    started_ = std::chrono::steady_clock::now();
    if (mysql_real_query(handle_, text, static_cast<unsigned long>(std::strlen(text))) != 0) {
      return fail(result, error, point, text);
    }
    for (;;) {
      if (MYSQL_RES* stored = mysql_store_result(handle_)) {
        const bool ok = readSet(stored, result, error);
        mysql_free_result(stored);
        if (!ok) {
          drainResults();
          return false;
        }
      } else if (mysql_field_count(handle_) != 0) {
        return fail(result, error, point, text);
      } else {
        result->rowsAffected = static_cast<int>(mysql_affected_rows(handle_));
      }
      const int next = mysql_next_result(handle_);
      if (next > 0) return fail(result, error, point, text);
      if (next < 0) return true;
    }
  }

  void leaveTransaction() { inTransaction_ = false; }

  // Gives the connection up: what is done on the server is decided in one place
  // (PlanGiveUp) and carried out over a second connection, whose connect and
  // answer are bounded too; the connection is then closed, so that a server that
  // still hears it ends the session at once.
  void giveUp(GiveUpCause cause, GiveUpPoint point, bool sessionEnded, const std::string& sent,
              DbQueryResult* result) {
    const ServerAction action = PlanGiveUp(cause, point, sessionEnded);
    const int boundMs = GiveUpBoundMs(answerMs_);
    ServerWaits waits;
    waits.answerMs = boundMs;
    waits.connectSeconds = static_cast<int>(WholeSeconds(boundMs));
    const std::string thread = std::to_string(mysql_thread_id(handle_));
    // A proxy that answers the handshake itself gives its own id, not the server's
    // session's: there the run read by the begin does not vouch for the id.
    const ServerSession session = session_.thread == thread ? session_ : ServerSession();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    const GiveUpFindings findings = CarryOutGiveUp(
        action, boundMs, [values = values_, ssl = ssl_, waits, thread, session, sent,
                          deadline](ServerAction what, const GiveUpReport& report) {
          return MySqlGiveUpWork(values, ssl, waits, thread, session, sent, what, deadline, report);
        });
    NoteGiveUp(cause, findings, result);
    closeLocked();
  }

  static wxString SslOptionsLine(MYSQL* handle) {
    my_bool verify = 0;
    my_bool enforce = 0;
    mysql_get_optionv(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    mysql_get_optionv(handle, MYSQL_OPT_SSL_ENFORCE, &enforce);
    return wxString::Format("\nSSL options: verify=%d enforce=%d use_ssl=%d client_flag_ssl=%d", verify ? 1 : 0,
                            enforce ? 1 : 0, handle->options.use_ssl ? 1 : 0,
                            (handle->options.client_flag & CLIENT_SSL) ? 1 : 0);
  }

  bool readSet(MYSQL_RES* stored, DbQueryResult* result, wxString* error) {
    DbResultSet set;
    const unsigned int count = mysql_num_fields(stored);
    const MYSQL_FIELD* fields = mysql_fetch_fields(stored);
    set.columns.reserve(count);
    for (unsigned int f = 0; f < count; ++f) {
      DbColumn column;
      const char* name = fields ? fields[f].name : nullptr;
      column.name = name && *name ? wxString::FromUTF8(name) : wxString::Format("col_%u", f + 1);
      const unsigned int type = fields ? static_cast<unsigned int>(fields[f].type) : 0u;
      column.type = type == 0 ? wxString("TEXT") : wxString::Format("%u", type);
      set.columns.push_back(std::move(column));
    }
    while (MYSQL_ROW row = mysql_fetch_row(stored)) {
      ++set.rowCount;
      const unsigned long* lengths = mysql_fetch_lengths(stored);
      for (unsigned int f = 0; f < count; ++f) {
        if (!row[f]) {
          set.appendNull();
          continue;
        }
        const std::size_t length = lengths ? lengths[f] : std::strlen(row[f]);
        set.appendCell(row[f], static_cast<int>(length));
      }
      if (set.overLimit("MySQL", error)) return false;
    }
    result->resultSets.push_back(std::move(set));
    return true;
  }

  // Leaves the connection ready for the next query after an abandoned result.
  void drainResults() {
    while (mysql_next_result(handle_) == 0) {
      if (MYSQL_RES* stored = mysql_store_result(handle_)) mysql_free_result(stored);
    }
  }

  bool fail(DbQueryResult* result, wxString* error, GiveUpPoint point, const char* sent) {
    const unsigned int code = mysql_errno(handle_);
    result->deadlock = code == ER_LOCK_DEADLOCK;
    result->lockTimeout = code == ER_LOCK_WAIT_TIMEOUT;
    const wxString reason = MySqlError(handle_);
    if (error) *error = reason;
    if (!EndsConnection(code)) return false;
    // Connector/C tells a read that timed out only by the time it took.
    const auto waited = std::chrono::steady_clock::now() - started_;
    const bool silence =
        answerMs_ > 0 && waited >= std::chrono::milliseconds(WholeSeconds(answerMs_) * 1000);
    const bool sessionEnded = code == ER_CONNECTION_KILLED || code == ER_SERVER_SHUTDOWN || code == kIdleTimeoutNotice;
    giveUp(silence ? GiveUpCause::Silence : GiveUpCause::Loss, point, sessionEnded, sent, result);
    lostReason_ = reason;
    return false;
  }

  void closeLocked() override {
    if (handle_) {
      mysql_close(handle_);
      handle_ = nullptr;
    }
    lostReason_.clear();
    leaveTransaction();
    session_ = ServerSession();
  }

  // Why the connection is known to be gone; empty while it is not.
  wxString lostReason_;
  int answerMs_ = 0;  // the open's answer bound; 0: none
  ConnectValues values_;  // of the open, for the second connection of a give-up
  bool ssl_ = false;
  bool several_ = false;  // the connection takes several statements in one text
  bool inTransaction_ = false;  // a transaction begun with begin runs
  ServerSession session_;  // the server run and id the first begin read; unknown before it
  std::chrono::steady_clock::time_point started_;  // of the running execute
};

class MySqlDriver : public IDatabaseDriver {
 public:
  wxString name() const override { return "MySQL (MariaDB Connector/C)"; }
  std::shared_ptr<IDbConnection> createConnection() override { return std::make_shared<MySqlConnection>(); }
};

}  // namespace

std::unique_ptr<IDatabaseDriver> MakeMySqlDriver() { return std::make_unique<MySqlDriver>(); }
