#include "server_support.h"
#include "tcp_relay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using veldrix::test::SecondsSince;

class PostgreSqlServer : public veldrix::test::ServerConnectionTest {
 protected:
  PostgreSqlServer() : ServerConnectionTest(veldrix::test::kPostgreSqlServerVariable, "PostgreSQL (libpq)") {}

};

TEST_F(PostgreSqlServer, ReturnsOneSetPerSelectWithNamesAndTypes) {
  DbQueryResult result = Run(
      "SELECT 1 AS a; SELECT 'x'::text AS b, 2::bigint AS c, 1.50::numeric(5,2) AS d, 'v'::varchar AS e, TRUE AS f, "
      "DATE '2024-03-05' AS g, TIMESTAMP '2024-03-05 07:08:09' AS h, INTERVAL '1 day' AS i, 2.5::float8 AS j");
  ASSERT_EQ(result.resultSets.size(), 2u);
  const DbResultSet& first = result.resultSets[0];
  ASSERT_EQ(first.columns.size(), 1u);
  EXPECT_EQ(first.columns[0].name, "a");
  EXPECT_EQ(first.columns[0].type, "integer");
  EXPECT_EQ(first.text(0, 0), "1");
  const DbResultSet& second = result.resultSets[1];
  ASSERT_EQ(second.columns.size(), 9u);
  const char* types[] = {"text", "bigint", "numeric", "varchar", "boolean", "date", "timestamp", "oid:1186",
                         "double precision"};
  const char* texts[] = {"x", "2", "1.50", "v", "t", "2024-03-05", "2024-03-05 07:08:09", "1 day", "2.5"};
  for (int c = 0; c < 9; ++c) {
    EXPECT_EQ(second.columns[c].type, types[c]) << c;
    EXPECT_EQ(second.text(0, c), texts[c]) << c;
  }
  EXPECT_EQ(result.rowsAffected, -1);
}

