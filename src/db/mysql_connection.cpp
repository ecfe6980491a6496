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

#include <sys/socket.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <time.h>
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
  // A session that holds a lock of its own until it ends is ended by the server
  // once the program has been silent in it that long.
  if (waits.idleSessionMs > 0) {
    settings += ", SESSION wait_timeout = " + std::to_string(WholeSeconds(waits.idleSessionMs));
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

// The program's own times count a suspended machine's sleep too, so that a wait
// across one is never taken for shorter than it was.
using BootTime = std::chrono::nanoseconds;

BootTime BootNow() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

double SecondsBetween(BootTime from, BootTime to) { return std::chrono::duration<double>(to - from).count(); }

// MariaDB's UUID() (version 1): its clock (*clock, in seconds since 1970) is set from
// the server's clock when the server starts and then goes on by its steady clock,
// which no setting of the server's clock moves; its clock sequence and node (*run)
// are drawn when the server starts.
bool ReadUuid(const std::string& text, double* clock, std::string* run) {
  constexpr unsigned long long kTicksBefore1970 = 122192928000000000ULL;  // of 100 ns, from 1582-10-15
  if (text.size() != 36 || text[14] != '1') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  const auto hex = [&](std::size_t at, std::size_t digits) {
    return std::strtoull(text.substr(at, digits).c_str(), nullptr, 16);
  };
  const unsigned long long ticks = hex(15, 3) << 48 | hex(9, 4) << 32 | hex(0, 8);
  if (ticks < kTicksBefore1970) return false;
  *clock = static_cast<double>(ticks - kTicksBefore1970) / 1e7;
  *run = text.substr(19);
  return true;
}

// Who a session is: its thread id, never reused while its server runs, that server
// (its host name, port and data folder: two servers behind one address differ
// there), and the server's UUID() read with them, which tells its run.
struct ServerSession {
  std::string thread;
  std::string server;
  std::string uuid;
  BootTime askedAt{};  // when the read was sent
  BootTime readAt{};   // and when its answer came

  bool known() const { return !thread.empty(); }

  // As DbQueryResult::lostCommit keeps it, and back (the server last: it may hold
  // anything).
  std::string key() const {
    return known() ? thread + "," + uuid + "," + std::to_string(askedAt.count()) + "," +
                         std::to_string(readAt.count()) + "," + server
                   : std::string();
  }
  static ServerSession FromKey(const std::string& key) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t comma; parts.size() < 4 && (comma = key.find(',', from)) != std::string::npos; from = comma + 1) {
      parts.push_back(key.substr(from, comma - from));
    }
    if (parts.size() != 4 || !IsIdDigits(parts[2]) || !IsIdDigits(parts[3])) return ServerSession();
    return Of(parts[0], parts[1], key.substr(from), BootTime(std::atoll(parts[2].c_str())),
              BootTime(std::atoll(parts[3].c_str())));
  }

  // The cell of kSessionSql read on the session itself, sent at asked and answered
  // just now.
  static ServerSession Read(const std::string& cell, BootTime asked) {
    const std::size_t thread = cell.find(' ');
    const std::size_t uuid = thread == std::string::npos ? thread : cell.find(' ', thread + 1);
    if (uuid == std::string::npos) return ServerSession();
    return Of(cell.substr(0, thread), cell.substr(thread + 1, uuid - thread - 1), cell.substr(uuid + 1), asked,
              BootNow());
  }

  static ServerSession Of(const std::string& thread, const std::string& uuid, const std::string& server,
                          BootTime asked, BootTime read) {
    ServerSession session;
    double clock = 0;
    std::string run;
    // The id goes into a KILL: digits alone.
    if (!IsIdDigits(thread) || !ReadUuid(uuid, &clock, &run)) return session;
    session.thread = thread;
    session.server = server;
    session.uuid = uuid;
    session.askedAt = asked;
    session.readAt = read;
    return session;
  }
};

