// The PostgreSQL engine behind IDbConnection, on libpq loaded at run time.
#include "db/postgresql_connection.h"

#include "db/driver_registry.h"
#include "db/give_up.h"
#include "db/idle_socket.h"
#include "db/libpq_api.h"
#include "db/locked_connection.h"

#include <wx/arrstr.h>
#include <wx/utils.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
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

wxString WithoutLeadingLine(const wxString& error) {
  wxArrayString lines = wxSplit(error, '\n', '\0');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    wxString rest;
    long number = 0;
    if (!lines[i].StartsWith("LINE ", &rest) || !rest.BeforeFirst(':').ToLong(&number) || number < 2) continue;
    const wxString was = wxString::Format("%ld", number);
    const wxString now = wxString::Format("%ld", number - 1);
    lines[i] = "LINE " + now + ":" + rest.AfterFirst(':');
    const std::size_t narrower = was.length() - now.length();
    const std::size_t caret = i + 1 < lines.size() ? lines[i + 1].find_first_not_of(' ') : wxString::npos;
    if (narrower > 0 && caret != wxString::npos && caret >= narrower && lines[i + 1][caret] == '^') {
      lines[i + 1].erase(0, narrower);
    }
    break;
  }
  return wxJoin(lines, '\n', '\0');
}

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

// The server's timestamps as whole microseconds since the epoch: the same number
// whatever the session's DateStyle or TimeZone.
#define VELDRIX_PG_MICROS(expression) "(extract(epoch FROM " expression ") * 1000000)::bigint"

// Read with the begin of a transaction, in its round trip: the server process of
// the transaction's session, when the session, the transaction and the server
// started, and the transaction's id. Behind a transaction pooler the process is the
// server's own; once the transaction ends the pooler may give that session to
// another client, so only the transaction's start tells the two apart.
constexpr const char* kTransactionSql =
    "SELECT pid, " VELDRIX_PG_MICROS("backend_start") ", " VELDRIX_PG_MICROS("xact_start") ", " VELDRIX_PG_MICROS(
        "pg_postmaster_start_time()") ", txid_current() FROM pg_stat_activity WHERE pid = pg_backend_pid()";

wxString EscapeLiteral(const wxString& text) {
  wxString escaped = text;
  escaped.Replace("\\", "\\\\");
  escaped.Replace("'", "''");
  return "E'" + escaped + "'";
}

// A transaction that a begin read (kTransactionSql); every part digits alone, as
// they go into statements.
struct PgTransaction {
  std::string pid;
  std::string sessionStart;
  std::string transactionStart;
  std::string serverStart;
  std::string id;

  static PgTransaction From(const DbResultSet& set) {
    PgTransaction read;
    if (set.rowCount != 1 || set.columns.size() != 5) return read;
    std::string* parts[] = {&read.pid, &read.sessionStart, &read.transactionStart, &read.serverStart, &read.id};
    for (int column = 0; column < 5; ++column) {
      *parts[column] = set.text(0, column).utf8_string();
      if (!IsIdDigits(*parts[column])) return PgTransaction();
    }
    return read;
  }

  bool known() const { return !pid.empty(); }

  // As DbQueryResult::lostCommit keeps it, and back: the parts joined by ",".
  std::string key() const {
    return known() ? pid + "," + sessionStart + "," + transactionStart + "," + serverStart + "," + id : std::string();
  }
  static PgTransaction FromKey(const std::string& key) {
    PgTransaction read;
    std::string* parts[] = {&read.pid, &read.sessionStart, &read.transactionStart, &read.serverStart, &read.id};
    std::size_t from = 0;
    for (std::string* part : parts) {
      const std::size_t comma = key.find(',', from);
      *part = key.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
      if (!IsIdDigits(*part) || (comma == std::string::npos) != (part == parts[4])) return PgTransaction();
      from = comma + 1;
    }
    return read;
  }

  // The condition on pg_stat_activity that finds the session while it is still
  // inside this transaction, on this run of the server. A transaction that failed
  // (a statement of it cancelled) shows no start while the session waits for its
  // end; a pooler keeps the session to its client until then.
  std::string stillInside() const {
    return "pid = " + pid + " AND " VELDRIX_PG_MICROS("backend_start") " = " + sessionStart +
           " AND (" VELDRIX_PG_MICROS("xact_start") " = " + transactionStart +
           " OR (xact_start IS NULL AND state = 'idle in transaction (aborted)'))"
           " AND " VELDRIX_PG_MICROS("pg_postmaster_start_time()") " = " + serverStart;
  }
};

#undef VELDRIX_PG_MICROS

// How long ago, in ms, the session's state last changed, by the server's clock.
#define VELDRIX_PG_STATE_AGE "(extract(epoch FROM clock_timestamp() - state_change) * 1000)::bigint"

// A connection that gives itself up alone (PostgreSqlConnection::ofGiveUp_);
// onPoolerLogin is called when a pooler took its login and a server session is
// yet to answer the session settings.
std::shared_ptr<IDbConnection> MakeGiveUpConnection(LibpqApi* api, std::function<void()> onPoolerLogin);
// Whether such a connection's last open got through the login, failing after it.
bool LoginTaken(IDbConnection* connection);

// The session of a connection outside a transaction, where its identity is known:
// its server process, from a login that reached the server itself (behind a pooler
// libpq knows only the pooler's number), and when the connection was opened, before
// which the session started. A process that ended and whose number came back later
// started after that.
struct PgSession {
  std::string pid;
  Clock::time_point openedAt;