TEST_F(PostgreSqlServer, TellsNullFromEmptyText) {
  DbQueryResult result = Run("SELECT NULL::text AS n, '' AS e, 'a' AS v");
  ASSERT_EQ(result.resultSets.size(), 1u);
  const DbResultSet& set = result.resultSets[0];
  ASSERT_EQ(set.rowCount, 1);
  EXPECT_TRUE(set.isNull(0, 0));
  EXPECT_FALSE(set.isNull(0, 1));
  int length = -5;
  ASSERT_NE(set.cell(0, 1, &length), nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(set.text(0, 2), "a");
}

TEST_F(PostgreSqlServer, CountsRowsOfDataChangingStatements) {
  const wxString table = TableName("pg_contract");
  Run("CREATE TABLE " + table + " (id serial PRIMARY KEY, name text)");
  DbQueryResult result = Run("INSERT INTO " + table + " (name) VALUES ('a'), ('b'), ('c')");
  EXPECT_TRUE(result.resultSets.empty());
  EXPECT_EQ(result.rowsAffected, 3);
  result = Run("UPDATE " + table + " SET name = 'z' WHERE id > 1");
  EXPECT_EQ(result.rowsAffected, 2);
  result = Run("DELETE FROM " + table + " WHERE id = 99");
  EXPECT_EQ(result.rowsAffected, 0);
  result = Run("SELECT name FROM " + table + " ORDER BY id");
  ASSERT_EQ(result.resultSets.size(), 1u);
  EXPECT_EQ(result.resultSets[0].rowCount, 3);
  EXPECT_EQ(result.resultSets[0].text(2, 0), "z");
}

TEST_F(PostgreSqlServer, KeepsTheSetsBeforeAFailingStatementAndStaysUsable) {
  DbQueryResult result;
  wxString error;
  EXPECT_FALSE(connection_->execute("SELECT 1; SELECT 1/0; SELECT 3", &result, &error));
  EXPECT_TRUE(error.Contains("division by zero")) << error;
  EXPECT_FALSE(error.EndsWith("\n"));
  ASSERT_EQ(result.resultSets.size(), 1u);
  EXPECT_EQ(result.resultSets[0].text(0, 0), "1");

  error.clear();
  EXPECT_FALSE(connection_->execute("SELEC nonsense", &result, &error));
  EXPECT_TRUE(error.Contains("syntax error")) << error;

  result = Run("SELECT 5");
  ASSERT_EQ(result.resultSets.size(), 1u);
  EXPECT_EQ(result.resultSets[0].text(0, 0), "5");
}

TEST_F(PostgreSqlServer, StoresQuotesBackslashesAndPolishLettersUnchanged) {
  const wxString table = TableName("pg_contract");
  const wxString text = veldrix::test::AwkwardCompanyName();
  wxString literal = text;
  literal.Replace("'", "''");
  Run("CREATE TABLE " + table + " (id integer, name text)");
  Run("INSERT INTO " + table + " VALUES (1, '" + literal + "')");
  DbQueryResult result = Run("SELECT name, length(name) FROM " + table + " WHERE name = '" + literal + "'");
  ASSERT_EQ(result.resultSets.size(), 1u);
  ASSERT_EQ(result.resultSets[0].rowCount, 1);
  EXPECT_EQ(result.resultSets[0].text(0, 0), text);
  EXPECT_EQ(result.resultSets[0].text(0, 1), wxString::Format("%zu", text.length()));
}

TEST_F(PostgreSqlServer, RefusesAWrongPasswordWithTheServersMessage) {
  DbConnectionInfo info = info_;
  info.password = "not-the-password";
  wxString error;
  EXPECT_EQ(OpenWith(info, &error), nullptr);
  EXPECT_TRUE(error.Contains("password authentication failed for user \"veldrix\"")) << error;
}

TEST_F(PostgreSqlServer, LogsInWithAPasswordHoldingQuotesAndBackslashes) {
  const wxString role = veldrix::test::UniqueServerName("veldrix_role");
  const wxString password = wxString::FromUTF8("p'a\\ss w\\'ó");
  wxString literal = password;
  literal.Replace("'", "''");
  Run("CREATE ROLE " + role + " LOGIN PASSWORD '" + literal + "'");
  DropAtEnd("DROP ROLE IF EXISTS " + role);
  DbConnectionInfo info = info_;
  info.user = role;
  info.password = password;
  wxString error;
  auto other = OpenWith(info, &error);
  ASSERT_NE(other, nullptr) << error;
  DbQueryResult result = Run("SELECT current_user", other.get());
  ASSERT_EQ(result.resultSets.size(), 1u);
  EXPECT_EQ(result.resultSets[0].text(0, 0), role);
  other->close();
}

TEST_F(PostgreSqlServer, ClosesAndReopens) {
  EXPECT_TRUE(connection_->isConnected());
  connection_->close();
  EXPECT_FALSE(connection_->isConnected());
  DbQueryResult result;
  result.rowsAffected = 7;
  wxString error;
  EXPECT_FALSE(connection_->execute("SELECT 1", &result, &error));
  EXPECT_EQ(error, "PostgreSQL is not connected.");
  EXPECT_EQ(result.rowsAffected, 7);

  ASSERT_TRUE(connection_->open(info_, &error)) << error;
  ASSERT_TRUE(connection_->open(info_, &error)) << error;  // opening twice reconnects
  result = Run("SELECT current_setting('application_name'), current_setting('client_encoding')");
  ASSERT_EQ(result.resultSets.size(), 1u);
  EXPECT_EQ(result.resultSets[0].text(0, 0), "Veldrix");
  EXPECT_EQ(result.resultSets[0].text(0, 1), "UTF8");
}

// The server ends an idle session (an administrator, a restart): the connection
// tells so from what it received, with the server's reason, without a statement;
// a statement during which the session ends is reported as lost.
TEST_F(PostgreSqlServer, TellsASessionTheServerEnded) {
  auto other = OpenAnother();
  const wxString pid = Run("SELECT pg_backend_pid()", other.get()).resultSets[0].text(0, 0);
  wxString reason;
  EXPECT_FALSE(other->lost(&reason));
  Run("SELECT pg_terminate_backend(" + pid + ")");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!other->lost(&reason) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(other->lost(&reason));
  EXPECT_TRUE(reason.Contains("terminating connection")) << reason;

  DbQueryResult result;
  wxString error;
  EXPECT_FALSE(connection_->execute("SELECT pg_terminate_backend(pg_backend_pid())", &result, &error));
  EXPECT_TRUE(result.connectionLost) << error;
  EXPECT_TRUE(connection_->lost(&reason));
}

TEST_F(PostgreSqlServer, CancelInterruptsARunningStatement) {
  DbQueryResult result;
  wxString error;
  bool ok = true;
  std::atomic<bool> done{false};
  const auto started = std::chrono::steady_clock::now();
  std::thread worker([&] {
    ok = connection_->execute("SELECT pg_sleep(30)", &result, &error);
    done = true;
  });
  // A cancel before the statement has been sent does nothing: repeat until it ends.
  while (!done && std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    connection_->cancel();
  }
  worker.join();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(error.Contains("canceling statement")) << error;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  EXPECT_EQ(Run("SELECT 1").resultSets.size(), 1u);
}

// A server or pooler that lets the login through and then answers nothing: the
// session settings came with the login, so the open sends nothing after it and
// does not wait; its first statement ends at the answer bound. Without the hold the
// same open has its settings in force.
TEST_F(PostgreSqlServer, OpensWithItsSessionSettingsAndNoRoundTripAfterTheLogin) {
  veldrix::test::TcpRelay relay(info_.server, info_.port);
  using Sender = veldrix::test::TcpRelay::Sender;
  relay.HoldOnceSent(Sender::Server, std::string("Z\0\0\0\x05I", 6));  // ReadyForQuery, idle
  const DbConnectionInfo info = ShortWaits(relay.port());
  wxString error;
  const Clock::time_point start = Clock::now();
  auto held = OpenWith(info, &error);
  ASSERT_NE(held, nullptr) << error;
  EXPECT_LT(SecondsSince(start), 1.5);
  DbQueryResult result;
  EXPECT_FALSE(held->execute("SELECT 1", &result, &error));
  EXPECT_TRUE(result.answerTimedOut) << error;

  relay.HoldOnceSent(Sender::Server, "");
  auto other = OpenWith(info, &error);
  ASSERT_NE(other, nullptr) << error;
  result = Run("SELECT current_setting('standard_conforming_strings'), current_setting('lock_timeout'), "
               "current_setting('client_encoding')",
               other.get());
  ASSERT_EQ(result.resultSets.size(), 1u);
  EXPECT_EQ(result.resultSets[0].text(0, 0), "on");
  EXPECT_EQ(result.resultSets[0].text(0, 1), "1500ms");
  EXPECT_EQ(result.resultSets[0].text(0, 2), "UTF8");
}

// Behind a pooler that refuses or drops `options`, and on a database whose default
// reads a backslash as an escape, a session still works under the program's settings
// and the administrator's PGOPTIONS; a setting that did not arrive costs one
// statement after the login, under the connect bound, and straight to the server
// none at all.
TEST_F(PostgreSqlServer, WorksUnderItsSessionSettingsBehindAPooler) {
  using Front = veldrix::test::TcpRelay::StartupParameter;
  struct Case {
    const char* name;
    Front front;
    bool escapingDefault;   // the database's default standard_conforming_strings=off
    bool silentAfterLogin;  // the server answers nothing once the login is through
    int statements;         // that the open sends
  };
  const Case cases[] = {
      {"straight", Front::Pass, false, false, 0},
      {"straight, escaping default", Front::Pass, true, false, 0},
      {"options refused", Front::Refuse, false, false, 1},
      {"options dropped", Front::Drop, false, false, 1},
      {"options dropped, escaping default", Front::Drop, true, false, 1},
      {"options dropped, silent after the login", Front::Drop, false, true, 0},
  };
  const wxString escaping = veldrix::test::UniqueServerName("escaping");
  Run("CREATE DATABASE " + escaping);
  DropAtEnd("DROP DATABASE IF EXISTS " + escaping + " WITH (FORCE)");
  Run("ALTER DATABASE " + escaping + " SET standard_conforming_strings = off");
  veldrix::test::ScopedEnv administrators("PGOPTIONS", "-c search_path=ksiegi,public");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    veldrix::test::TcpRelay front(info_.server, info_.port);
    front.FrontPostgreSql(c.front);
    if (c.silentAfterLogin) front.HoldOnceSent(veldrix::test::TcpRelay::Sender::Server, std::string("Z\0\0\0\x05I", 6));
    DbConnectionInfo info = ShortWaits(front.port());
    if (c.escapingDefault) info.database = escaping;
    wxString error;
    const Clock::time_point start = Clock::now();
    auto session = OpenWith(info, &error);
    const double seconds = SecondsSince(start);
    EXPECT_LT(seconds, info.waits.connectSeconds + 0.5);
    EXPECT_EQ(front.StatementsSent(), c.statements);
    if (c.silentAfterLogin) {
      EXPECT_EQ(session, nullptr);
      EXPECT_GT(seconds, info.waits.connectSeconds - 0.5) << error;
      continue;
    }
    if (!session) {
      ADD_FAILURE() << error;
      continue;
    }
    // In force inside every transaction; where the login could not carry them
    // (the front took `options` away), not left on the session after it, which a
    // pooler would give to its next client.
    const wxString settings =
        "SELECT current_setting('standard_conforming_strings'), current_setting('lock_timeout'), "
        "current_setting('search_path'), current_setting('application_name'), length('a\\b'), "
        "current_setting('idle_in_transaction_session_timeout')";
    const bool carried = c.front == Front::Pass;
    DbQueryResult result;
    EXPECT_TRUE(session->begin("BEGIN", &result, &error)) << error;
    result = Run(settings, session.get());
    EXPECT_TRUE(session->end(IDbConnection::End::Rollback, "ROLLBACK", &result, &error)) << error;
    DbQueryResult after = Run(settings, session.get());
    if (result.resultSets.size() != 1u || after.resultSets.size() != 1u) continue;
    for (const DbResultSet* set : {&result.resultSets[0], &after.resultSets[0]}) {
      const bool inside = set == &result.resultSets[0];
      EXPECT_EQ(set->text(0, 0), "on");
      EXPECT_EQ(set->text(0, 1), inside || carried ? "1500ms" : "0");
      EXPECT_EQ(set->text(0, 2).StartsWith("ksiegi"), inside || carried) << set->text(0, 2);
      EXPECT_EQ(set->text(0, 3), "Veldrix");
      EXPECT_EQ(set->text(0, 4), "3");
      EXPECT_EQ(set->text(0, 5), inside || carried ? "6s" : "0");
    }
  }
}

