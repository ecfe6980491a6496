#include "server_support.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using veldrix::test::SecondsSince;

// A MariaDB server of the test's own on an empty data folder without grant checks,
// which the test may restart: the shared one never is.
class OwnMariaDb {
 public:
  OwnMariaDb() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    port_ = ntohs(address.sin_port);
  }
  ~OwnMariaDb() { Stop(); }

  int port() const { return port_; }
  Clock::time_point started() const { return started_; }
  // The record reaching it straight, without a default database.
  DbConnectionInfo Reached(DbConnectionInfo info) const {
    info.port = port_;
    info.database.clear();
    return info;
  }

  // Starts it and waits until it takes a connection with the record (20 s at most).
  bool Start(const DbConnectionInfo& info) { return Spawn() && WaitReady(info); }
  bool Spawn() {
    const std::string data = folder_.path().utf8_string();
    std::string args[] = {"mariadbd", "--no-defaults", "--skip-grant-tables", "--skip-log-bin",
                          "--datadir=" + data, "--socket=" + data + "/s.sock", "--port=" + std::to_string(port_),
                          "--bind-address=127.0.0.1", "--log-error=" + data + "/log",
                          std::string("--user=") + getpwuid(geteuid())->pw_name};
    char* argv[std::size(args) + 1] = {};
    for (std::size_t i = 0; i < std::size(args); ++i) argv[i] = args[i].data();
    if (posix_spawnp(&pid_, "mariadbd", nullptr, nullptr, argv, environ) != 0) return false;
    started_ = Clock::now();
    return true;
  }
  bool WaitReady(const DbConnectionInfo& info) {
    wxString error;
    for (int i = 0; i < 200; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
      if (DriverRegistry::instance().find(info.driver)->createConnection()->open(info, &error)) return true;
    }
    return false;
  }

  void Stop() {
    if (pid_ > 0 && kill(pid_, SIGTERM) == 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  veldrix::test::TempDir folder_;
  int port_ = 0;
  pid_t pid_ = -1;
  Clock::time_point started_;
};

class MySqlServer : public veldrix::test::ServerConnectionTest {
 protected:
  MySqlServer() : ServerConnectionTest(veldrix::test::kMySqlServerVariable, "MySQL (MariaDB Connector/C)") {}
};

// What a front that refuses a login sends in place of the server's greeting.
std::string LoginRefusal(const std::string& message) {
  const std::string payload = "\xff\x15\x04#28000" + message;  // error 1045
  return std::string{static_cast<char>(payload.size()), 0, 0, 0} + payload;
}

TEST_F(MySqlServer, ReturnsOneSetPerSelectWithNamesAndTypes) {
  const wxString table = TableName("my_contract");
  Run("CREATE TABLE " + table + " (id INT, name VARCHAR(20), price DECIMAL(10,2), d DATETIME)");
  Run("INSERT INTO " + table + " VALUES (1, 'a', 12.50, '2024-03-05 07:08:09')");
  DbQueryResult result = Run("SELECT 1 AS a; SELECT id, name, price, d FROM " + table);
  ASSERT_EQ(result.resultSets.size(), 2u);
  EXPECT_EQ(result.resultSets[0].columns[0].name, "a");
  EXPECT_EQ(result.resultSets[0].text(0, 0), "1");
  const DbResultSet& set = result.resultSets[1];
  ASSERT_EQ(set.columns.size(), 4u);
  EXPECT_EQ(set.columns[0].name, "id");
  EXPECT_EQ(set.columns[0].type, "3");
  EXPECT_EQ(set.columns[1].type, "253");
  EXPECT_EQ(set.columns[2].type, "246");
  EXPECT_EQ(set.columns[3].type, "12");
  EXPECT_EQ(set.text(0, 2), "12.50");
  EXPECT_EQ(set.text(0, 3), "2024-03-05 07:08:09");
}

TEST_F(MySqlServer, AFirstStatementThatFitsThePacketBoundRuns) {
  const long fits = wxAtol(Run("SELECT @@max_allowed_packet").resultSets[0].text(0, 0)) - 30;
  DbQueryResult result;
  wxString error;
  EXPECT_TRUE(OpenAnother()->execute("SELECT LENGTH('" + wxString('x', fits) + "')", &result, &error)) << error;
}

// An administrator lowered the server's packet bound to its least (1 KiB): a first
// statement that fits it runs; one over it is refused, and its connection, which
// the server closed, is lost at once.
TEST_F(MySqlServer, AFirstStatementRunsWhereverItFitsALoweredPacketBound) {
  OwnMariaDb server;
  const DbConnectionInfo direct = server.Reached(info_);
  ASSERT_TRUE(server.Start(direct));
  wxString error;
  auto admin = OpenWith(direct, &error);
  ASSERT_NE(admin, nullptr) << error;
  Run("SET GLOBAL net_buffer_length = 1024; SET GLOBAL max_allowed_packet = 1024", admin.get());
  const auto selectOf = [](int bytes) { return "SELECT '" + wxString('x', bytes - 9) + "'"; };
  DbQueryResult result;
  for (const int bytes : {1000, 1022, 1023, 1024, 1100}) {
    auto fresh = OpenWith(direct, &error);
    ASSERT_NE(fresh, nullptr) << error;
    wxString reason;
    EXPECT_EQ(fresh->execute(selectOf(bytes), &result, &error), bytes < 1023) << bytes << ": " << error;
    EXPECT_EQ(fresh->lost(&reason), bytes >= 1023) << bytes << ": " << error;
  }
}

// Where the login is retried after "ssl is required", a text holds one statement: who
// the session is is read in a round trip of its own, and a slow statement given up
// before any begin is stopped on the server all the same.
TEST_F(MySqlServer, ASlowStatementIsStoppedWhereATextHoldsOneStatement) {
  veldrix::test::TcpRelay relay(info_.server, info_.port);
  relay.AnswerNextConnection(LoginRefusal("SSL is required"));
  wxString error;
  auto slow = OpenWith(ShortWaits(relay.port()), &error);
  ASSERT_NE(slow, nullptr) << error;
  const wxString id = Run("SELECT CONNECTION_ID()", slow.get()).resultSets[0].text(0, 0);
  DbQueryResult result;
  EXPECT_FALSE(slow->execute("SELECT 1; SELECT 2", &result, &error));
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(slow->execute("SELECT SLEEP(8)", &result, &error));
  EXPECT_TRUE(result.answerTimedOut) << error;
  while (Run("SELECT COUNT(*) FROM information_schema.processlist WHERE command = 'Query' AND id = " + id)
             .resultSets[0].text(0, 0) != "0" && SecondsSince(start) < 9) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_LT(SecondsSince(start), 4.0);
}

TEST_F(MySqlServer, TellsNullFromEmptyText) {
  DbQueryResult result = Run("SELECT NULL, ''");
  ASSERT_EQ(result.resultSets.size(), 1u);
  const DbResultSet& set = result.resultSets[0];
  EXPECT_TRUE(set.isNull(0, 0));
  EXPECT_FALSE(set.isNull(0, 1));
  int length = -5;
  EXPECT_NE(set.cell(0, 1, &length), nullptr);
  EXPECT_EQ(length, 0);
}

TEST_F(MySqlServer, CountsRowsOfDataChangingStatements) {
  const wxString table = TableName("my_contract");
  Run("CREATE TABLE " + table + " (id INT PRIMARY KEY AUTO_INCREMENT, name VARCHAR(20))");
  DbQueryResult result = Run("INSERT INTO " + table + " (name) VALUES ('a'), ('b')");
  EXPECT_TRUE(result.resultSets.empty());
  EXPECT_EQ(result.rowsAffected, 2);
  result = Run("UPDATE " + table + " SET name = 'z' WHERE id = 2");
  EXPECT_EQ(result.rowsAffected, 1);
  result = Run("DELETE FROM " + table);
  EXPECT_EQ(result.rowsAffected, 2);
}

TEST_F(MySqlServer, KeepsTheSetsBeforeAFailingStatementAndStaysUsable) {
  DbQueryResult result;
  wxString error;
  EXPECT_FALSE(connection_->execute("SELECT 1; SELECT * FROM no_such_table_here; SELECT 3", &result, &error));
  EXPECT_TRUE(error.Contains("no_such_table_here")) << error;
  ASSERT_EQ(result.resultSets.size(), 1u);
  EXPECT_EQ(result.resultSets[0].text(0, 0), "1");
  result = Run("SELECT 5");
  ASSERT_EQ(result.resultSets.size(), 1u);
  EXPECT_EQ(result.resultSets[0].text(0, 0), "5");
}

TEST_F(MySqlServer, ReadsLiteralsAndConcatenationAsSqliteDoes) {
  const wxString table = TableName("my_contract");
  const wxString text = veldrix::test::AwkwardCompanyName();
  wxString literal = text;
  literal.Replace("'", "''");  // the only escaping the program does
  Run("CREATE TABLE " + table + " (id INT, name VARCHAR(100))");
  Run("INSERT INTO " + table + " VALUES (1, '" + literal + "')");
  DbQueryResult result = Run("SELECT name, CHAR_LENGTH(name), 'a' || 'b' FROM " + table + " WHERE name = '" +
                             literal + "'");
  ASSERT_EQ(result.resultSets.size(), 1u);
  ASSERT_EQ(result.resultSets[0].rowCount, 1);
  EXPECT_EQ(result.resultSets[0].text(0, 0), text);
  EXPECT_EQ(result.resultSets[0].text(0, 1), wxString::Format("%zu", text.length()));
  EXPECT_EQ(result.resultSets[0].text(0, 2), "ab");
}

// A server set up without strict mode (or a table that is not transactional) would
// otherwise cut a long company name short and store the rest without a word.
TEST_F(MySqlServer, RefusesATooLongValueInsteadOfCuttingItShort) {
  const wxString table = TableName("my_contract");
  Run("CREATE TABLE " + table + " (name VARCHAR(3)) ENGINE=Aria");
  DbQueryResult result;
  wxString error;
  EXPECT_FALSE(connection_->execute("INSERT INTO " + table + " VALUES ('ab'), ('abcdef')", &result, &error));
  EXPECT_FALSE(error.empty());
  result = Run("SELECT name FROM " + table + " WHERE name LIKE 'abc%'");
  ASSERT_EQ(result.resultSets.size(), 1u);
  EXPECT_EQ(result.resultSets[0].rowCount, 0);
}

TEST_F(MySqlServer, RefusesAWrongPasswordWithDetails) {
  DbConnectionInfo info = info_;
  info.password = "not-the-password";
  wxString error;
  EXPECT_EQ(OpenWith(info, &error), nullptr);
  EXPECT_TRUE(error.Contains("Access denied for user 'veldrix'")) << error;
  EXPECT_TRUE(error.Contains("\nClient library: ")) << error;
  EXPECT_TRUE(error.Contains("\nSSL options: verify=0 enforce=0 use_ssl=0 client_flag_ssl=0")) << error;
}

TEST_F(MySqlServer, ConnectsWithoutADefaultDatabase) {
  DbConnectionInfo info = info_;
  info.database.clear();
  wxString error;
  auto other = OpenWith(info, &error);
  ASSERT_NE(other, nullptr) << error;
  DbQueryResult result;
  ASSERT_TRUE(other->execute("SELECT DATABASE(), @@character_set_client", &result, &error)) << error;
  EXPECT_TRUE(result.resultSets[0].isNull(0, 0));
  EXPECT_EQ(result.resultSets[0].text(0, 1), "utf8mb4");
}

// The server ends an idle session (KILL, a restart, wait_timeout): the connection
// tells so from its socket without a statement; a statement during which the
// session ends is reported as lost.
TEST_F(MySqlServer, TellsASessionTheServerEnded) {
  auto other = OpenAnother();
  const wxString id = Run("SELECT CONNECTION_ID()", other.get()).resultSets[0].text(0, 0);
  wxString reason;
  EXPECT_FALSE(other->lost(&reason));
  Run("KILL " + id);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!other->lost(&reason) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(other->lost(&reason));
  EXPECT_FALSE(reason.empty());

  const wxString own = Run("SELECT CONNECTION_ID()").resultSets[0].text(0, 0);
  DbQueryResult result;
  wxString error;
  EXPECT_FALSE(connection_->execute("KILL " + own, &result, &error));
  EXPECT_TRUE(result.connectionLost) << error;
  EXPECT_TRUE(connection_->lost(&reason));
}

TEST_F(MySqlServer, ClosesAndReportsNotConnected) {
  connection_->close();
  EXPECT_FALSE(connection_->isConnected());
  DbQueryResult result;
  wxString error;
  EXPECT_FALSE(connection_->execute("SELECT 1", &result, &error));
  EXPECT_EQ(error, "MySQL is not connected.");
  connection_->cancel();  // no effect, no crash
  ASSERT_TRUE(connection_->open(info_, &error)) << error;
  ASSERT_TRUE(connection_->open(info_, &error)) << error;
  EXPECT_EQ(Run("SELECT 1").resultSets.size(), 1u);
}

// Another session's open transaction has read the table, so an ALTER of it waits
// for the table's metadata lock, which InnoDB's row-lock bound does not cover: the
// wait ends at the lock bound as a lock wait, well before the answer bound, and the
// connection stays.
TEST_F(MySqlServer, AWaitForATableLockEndsAtTheLockBoundAndKeepsTheConnection) {
  const wxString table = TableName("my_contract");
  Run("CREATE TABLE " + table + " (id INT) ENGINE=InnoDB");
  auto holder = OpenAnother();
  Run("START TRANSACTION; SELECT id FROM " + table, holder.get());
  DbConnectionInfo info = ShortWaits();
  info.waits.answerMs = 5000;
  wxString error;
  auto waiting = OpenWith(info, &error);
  ASSERT_NE(waiting, nullptr) << error;
  const Clock::time_point start = Clock::now();
  DbQueryResult result;
  EXPECT_FALSE(waiting->execute("ALTER TABLE " + table + " ADD COLUMN name VARCHAR(20)", &result, &error));
  EXPECT_TRUE(result.lockTimeout) << error;
  EXPECT_FALSE(result.connectionLost);
  EXPECT_LT(SecondsSince(start), 4.0);
  EXPECT_EQ(Run("SELECT 1", waiting.get()).resultSets.size(), 1u);
  Run("ROLLBACK", holder.get());
}

// A statement the answer bound cuts on a server that is slow but alive is stopped
// there, so its session does not run on holding its locks; on a server that answers
// nothing the cut still ends at the bound plus the stop's own short one.
TEST_F(MySqlServer, AStatementCutByTheAnswerBoundEndsOnTheServer) {
  ExpectACutStatementEndsOnTheServer("SELECT CONNECTION_ID()", "SELECT SLEEP(8)",
                                     "SELECT COUNT(*) FROM information_schema.processlist WHERE id = %s "
                                     "AND command = 'Query'");
}

// A connection cut inside a transaction, or holding a lock of its session's own,
// ends its session, and only on the run of the server it belongs to: after a
// restart behind the same address, a session there with the same thread id (here
// running a statement) is left alone.
TEST_F(MySqlServer, ACutConnectionEndsItsSessionOnlyOnTheServerRunItBelongsTo) {
  for (const bool sessionLock : {false, true}) {
  OwnMariaDb server;
  const DbConnectionInfo direct = server.Reached(info_);
  ASSERT_TRUE(server.Start(direct));
  veldrix::test::TcpRelay relay("127.0.0.1", server.port());
  DbConnectionInfo info = ShortWaits(relay.port());
  info.database.clear();
  wxString error;
  auto ended = OpenWith(info, &error);
  auto kept = OpenWith(info, &error);
  auto watcher = OpenWith(direct, &error);
  ASSERT_TRUE(ended && kept && watcher) << error;
  auto idOf = [&](IDbConnection* on) { return Run("SELECT CONNECTION_ID()", on).resultSets[0].text(0, 0); };
  const wxString endedId = idOf(ended.get());
  const wxString keptId = idOf(kept.get());
  DbQueryResult begun;
  for (IDbConnection* inside : {ended.get(), kept.get()}) {
    if (sessionLock) {
      EXPECT_EQ(Run("SELECT GET_LOCK(CONCAT('lock', CONNECTION_ID()), 0)", inside).resultSets[0].text(0, 0), "1");
      inside->noteSessionLock();
    } else {
      EXPECT_TRUE(inside->begin("START TRANSACTION", &begun, &error)) << error;
    }
  }
  relay.CutConnections();
  DbQueryResult result;
  EXPECT_FALSE(ended->execute("SELECT 1", &result, &error));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Run("SELECT COUNT(*) FROM information_schema.processlist WHERE id = " + endedId, watcher.get())
                .resultSets[0].text(0, 0), "0");

  // Restarted seconds later: new sessions until one has the kept one's id.
  std::this_thread::sleep_until(server.started() + std::chrono::seconds(4));
  watcher.reset();
  server.Stop();
  ASSERT_TRUE(server.Start(direct));
  std::vector<std::shared_ptr<IDbConnection>> sessions;
  std::shared_ptr<IDbConnection> namesake;
  while (!namesake && sessions.size() < 100) {
    sessions.push_back(OpenWith(direct, &error));
    ASSERT_NE(sessions.back(), nullptr) << error;
    if (idOf(sessions.back().get()) == keptId) namesake = sessions.back();
  }
  ASSERT_NE(namesake, nullptr) << keptId;
  DbQueryResult slept;
  std::thread sleeper([&] { Run("SELECT SLEEP(4)", namesake.get()).resultSets.swap(slept.resultSets); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(kept->execute("SELECT 1", &result, &error));
  EXPECT_TRUE(result.answerTimedOut) << error;
  sleeper.join();
  ASSERT_EQ(slept.resultSets.size(), 1u);
  EXPECT_EQ(slept.resultSets[0].text(0, 0), "0");
  }
}

// Two servers at one server id started in one second (one UUID_SHORT() run) behind
// one address. A COMMIT held after that counter carried into the run: the session is
// ended, told ended once gone. The address moves: the other server's are left alone.
TEST_F(MySqlServer, AGiveUpActsOnlyOnTheServerAndRunItsSessionWasReadOn) {
  OwnMariaDb servers[2];
  info_.database.clear();
  DbConnectionInfo direct[] = {info_, info_};
  std::shared_ptr<IDbConnection> on[2];
  for (int i : {0, 1}) direct[i].port = servers[i].port();
  auto cell = [&](const wxString& sql, IDbConnection* at) { return Run(sql, at).resultSets[0].text(0, 0); };
  const wxString run = "SELECT UUID_SHORT() >> 24";
  wxString error;
  for (int tries = 0; tries < 3 && (tries == 0 || cell(run, on[0].get()) != cell(run, on[1].get())); ++tries) {
    for (int i : {0, 1}) servers[i].Stop();
    std::this_thread::sleep_until(std::chrono::ceil<std::chrono::seconds>(std::chrono::system_clock::now()) +
                                  std::chrono::milliseconds(20));
    ASSERT_TRUE(servers[0].Spawn() && servers[1].Spawn());
    for (int i : {0, 1}) ASSERT_TRUE(servers[i].WaitReady(direct[i]) && (on[i] = OpenWith(direct[i], &error)));
  }
  veldrix::test::TcpRelay relay("127.0.0.1", servers[0].port());
  const DbConnectionInfo info = ShortWaits(relay.port());
  std::shared_ptr<IDbConnection> mine[] = {OpenWith(info, &error), OpenWith(info, &error), OpenWith(info, &error)};
  ASSERT_TRUE(mine[0] && mine[1] && mine[2]) << error;
  const wxString held = cell("SELECT CONNECTION_ID()", mine[0].get());
  Run("CREATE DATABASE d; CREATE TABLE d.t (id INT) ENGINE=InnoDB", on[0].get());
  relay.HoldOnceSent(veldrix::test::TcpRelay::Sender::Client, "COMMIT");
  DbQueryResult result;
  ASSERT_TRUE(mine[0]->begin("START TRANSACTION", &result, &error) &&
              mine[0]->execute("INSERT INTO d.t VALUES (1)", &result, &error)) << error;
  ASSERT_NE(cell("DO BENCHMARK(16777216, UUID_SHORT()); " + run, on[0].get()), cell(run, on[1].get()));
  EXPECT_FALSE(mine[0]->end(IDbConnection::End::Commit, "COMMIT", &result, &error));
  EXPECT_EQ(result.commitFate, CommitFate::Ended) << error;
  EXPECT_EQ(cell("SELECT COUNT(*) FROM information_schema.processlist WHERE id = " + held, on[0].get()) +
                cell("SELECT COUNT(*) FROM d.t", on[0].get()), "00");
  for (int i : {1, 2}) ASSERT_TRUE(mine[i]->begin("START TRANSACTION", &result, &error)) << error;
  const wxString last = cell("SELECT CONNECTION_ID()", mine[2].get());
  std::vector<std::shared_ptr<IDbConnection>> others;  // up to the ids of the program's on the first
  while (others.size() < 100 && (others.empty() || cell("SELECT CONNECTION_ID()", others.back().get()) != last)) {
    others.push_back(OpenWith(direct[1], &error));
    ASSERT_NE(others.back(), nullptr) << error;
  }
  ASSERT_EQ(cell("SELECT CONNECTION_ID()", others.back().get()), last);
  relay.SetTargetPort(servers[1].port());
  EXPECT_FALSE(mine[1]->end(IDbConnection::End::Commit, "COMMIT", &result, &error));
  EXPECT_EQ(result.commitFate, CommitFate::Unknown) << error;
  relay.CutConnections();
  EXPECT_FALSE(mine[2]->execute("SELECT 1", &result, &error));
  for (auto& other : others) EXPECT_EQ(Run("SELECT 2", other.get()).resultSets.size(), 1u);
}

// A COMMIT whose answer a reset took: nothing live tells its fate on this engine, so
// its session is ended, also by a login that may not read the transaction list, and
// the outcome is final once the server no longer lists it; what it wrote tells it.
TEST_F(MySqlServer, ACutCommitIsToldAsWhatTheLoginMayLearnOfIt) {
  const wxString table = TableName("commit_fate");
  Run("CREATE TABLE " + table + " (id INT PRIMARY KEY)");
  const wxString login = veldrix::test::UniqueServerName("bez_process");
  Run("CREATE USER '" + login + "'@'%' IDENTIFIED BY 'haslo-zwykle'");
  DropAtEnd("DROP USER IF EXISTS '" + login + "'@'%'");
  Run("GRANT SELECT, INSERT ON " + info_.database + "." + table + " TO '" + login + "'@'%'");
  for (const bool mayReadTransactions : {true, false}) {
    SCOPED_TRACE(mayReadTransactions ? "a login with the PROCESS right" : "a login without it");
    veldrix::test::TcpRelay relay(info_.server, info_.port);
    DbConnectionInfo info = ShortWaits(relay.port());
    if (!mayReadTransactions) {
      info.user = login;
      info.password = "haslo-zwykle";
    }
    wxString error;
    auto cut = OpenWith(info, &error);
    ASSERT_NE(cut, nullptr) << error;
    // Set before the transaction: the relay takes it up with its next look.
    relay.CutOnceSent("COMMIT", veldrix::test::TcpRelay::AfterMarker::Reset);
    DbQueryResult result;
    ASSERT_TRUE(cut->begin("START TRANSACTION", &result, &error)) << error;
    const int id = mayReadTransactions ? 1 : 2;
    ASSERT_TRUE(cut->execute(wxString::Format("INSERT INTO %s VALUES (%d)", table, id), &result, &error)) << error;
    result = DbQueryResult();
    EXPECT_FALSE(cut->end(IDbConnection::End::Commit, "COMMIT", &result, &error));
    EXPECT_TRUE(result.connectionLost) << error;
    EXPECT_TRUE(result.serverAlive) << error;
    EXPECT_EQ(result.commitFate, CommitFate::Ended);
    EXPECT_FALSE(result.lostCommit.empty());
    // Ended before the server read the COMMIT on its way, the session stored
    // nothing; the row then tells the outcome, which no longer changes.
    const wxString stored =
        Run(wxString::Format("SELECT COUNT(*) FROM %s WHERE id = %d", table, id)).resultSets[0].text(0, 0);
    EXPECT_TRUE(stored == "0" || stored == "1") << stored;
  }
  // A COMMIT that could not even be sent (the connection was reset before it) stored nothing.
  veldrix::test::TcpRelay relay(info_.server, info_.port);
  wxString error;
  auto cut = OpenWith(ShortWaits(relay.port()), &error);
  ASSERT_NE(cut, nullptr) << error;
  DbQueryResult result;
  ASSERT_TRUE(cut->begin("START TRANSACTION", &result, &error)) << error;
  ASSERT_TRUE(cut->execute("INSERT INTO " + table + " VALUES (3)", &result, &error)) << error;
  relay.ResetConnections();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(cut->end(IDbConnection::End::Commit, "COMMIT", &result, &error));
  EXPECT_EQ(result.commitFate, CommitFate::NotStored) << error;
  EXPECT_EQ(Run("SELECT COUNT(*) FROM " + table + " WHERE id = 3").resultSets[0].text(0, 0), "0");
}

}  // namespace

TEST_F(MySqlServer, EncryptsExactlyWhenAsked) {
  // The test server offers SSL with a self-signed certificate, which is not verified.
  for (const bool ssl : {true, false}) {
    DbConnectionInfo info = info_;
    info.ssl = ssl;
    wxString error;
    auto other = OpenWith(info, &error);
    ASSERT_NE(other, nullptr) << error;
    DbQueryResult result = Run("SHOW SESSION STATUS LIKE 'Ssl_cipher'", other.get());
    ASSERT_EQ(result.resultSets.size(), 1u);
    EXPECT_EQ(result.resultSets[0].text(0, 1).empty(), !ssl) << result.resultSets[0].text(0, 1);
    // Several statements per text work on both.
    EXPECT_EQ(Run("SELECT 1; SELECT 2", other.get()).resultSets.size(), 2u);
  }
}