// Read on the session, ahead of its first statement (or begin) in that statement's
// round trip where both fit: cheap, so that the first statement costs next to
// nothing more. Only on MariaDB: MySQL's UUID() follows the server's clock, which
// may be set, and there the session stays unknown. (UUID_SHORT() tells no run: its
// low bits are a counter that any client advances into the start's.)
constexpr const char* kSessionSql = "SELECT CONCAT_WS(' ', CONNECTION_ID(), UUID(), @@hostname, @@port, @@datadir) AS s";
// The least packet bound a server may be set to (max_allowed_packet, and
// net_buffer_length): a text whose packet, a command byte and the text, reaches it
// is refused, and the connection closed.
constexpr std::size_t kLeastPacketBound = 1024;
// What the second connection of a give-up reads of the server before it acts: its
// start (the clock less the uptime, exact however the clock was set), the uptime,
// the server and its UUID().
constexpr const char* kServerSql =
    "SELECT UNIX_TIMESTAMP() - CAST(VARIABLE_VALUE AS SIGNED), CAST(VARIABLE_VALUE AS SIGNED), "
    "CONCAT_WS(' ', @@hostname, @@port, @@datadir), UUID() FROM information_schema.GLOBAL_STATUS "
    "WHERE VARIABLE_NAME = 'UPTIME'";

// What the server a look reached says of the session's run.
enum class SessionRun {
  Same,     // the server and the run the session was read on
  Ended,    // that server, restarted since the read
  Unknown,  // another server behind the address, or nothing proven
};

// The program's and the server's steady clocks may run this much apart.
constexpr double kRateSlack = 0.001;

// What a look at the server, sent at asked and answered at answered, says of the
// session's run. The server has run for UUID()'s clock less its start: steady time,
// which no setting of its clock changes (up to a second over: the start counts whole
// seconds). A run that began a second or more before the read is the session's. A
// read in a run's first second is taken for it where the sequence is the one read
// and the clock went on by the time between the reads: only a restart less than a
// second after the read, drawing the same 14-bit sequence, could give that. A
// restart since the read needs a start after it by both that steady time and the
// uptime, which counts a sleep of the server (its steady clock stops), so that
// neither a clock set forward or back nor a sleep fakes one.
SessionRun RunOf(const ServerSession& session, const std::vector<std::string>& server, BootTime asked,
                 BootTime answered) {
  double clock = 0;
  double readClock = 0;
  std::string run;
  std::string readRun;
  if (server.size() != 4 || !IsIdDigits(server[0]) || server[2] != session.server ||
      !ReadUuid(server[3], &clock, &run) || !ReadUuid(session.uuid, &readClock, &readRun)) {
    return SessionRun::Unknown;
  }
  const double start = static_cast<double>(std::atoll(server[0].c_str()));
  const double ran = clock - start;
  // The read and the look each ran between their sending and their answer.
  const double least = SecondsBetween(session.readAt, asked) * (1 - kRateSlack);
  const double most = SecondsBetween(session.askedAt, answered) * (1 + kRateSlack);
  const double went = clock - readClock;
  if (run == readRun && (ran - 1 >= most || (readClock >= start && went >= least && went <= most))) {
    return SessionRun::Same;
  }
  return ran + 1 <= least && IsIdDigits(server[1]) && static_cast<double>(std::atoll(server[1].c_str())) + 1 <= least
             ? SessionRun::Ended
             : SessionRun::Unknown;
}

std::vector<std::string> FirstRow(const DbResultSet& set) {
  std::vector<std::string> cells;
  for (std::size_t column = 0; set.rowCount > 0 && column < set.columns.size(); ++column) {
    cells.push_back(set.text(0, static_cast<int>(column)).utf8_string());
  }
  return cells;
}

