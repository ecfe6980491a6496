// The PostgreSQL engine behind IDbConnection, on libpq loaded at run time.
#include "db/postgresql_connection.h"

#include "db/driver_registry.h"
#include "db/idle_socket.h"
#include "db/libpq_api.h"
#include "db/locked_connection.h"

#include <wx/utils.h>

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

wxString QuotePgConnValue(const wxString& value) {
  wxString quoted;
  quoted.reserve(value.length() + 2);
  quoted += '\'';
  for (const wxUniChar c : value) {
    if (c == '\\') {
      quoted += "\\\\";
    } else if (c == '\'') {
      quoted += "\\'";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

namespace {

// A value of a start-up `options` switch: the server splits them at blanks, and a
// backslash keeps the next character.
wxString PgOptionValue(const wxString& value) {
  wxString escaped;
  for (const wxUniChar c : value) {
    if (c == '\\' || c == ' ' || c == '\t' || c == '\n' || c == '\r') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

wxString AdministratorsPgOptions() {
  wxString options;
  return wxGetEnv("PGOPTIONS", &options) ? options.Trim(true).Trim(false) : wxString();
}

}  // namespace

std::vector<PgSessionSetting> PgSessionSettings(const ServerWaits& waits) {
  // The program writes literals in the SQLite dialect, where a backslash is an
  // ordinary character (EscapeSqlText only doubles "'"): a server or database whose
  // default reads it as an escape would let a quoted value end its literal early.
  // A lock another session holds is waited for rowLockMs at most, and a session
  // left idle in a transaction (given up, but not ended, by a cut connection) is
  // ended by the server after IdleTransactionMs.
  std::vector<PgSessionSetting> settings = {
      {"application_name", "Veldrix"},
      {"standard_conforming_strings", "on"},
  };
  if (waits.rowLockMs > 0) settings.push_back({"lock_timeout", wxString::Format("%d", waits.rowLockMs)});
  if (IdleTransactionMs(waits) > 0) {
    settings.push_back({"idle_in_transaction_session_timeout", wxString::Format("%d", IdleTransactionMs(waits))});
  }
  return settings;
}

wxString BuildPgConnInfo(const DbConnectionInfo& info, PgStartup startup) {
  wxString text = "host=" + QuotePgConnValue(info.server.empty() ? wxString("localhost") : info.server);
  text += wxString::Format(" port=%d", info.port > 0 ? info.port : 5432);
  text += " dbname=" + QuotePgConnValue(info.database.empty() ? wxString("postgres") : info.database);
  if (!info.user.empty()) text += " user=" + QuotePgConnValue(info.user);
  if (!info.password.empty()) text += " password=" + QuotePgConnValue(info.password);
  text += info.ssl ? " sslmode=require" : " sslmode=prefer";
  // Without it libpq waits for good on a port that accepts but never answers.
  text += wxString::Format(" connect_timeout=%d", info.waits.connectSeconds);
  // An idle connection whose network has gone shows as lost within a minute, not
  // the system's two hours, and unacknowledged data gives up with the answer bound
  // rather than after a quarter of an hour of retries.
  text += " keepalives=1 keepalives_idle=30 keepalives_interval=10 keepalives_count=3";
  if (info.waits.answerMs > 0) text += wxString::Format(" tcp_user_timeout=%d", info.waits.answerMs);
  text += " client_encoding='UTF8'";
  if (startup == PgStartup::WithoutOptions) {
    // An empty `options` keeps libpq from sending PGOPTIONS in its place.
    return text + " application_name='Veldrix' options=''";
  }
  // The session settings travel in the start-up packet, so they are in force once
  // the login is, under its connect bound and without a round trip of their own.
  // The `options` keyword replaces PGOPTIONS, so the administrator's come first and
  // the program's, which it relies on, after them. application_name goes only there
  // (an empty keyword keeps PGAPPNAME out): the server reports it at the login, so
  // the open sees whether `options` arrived.
  wxString options = AdministratorsPgOptions();
  for (const PgSessionSetting& setting : PgSessionSettings(info.waits)) {
    if (!options.empty()) options += ' ';
    options += "-c " + setting.name + "=" + PgOptionValue(setting.value);
  }
  return text + " application_name='' options=" + QuotePgConnValue(options);
}

std::vector<PgSessionSetting> PgOptionsSettings(const wxString& options) {
  std::vector<wxString> words(1);
  for (auto it = options.begin(); it != options.end(); ++it) {
    if (*it == ' ' || *it == '\t' || *it == '\n' || *it == '\r') {
      if (!words.back().empty()) words.emplace_back();
      continue;
    }
    if (*it == '\\' && it + 1 != options.end()) ++it;
    words.back() += *it;
  }
  std::vector<PgSessionSetting> settings;
  for (std::size_t i = 0; i < words.size(); ++i) {
    wxString setting;
    if (words[i] == "-c" && i + 1 < words.size()) {
      setting = words[++i];
    } else if (!words[i].StartsWith("--", &setting) && !words[i].StartsWith("-c", &setting)) {
      continue;
    }
    const int equals = setting.Find('=');
    if (equals <= 0) continue;
    // "--a-b=c" names a_b, as the server reads it.
    wxString name = setting.Left(equals);
    name.Replace("-", "_");
    settings.push_back({name, setting.Mid(equals + 1)});
  }
  return settings;
}

wxString PgTypeName(unsigned int oid) {
  switch (oid) {
    case 16: return "boolean";
    case 17: return "bytea";
    case 20: return "bigint";
    case 21: return "smallint";
    case 23: return "integer";
    case 25: return "text";
    case 700: return "real";
    case 701: return "double precision";
    case 1042: return "char";
    case 1043: return "varchar";
    case 1082: return "date";
    case 1083: return "time";
    case 1114: return "timestamp";
    case 1184: return "timestamp with time zone";
    case 1700: return "numeric";
    case 2950: return "uuid";
    default: return wxString::Format("oid:%u", oid);
  }
}

namespace {

using Clock = std::chrono::steady_clock;

wxString FromLibpqText(const char* text) { return text ? wxString::FromUTF8(text).Trim(true) : wxString(); }

// Read with the begin of a transaction, in its round trip: the session's pid and
// start and the server's start, which the end of a session given up inside the
// transaction checks, so that it reaches this session alone, never one of another
// server behind the same address (a fail-over) or of the same server restarted.
// Behind a pooler the pid is the server's own, of the transaction's session.
constexpr const char* kSessionIdentitySql =
    "SELECT pid, backend_start::text, pg_postmaster_start_time()::text FROM pg_stat_activity "
    "WHERE pid = pg_backend_pid()";

std::string QuotedText(const wxString& text) {
  wxString quoted = text;
  quoted.Replace("'", "''");
  return "'" + quoted.utf8_string() + "'";
}

// The statement that ends the session the identity set names, or empty.
std::string EndSessionStatement(const DbResultSet& identity) {
  long pid = 0;
  if (identity.rowCount != 1 || identity.columns.size() != 3 || !identity.text(0, 0).ToLong(&pid) || pid <= 0) {
    return std::string();
  }
  return "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid = " + std::to_string(pid) +
         " AND backend_start::text = " + QuotedText(identity.text(0, 1)) +
         " AND pg_postmaster_start_time()::text = " + QuotedText(identity.text(0, 2));
}

// A pooler's refusal of the start-up parameter: "unsupported startup parameter: options".
bool RefusesOptions(const wxString& reason) {
  const wxString text = reason.Lower();
  return text.Contains("startup parameter") && text.Contains("options");
}

wxString EscapeLiteral(const wxString& text) {
  wxString escaped = text;
  escaped.Replace("\\", "\\\\");
  escaped.Replace("'", "''");
  return "E'" + escaped + "'";
}

class PostgreSqlConnection : public LockedConnection<LibpqConn> {
 public:
  explicit PostgreSqlConnection(LibpqApi* api) : api_(api) {}

  ~PostgreSqlConnection() override {
    std::lock_guard<std::mutex> guard(lock_);
    closeLocked();
  }

  bool open(const DbConnectionInfo& info, wxString* error) override {
    std::lock_guard<std::mutex> guard(lock_);
    closeLocked();
    if (!api_->load(error)) return false;
    const OpenBound bound(info.waits.connectSeconds);
    wxString reason;
    PgStartup startup = PgStartup::WithOptions;
    LibpqConn* conn = connect(info, startup, info.waits.connectSeconds, &reason);
    // A pooler that does not know `options` refuses the login at once; the open
    // logs in again without it, in what is left of the bound.
    if (!conn && RefusesOptions(reason) && (!bound.bounded() || bound.leftSeconds() > 0)) {
      startup = PgStartup::WithoutOptions;
      conn = connect(info, startup, bound.bounded() ? bound.leftSeconds() : 0, &reason);
    }
    if (conn && !startSession(conn, info.waits, startup, bound, &reason)) {
      api_->PQfinish(conn);
      conn = nullptr;
    }
    if (!conn) {
      if (error) *error = reason;
      return false;
    }
    answerMs_ = info.waits.answerMs;
    info_ = info;
    previousReceiver_ = api_->PQsetNoticeReceiver(conn, &PostgreSqlConnection::OnNotice, this);
    std::lock_guard<std::mutex> cancelGuard(cancelLock_);
    handle_ = conn;
    cancel_ = api_->PQgetCancel(conn);
    return true;
  }

  bool execute(const wxString& sql, DbQueryResult* result, wxString* error) override {
    std::lock_guard<std::mutex> guard(lock_);
    return executeLocked(sql, result, error);
  }

  bool begin(const wxString& sql, DbQueryResult* result, wxString* error) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (identityRefused_) return executeLocked(sql, result, error);
    if (executeLocked(sql + "; " + kSessionIdentitySql, result, error)) {
      if (!result->resultSets.empty()) {
        endSessionSql_ = EndSessionStatement(result->resultSets.back());
        result->resultSets.pop_back();
      }
      return true;
    }
    // The begin ran and the read after it failed (a server that keeps its sessions
    // from the user): the transaction begins without it.
    if (!handle_ || result->connectionLost || api_->PQtransactionStatus(handle_) != kLibpqTransactionFailed) {
      return false;
    }
    identityRefused_ = true;
    return executeLocked("ROLLBACK; " + sql, result, error);
  }

  bool lost(wxString* reason) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (!handle_ || !endedLocked()) return false;
    if (reason) *reason = endReason();
    return true;
  }

  // Interrupts a running execute: the cancel request goes over a connection of its
  // own, so it does not need the lock that the running execute holds.
  void cancel() override {
    std::lock_guard<std::mutex> cancelGuard(cancelLock_);
    if (!cancel_ || !running_) return;
    char buffer[256];
    std::memset(buffer, 0, sizeof buffer);
    api_->PQcancel(cancel_, buffer, static_cast<int>(sizeof buffer));
  }

 private:
  // The connect bound of an open, which its second login and its session settings
  // share with the first login. 0 seconds: none.
  class OpenBound {
   public:
    explicit OpenBound(int seconds) : seconds_(seconds), end_(Clock::now() + std::chrono::seconds(seconds)) {}
    bool bounded() const { return seconds_ > 0; }
    // Whole seconds, as libpq's connect_timeout takes them.
    int leftSeconds() const {
      return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(end_ - Clock::now()).count());
    }
    int leftMs() const {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now()).count();
      return left > 0 ? static_cast<int>(left) : 0;
    }
    int seconds() const { return seconds_; }

   private:
    int seconds_;
    Clock::time_point end_;
  };

  LibpqConn* connect(DbConnectionInfo info, PgStartup startup, int seconds, wxString* reason) {
    info.waits.connectSeconds = seconds;
    LibpqConn* conn = api_->PQconnectdb(BuildPgConnInfo(info, startup).utf8_str());
    if (conn && api_->PQstatus(conn) == kLibpqConnectionOk) return conn;
    *reason = conn ? FromLibpqText(api_->PQerrorMessage(conn)) : wxString("PostgreSQL connection failed.");
    if (conn) api_->PQfinish(conn);
    return nullptr;
  }

  // The session settings are in force when the server reports the program's
  // application_name, which only `options` carried, and standard strings. Otherwise
  // (a pooler that dropped or refused `options`, a default that escapes) they are
  // set in one round trip under what is left of the bound, after the settings of
  // PGOPTIONS, and the session is used only when the server answers that strings
  // are standard.
  bool startSession(LibpqConn* conn, const ServerWaits& waits, PgStartup startup, const OpenBound& bound,
                    wxString* reason) {
    std::vector<PgSessionSetting> settings = PgSessionSettings(waits);
    if (startup == PgStartup::WithOptions && reported(conn, settings.front().name) == settings.front().value &&
        reported(conn, "standard_conforming_strings") == "on") {
      return true;
    }
    std::vector<PgSessionSetting> all = PgOptionsSettings(AdministratorsPgOptions());
    all.insert(all.end(), settings.begin(), settings.end());
    // E'' literals read a backslash as an escape whatever the session's default.
    wxString sql = "SELECT ";
    for (const PgSessionSetting& setting : all) {
      sql += "set_config(" + EscapeLiteral(setting.name) + ", " + EscapeLiteral(setting.value) + ", false), ";
    }
    sql += "current_setting('standard_conforming_strings')";
    if (!api_->PQsendQuery(conn, sql.utf8_str())) {
      *reason = "PostgreSQL session settings failed: " + FromLibpqText(api_->PQerrorMessage(conn));
      return false;
    }
    wxString failure;
    wxString standardStrings;
    while (true) {
      if (bound.bounded() && !awaitResult(conn, bound)) {
        *reason = wxString::Format(
            "PostgreSQL server sent no answer to the session settings within %d s; the connection was closed.",
            bound.seconds());
        return false;
      }
      LibpqResult* result = api_->PQgetResult(conn);
      if (!result) break;
      const int rows = api_->PQntuples(result);
      if (api_->PQresultStatus(result) != kLibpqTuplesOk) {
        failure = FromLibpqText(api_->PQresultErrorMessage(result));
      } else if (rows == 1) {
        standardStrings = FromLibpqText(api_->PQgetvalue(result, 0, api_->PQnfields(result) - 1));
      }
      api_->PQclear(result);
    }
    if (failure.empty() && api_->PQstatus(conn) != kLibpqConnectionOk) {
      failure = FromLibpqText(api_->PQerrorMessage(conn));
    }
    if (!failure.empty()) {
      *reason = "PostgreSQL session settings failed: " + failure;
      return false;
    }
    if (standardStrings != "on") {
      *reason = "PostgreSQL session keeps standard_conforming_strings " +
                (standardStrings.empty() ? wxString("unknown") : standardStrings) +
                "; the program's text literals need it on.";
      return false;
    }
    return true;
  }

  wxString reported(LibpqConn* conn, const wxString& name) const {
    return FromLibpqText(api_->PQparameterStatus(conn, name.utf8_str()));
  }

  // Until libpq holds a whole result of the session settings or knows the
  // connection failed: false when the bound ran out first.
  bool awaitResult(LibpqConn* conn, const OpenBound& bound) {
    while (api_->PQisBusy(conn)) {
      pollfd socket{api_->PQsocket(conn), POLLIN, 0};
      const int ready = poll(&socket, 1, bound.leftMs());
      if (ready == 0) return false;
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || !api_->PQconsumeInput(conn)) return true;
    }
    return true;
  }

  bool executeLocked(const wxString& sql, DbQueryResult* result, wxString* error) {
    if (!startExecute(result, "PostgreSQL is not connected.", error)) return false;
    const int status = api_->PQtransactionStatus(handle_);
    const bool inTransaction = status == kLibpqTransactionOpen || status == kLibpqTransactionFailed;
    // The session read with a begin is of that transaction alone: a pooler may
    // give the next one another.
    if (!inTransaction) endSessionSql_.clear();
    if (!api_->PQsendQuery(handle_, sql.utf8_str())) {
      result->connectionLost = !connectionOk();
      if (error) *error = result->connectionLost ? endReason() : FromLibpqText(api_->PQerrorMessage(handle_));
      return false;
    }
    running_ = true;
    bool ok = true;
    // Every result must be fetched, also after a failure, or the next query is refused.
    while (awaitAnswer()) {
      LibpqResult* pgResult = api_->PQgetResult(handle_);
      if (!pgResult) {
        running_ = false;
        if (!ok && !connectionOk()) result->connectionLost = true;
        return ok;
      }
      if (ok) ok = readResult(pgResult, result, error);
      api_->PQclear(pgResult);
    }
    // No answer: the connection is dropped. A server that is only slow would go on
    // running the statement, and one whose network was cut never hears of the
    // close and keeps the session with its transaction's locks, so the statement is
    // cancelled first, and inside a transaction the session is ended.
    running_ = false;
    result->serverAlive = stopOnServer(inTransaction ? endSessionSql_ : std::string());
    closeLocked();
    result->connectionLost = true;
    result->answerTimedOut = true;
    if (error) {
      *error = wxString::Format("PostgreSQL server sent no answer for %d ms; the connection was closed.", answerMs_);
    }
    return false;
  }

  // Stops on the server what the cut connection left there: the session, with
  // endSql over a short second connection, else the running statement with libpq's
  // cancel request. Either runs on a thread of its own, as libpq's cancel request
  // waits for the server to close its socket without a bound of its own; the cut
  // waits for it CutCancelMs at most. True when the server took it in that time.
  // On a silent server the thread waits on until its own bounds end.
  bool stopOnServer(const std::string& endSql) {
    LibpqCancel* request = nullptr;
    {
      std::lock_guard<std::mutex> cancelGuard(cancelLock_);
      std::swap(request, cancel_);
    }
    if (!request && endSql.empty()) return false;
    struct Outcome {
      std::mutex lock;
      std::condition_variable changed;
      bool done = false;
      bool taken = false;
    };
    auto outcome = std::make_shared<Outcome>();
    const int cutMs = CutCancelMs(answerMs_);
    DbConnectionInfo second = info_;
    second.waits.connectSeconds = (cutMs + 999) / 1000;
    second.waits.answerMs = cutMs;
    second.waits.rowLockMs = 0;
    LibpqApi* api = api_;
    std::thread([api, request, endSql, second, outcome] {
      bool taken = false;
      if (!endSql.empty()) {
        auto ender = MakePostgreSqlConnection(api);
        DbQueryResult result;
        wxString error;
        taken = ender->open(second, &error) && ender->execute(wxString::FromUTF8(endSql), &result, &error);
      } else {
        char buffer[256] = {};
        taken = api->PQcancel(request, buffer, static_cast<int>(sizeof buffer)) == 1;
      }
      if (request) api->PQfreeCancel(request);
      std::lock_guard<std::mutex> guard(outcome->lock);
      outcome->done = true;
      outcome->taken = taken;
      outcome->changed.notify_all();
    }).detach();
    std::unique_lock<std::mutex> guard(outcome->lock);
    outcome->changed.wait_for(guard, std::chrono::milliseconds(cutMs), [&] { return outcome->done; });
    return outcome->taken;
  }

  bool readResult(LibpqResult* pgResult, DbQueryResult* result, wxString* error) {
    const int status = api_->PQresultStatus(pgResult);
    if (status == kLibpqTuplesOk) return readSet(pgResult, result, error);
    if (status == kLibpqCommandOk || status == kLibpqEmptyQuery) {
      const char* tuples = api_->PQcmdTuples(pgResult);
      if (tuples && *tuples) result->rowsAffected = static_cast<int>(std::strtol(tuples, nullptr, 10));
      return true;
    }
    // 40P01: deadlock_detected, whatever language the server's messages are in;
    // class 08 (connection exception) and 57P01-57P03 (the server shutting down or
    // the session ended by an administrator) leave no session behind.
    // 55P03: lock_not_available, a lock wait cut by lock_timeout.
    const char* state = api_->PQresultErrorField(pgResult, kLibpqDiagSqlState);
    result->deadlock = state && std::strcmp(state, "40P01") == 0;
    result->lockTimeout = state && std::strcmp(state, "55P03") == 0;
    if (state && (std::strncmp(state, "08", 2) == 0 || std::strncmp(state, "57P0", 4) == 0)) {
      result->connectionLost = true;
    }
    if (error) {
      wxString message = FromLibpqText(api_->PQresultErrorMessage(pgResult));
      if (message.empty()) message = FromLibpqText(api_->PQerrorMessage(handle_));
      *error = message.empty() ? wxString("PostgreSQL query failed.") : message;
    }
    return false;
  }

  bool readSet(LibpqResult* pgResult, DbQueryResult* result, wxString* error) {
    DbResultSet set;
    const int fields = api_->PQnfields(pgResult);
    const int rows = api_->PQntuples(pgResult);
    set.columns.reserve(static_cast<std::size_t>(fields > 0 ? fields : 0));
    for (int f = 0; f < fields; ++f) {
      const char* name = api_->PQfname(pgResult, f);
      DbColumn column;
      column.name = name ? wxString::FromUTF8(name) : wxString::Format("col_%d", f + 1);
      column.type = PgTypeName(api_->PQftype(pgResult, f));
      set.columns.push_back(std::move(column));
    }
    if (rows > 0 && fields > 0) set.cells.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(fields));
    for (int r = 0; r < rows; ++r) {
      ++set.rowCount;
      for (int f = 0; f < fields; ++f) {
        if (api_->PQgetisnull(pgResult, r, f)) {
          set.appendNull();
          continue;
        }
        const char* value = api_->PQgetvalue(pgResult, r, f);
        const int length = api_->PQgetlength(pgResult, r, f);
        set.appendCell(value ? value : "", value && length > 0 ? length : 0);
      }
      if (set.overLimit("PostgreSQL", error)) return false;
    }
    result->resultSets.push_back(std::move(set));
    return true;
  }

  bool connectionOk() const { return api_->PQstatus(handle_) == kLibpqConnectionOk; }

  // Until libpq holds a whole result (or knows the connection failed): false when
  // the server sent nothing for the answer bound. Without a bound PQgetResult
  // itself waits as long as it takes.
  bool awaitAnswer() {
    if (answerMs_ <= 0) return true;
    while (api_->PQisBusy(handle_)) {
      pollfd socket{api_->PQsocket(handle_), POLLIN, 0};
      const int ready = poll(&socket, 1, answerMs_);
      if (ready == 0) return false;
      if (ready < 0 && errno == EINTR) continue;
      // A failed socket or read is left to PQgetResult, which reports it.
      if (ready < 0 || !api_->PQconsumeInput(handle_)) return true;
    }
    return true;
  }

  // With the lock held. An idle session is sent nothing but notices, so whatever its
  // socket holds is read without waiting: that brings the end of a session the
  // server closed to light, and its last word to the notice receiver. That word
  // alone ends it: the server closes the socket right after it.
  bool endedLocked() {
    for (int round = 0; round < 8 && connectionOk() && farewell_.empty(); ++round) {
      if (ProbeIdleSocket(api_->PQsocket(handle_)) == IdleSocket::Quiet) break;
      api_->PQconsumeInput(handle_);
      api_->PQisBusy(handle_);  // parses what came: an error outside a query goes to OnNotice
    }
    return !connectionOk() || !farewell_.empty();
  }

  // Why the session ended: the server's last word when it gave one ("terminating
  // connection due to administrator command"), else libpq's.
  wxString endReason() const {
    if (!farewell_.empty()) return farewell_;
    const wxString message = FromLibpqText(api_->PQerrorMessage(handle_));
    return message.empty() ? wxString("PostgreSQL server closed the connection.") : message;
  }

  // Keeps a FATAL or PANIC message, which the server sends before it closes the
  // session; every other notice goes to the receiver libpq had (its default ignores
  // the argument and prints the notice as before).
  static void OnNotice(void* arg, const LibpqResult* notice) {
    auto* self = static_cast<PostgreSqlConnection*>(arg);
    const LibpqApi* api = self->api_;
    const char* severity = api->PQresultErrorField(notice, kLibpqDiagSeverity);
    if (!severity) severity = api->PQresultErrorField(notice, kLibpqDiagLocalizedSeverity);
    if (severity && (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0)) {
      self->farewell_ = FromLibpqText(api->PQresultErrorMessage(notice));
      return;
    }
    if (self->previousReceiver_) self->previousReceiver_(nullptr, notice);
  }

  void closeLocked() override {
    farewell_.clear();
    endSessionSql_.clear();
    std::lock_guard<std::mutex> cancelGuard(cancelLock_);
    if (cancel_) {
      api_->PQfreeCancel(cancel_);
      cancel_ = nullptr;
    }
    if (handle_) {
      api_->PQfinish(handle_);
      handle_ = nullptr;
    }
  }

  LibpqApi* api_;
  // Guards cancel_ against close while cancel() uses it; never held during a query.
  std::mutex cancelLock_;
  LibpqCancel* cancel_ = nullptr;
  std::atomic<bool> running_{false};
  int answerMs_ = 0;  // the open's answer bound; 0: none
  DbConnectionInfo info_;  // of the open, for the connection that ends a cut session
  // Ends this session from another connection, while the transaction whose begin
  // read it runs; empty otherwise.
  std::string endSessionSql_;
  bool identityRefused_ = false;  // the server refused the session's read: begins go without it
  LibpqNoticeReceiver previousReceiver_ = nullptr;
  wxString farewell_;  // the server's FATAL message before it closed the session
};

class PostgreSqlDriver : public IDatabaseDriver {
 public:
  wxString name() const override { return "PostgreSQL (libpq)"; }
  std::shared_ptr<IDbConnection> createConnection() override { return MakePostgreSqlConnection(&ProcessLibpq()); }
};

}  // namespace

std::shared_ptr<IDbConnection> MakePostgreSqlConnection(LibpqApi* api) {
  return std::make_shared<PostgreSqlConnection>(api);
}

std::unique_ptr<IDatabaseDriver> MakePostgreSqlDriver() { return std::make_unique<PostgreSqlDriver>(); }