// A statement the answer bound cuts on a server that is slow but alive is cancelled
// there, so its session does not run on holding its locks; on a server that answers
// nothing the cut still ends at the bound plus the cancel's own short one.
TEST_F(PostgreSqlServer, AStatementCutByTheAnswerBoundEndsOnTheServer) {
  ExpectACutStatementEndsOnTheServer("SELECT pg_backend_pid()", "SELECT pg_sleep(8)",
                                     "SELECT count(*) FROM pg_stat_activity WHERE pid = %s AND state = 'active'");
}

// The second connection of a give-up gets into the server but no answer: it is
// given up alone, within its own bound, and opens no third connection after it.
TEST_F(PostgreSqlServer, TheSecondConnectionOfAGiveUpIsGivenUpAlone) {
  veldrix::test::TcpRelay relay(info_.server, info_.port);
  const DbConnectionInfo info = ShortWaits(relay.port());
  wxString error;
  auto cut = OpenWith(info, &error);
  ASSERT_NE(cut, nullptr) << error;
  // Every connection that asks about the sessions is held, the second one's included.
  relay.HoldOnceSent(veldrix::test::TcpRelay::Sender::Client, "pg_stat_activity");
  const auto start = std::chrono::steady_clock::now();
  DbQueryResult result;
  EXPECT_FALSE(cut->execute("SELECT pg_sleep(4)", &result, &error));
  EXPECT_TRUE(result.answerTimedOut) << error;
  // The server answered nothing within the second connection's bound.
  EXPECT_FALSE(result.serverAlive) << error;
  const int boundMs = CutCancelMs(info.waits.answerMs);
  EXPECT_LT(SecondsSince(start), (info.waits.answerMs + boundMs) / 1000.0 + 1.0);
  // Long enough for the whole chain a second connection giving itself up would start.
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * boundMs));
  // The connection, the second one, and the cancel request the second one sends.
  EXPECT_EQ(relay.ConnectionsRelayed(), 3);
}

