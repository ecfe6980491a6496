// Helpers of the tests that need the PostgreSQL and MariaDB servers, and the
// poolers in front of PostgreSQL, started by scripts/test-servers.sh, which exports
// their connection strings.
#pragma once

#include "db/connection_info.h"
#include "db/db_connection.h"
#include "db/driver_registry.h"
#include "tcp_relay.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/string.h>
#include <wx/utils.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <unistd.h>
#include <vector>

namespace veldrix::test {

constexpr const char* kPostgreSqlServerVariable = "VELDRIX_TEST_PG";
constexpr const char* kMySqlServerVariable = "VELDRIX_TEST_MYSQL";
// The same PostgreSQL server through Debian's pgbouncer: in transaction pooling with
// three server sessions per database (clients share them; the start-up parameter
// `options` is refused), and in session pooling (`options` is dropped).
constexpr const char* kPostgreSqlTransactionPoolerVariable = "VELDRIX_TEST_PG_TX_POOLER";
constexpr const char* kPostgreSqlSessionPoolerVariable = "VELDRIX_TEST_PG_SESSION_POOLER";

inline wxString TestServerConnectionString(const char* variable) {
  wxString value;
  return wxGetEnv(variable, &value) ? value : wxString();
}

// A table or database name no other test process uses at the same time: several
// checkouts share the servers.
inline wxString UniqueServerName(const char* prefix) {
  static std::atomic<int> counter{0};
  return wxString::Format("%s_%ld_%d", prefix, static_cast<long>(getpid()), ++counter);
}

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A company name that every engine must store and give back unchanged: quotes,
// backslashes (also before a quote) and Polish letters.
inline wxString AwkwardCompanyName() {
  return wxString::FromUTF8("Spółka \"Zażółć\" O'Brien & Syn\\Oddział C:\\dane\\ \\' \\\\ \\n ĄĘŚŹŻ łódź");
}

// One test server: the variable holding its connection string and its server type.
struct TestServer {
  const char* variable;
  const char* engine;
};

// The parameters of a test run on both servers (::testing::ValuesIn), and their
// names in the test list.
inline std::vector<TestServer> BothTestServers() {
  return {TestServer{kPostgreSqlServerVariable, "PostgreSQL"}, TestServer{kMySqlServerVariable, "MySQL"}};
}
inline std::string TestServerName(const ::testing::TestParamInfo<TestServer>& info) { return info.param.engine; }

// A SQLite file besides the two servers, for what every engine must do alike: its
// variable is null, and a ServerConnectionTest of it opens no server connection.
inline std::vector<TestServer> SqliteAndTestServers() {
  std::vector<TestServer> engines = {TestServer{nullptr, "SQLite"}};
  for (const TestServer& server : BothTestServers()) engines.push_back(server);
  return engines;
}

// One way to the PostgreSQL server: the variable holding its connection string,
// and its name in the test list.
struct PostgreSqlRoute {
  const char* variable;
  const char* name;
};

// Straight to the server, and through each pooler (::testing::ValuesIn).
inline std::vector<PostgreSqlRoute> PostgreSqlRoutes() {
  return {PostgreSqlRoute{kPostgreSqlServerVariable, "Direct"},
          PostgreSqlRoute{kPostgreSqlSessionPoolerVariable, "SessionPooler"},
          PostgreSqlRoute{kPostgreSqlTransactionPoolerVariable, "TransactionPooler"}};
}
inline std::string PostgreSqlRouteName(const ::testing::TestParamInfo<PostgreSqlRoute>& info) {
  return info.param.name;
}

// A server session of a database as the server lists it.
struct PgServerSession {
  long pid = 0;
  wxString state;             // "idle", "idle in transaction", "active", ...
  wxString backendStart;      // as text, as the server writes it
  wxString transactionStart;  // empty outside a transaction
};

// A database of the test's own on the PostgreSQL server of VELDRIX_TEST_PG, reached
// straight or through a pooler; the pooler gives each database pools of its own, so
// their server sessions serve this test alone. Dropped with every session on it
// when the object goes (a pooler then notes the sessions it lost in its log). Check
// ok() before use.
class OwnPostgreSqlDatabase {
 public:
  explicit OwnPostgreSqlDatabase(const char* prefix = "own") : name_(UniqueServerName(prefix)) {
    const wxString server = TestServerConnectionString(kPostgreSqlServerVariable);
    if (server.empty()) {
      error_ = wxString(kPostgreSqlServerVariable) + " is not set: source scripts/test-servers.sh";
      return;
    }
    if (!OpenConnection(server, &admin_, nullptr, &error_)) return;
    created_ = Run("CREATE DATABASE " + name_, nullptr, &error_);
  }