// Appends the first row of the result set at hand and of each after it (empty for
// a set without rows), of a text already sent. False when a statement failed.
bool ReadFirstRows(MYSQL* handle, std::vector<std::vector<std::string>>* rows) {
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

// Runs the text and appends the first rows of its result sets as ReadFirstRows.
bool FirstRows(MYSQL* handle, const std::string& text, std::vector<std::vector<std::string>>* rows) {
  return mysql_real_query(handle, text.c_str(), static_cast<unsigned long>(text.size())) == 0 &&
         ReadFirstRows(handle, rows);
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

// *code, when given, gets the error's number (below 2000: the server's own answer).
MYSQL* TryMySqlConnect(const ConnectValues& values, const char* host, bool ssl, const ServerWaits& waits,
                       wxString* error, unsigned long flags = 0, unsigned int* code = nullptr) {
  MYSQL* handle = InitHandle();
  if (!handle) return nullptr;
  ApplyMySqlOptions(ssl, waits, handle);
  if (mysql_real_connect(handle, host, values.user.c_str(), values.password.c_str(), values.databaseOrNull(),
                         values.port, nullptr, flags)) {
    return handle;
  }
  *error = MySqlError(handle);
  if (code) *code = mysql_errno(handle);
  mysql_close(handle);
  return nullptr;
}

// Client errors are numbered from 2000; below that the server refused with a reason.
constexpr unsigned int kFirstClientError = 2000;

// Runs the look at a session: the server answering, then the session's row (empty
// when gone). False when no answer came.
using MySqlLook = std::function<bool(const std::string& columns, std::vector<std::string>* row, SessionRun* run)>;

// The text of that look, for the session's thread.
std::string SessionLookSql(const std::string& thread, const std::string& columns) {
  return std::string(kServerSql) + "; SELECT " + columns + " FROM information_schema.PROCESSLIST WHERE ID = " +
         thread;
}

// The rows of the look sent at asked, as FirstRows read them: false unless both came.
bool ReadLook(const std::vector<std::vector<std::string>>& rows, const ServerSession& session, BootTime asked,
              std::vector<std::string>* row, SessionRun* run) {
  if (rows.size() != 2) return false;
  *row = rows[1];
  *run = RunOf(session, rows[0], asked, BootNow());
  return true;
}

// Nothing live tells a commit's fate on this engine: its session, provably the
// program's own (its id on the server and run it was read on), is ended, and once
// the server no longer lists it, or has provably restarted, the outcome is final
// (Ended) and what the transaction wrote tells it. Until then, or the deadline, or
// where the server answering is not proven the session's, it stays Unknown.
void EndMySqlCommit(const MySqlLook& look, const std::function<void()>& kill,
                    std::chrono::steady_clock::time_point deadline, GiveUpFindings* findings,
                    const GiveUpReport& report) {
  std::vector<std::string> row;
  SessionRun run = SessionRun::Unknown;
  bool killed = false;
  while (look("COMMAND", &row, &run)) {
    if (run == SessionRun::Unknown) return;
    if (run == SessionRun::Ended || row.empty()) {
      // Gone, with the run it had or by itself.
      findings->fate = CommitFate::Ended;
      if (findings->found != ServerFound::StillRunning) findings->found = ServerFound::NotRunning;
      report(*findings);
      return;
    }
    if (!killed && row[0] == "Query") {
      findings->found = ServerFound::StillRunning;  // running the COMMIT
    } else if (findings->found != ServerFound::StillRunning) {
      findings->found = ServerFound::NotRunning;  // the COMMIT or its answer was lost on the way
    }
    report(*findings);
    if (!killed) {
      kill();
      killed = true;
    }
    const auto pause = std::chrono::milliseconds(50);
    if (std::chrono::steady_clock::now() + pause >= deadline) return;
    std::this_thread::sleep_for(pause);
  }
}

// What a second connection does on the server for a connection given up
// (db/give_up.h). thread: the session's id, from the handshake; session: its id,
// server and run as read on it, unknown unless they name this very session (the
// id the handshake gave, read from the server itself); sent: the statement that
// was cut.
GiveUpFindings MySqlGiveUpWork(const ConnectValues& values, bool ssl, const ServerWaits& waits,
                               const std::string& thread, const ServerSession& session, const std::string& sent,
                               ServerAction action, std::chrono::steady_clock::time_point deadline,
                               const GiveUpReport& report) {
  GiveUpFindings findings;
  wxString refused;
  unsigned int code = 0;
  MYSQL* other =
      TryMySqlConnect(values, values.host.c_str(), ssl, waits, &refused, CLIENT_MULTI_STATEMENTS, &code);
  if (!other) {
    // Too many connections, a login refused: the server is alive.
    if (code > 0 && code < kFirstClientError) findings.found = ServerFound::Refused;
    return findings;
  }
  findings.found = ServerFound::Reached;
  std::vector<std::vector<std::string>> rows;
  const MySqlLook look = [&](const std::string& columns, std::vector<std::string>* row, SessionRun* run) {
    rows.clear();
    const BootTime asked = BootNow();
    return FirstRows(other, SessionLookSql(thread, columns), &rows) && ReadLook(rows, session, asked, row, run);
  };
  const auto kill = [&] {
    const std::string statement = "KILL CONNECTION " + thread;
    mysql_real_query(other, statement.c_str(), static_cast<unsigned long>(statement.size()));
  };
  std::vector<std::string> row;
  SessionRun run = SessionRun::Unknown;
  // Without the id of this very session and the server and run it was read on, the
  // id tells nothing: after a restart or a fail-over, or behind a proxy, it may be
  // another workstation's. Nothing is concluded either where the server answering
  // is not proven the session's.
  if (session.known()) {
    switch (action) {
      case ServerAction::None:
        break;
      case ServerAction::StopStatement:
        if (!look("COMMAND, INFO", &row, &run) || run == SessionRun::Unknown) break;
        findings.found = run == SessionRun::Same && row.size() == 2 && row[0] == "Query" && !row[1].empty() &&
                                 sent.find(row[1]) != std::string::npos
                             ? ServerFound::StillRunning
                             : ServerFound::NotRunning;
        report(findings);
        if (findings.found == ServerFound::StillRunning) kill();
        break;
      case ServerAction::EndSession:
      case ServerAction::Look: {
        if (!look("COMMAND", &row, &run) || run == SessionRun::Unknown) break;
        // After a restart the session is gone with the run it had.
        const bool listed = run == SessionRun::Same && !row.empty();
        findings.found = listed && row[0] == "Query" ? ServerFound::StillRunning : ServerFound::NotRunning;
        report(findings);
        // The session cannot have left the transaction: no COMMIT or ROLLBACK was sent.
        if (action == ServerAction::EndSession && listed) kill();
        break;
      }
      case ServerAction::LearnCommit:
        EndMySqlCommit(look, kill, deadline, &findings, report);
        break;
    }
  } else if (action == ServerAction::StopStatement && IsIdDigits(thread)) {
    // No session of the handshake's id running the statement on the server answering:
    // it runs nowhere this address leads, so a cut read may run again. A session of
    // that id is not proven the program's own, so it is never stopped, and one
    // running the statement is not taken for slow either.
    const std::string sql = "SELECT COMMAND, INFO FROM information_schema.PROCESSLIST WHERE ID = " + thread;
    if (FirstRows(other, sql, &rows) && rows.size() == 1) {
      const std::vector<std::string>& listed = rows[0];
      const bool running = listed.size() == 2 && listed[0] == "Query" && !listed[1].empty() &&
                           sent.find(listed[1]) != std::string::npos;
      if (!running) {
        findings.found = ServerFound::NotRunning;
        report(findings);
      }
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

  // Who the session is is read with the connection's first statement or begin: a
  // slow statement given up is then stopped on the server, and the open costs no
  // more than its settings. It holds while the connection lives (a restart ends it).
  bool execute(const wxString& sql, DbQueryResult* result, wxString* error) override {
    std::lock_guard<std::mutex> guard(lock_);
    return executeReadingSession(sql, result, error);
  }

  bool begin(const wxString& sql, DbQueryResult* result, wxString* error) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (!executeReadingSession(sql, result, error)) return false;
    inTransaction_ = true;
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

  // Connector/C waits in a blocking read: its socket is shut, which ends the read
  // as a lost connection, given up as after a silence (fail).
  void giveUpWaiting() override {
    std::lock_guard<std::mutex> guard(waitLock_);
    if (waitingSocket_ < 0) return;
    stoppedWaiting_ = true;
    ::shutdown(waitingSocket_, SHUT_RDWR);
  }

  ServerFound lookAtWaiting() override {
    ServerSession session;
    ConnectValues values;
    bool ssl = false;
    {
      // While a statement runs, the fields the look reads are its own and stay.
      std::lock_guard<std::mutex> guard(waitLock_);
      if (waitingSocket_ < 0 || !session_.known()) return ServerFound::Reached;
      session = session_;
      values = values_;
      ssl = ssl_;
    }
    const int boundMs = GiveUpBoundMs(answerMs_);
    ServerWaits waits;
    waits.answerMs = boundMs;
    waits.connectSeconds = static_cast<int>(WholeSeconds(boundMs));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    return CarryOutGiveUp(ServerAction::Look, boundMs,
                          [values, ssl, waits, session, deadline](ServerAction what, const GiveUpReport& report) {
                            return MySqlGiveUpWork(values, ssl, waits, session.thread, session, std::string(), what,
                                                   deadline, report);
                          })
        .found;
  }

  bool askLostCommit(const std::string& lostCommit, CommitFate* fate, wxString* error) override {
    std::lock_guard<std::mutex> guard(lock_);
    *fate = CommitFate::Unknown;
    const ServerSession session = ServerSession::FromKey(lostCommit);
    if (!session.known()) {
      if (error) *error = "MySQL cannot tell what became of the commit: its session is not known.";
      return false;
    }
    bool answered = false;
    const MySqlLook look = [&](const std::string& columns, std::vector<std::string>* row, SessionRun* run) {
      DbQueryResult result;
      const BootTime asked = BootNow();
      if (!executeLocked(wxString::FromUTF8(SessionLookSql(session.thread, columns)), &result, error,
                         GiveUpPoint::Outside)) {
        return false;
      }
      std::vector<std::vector<std::string>> rows;
      for (const DbResultSet& set : result.resultSets) rows.push_back(FirstRow(set));
      answered = ReadLook(rows, session, asked, row, run);
      return answered;
    };
    const auto kill = [&] {
      DbQueryResult ignored;
      executeLocked("KILL CONNECTION " + session.thread, &ignored, nullptr, GiveUpPoint::Outside);
    };
    GiveUpFindings findings;
    // A session ended now goes within moments.
    EndMySqlCommit(look, kill, std::chrono::steady_clock::now() + std::chrono::seconds(1), &findings,
                   [](const GiveUpFindings&) {});
    *fate = findings.fate;
    return answered;
  }

  void noteSessionLock() override {
    std::lock_guard<std::mutex> guard(lock_);
    sessionLock_ = handle_ != nullptr;
  }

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
        if (inTransaction_ || sessionLock_) {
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
    several_ = several;
    const char* server = mysql_get_server_info(handle);
    sessionRefused_ = !server || !std::strstr(server, "MariaDB");
    handle_ = handle;
    answerMs_ = info.waits.answerMs;
    values_ = values;
    ssl_ = info.ssl;
    return true;
  }

  // The session of the cell of kSessionSql sent at asked; unknown where the id it
  // read is not the one the handshake gave (a proxy answering the handshake itself).
  ServerSession SessionOf(const std::string& cell, BootTime asked) const {
    const ServerSession session = ServerSession::Read(cell, asked);
    return session.thread == std::to_string(mysql_thread_id(handle_)) ? session : ServerSession();
  }

  // Runs a statement or begin outside a transaction. Where the session is not read
  // yet, the read goes ahead of it in its round trip, where the server takes several
  // statements in one text and both fit the least packet bound a server may be set
  // to, and otherwise in a round trip of its own just before: a first statement
  // that fits the server's bound alone runs.
  bool executeReadingSession(const wxString& sql, DbQueryResult* result, wxString* error) {
    if (!handle_ || session_.known() || sessionRefused_ || inTransaction_) {
      return executeLocked(sql, result, error, GiveUpPoint::Outside);
    }
    const wxScopedCharBuffer utf8 = sql.utf8_str();
    const std::string statement = utf8.data() ? utf8.data() : "";
    const std::string both = std::string(kSessionSql) + ";\n" + statement;
    if (several_ && 1 + both.size() < kLeastPacketBound) {
      if (executeText(both.c_str(), result, error, GiveUpPoint::Outside, true)) return true;
      // The read itself was refused: the statement after it never ran.
      if (!readRefused_ || result->connectionLost) return false;
    } else if (!executeText(kSessionSql, result, error, GiveUpPoint::Outside, true) && result->connectionLost) {
      return false;
    }
    *result = DbQueryResult();
    if (error) error->clear();
    return executeText(statement.c_str(), result, error, GiveUpPoint::Outside);
  }

  // point: AtCommit or AtRollback for the end of a transaction, otherwise Outside,
  // which becomes InTransaction inside one begun with begin.
  bool executeLocked(const wxString& sql, DbQueryResult* result, wxString* error, GiveUpPoint point) {
    const wxScopedCharBuffer utf8 = sql.utf8_str();
    return executeText(utf8.data() ? utf8.data() : "", result, error, point);
  }

  // The same for a text in UTF-8. sessionFirst: it begins with kSessionSql, whose
  // cell is taken as the session.
  bool executeText(const char* text, DbQueryResult* result, wxString* error, GiveUpPoint point,
                   bool sessionFirst = false) {
    readRefused_ = false;
    if (!startExecute(result, "MySQL is not connected.", error)) return false;
    // The server says whether a transaction is open: one ended by a statement of
    // its own (an implicit commit) is over.
    if (!(handle_->server_status & SERVER_STATUS_IN_TRANS)) leaveTransaction();
    if (point == GiveUpPoint::Outside && inTransaction_) point = GiveUpPoint::InTransaction;
    started_ = std::chrono::steady_clock::now();
    const BootTime asked = BootNow();
    const Waiting waiting(this);
    if (mysql_real_query(handle_, text, static_cast<unsigned long>(std::strlen(text))) != 0) {
      // A packet too big is the whole text's, and the server closes the connection.
      const unsigned int code = mysql_errno(handle_);
      if (sessionFirst) sessionRefused_ = readRefused_ = !EndsConnection(code) && code != ER_NET_PACKET_TOO_LARGE;
      return fail(result, error, point, text);
    }
    for (;;) {
      MYSQL_RES* stored = mysql_store_result(handle_);
      if (stored && sessionFirst) {
        sessionFirst = false;
        MYSQL_ROW row = mysql_fetch_row(stored);
        const unsigned long* lengths = row ? mysql_fetch_lengths(stored) : nullptr;
        const std::string cell =
            lengths && row[0] && mysql_num_fields(stored) == 1 ? std::string(row[0], lengths[0]) : std::string();
        mysql_free_result(stored);
        std::lock_guard<std::mutex> guard(waitLock_);
        session_ = SessionOf(cell, asked);
        sessionRefused_ = !session_.known();
      } else if (stored) {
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

  // The stretch in which giveUpWaiting may shut the socket: a statement's send and
  // the reading of its answer.
  class Waiting {
   public:
    explicit Waiting(MySqlConnection* connection) : connection_(connection) {
      std::lock_guard<std::mutex> guard(connection_->waitLock_);
      connection_->waitingSocket_ = static_cast<int>(mysql_get_socket(connection_->handle_));
      connection_->stoppedWaiting_ = false;
    }
    ~Waiting() { connection_->endWaiting(); }

   private:
    MySqlConnection* connection_;
  };

  // Before the handle may close. Whether the wait was given up.
  bool endWaiting() {
    std::lock_guard<std::mutex> guard(waitLock_);
    waitingSocket_ = -1;
    return stoppedWaiting_;
  }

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
    const ServerSession session = session_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    const GiveUpFindings findings = CarryOutGiveUp(
        action, boundMs, [values = values_, ssl = ssl_, waits, thread, session, sent,
                          deadline](ServerAction what, const GiveUpReport& report) {
          return MySqlGiveUpWork(values, ssl, waits, thread, session, sent, what, deadline, report);
        });
    NoteGiveUp(cause, findings, result);
    if (point == GiveUpPoint::AtCommit &&
        (findings.fate == CommitFate::Unknown || findings.fate == CommitFate::Ended)) {
      result->lostCommit = session.key();
    }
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
    const bool stopped = endWaiting();
    const unsigned int code = mysql_errno(handle_);
    result->deadlock = code == ER_LOCK_DEADLOCK;
    result->lockTimeout = code == ER_LOCK_WAIT_TIMEOUT;
    result->duplicateKey = code == ER_DUP_ENTRY || code == ER_DUP_ENTRY_WITH_KEY_NAME;
    const auto waited = std::chrono::steady_clock::now() - started_;
    const wxString reason =
        stopped ? wxString::Format("MySQL server sent no answer for %lld s; the statement was given up and the "
                                   "connection was closed.",
                                   static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(waited).count()))
                : MySqlError(handle_);
    if (error) *error = reason;
    if (code == ER_NET_PACKET_TOO_LARGE && !stopped) {
      // The server refused the text unread and closed the connection: nothing of it
      // ran, and the next statement must find the connection lost, not fail too.
      closeLocked();
      lostReason_ = reason;
      return false;
    }
    if (!EndsConnection(code) && !stopped) return false;
    // Connector/C tells a read that timed out only by the time it took.
    const bool silence =
        stopped || (answerMs_ > 0 && waited >= std::chrono::milliseconds(WholeSeconds(answerMs_) * 1000));
    const bool sessionEnded = code == ER_CONNECTION_KILLED || code == ER_SERVER_SHUTDOWN || code == kIdleTimeoutNotice;
    // Connector/C says "gone" only where it could not send: a COMMIT that never left
    // stored nothing, and its session is still inside the transaction.
    const bool commitNotSent = point == GiveUpPoint::AtCommit && code == CR_SERVER_GONE_ERROR;
    // A session holding a lock of its own keeps it, as one inside a transaction keeps
    // the transaction's, until the server's idle bound.
    const bool ends = commitNotSent || (point == GiveUpPoint::Outside && sessionLock_);
    giveUp(silence ? GiveUpCause::Silence : GiveUpCause::Loss, ends ? GiveUpPoint::InTransaction : point, sessionEnded,
           sent, result);
    if (commitNotSent) result->commitFate = CommitFate::NotStored;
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
    sessionRefused_ = false;
    sessionLock_ = false;
  }

  // Why the connection is known to be gone; empty while it is not.
  wxString lostReason_;
  int answerMs_ = 0;  // the open's answer bound; 0: none
  ConnectValues values_;  // of the open, for the second connection of a give-up
  bool ssl_ = false;
  bool inTransaction_ = false;  // a transaction begun with begin runs
  bool sessionLock_ = false;    // the session holds a lock of its own (noteSessionLock)
  // The id, server and run read on the session, where they name this very session.
  ServerSession session_;
  bool sessionRefused_ = false;  // not MariaDB, or it refused that read: not asked (again)
  bool readRefused_ = false;     // the last statement's leading read of the session failed
  bool several_ = true;          // the connection takes several statements in one text
  std::chrono::steady_clock::time_point started_;  // of the running execute
  // Guards the two below, which giveUpWaiting reads from another thread.
  std::mutex waitLock_;
  int waitingSocket_ = -1;       // the socket of the statement that waits; -1 while none does
  bool stoppedWaiting_ = false;  // giveUpWaiting shut it
};

class MySqlDriver : public IDatabaseDriver {
 public:
  wxString name() const override { return "MySQL (MariaDB Connector/C)"; }
  std::shared_ptr<IDbConnection> createConnection() override { return std::make_shared<MySqlConnection>(); }
};

}  // namespace

std::unique_ptr<IDatabaseDriver> MakeMySqlDriver() { return std::make_unique<MySqlDriver>(); }