  bool known() const { return !pid.empty(); }

  std::string condition() const {
    const auto open = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - openedAt).count();
    // A second of slack for the login's own round trips.
    const long long seconds = open > 1000 ? (open - 1000) / 1000 : 0;
    return "pid = " + pid + " AND backend_start <= clock_timestamp() - make_interval(secs => " +
           std::to_string(seconds) + ")";
  }
};

// The look at a commit whose answer was lost: what the server says of the
// transaction, the state of its session while that is still inside it, and the end
// of the session where it is idle there with the transaction's own id: its COMMIT
// never arrived, and it would hold its locks until the server's idle bound. A
// session behind a pooler that went on to another client never matches.
std::string CommitLookSql(const PgTransaction& transaction) {
  const unsigned long long id = std::strtoull(transaction.id.c_str(), nullptr, 10);
  const std::string xid = std::to_string(id % 4294967296ULL);
  return "SELECT txid_status(" + transaction.id +
         "), state, CASE WHEN state IN ('idle in transaction', 'idle in transaction (aborted)') AND "
         "backend_xid::text = '" +
         xid + "' THEN pg_terminate_backend(pid) END FROM (SELECT 1) AS one LEFT JOIN pg_stat_activity ON " +
         transaction.stillInside();
}

// Runs a statement on a connection of the give-up: the rows of its last set, or
// false when no answer came (an error, a right refused, the bound).
using PgAsk = std::function<bool(const std::string& sql, DbResultSet* rows)>;

// Looks at the commit until the server tells its fate or the deadline comes: a
// commit still running, or one whose session is being ended, is waited for.
void LearnPgCommit(const PgAsk& ask, const PgTransaction& transaction, Clock::time_point deadline,
                   GiveUpFindings* findings, const GiveUpReport& report) {
  const std::string sql = CommitLookSql(transaction);
  DbResultSet rows;
  while (ask(sql, &rows) && rows.rowCount == 1) {
    const wxString fate = rows.text(0, 0);
    if (rows.text(0, 1) == "active") {
      findings->found = ServerFound::StillRunning;
    } else if (findings->found != ServerFound::StillRunning) {
      // Idle, inside the transaction or out of it: the COMMIT or its answer was
      // lost on the way.
      findings->found = ServerFound::NotRunning;
    }
    if (fate == "committed") findings->fate = CommitFate::Stored;
    if (fate == "aborted") findings->fate = CommitFate::NotStored;
    report(*findings);
    const auto pause = std::chrono::milliseconds(50);
    if (fate != "in progress" || Clock::now() + pause >= deadline) break;
    std::this_thread::sleep_for(pause);
  }
}

// Whether a login that failed was refused by the server (or a pooler) with its
// reason: an answer, unlike a silence or a path that does not lead to it.
bool RefusedByServer(const wxString& reason) { return reason.Contains("FATAL") || reason.Contains("ERROR:"); }

// The look's connection, handed from a give-up's work to the thread giving up.
struct PgKeptLook {
  std::mutex lock;
  std::shared_ptr<IDbConnection> connection;
};

// What a give-up's second connection works with.
struct PgGiveUp {
  LibpqApi* api = nullptr;
  DbConnectionInfo second;
  // The transaction given up, when its begin read it; the session outside one.
  PgTransaction transaction;
  PgSession session;
  // The text the held connection sent, where its session is not known, and whether
  // it carries the connection's own mark: a session found running it then runs this
  // very statement, not another client's.
  wxString statement;
  bool marked = false;
  // Where no session was found running that text, the look's connection, kept for
  // one more look once the held connection is closed.
  std::shared_ptr<PgKeptLook> kept;
  // The cancel request went out at the give-up: a statement that was running then
  // may have stopped since.
  bool cancelSent = false;
  Clock::time_point givenUpAt;
  Clock::time_point deadline;
};

// Whether a session found (a row of state and its age) was running the statement
// when it was given up: it still runs it, or its state changed since (the cancel
// stopped it).
bool WasRunning(const DbResultSet& rows, const PgGiveUp& work) {
  const auto sinceMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - work.givenUpAt).count();
  for (int row = 0; row < rows.rowCount; ++row) {
    long long agoMs = 0;
    if (rows.text(row, 0) == "active") return true;
    if (work.cancelSent && rows.text(row, 1).ToLongLong(&agoMs) && agoMs <= sinceMs + 250) return true;
  }
  return false;
}

// What a look found in the rows of the session (own) or of the sessions running the
// text. Idle before the give-up, or gone: the statement or its answer was lost. A
// text without the connection's mark may be another client's: one running it tells
// nothing.
ServerFound FoundRunning(const DbResultSet& rows, const PgGiveUp& work, bool own) {
  if (!WasRunning(rows, work)) return ServerFound::NotRunning;
  return own || work.marked ? ServerFound::StillRunning : ServerFound::Reached;
}

// The sessions of the login on the database, but the asking one, whose text agrees
// with the one sent as far as both go (the server keeps only the start of a long
// text): behind a pooler the only trace of the session that runs it. Every state
// but an idle one (in a transaction or not) counts as running, so a session whose
// text the server does not keep counts too. An idle session without a text has run
// nothing yet (one just opened), whatever its empty text agrees with.
std::string SessionsOfTextSql(const wxString& sent) {
  return "SELECT CASE WHEN state LIKE 'idle%' THEN 'idle' ELSE 'active' END, " VELDRIX_PG_STATE_AGE
         " FROM pg_stat_activity, (SELECT " +
         EscapeLiteral(sent.Left(4096)).utf8_string() +
         "::text AS sent) AS held WHERE pid <> pg_backend_pid() AND datname = current_database() AND usename = "
         "current_user AND left(query, length(sent)) = left(sent, length(query)) AND "
         "(query <> '' OR state IS DISTINCT FROM 'idle')";
}