// Behind a pooler a statement held before it reached the server is told as cut on
// a path that died, also while other sessions of the login open and run nothing yet,
// or another workstation runs the same statement (its text bears that one's mark).
// Where a session runs the same text sent without the session settings (a DO block),
// or a transaction pooler passes the statement on after the give-up's look (as once
// a busy session frees), it is not run again; only the first leaves the connections
// held suspect, as nothing shows whose it is.
TEST_F(PostgreSqlServer, AStatementHeldBeforeAPoolerIsToldCutOnlyWhereNoSessionRunsItsText) {
  enum class Row { Held, SameText, SameBareText, PassedLate };
  const char* const names[] = {"held", "same text", "same bare text", "passed late"};
  for (const Row row : {Row::Held, Row::SameText, Row::SameBareText, Row::PassedLate}) {
    SCOPED_TRACE(names[static_cast<int>(row)]);
    const wxString text = row == Row::SameBareText ? "DO $$BEGIN PERFORM pg_sleep(4); END$$ -- 'a' AS held"
                                                   : "SELECT pg_sleep(4), 'a' AS held";
    wxString route;
    VELDRIX_REQUIRE_SERVER(row == Row::PassedLate ? veldrix::test::kPostgreSqlTransactionPoolerVariable
                                                  : veldrix::test::kPostgreSqlSessionPoolerVariable,
                           route);
    DbConnectionInfo pooler;
    ASSERT_TRUE(ParseConnectionInfo(route, &pooler, nullptr));
    veldrix::test::TcpRelay relay(pooler.server, pooler.port);
    wxString error;
    auto held = OpenWith(ShortWaits(relay.port()), &error);
    ASSERT_NE(held, nullptr) << error;
    DbConnectionInfo direct = ShortWaits();
    direct.server = pooler.server;
    direct.port = pooler.port;
    auto same = row == Row::SameText || row == Row::SameBareText ? OpenWith(direct, &error) : nullptr;
    relay.HoldOnceSent(veldrix::test::TcpRelay::Sender::Client, "'a' AS held");
    if (row == Row::PassedLate) relay.PassHeldOnceAnswered("pg_stat_activity");
    std::atomic<bool> done{false};
    std::thread other([&] {
      wxString failure;
      if (same) {
        // Another workstation starts the same read halfway through this one's wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(direct.waits.answerMs / 2));
        DbQueryResult ignored;
        same->execute(text, &ignored, &failure);
        return;
      }
      std::vector<std::shared_ptr<IDbConnection>> fresh(8);
      for (int i = 0; !done; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
        fresh[i % fresh.size()] = OpenWith(info_, &failure);
      }
    });
    DbQueryResult result;
    EXPECT_FALSE(held->execute(text, &result, &error));
    done = true;
    other.join();
    EXPECT_TRUE(result.answerTimedOut && result.serverAlive && result.heldSuspect == (row != Row::PassedLate)) << error;
    EXPECT_EQ(result.pathDied, row == Row::Held || row == Row::SameText) << error;
    // Nothing of the row runs on into the next.
    Run("SELECT count(pg_cancel_backend(pid)) FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND query LIKE "
        "'%''a'' AS held'");
  }
}

}  // namespace