  ~OwnPostgreSqlDatabase() {
    if (!created_) return;
    wxString error;
    // FORCE: the pooler keeps server sessions on the database after its clients left.
    // An autovacuum worker on it cannot be ended by a plain login: tried again until
    // the worker is done.
    const auto start = std::chrono::steady_clock::now();
    while (!Run("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)", nullptr, &error)) {
      if (SecondsSince(start) > 30) {
        ADD_FAILURE() << "DROP DATABASE " << name_ << ": " << error;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  OwnPostgreSqlDatabase(const OwnPostgreSqlDatabase&) = delete;
  OwnPostgreSqlDatabase& operator=(const OwnPostgreSqlDatabase&) = delete;

  bool ok() const { return created_; }
  const wxString& error() const { return error_; }
  const wxString& name() const { return name_; }

  // The database's connection string on the way the variable names (straight, or a
  // pooler's), or empty when the variable is not set.
  wxString ConnectionString(const char* variable) const {
    DbConnectionInfo info;
    if (!ParseConnectionInfo(TestServerConnectionString(variable), &info, nullptr)) return wxString();
    info.database = name_;
    return BuildConnectionString(info);
  }

  // A statement about the database run straight on the server (ALTER DATABASE,
  // pg_terminate_backend), from a session outside it; ConnectionString of
  // kPostgreSqlServerVariable reaches its tables straight.
  bool Run(const wxString& sql, DbQueryResult* result = nullptr, wxString* error = nullptr) {
    DbQueryResult ignored;
    return admin_ && admin_->execute(sql, result ? result : &ignored, error);
  }

  // The database's server sessions as the server lists them, by pid.
  bool ServerSessions(std::vector<PgServerSession>* sessions, wxString* error = nullptr) {
    DbQueryResult result;
    if (!Run("SELECT pid, coalesce(state, ''), backend_start::text, coalesce(xact_start::text, '') "
             "FROM pg_stat_activity WHERE datname = '" + name_ + "' ORDER BY pid",
             &result, error)) {
      return false;
    }
    sessions->clear();
    if (result.resultSets.empty()) return true;
    const DbResultSet& rows = result.resultSets[0];
    for (int row = 0; row < rows.rowCount; ++row) {
      PgServerSession session;
      rows.text(row, 0).ToLong(&session.pid);
      session.state = rows.text(row, 1);
      session.backendStart = rows.text(row, 2);
      session.transactionStart = rows.text(row, 3);
      sessions->push_back(session);
    }
    return true;
  }

 private:
  wxString name_;
  wxString error_;
  std::shared_ptr<IDbConnection> admin_;
  bool created_ = false;
};

}  // namespace veldrix::test

// Puts the server's connection string into `out`; without one the test is skipped
// when run by hand and fails in CI. Use in a test body or SetUp.
#define VELDRIX_REQUIRE_SERVER(variable, out)                                                           \
  do {                                                                                                  \
    (out) = ::veldrix::test::TestServerConnectionString(variable);                                      \
    if ((out).empty()) {                                                                                \
      if (::veldrix::test::RunningInCi()) {                                                             \
        FAIL() << (variable) << " is not set: run scripts/test-servers.sh (CI must not skip this test)"; \
      }                                                                                                 \
      GTEST_SKIP() << (variable) << " is not set: source scripts/test-servers.sh to run this test";     \
    }                                                                                                   \
  } while (0)

namespace veldrix::test {

// A driver connection to one test server, opened in SetUp. Run fails the test on
// an error; what DropAtEnd was given runs when the test ends.
class ServerConnectionTest : public ::testing::Test {
 protected:
  // driver: the display name the connection string must select, or null.
  explicit ServerConnectionTest(const char* variable, const char* driver = nullptr)
      : variable_(variable), driver_(driver) {}

  void SetUp() override {
    if (!variable_) return;  // SQLite
    VELDRIX_REQUIRE_SERVER(variable_, connectionString_);
    wxString error;
    ASSERT_TRUE(OpenConnection(connectionString_, &connection_, &info_, &error)) << error;
    if (driver_) {
      ASSERT_EQ(info_.driver, driver_);
    }
  }

  void TearDown() override {
    if (!connection_) return;
    for (const wxString& statement : cleanup_) {
      DbQueryResult ignored;
      connection_->execute(statement, &ignored, nullptr);
    }
  }

  std::shared_ptr<IDbConnection> OpenAnother() const {
    std::shared_ptr<IDbConnection> other;
    wxString error;
    EXPECT_TRUE(OpenConnection(connectionString_, &other, nullptr, &error)) << error;
    return other;
  }

  // A connection of the same driver opened with the record, or null with the reason.
  std::shared_ptr<IDbConnection> OpenWith(const DbConnectionInfo& info, wxString* error) const {
    auto other = DriverRegistry::instance().find(info.driver)->createConnection();
    return other->open(info, error) ? other : nullptr;
  }

  // The record with waits short enough for a test; through a relay on loopback at
  // relayPort when one is given.
  DbConnectionInfo ShortWaits(int relayPort = 0) const {
    DbConnectionInfo info = info_;
    if (relayPort > 0) {
      info.server = "127.0.0.1";
      info.port = relayPort;
    }
    info.waits.connectSeconds = 2;
    info.waits.answerMs = 2000;
    info.waits.rowLockMs = 1500;
    return info;
  }

  // A statement the answer bound cuts: on the server, slow but alive, it is gone
  // (runningSql, given the session's id, counts it) within 4 s of its start; on a
  // server that answers nothing (a relay gone silent) the cut ends at the bound
  // plus the cancel's own short one, on a connection fresh from its open.
  void ExpectACutStatementEndsOnTheServer(const wxString& sessionIdSql, const wxString& slowSql,
                                          const wxString& runningSql) {
    using Clock = std::chrono::steady_clock;
    wxString error;
    auto slow = OpenWith(ShortWaits(), &error);
    ASSERT_NE(slow, nullptr) << error;
    DbQueryResult result;
    const wxString id = Run(sessionIdSql, slow.get()).resultSets[0].text(0, 0);
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(slow->execute(slowSql, &result, &error));
    EXPECT_TRUE(result.answerTimedOut) << error;
    while (Run(wxString::Format(runningSql, id)).resultSets[0].text(0, 0) != "0" && SecondsSince(start) < 9) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_LT(SecondsSince(start), 4.0);

    TcpRelay relay(info_.server, info_.port);
    const DbConnectionInfo info = ShortWaits(relay.port());
    auto silent = OpenWith(info, &error);
    ASSERT_NE(silent, nullptr) << error;
    relay.SetForwarding(false);
    const Clock::time_point cut = Clock::now();
    EXPECT_FALSE(silent->execute("SELECT 1", &result, &error));
    EXPECT_TRUE(result.answerTimedOut) << error;
    EXPECT_LT(SecondsSince(cut), (info.waits.answerMs + 2 * CutCancelMs(info.waits.answerMs)) / 1000.0 + 1.0);
  }

  DbQueryResult Run(const wxString& sql, IDbConnection* on = nullptr) {
    DbQueryResult result;
    wxString error;
    EXPECT_TRUE((on ? on : connection_.get())->execute(sql, &result, &error)) << sql << ": " << error;
    return result;
  }

  // A fresh table name, dropped when the test ends.
  wxString TableName(const char* prefix) {
    const wxString table = UniqueServerName(prefix);
    DropAtEnd("DROP TABLE IF EXISTS " + table);
    return table;
  }

  void DropAtEnd(const wxString& statement) { cleanup_.push_back(statement); }

  const char* variable_;
  const char* driver_;
  wxString connectionString_;
  DbConnectionInfo info_;
  std::shared_ptr<IDbConnection> connection_;

 private:
  std::vector<wxString> cleanup_;
};

}  // namespace veldrix::test