// What a second connection does on the server for a connection given up
// (db/give_up.h).
GiveUpFindings PgGiveUpWork(const PgGiveUp& work, ServerAction action, const GiveUpReport& report) {
  GiveUpFindings findings;
  // A pooler that took the login and then gives it no answering server session
  // within the bound gave none to the given-up statement either, most likely: its
  // sessions are all busy, or the server behind it is silent.
  auto ender = MakeGiveUpConnection(work.api, [&] {
    findings.found = ServerFound::Refused;
    findings.poolerWithoutSession = true;
    report(findings);
  });
  wxString error;
  const bool opened = ender->open(work.second, &error);
  if (findings.poolerWithoutSession && (opened || !IsPoolWithoutSessionFailure(error))) {
    // A session came after all, or the open failed otherwise.
    findings = GiveUpFindings{opened ? ServerFound::Reached : ServerFound::Refused};
    report(findings);
  }
  if (!opened) {
    // Too many connections, a pool's limit, a login refused, or a login taken by a
    // pooler: something answered, though maybe not the server behind the pooler.
    if (RefusedByServer(error) || LoginTaken(ender.get())) findings.found = ServerFound::Refused;
    return findings;
  }
  findings.found = ServerFound::Reached;
  const PgAsk ask = [&](const std::string& sql, DbResultSet* rows) {
    DbQueryResult result;
    if (!ender->execute(wxString::FromUTF8(sql), &result, &error) || result.resultSets.empty()) return false;
    *rows = std::move(result.resultSets.back());
    return true;
  };

  DbResultSet rows;
  switch (action) {
    case ServerAction::None:
      break;
    case ServerAction::StopStatement: {
      // The session's own identity tells whether it ran the statement. Behind a
      // pooler (where it is not known outside a transaction) only its text does: one
      // with the connection's mark is its own; one without it another client may run
      // as well, so a session found running it leaves it unknown, and only none
      // shows the statement not running.
      const bool own = work.session.known();
      const std::string sql =
          own ? "SELECT state, " VELDRIX_PG_STATE_AGE " FROM pg_stat_activity WHERE " + work.session.condition()
              : SessionsOfTextSql(work.statement);
      if ((own || !work.statement.empty()) && ask(sql, &rows)) findings.found = FoundRunning(rows, work, own);
      if (!own && findings.found == ServerFound::NotRunning && work.kept) {
        std::lock_guard<std::mutex> guard(work.kept->lock);
        work.kept->connection = ender;
      }
      report(findings);
      break;
    }
    case ServerAction::EndSession:
    case ServerAction::Look: {
      // Without the transaction's identity nothing is ended, nor learnt: the
      // process alone may by now serve another client.
      if (!work.transaction.known()) break;
      const bool end = action == ServerAction::EndSession;
      const std::string sql = std::string("SELECT state, " VELDRIX_PG_STATE_AGE) +
                              (end ? ", pg_terminate_backend(pid)" : "") + " FROM pg_stat_activity WHERE " +
                              work.transaction.stillInside();
      if (ask(sql, &rows)) {
        // No row: the session, or its transaction, is gone.
        findings.found = WasRunning(rows, work) ? ServerFound::StillRunning : ServerFound::NotRunning;
      }
      report(findings);
      break;
    }
    case ServerAction::LearnCommit:
      if (work.transaction.known()) LearnPgCommit(ask, work.transaction, work.deadline, &findings, report);
      break;
  }
  return findings;
}

// The look by the text once more, on the connection the first one kept, within
// the give-up's deadline: NotRunning where no session runs it still, StillRunning
// where one runs the connection's own marked text, otherwise Reached (nothing shown).
ServerFound LookByTextAgain(const PgGiveUp& work, std::shared_ptr<IDbConnection> connection) {
  const auto leftMs = std::chrono::duration_cast<std::chrono::milliseconds>(work.deadline - Clock::now()).count();
  if (leftMs <= 0) return ServerFound::Reached;
  const GiveUpFindings found = CarryOutGiveUp(
      ServerAction::StopStatement, static_cast<int>(leftMs), [work, connection](ServerAction, const GiveUpReport&) {
        DbQueryResult result;
        wxString error;
        const bool read = connection->execute(wxString::FromUTF8(SessionsOfTextSql(work.statement)), &result, &error) &&
                          !result.resultSets.empty();
        return GiveUpFindings{read ? FoundRunning(result.resultSets.back(), work, false) : ServerFound::Reached};
      });
  return found.found == ServerFound::NoAnswer ? ServerFound::Reached : found.found;
}

#undef VELDRIX_PG_STATE_AGE

// A pooler's refusal of the start-up parameter: "unsupported startup parameter: options".
bool RefusesOptions(const wxString& reason) {
  const wxString text = reason.Lower();
  return text.Contains("startup parameter") && text.Contains("options");
}

// Settings the server reports to the client, which a pooler records for each client
// and applies again on whichever server session it gives the client next; any
// other setting made on a pooled session would stay there for the next client.
bool PoolerKeeps(const wxString& name) {
  for (const char* kept : {"application_name", "client_encoding", "datestyle", "timezone",
                           "standard_conforming_strings"}) {
    if (name.IsSameAs(kept, false)) return true;
  }
  return false;
}

// Whether the statement may run with the settings in one transaction: not those that
// may not run inside a transaction block (a transaction's own control, VACUUM,
// REINDEX or CLUSTER of many tables, a database or tablespace made or dropped, an
// index built concurrently, ALTER SYSTEM), nor a block or procedure that may end its
// transaction itself (DO, CALL), nor a SET, which sets the session as it is asked.
bool RunsWithSettings(const wxString& sql) {
  // Past blanks and comments to the first word; only the statement's beginning is
  // read, as every statement outside a transaction passes here.
  std::size_t at = 0;
  for (bool skipped = true; skipped;) {
    while (at < sql.length() && wxIsspace(sql[at])) ++at;
    skipped = sql.compare(at, 2, "--") == 0 || sql.compare(at, 2, "/*") == 0;
    if (skipped) {
      const std::size_t end = sql[at] == '-' ? sql.find('\n', at) : sql.find("*/", at);
      at = end == wxString::npos ? sql.length() : end + (sql[at] == '-' ? 1 : 2);
    }
  }
  const wxString head = sql.Mid(at, 200).Lower();
  wxString first;
  for (const wxUniChar c : head) {
    if (c < 'a' || c > 'z') break;
    first += c;
  }
  for (const char* alone : {"begin", "start", "commit", "end", "rollback", "abort", "savepoint", "release", "prepare",
                            "vacuum", "reindex", "cluster", "discard", "checkpoint", "do", "call", "set", "reset"}) {
    if (first == alone) return false;
  }
  if (first == "create" || first == "drop" || first == "alter") {
    for (const char* object : {"database", "tablespace", "concurrently", "subscription", "system"}) {
      if (head.Contains(object)) return false;
    }
  }
  return true;
}

// One SELECT of set_config for each setting, local to the transaction or not; E''
// literals read a backslash as an escape whatever the session's default.
wxString SetConfigSelect(const std::vector<PgSessionSetting>& settings, bool local) {
  wxString sql = "SELECT ";
  for (const PgSessionSetting& setting : settings) {
    if (sql.length() > 7) sql += ", ";
    sql += "set_config(" + EscapeLiteral(setting.name) + ", " + EscapeLiteral(setting.value) +
           (local ? ", true)" : ", false)");
  }
  return sql;
}

class PostgreSqlConnection : public LockedConnection<LibpqConn> {
 public:
  // ofGiveUp: the second connection of a give-up, which gives itself up with no
  // third one: its own bound already counts against the user's wait.
  PostgreSqlConnection(LibpqApi* api, bool ofGiveUp, std::function<void()> onPoolerLogin = {})
      : api_(api), ofGiveUp_(ofGiveUp), onPoolerLogin_(std::move(onPoolerLogin)),
        wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

  ~PostgreSqlConnection() override {
    std::lock_guard<std::mutex> guard(lock_);
    closeLocked();
    if (wake_ >= 0) ::close(wake_);
  }

  bool open(const DbConnectionInfo& info, wxString* error) override {
    std::lock_guard<std::mutex> guard(lock_);
    closeLocked();
    transactionSettings_.clear();
    mark_.clear();
    if (!api_->load(error)) return false;
    const OpenBound bound(info.waits.connectSeconds);
    wxString reason;
    PgStartup startup = PgStartup::WithOptions;
    LibpqConn* conn = connect(info, startup, info.waits.connectSeconds, &reason);
    // A pooler that does not know `options` refuses the login at once; the open
    // logs in again without it, in what is left of the bound.
    if (!conn && RefusesOptions(reason) && (!bound.bounded() || bound.leftMs() > 0)) {
      startup = PgStartup::WithoutOptions;
      conn = connect(info, startup, bound.bounded() ? bound.leftSecondsRoundedUp() : 0, &reason);
    }
    int serverPid = 0;
    loginTaken_ = conn != nullptr;
    if (conn && !startSession(conn, info.waits, startup, bound, &reason, &serverPid)) {
      api_->PQfinish(conn);
      conn = nullptr;
    }
    if (!conn) {
      if (error) *error = reason;
      return false;
    }
    answerMs_ = info.waits.answerMs;
    info_ = info;
    // The session's process is the one of libpq's cancel key only where the login
    // reached the server itself: behind a pooler the key is the pooler's.
    const int keyPid = api_->PQbackendPID(conn);
    session_ = PgSession();
    if (keyPid > 0 && (serverPid == 0 || serverPid == keyPid)) session_ = PgSession{std::to_string(keyPid), Clock::now()};
    previousReceiver_ = api_->PQsetNoticeReceiver(conn, &PostgreSqlConnection::OnNotice, this);
    std::lock_guard<std::mutex> cancelGuard(cancelLock_);
    handle_ = conn;
    cancel_ = api_->PQgetCancel(conn);
    return true;
  }

  // Outside a transaction a statement runs in one of its own. Where the login could
  // not carry the session settings, they go with it, local to that transaction, in
  // its round trip: whichever pooled session runs it works under them, and none
  // keeps them for its next client.
  bool execute(const wxString& sql, DbQueryResult* result, wxString* error) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (transactionSettings_.empty() || !handle_ || api_->PQtransactionStatus(handle_) != kLibpqTransactionIdle ||
        !RunsWithSettings(sql)) {
      return executeLocked(sql, result, error, GiveUpPoint::Outside);
    }
    // On a line of their own: the position an error names stays on the statement's.
    const bool ok = executeLocked(transactionSettings_ + ";\n" + sql, result, error, GiveUpPoint::Outside, 1);
    if (!ok && error && positionInStatement_) *error = WithoutLeadingLine(*error);
    return ok;
  }

  // The begin, the settings the login could not carry (local to the transaction,
  // so that they never stay on a pooled session) and the transaction's identity go
  // in one round trip.
  bool begin(const wxString& sql, DbQueryResult* result, wxString* error) override {
    std::lock_guard<std::mutex> guard(lock_);
    wxString text = sql;
    const int settingsSets = transactionSettings_.empty() ? 0 : 1;
    if (settingsSets > 0) text += "; " + transactionSettings_;
    if (!identityRefused_ &&
        executeLocked(text + "; " + kTransactionSql, result, error, GiveUpPoint::Outside, settingsSets)) {
      if (!result->resultSets.empty()) {
        transaction_ = PgTransaction::From(result->resultSets.back());
        result->resultSets.pop_back();
      }
      return true;
    }
    // The begin and its settings ran and the read after them failed (a server that
    // keeps its sessions from the user): the transaction begins without it. A
    // failure of the begin or of its settings is the begin's.
    if (!identityRefused_ && (!handle_ || result->connectionLost ||
                              api_->PQtransactionStatus(handle_) != kLibpqTransactionFailed ||
                              readSets_ != settingsSets)) {
      return false;
    }
    if (!identityRefused_) text = "ROLLBACK; " + text;
    identityRefused_ = true;
    return executeLocked(text, result, error, GiveUpPoint::Outside, settingsSets);
  }

  bool end(End how, const wxString& sql, DbQueryResult* result, wxString* error) override {
    std::lock_guard<std::mutex> guard(lock_);
    const bool ok =
        executeLocked(sql, result, error, how == End::Commit ? GiveUpPoint::AtCommit : GiveUpPoint::AtRollback);
    transaction_ = PgTransaction();
    return ok;
  }

  bool askLostCommit(const std::string& lostCommit, CommitFate* fate, wxString* error) override {
    std::lock_guard<std::mutex> guard(lock_);
    *fate = CommitFate::Unknown;
    const PgTransaction transaction = PgTransaction::FromKey(lostCommit);
    if (!transaction.known()) {
      if (error) *error = "PostgreSQL cannot tell what became of the commit: its transaction is not known.";
      return false;
    }
    bool answered = false;
    const PgAsk ask = [&](const std::string& sql, DbResultSet* rows) {
      DbQueryResult result;
      if (!executeLocked(wxString::FromUTF8(sql), &result, error, GiveUpPoint::Outside) ||
          result.resultSets.empty()) {
        return false;
      }
      answered = true;
      *rows = std::move(result.resultSets.back());
      return true;
    };
    GiveUpFindings findings;
    // A session ended now goes within moments; a commit still running is waited for
    // as briefly.
    LearnPgCommit(ask, transaction, Clock::now() + std::chrono::seconds(1), &findings, [](const GiveUpFindings&) {});
    *fate = findings.fate;
    return answered;
  }

  bool lost(wxString* reason) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (!givenUp_.empty()) {
      if (reason) *reason = givenUp_;
      return true;
    }
    if (!handle_ || !endedLocked()) return false;
    const wxString why = endReason();
    // Found broken between the statements of a transaction: given up like a
    // statement that broke.
    if (transaction_.known()) {
      DbQueryResult ignored;
      giveUp(GiveUpCause::Loss, GiveUpPoint::InTransaction, why, &ignored, nullptr);
    }
    if (reason) *reason = why;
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

  void giveUpWaiting() override {
    std::lock_guard<std::mutex> cancelGuard(cancelLock_);
    if (!running_ || wake_ < 0) return;
    woken_ = true;
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
  }

  ServerFound lookAtWaiting() override {
    ServerAction action = ServerAction::None;
    PgGiveUp work;
    {
      // While a statement runs, the fields the look reads are its own and stay.
      std::lock_guard<std::mutex> cancelGuard(cancelLock_);
      if (!running_) return ServerFound::Reached;
      // Outside a transaction the work of a stop only looks: its cancel is sent apart.
      action = transaction_.known() ? ServerAction::Look : ServerAction::StopStatement;
      work = giveUpWork();
      if (!session_.known() && sending_) lookByText(*sending_, &work);
    }
    return CarryOutGiveUp(action, GiveUpBoundMs(answerMs_), [work](ServerAction what, const GiveUpReport& report) {
             return PgGiveUpWork(work, what, report);
           }).found;
  }

 private:
  // The connect bound of an open, which its second login and its session settings
  // share with the first login. 0 seconds: none.
  class OpenBound {
   public:
    explicit OpenBound(int seconds) : seconds_(seconds), end_(Clock::now() + std::chrono::seconds(seconds)) {}
    bool bounded() const { return seconds_ > 0; }
    // Whole seconds, as libpq's connect_timeout takes them: a bound of a second
    // (the second connection of a give-up) still has one after a refused login.
    int leftSecondsRoundedUp() const { return (leftMs() + 999) / 1000; }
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
  // (a pooler that dropped or refused `options`, a default that escapes) the ones a
  // pooler keeps for its client are set for the session, and every other one, after
  // the settings of PGOPTIONS, goes with each transaction's begin (a session
  // setting would stay on a pooled session for the next client, and the next
  // transaction may run on another session). One round trip under what is left of
  // the bound sets the first and tries the others; the session is used only when
  // the server answers that strings are standard.
  // *serverPid gets the server process that answered the round trip (0 without one).
  bool startSession(LibpqConn* conn, const ServerWaits& waits, PgStartup startup, const OpenBound& bound,
                    wxString* reason, int* serverPid) {
    std::vector<PgSessionSetting> settings = PgSessionSettings(waits);
    if (startup == PgStartup::WithOptions && reported(conn, settings.front().name) == settings.front().value &&
        reported(conn, "standard_conforming_strings") == "on") {
      return true;
    }
    std::vector<PgSessionSetting> all = PgOptionsSettings(AdministratorsPgOptions());
    all.insert(all.end(), settings.begin(), settings.end());
    std::vector<PgSessionSetting> kept;
    std::vector<PgSessionSetting> local;
    for (const PgSessionSetting& setting : all) (PoolerKeeps(setting.name) ? kept : local).push_back(setting);
    wxString sql = SetConfigSelect(kept, false) + (kept.empty() ? "" : ", ") +
                   "pg_backend_pid(), current_setting('standard_conforming_strings')";
    if (!local.empty()) sql += "; " + SetConfigSelect(local, true);
    if (!api_->PQsendQuery(conn, sql.utf8_str())) {
      *reason = "PostgreSQL session settings failed: " + FromLibpqText(api_->PQerrorMessage(conn));
      return false;
    }
    if (onPoolerLogin_) onPoolerLogin_();
    wxString failure;
    wxString standardStrings;
    bool first = true;
    while (true) {
      // Only what stands for the server without taking `options` gets here: the
      // login was the pooler's, the silence is its wait for a free server session.
      if (bound.bounded() && !awaitResult(conn, bound)) {
        *reason = PoolWithoutSessionFailure(bound.seconds());
        return false;
      }
      LibpqResult* result = api_->PQgetResult(conn);
      if (!result) break;
      const int rows = api_->PQntuples(result);
      if (api_->PQresultStatus(result) != kLibpqTuplesOk) {
        failure = FromLibpqText(api_->PQresultErrorMessage(result));
      } else if (first && rows == 1 && api_->PQnfields(result) >= 2) {
        const int fields = api_->PQnfields(result);
        standardStrings = FromLibpqText(api_->PQgetvalue(result, 0, fields - 1));
        *serverPid = std::atoi(api_->PQgetvalue(result, 0, fields - 2));
      }
      first = false;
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
    if (!local.empty()) {
      // Near the head of every text the settings go with, within the least the
      // server keeps of a text (100 bytes): behind a pooler the one trace by which a
      // give-up tells this connection's statement from another client's.
      std::random_device draw;
      mark_ = wxString::Format("/* %08x%08x */ ", draw(), draw());
      transactionSettings_ = mark_ + SetConfigSelect(local, true);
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

  // point: AtCommit or AtRollback for the end of a transaction, otherwise Outside,
  // which becomes InTransaction inside one whose begin read its identity. The first
  // `leading` sets of rows are the program's own (settings sent with the text) and
  // are dropped; readSets_ counts every set read, those included.
  bool executeLocked(const wxString& sql, DbQueryResult* result, wxString* error, GiveUpPoint point,
                     int leading = 0) {
    readSets_ = 0;
    positionInStatement_ = false;
    if (!startExecute(result, "PostgreSQL is not connected.", error)) return false;
    const int status = api_->PQtransactionStatus(handle_);
    // The transaction read with a begin is over once the session is outside it: a
    // pooler may give the next one another session.
    if (status != kLibpqTransactionOpen && status != kLibpqTransactionFailed) transaction_ = PgTransaction();
    if (point == GiveUpPoint::Outside && transaction_.known()) point = GiveUpPoint::InTransaction;
    serverEnded_ = false;
    if (!api_->PQsendQuery(handle_, sql.utf8_str())) {
      if (connectionOk()) {
        if (error) *error = FromLibpqText(api_->PQerrorMessage(handle_));
        return false;
      }
      // Provably never sent: a COMMIT that did not leave stored nothing, and its
      // session is still inside the transaction.
      const bool commit = point == GiveUpPoint::AtCommit;
      giveUp(GiveUpCause::Loss, commit ? GiveUpPoint::InTransaction : point, endReason(), result, error);
      if (commit) result->commitFate = CommitFate::NotStored;
      return false;
    }
    setRunning(&sql);
    bool ok = true;
    // Every result must be fetched, also after a failure, or the next query is refused.
    while (awaitAnswer()) {
      LibpqResult* pgResult = api_->PQgetResult(handle_);
      if (!pgResult) {
        setRunning(nullptr);
        if (!ok && !connectionOk()) return giveUp(GiveUpCause::Loss, point, wxString(), result, error);
        return ok;
      }
      const bool rows = api_->PQresultStatus(pgResult) == kLibpqTuplesOk;
      if (rows) ++readSets_;
      if (ok && !(rows && readSets_ <= leading)) ok = readResult(pgResult, result, error);
      api_->PQclear(pgResult);
    }
    setRunning(nullptr);
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - sentAt_).count();
    return giveUp(GiveUpCause::Silence, point,
                  stoppedWaiting_
                      ? wxString::Format("PostgreSQL server sent no answer for %lld s; the statement was given up "
                                         "and the connection was closed.",
                                         static_cast<long long>(waited))
                      : wxString::Format("PostgreSQL server sent no answer for %d ms; the connection was closed.",
                                         answerMs_),
                  result, error, sql);
  }

  // The text sent, null once its answer is in. Under cancelLock_, so that
  // giveUpWaiting wakes only the statement running then.
  void setRunning(const wxString* sql) {
    std::lock_guard<std::mutex> cancelGuard(cancelLock_);
    running_ = sql != nullptr;
    sending_ = sql;
    if (!sql) return;
    // A wake that came after the last answer: read only then, as every statement
    // of every connection passes here.
    if (woken_) {
      std::uint64_t woken = 0;
      (void)!::read(wake_, &woken, sizeof woken);
      woken_ = false;
    }
    stoppedWaiting_ = false;
    sentAt_ = Clock::now();
  }

  // A give-up's work looks for the statement by the text sent.
  void lookByText(const wxString& sent, PgGiveUp* work) const {
    work->statement = sent;
    work->marked = !mark_.empty() && sent.Contains(mark_);
  }

  // What a give-up's second connection works with, of the statement given up.
  PgGiveUp giveUpWork() const {
    const int boundMs = GiveUpBoundMs(answerMs_);
    PgGiveUp work;
    work.api = api_;
    work.second = info_;
    work.second.waits.connectSeconds = (boundMs + 999) / 1000;
    work.second.waits.answerMs = boundMs;
    work.second.waits.rowLockMs = 0;
    work.transaction = transaction_;
    work.session = session_;
    work.givenUpAt = Clock::now();
    work.deadline = work.givenUpAt + std::chrono::milliseconds(boundMs);
    return work;
  }

  // Gives the connection up: what is done on the server is decided in one place
  // (PlanGiveUp) and carried out over a second connection; the connection is then
  // closed. reason replaces the error, unless empty (the failed result's own text
  // stays). statement: the text given up in silence. False, as the statement failed.
  bool giveUp(GiveUpCause cause, GiveUpPoint point, const wxString& reason, DbQueryResult* result,
              wxString* error, const wxString& statement = wxString()) {
    const bool sessionEnded = serverEnded_ || !farewell_.empty();
    const ServerAction action = ofGiveUp_ ? ServerAction::None : PlanGiveUp(cause, point, sessionEnded);
    LibpqCancel* request = nullptr;
    {
      std::lock_guard<std::mutex> cancelGuard(cancelLock_);
      std::swap(request, cancel_);
    }
    LibpqApi* api = api_;
    std::shared_ptr<LibpqCancel> cancel(request, [api](LibpqCancel* c) {
      if (c) api->PQfreeCancel(c);
    });
    const int boundMs = GiveUpBoundMs(answerMs_);
    PgGiveUp work = giveUpWork();
    if (!session_.known()) {
      lookByText(statement, &work);
      work.kept = std::make_shared<PgKeptLook>();
    }
    // A statement that may still run is cancelled at once, whatever the second
    // connection then manages: the request needs no connection slot, carries the
    // session's own key (so it stops nothing else), and a pooler passes it on.
    // libpq has no bound on it, but stays loaded to the end and uses nothing else
    // for it than a socket of its own: the exit does not wait for it.
    if (cancel && (action == ServerAction::StopStatement || action == ServerAction::EndSession)) {
      work.cancelSent = true;
      std::thread([api, cancel] {
        char buffer[256] = {};
        api->PQcancel(cancel.get(), buffer, static_cast<int>(sizeof buffer));
      }).detach();
    }
    GiveUpFindings findings = CarryOutGiveUp(
        action, boundMs, [work](ServerAction what, const GiveUpReport& report) { return PgGiveUpWork(work, what, report); });
    if (work.cancelSent && action == ServerAction::StopStatement) {
      // An answer to the cancel request shows a statement that ran on a live path.
      // Where the server could not tell, it is awaited to the end of the bound, as a
      // step of the statement's own (a hash of a long text) may put it off. Behind a
      // pooler, a statement the request stopped leaves no trace once its session
      // serves another client, but its answer left before the look's: a live path
      // brings it within as long again as the look took, and a quarter second.
      const Clock::time_point now = Clock::now();
      const Clock::time_point until =
          findings.found == ServerFound::Reached ? work.deadline
          : findings.found == ServerFound::NotRunning && !session_.known()
              ? std::min(work.deadline, now + (now - work.givenUpAt) + std::chrono::milliseconds(250))
              : now;
      if (heldAnswered(until)) findings.found = ServerFound::StillRunning;
    }
    std::shared_ptr<IDbConnection> kept;
    if (work.kept) {
      std::lock_guard<std::mutex> guard(work.kept->lock);
      kept.swap(work.kept->connection);
    }
    if (kept && findings.found == ServerFound::NotRunning) {
      // A pooler whose sessions were all busy may have held the statement at the look
      // and passed it on since; closed, the connection gets nothing more passed on.
      closeLocked();
      findings.found = LookByTextAgain(work, std::move(kept));
    }
    NoteGiveUp(cause, findings, result);
    if (point == GiveUpPoint::AtCommit && findings.fate == CommitFate::Unknown) result->lostCommit = transaction_.key();
    wxString why = reason;
    if (cause == GiveUpCause::Silence && result->poolerWithoutSession) {
      why = wxString::Format("No answer came for %d ms, and no server session answered a second login the pooler in "
                             "front of the PostgreSQL server took either: every session of its pool is busy, or the "
                             "database server behind the pooler does not answer; the connection was closed.",
                             answerMs_);
    }
    if (why.empty()) why = error && !error->empty() ? *error : endReason();
    if (error) *error = why;
    closeLocked();
    givenUp_ = why;
    return false;
  }

  // Whether the held connection brings something before until; a connection that
  // broke brings nothing.
  bool heldAnswered(Clock::time_point until) {
    while (true) {
      const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return false;
      pollfd socket{api_->PQsocket(handle_), POLLIN, 0};
      const int ready = poll(&socket, 1, static_cast<int>(left));
      if (ready > 0) return api_->PQconsumeInput(handle_) == 1;
      if (ready < 0 && errno != EINTR) return false;
    }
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
    result->duplicateKey = state && std::strcmp(state, "23505") == 0;  // unique_violation
    // 57014: query_canceled, by the server's statement_timeout (the program sets
    // none) or an administrator's cancel; the program's own cancel closes the
    // connection before any answer is read.
    result->statementTimeLimit = state && std::strcmp(state, "57014") == 0;
    positionInStatement_ = api_->PQresultErrorField(pgResult, kLibpqDiagStatementPosition) != nullptr;
    result->positionInStatement = positionInStatement_;
    if (state && (std::strncmp(state, "08", 2) == 0 || std::strncmp(state, "57P0", 4) == 0)) {
      result->connectionLost = true;
      serverEnded_ = true;
    }
    // pgbouncer's own error, in no other language, when no server session came
    // free for query_wait_timeout: the statement never reached the server.
    const char* primary = api_->PQresultErrorField(pgResult, kLibpqDiagMessagePrimary);
    if (primary && IsPoolFullFailure(wxString::FromUTF8(primary))) result->poolFull = true;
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
  // the server sent nothing for the answer bound, or the statement was given up
  // (giveUpWaiting). Without a bound it waits as long as it takes otherwise.
  bool awaitAnswer() {
    while (api_->PQisBusy(handle_)) {
      pollfd watched[2] = {{api_->PQsocket(handle_), POLLIN, 0}, {wake_, POLLIN, 0}};
      const int ready = poll(watched, 2, answerMs_ > 0 ? answerMs_ : -1);
      if (ready == 0) return false;
      if (ready < 0 && errno == EINTR) continue;
      if (ready > 0 && (watched[1].revents & POLLIN)) {
        stoppedWaiting_ = true;
        return false;
      }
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
    const wxString message = handle_ ? FromLibpqText(api_->PQerrorMessage(handle_)) : wxString();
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
    givenUp_.clear();
    serverEnded_ = false;
    transaction_ = PgTransaction();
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
  const bool ofGiveUp_;
  const std::function<void()> onPoolerLogin_;
  // Guards cancel_ against close while cancel() uses it; never held during a query.
  std::mutex cancelLock_;
  LibpqCancel* cancel_ = nullptr;
  std::atomic<bool> running_{false};
  // Written by giveUpWaiting to wake the statement's wait; -1 where none could be made.
  const int wake_;
  bool woken_ = false;  // written to since it was last read; under cancelLock_
  bool stoppedWaiting_ = false;  // the running statement's wait was given up
  const wxString* sending_ = nullptr;  // the running statement's text
  Clock::time_point sentAt_;      // of the running statement
  int answerMs_ = 0;  // the open's answer bound; 0: none
  DbConnectionInfo info_;  // of the open, for the second connection of a give-up
  // The transaction begun with begin whose identity it read; unknown otherwise.
  PgTransaction transaction_;
  // The settings that go with each begin (a SELECT of local set_config), where
  // the login could not carry them; empty where it did. They begin with mark_, a
  // comment drawn at random for each open.
  wxString transactionSettings_;
  wxString mark_;
  // The session outside a transaction, where the login reached the server itself.
  PgSession session_;
  int readSets_ = 0;  // sets of rows the last statement read
  bool positionInStatement_ = false;  // the last error's position is in the text sent, not a function's query
  bool identityRefused_ = false;  // the server refused the transaction's read: begins go without it
  bool loginTaken_ = false;       // the last open got through the login

  friend bool LoginTaken(IDbConnection* connection);
  bool serverEnded_ = false;      // the running statement's error said the server ended the session
  LibpqNoticeReceiver previousReceiver_ = nullptr;
  wxString farewell_;  // the server's FATAL message before it closed the session
  wxString givenUp_;   // why the connection was given up; empty while it is not
};

class PostgreSqlDriver : public IDatabaseDriver {
 public:
  wxString name() const override { return "PostgreSQL (libpq)"; }
  std::shared_ptr<IDbConnection> createConnection() override { return MakePostgreSqlConnection(&ProcessLibpq()); }
};

}  // namespace

std::shared_ptr<IDbConnection> MakePostgreSqlConnection(LibpqApi* api) {
  return std::make_shared<PostgreSqlConnection>(api, false);
}

namespace {

std::shared_ptr<IDbConnection> MakeGiveUpConnection(LibpqApi* api, std::function<void()> onPoolerLogin) {
  return std::make_shared<PostgreSqlConnection>(api, true, std::move(onPoolerLogin));
}

bool LoginTaken(IDbConnection* connection) {
  const auto* pg = dynamic_cast<PostgreSqlConnection*>(connection);
  return pg && pg->loginTaken_;
}

}  // namespace

std::unique_ptr<IDatabaseDriver> MakePostgreSqlDriver() { return std::make_unique<PostgreSqlDriver>(); }
