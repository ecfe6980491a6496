// SQLData on the real PostgreSQL and MariaDB servers: transactions, parameterised
// statements with every kind of value and the new row id, texts that must survive
// unchanged, and sessions the server ends.
#include "db/connection_info.h"
#include "server_support.h"
#include "sqldata/engine_statements.h"
#include "sqldata/save_failure_text.h"
#include "sqldata/sql_data.h"
#include "sqldata/sql_literals.h"
#include "tcp_relay.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using veldrix::test::AwkwardCompanyName;
using veldrix::test::IsolatedFolders;
using veldrix::test::TcpRelay;
using veldrix::test::UniqueServerName;
using Clock = std::chrono::steady_clock;

namespace {

// Waits short enough for a test: the screens' own are the same in kind, longer.
ServerWaits ShortWaits() {
  ServerWaits waits;
  waits.connectSeconds = 2;
  waits.answerMs = 2000;
  waits.rowLockMs = 1000;
  return waits;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class SqlDataServer : public ::testing::TestWithParam<veldrix::test::TestServer> {
 protected:
  void SetUp() override {
    VELDRIX_REQUIRE_SERVER(GetParam().variable, connectionString_);
    db_ = Open();
    ASSERT_EQ(db_->GetEngine(), GetParam().engine);
  }

  void TearDown() override {
    if (!db_) return;
    for (const wxString& statement : cleanup_) db_->DeleteData(statement);
  }

  std::unique_ptr<SQLData> Open() {
    auto db = std::make_unique<SQLData>(connectionString_);
    EXPECT_TRUE(db->IniciujBazeDanych()) << db->lastError;
    return db;
  }

  bool IsMySql() const { return wxString(GetParam().engine) == "MySQL"; }

  DbConnectionInfo ServerInfo() const {
    DbConnectionInfo info;
    EXPECT_TRUE(ParseConnectionInfo(connectionString_, &info, nullptr));
    return info;
  }

  // A workstation with the short waits whose connections go through the relay,
  // not yet opened.
  std::unique_ptr<SQLData> Through(const TcpRelay& relay) {
    DbConnectionInfo info = ServerInfo();
    info.server = "127.0.0.1";
    info.port = relay.port();
    info.options.clear();
    auto db = std::make_unique<SQLData>(BuildConnectionString(info));
    db->SetServerWaits(ShortWaits());
    return db;
  }

  std::unique_ptr<SQLData> OpenThrough(const TcpRelay& relay) {
    auto db = Through(relay);
    EXPECT_TRUE(db->IniciujBazeDanych()) << db->lastError;
    return db;
  }

  // The server's id of the session the object works on.
  wxString SessionOf(SQLData& db) {
    const wxArrayString id = db.FrameData(IsMySql() ? "SELECT CONNECTION_ID()" : "SELECT pg_backend_pid()");
    EXPECT_EQ(id.size(), 1u) << db.lastError;
    return id.empty() ? wxString("0") : id[0];
  }

  // Ends the session from db_, as an administrator, a server restart or an idle
  // time-out ends it, and waits until the server has let it go.
  void EndSession(const wxString& session) {
    if (IsMySql()) {
      EXPECT_NE(db_->DeleteData("KILL " + session), -1) << db_->lastError;
    } else {
      EXPECT_EQ(db_->FrameData("SELECT pg_terminate_backend(" + session + ")").size(), 1u) << db_->lastError;
    }
    const wxString alive = IsMySql() ? "SELECT 1 FROM information_schema.processlist WHERE id = " + session
                                     : "SELECT 1 FROM pg_stat_activity WHERE pid = " + session;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (db_->IsExistsData(alive) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(db_->IsExistsData(alive)) << session;
  }

  wxString NewTable(const wxString& columns) {
    const wxString table = UniqueServerName("sqldata");
    const wxString id = IsMySql() ? "id INT PRIMARY KEY AUTO_INCREMENT" : "id SERIAL PRIMARY KEY";
    EXPECT_NE(db_->DeleteData("CREATE TABLE " + table + " (" + id + ", " + columns + ")"), -1)
        << db_->lastError;
    cleanup_.push_back("DROP TABLE IF EXISTS " + table);
    return table;
  }

  wxString connectionString_;
  std::unique_ptr<SQLData> db_;
  std::vector<wxString> cleanup_;
  IsolatedFolders folders_;
  wxLogNull quiet_;
};

TEST_P(SqlDataServer, CommitsAndRollsBackTransactions) {
  const wxString table = NewTable("name VARCHAR(40)");
  auto observer = Open();
  db_->StartTransaction();
  db_->ExecPrepared("INSERT INTO " + table + " (name) VALUES (?)", {SqlValue("cofnięty")});
  EXPECT_FALSE(observer->IsExistsData("SELECT 1 FROM " + table));
  db_->RollbackTransaction();
  EXPECT_FALSE(db_->errorFlag) << db_->lastError;
  EXPECT_FALSE(db_->IsExistsData("SELECT 1 FROM " + table));

  db_->StartTransaction();
  db_->ExecPrepared("INSERT INTO " + table + " (name) VALUES (?)", {SqlValue("zapisany")});
  db_->ExecPrepared("INSERT INTO " + table + " (name) VALUES (?)", {SqlValue("drugi")});
  db_->CommitTransaction();
  EXPECT_FALSE(db_->errorFlag) << db_->lastError;
  const wxArrayString names = observer->FrameData("SELECT name FROM " + table + " ORDER BY id");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "zapisany");
}

TEST_P(SqlDataServer, AFailedStatementInsideATransactionIsRolledBackWithTheRest) {
  const wxString table = NewTable("name VARCHAR(5) NOT NULL");
  db_->StartTransaction();
  db_->ExecPrepared("INSERT INTO " + table + " (name) VALUES (?)", {SqlValue("a")});
  db_->ExecPrepared("INSERT INTO " + table + " (name) VALUES (?)", {SqlValue::Null()});
  ASSERT_TRUE(db_->errorFlag);
  EXPECT_TRUE(db_->lastError.StartsWith("ExecPrepared | ")) << db_->lastError;
  db_->RollbackTransaction();
  EXPECT_FALSE(db_->IsExistsData("SELECT 1 FROM " + table));
}

TEST_P(SqlDataServer, ExecPreparedWritesEveryKindOfValueAndReturnsTheNewId) {
  const wxString table =
      NewTable("i INTEGER, b BIGINT, d DOUBLE PRECISION, f INTEGER, t VARCHAR(100), n VARCHAR(10)");
  const wxString insert = "INSERT INTO " + table + " (i, b, d, f, t, n) VALUES (?, ?, ?, ?, ?, ?)";
  SqlExecResult first = db_->ExecPrepared(
      insert, {SqlValue(-7), SqlValue::Int64(9007199254740993LL), SqlValue::Double(1234.5), SqlValue(true),
               SqlValue("it's ? here"), SqlValue::Null()});
  ASSERT_FALSE(db_->errorFlag) << db_->lastError;
  EXPECT_EQ(first.changes, 1);
  EXPECT_EQ(first.newRowId, 1);
  SqlExecResult second = db_->ExecPrepared(
      insert, {SqlValue(0), SqlValue::Int64(-1), SqlValue::Double(0.1), SqlValue(false), SqlValue(""), SqlValue("x")});
  EXPECT_EQ(second.newRowId, 2);

  const wxArrayString row = db_->FrameData("SELECT i, b, d, f, t, n FROM " + table + " WHERE id = 1");
  ASSERT_EQ(row.size(), 6u);
  EXPECT_EQ(row[0], "-7");
  EXPECT_EQ(row[1], "9007199254740993");
  EXPECT_EQ(row[2], "1234.5");
  EXPECT_EQ(row[3], "1");
  EXPECT_EQ(row[4], "it's ? here");
  EXPECT_EQ(row[5], "");
  EXPECT_TRUE(db_->IsExistsData("SELECT 1 FROM " + table + " WHERE id = 1 AND n IS NULL"));
  EXPECT_TRUE(db_->IsExistsData("SELECT 1 FROM " + table + " WHERE id = 2 AND t = '' AND n = 'x'"));

  SqlExecResult update = db_->ExecPrepared("UPDATE " + table + " SET f = ?", {SqlValue(5)});
  EXPECT_EQ(update.changes, 2);
}

TEST_P(SqlDataServer, TheNewIdQueryNeverBreaksAnOpenTransaction) {
  // A fresh session, and a table without a sequence: PostgreSQL's lastval() has
  // nothing to give and would fail.
  const wxString table = UniqueServerName("plain");
  ASSERT_NE(db_->DeleteData("CREATE TABLE " + table + " (k INTEGER, name VARCHAR(10))"), -1) << db_->lastError;
  cleanup_.push_back("DROP TABLE IF EXISTS " + table);
  auto fresh = Open();
  fresh->StartTransaction();
  SqlExecResult result = fresh->ExecPrepared("INSERT INTO " + table + " VALUES (?, ?)", {SqlValue(1), SqlValue("a")});
  EXPECT_EQ(result.changes, 1);
  EXPECT_EQ(result.newRowId, 0);
  fresh->ExecPrepared("INSERT INTO " + table + " VALUES (?, ?)", {SqlValue(2), SqlValue("b")});
  EXPECT_FALSE(fresh->errorFlag) << fresh->lastError;
  fresh->CommitTransaction();
  EXPECT_FALSE(fresh->errorFlag) << fresh->lastError;
  EXPECT_EQ(db_->FrameData("SELECT k FROM " + table).size(), 2u);
}

TEST_P(SqlDataServer, TextsWithQuotesBackslashesAndPolishLettersRoundTrip) {
  const wxString table = NewTable("name VARCHAR(200)");
  const wxString text = veldrix::test::AwkwardCompanyName();
  db_->ExecPrepared("INSERT INTO " + table + " (name) VALUES (?)", {SqlValue(text)});
  EXPECT_NE(db_->InsertData("INSERT INTO " + table + " (name) VALUES ('" + EscapeSqlText(text) + "')"), -1)
      << db_->lastError;
  const wxArrayString names = db_->FrameData("SELECT name FROM " + table + " ORDER BY id");
  ASSERT_EQ(names.size(), 2u) << db_->lastError;
  EXPECT_EQ(names[0], text);
  EXPECT_EQ(names[1], text);
  EXPECT_TRUE(db_->IsExistsData("SELECT 1 FROM " + table + " WHERE name = '" + EscapeSqlText(text) + "'"));
  EXPECT_EQ(db_->FrameData("SELECT 'a' || 'b'")[0], "ab");
}

TEST_P(SqlDataServer, ColumnExistsLooksOnlyAtTheOwnDatabase) {
  const wxString table = NewTable("Nip VARCHAR(20)");
  EXPECT_TRUE(db_->ColumnExists(table, "nip"));
  EXPECT_FALSE(db_->ColumnExists(table, "regon"));
  const wxString elsewhere = UniqueServerName("elsewhere");
  ASSERT_NE(db_->DeleteData("CREATE SCHEMA " + elsewhere), -1) << db_->lastError;
  cleanup_.push_back(IsMySql() ? "DROP DATABASE IF EXISTS " + elsewhere
                               : "DROP SCHEMA IF EXISTS " + elsewhere + " CASCADE");
  ASSERT_NE(db_->DeleteData("CREATE TABLE " + elsewhere + ".firma_obca (regon VARCHAR(14))"), -1) << db_->lastError;
  EXPECT_FALSE(db_->ColumnExists("firma_obca", "regon"));
  EXPECT_FALSE(db_->errorFlag);
}

TEST_P(SqlDataServer, ChecksTheProgramDatabaseItIsGiven) {
  // A database of its own: the tests of other checkouts share veldrix_test.
  const wxString name = UniqueServerName("program");
  ASSERT_NE(db_->DeleteData("CREATE DATABASE " + name), -1) << db_->lastError;
  cleanup_.push_back("DROP DATABASE IF EXISTS " + name);
  DbConnectionInfo info;
  ASSERT_TRUE(ParseConnectionInfo(connectionString_, &info, nullptr));
  info.database = name;
  SQLData program(BuildConnectionString(info));
  ASSERT_TRUE(program.IniciujBazeDanych()) << program.lastError;
  wxString message;
  EXPECT_FALSE(program.SprawdzBazeDanych(message));
  EXPECT_EQ(message, "Brak wymaganych struktur bazy danych");
  EXPECT_NE(program.DeleteData("CREATE TABLE baza (wersja DOUBLE PRECISION)"), -1) << program.lastError;
  EXPECT_TRUE(program.SprawdzBazeDanych(message)) << program.lastError;
  EXPECT_EQ(message, "OK");
  EXPECT_TRUE(program.ZamknijBazeDanych());

  // A connection that goes silent after the login fails the check as the
  // connection, not as a missing structure.
  TcpRelay relay(info.server, info.port);
  info.server = "127.0.0.1";
  info.port = relay.port();
  SQLData silent(BuildConnectionString(info));
  silent.SetServerWaits(ShortWaits());
  relay.HoldOnceSent(TcpRelay::Sender::Client, "select wersja from baza");
  EXPECT_FALSE(silent.SprawdzBazeDanych(message));
  EXPECT_EQ(message, L"Błąd połączenia z bazą danych");
  EXPECT_EQ(silent.LastConnectionFailure(), ConnectionFailure::Lost) << silent.lastError;
}

// A workstation whose session the server ended while it stood idle notices nothing:
// its next read and its next whole save run on a new session, which has the
// settings of every session (here "||" concatenating on MariaDB).
TEST_P(SqlDataServer, TheNextReadAndSaveAfterAnEndedSessionRunOnANewOne) {
  const wxString table = NewTable("name VARCHAR(40)");
  auto workstation = Open();
  EndSession(SessionOf(*workstation));
  const wxArrayString joined = workstation->FrameData("SELECT 'a' || 'b'");
  ASSERT_EQ(joined.size(), 1u) << workstation->lastError;
  EXPECT_EQ(joined[0], "ab");

  EndSession(SessionOf(*workstation));
  EXPECT_TRUE(workstation->RunTransaction([&] {
    workstation->ExecPrepared("INSERT INTO " + table + " (name) VALUES (?)", {SqlValue("po restarcie")});
    return !workstation->errorFlag;
  })) << workstation->lastError;
  // A change outside a transaction, which would not be run again had it been sent.
  EndSession(SessionOf(*workstation));
  workstation->ExecPrepared("UPDATE " + table + " SET name = ?", {SqlValue("zmieniony")});
  EXPECT_FALSE(workstation->errorFlag) << workstation->lastError;
  const wxArrayString names = db_->FrameData("SELECT name FROM " + table);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "zmieniony");
}

// A session ended between two statements of a transaction: the transaction fails
// whole and is not run again, nothing of it is stored, and the next one runs.
TEST_P(SqlDataServer, ATransactionCutInTheMiddleStoresNothingAndTheNextOneRuns) {
  const wxString table = NewTable("name VARCHAR(40)");
  auto workstation = Open();
  const wxString session = SessionOf(*workstation);
  const wxString insert = "INSERT INTO " + table + " (name) VALUES (?)";
  int runs = 0;
  EXPECT_FALSE(workstation->RunTransaction([&] {
    ++runs;
    workstation->ExecPrepared(insert, {SqlValue("pierwszy")});
    EndSession(session);
    workstation->ExecPrepared(insert, {SqlValue("drugi")});
    return !workstation->errorFlag;
  }));
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(workstation->errorFlag);
  EXPECT_FALSE(db_->IsExistsData("SELECT 1 FROM " + table));

  EXPECT_TRUE(workstation->RunTransaction([&] {
    workstation->ExecPrepared(insert, {SqlValue(wxString::FromUTF8("następny"))});
    return !workstation->errorFlag;
  })) << workstation->lastError;
  const wxArrayString names = db_->FrameData("SELECT name FROM " + table);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], wxString::FromUTF8("następny"));
}

// A server host that cannot be reached: the relay has dropped the connections and
// takes new ones into its backlog without a word. One reconnect waits for the
// connect time-out; the statements after it fail at once, and once the relay
// accepts again the next one after the pause works without being asked to.
TEST_P(SqlDataServer, AfterAFailedReconnectStatementsFailAtOnceAndWorkAgainByThemselves) {
  const DbConnectionInfo server = ServerInfo();
  TcpRelay relay(server.server, server.port);
  auto workstation = OpenThrough(relay);
  ASSERT_EQ(workstation->FrameData("SELECT 1").size(), 1u) << workstation->lastError;
  relay.SetAccepting(false);
  relay.DropConnections();

  Clock::time_point start = Clock::now();
  EXPECT_TRUE(workstation->FrameData("SELECT 1").empty());
  EXPECT_EQ(workstation->LastConnectionFailure(), ConnectionFailure::Lost) << workstation->lastError;
  std::printf("first statement, one failed reconnect: %.2f s\n", SecondsSince(start));
  for (int i = 0; i < 4; ++i) {
    start = Clock::now();
    EXPECT_TRUE(workstation->FrameData("SELECT 1").empty());
    const double took = SecondsSince(start);
    EXPECT_LT(took, 1.0) << "statement " << i;
    EXPECT_EQ(workstation->LastConnectionFailure(), ConnectionFailure::Lost) << workstation->lastError;
    std::printf("statement %d while the server cannot be reached: %.3f s\n", i, took);
  }

  relay.SetAccepting(true);
  const Clock::time_point back = Clock::now();
  wxArrayString answer;
  while (answer.empty() && Clock::now() - back < SQLData::kReconnectPause + std::chrono::seconds(5)) {
    start = Clock::now();
    answer = workstation->FrameData("SELECT 1");
    EXPECT_LT(SecondsSince(start), 1.0);
    if (answer.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(answer.size(), 1u) << workstation->lastError;
  std::printf("working again %.2f s after the server could be reached\n", SecondsSince(back));
}

// A screen opened while the server could not be reached: what it is asked to do
// fails at once as the connection's failure, and the first statement after the
// pause opens it once the server can be reached.
TEST_P(SqlDataServer, AnObjectWhoseOpenFailedOpensAtItsNextStatementAfterThePause) {
  const DbConnectionInfo server = ServerInfo();
  TcpRelay relay(server.server, server.port);
  // Another screen whose connection works: a failed open (perhaps a refusal) does
  // not stop it.
  auto screen = OpenThrough(relay);
  relay.SetAccepting(false);
  auto workstation = Through(relay);
  EXPECT_FALSE(workstation->IniciujBazeDanych());
  EXPECT_EQ(screen->FrameData("SELECT 1").size(), 1u) << screen->lastError;
  relay.SetAccepting(true);

  const Clock::time_point start = Clock::now();
  workstation->StartTransaction();
  EXPECT_LT(SecondsSince(start), 1.0);
  EXPECT_EQ(workstation->LastConnectionFailure(), ConnectionFailure::Lost) << workstation->lastError;
  EXPECT_TRUE(SaveFailureText(*workstation, workstation->lastError).Contains("przerwane")) << workstation->lastError;
  std::this_thread::sleep_for(SQLData::kReconnectPause);
  EXPECT_EQ(workstation->FrameData("SELECT 1").size(), 1u) << workstation->lastError;
}

// A server that stops answering with its connections open (hung, or a network gone
// silent): a read and a save each give up after the answer bound, as a lost
// connection, and the next one after the server answers again runs.
TEST_P(SqlDataServer, AStatementTheServerDoesNotAnswerFailsWithinTheBoundAndTheNextRuns) {
  const wxString table = NewTable("name VARCHAR(40)");
  const DbConnectionInfo server = ServerInfo();
  TcpRelay relay(server.server, server.port);
  auto workstation = OpenThrough(relay);
  // Another screen of the same program, on a connection of its own.
  auto screen = OpenThrough(relay);
  auto save = [&] {
    return workstation->RunTransaction([&] {
      workstation->ExecPrepared("INSERT INTO " + table + " (name) VALUES (?)", {SqlValue("zapis")});
      return !workstation->errorFlag;
    });
  };
  const std::function<bool()> actions[] = {[&] { return workstation->FrameData("SELECT 1").size() == 1; }, save};
  for (const auto& action : actions) {
    relay.SetForwarding(false);
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(action());
    const double took = SecondsSince(start);
    EXPECT_LT(took, ShortWaits().answerMs / 1000.0 + 2.0);
    EXPECT_EQ(workstation->LastConnectionFailure(), ConnectionFailure::Lost) << workstation->lastError;
    EXPECT_TRUE(SaveFailureText(*workstation, workstation->lastError).Contains("przerwane"));
    std::printf("statement without an answer failed after %.2f s\n", took);
    // Neither the rest of the action nor the other screen waits for the server again.
    const Clock::time_point after = Clock::now();
    EXPECT_TRUE(workstation->FrameData("SELECT 1").empty());
    EXPECT_TRUE(screen->FrameData("SELECT 1").empty());
    EXPECT_LT(SecondsSince(after), 0.5);
    EXPECT_EQ(screen->LastConnectionFailure(), ConnectionFailure::Lost) << screen->lastError;
    relay.SetForwarding(true);
    std::this_thread::sleep_for(SQLData::kReconnectPause);
    EXPECT_TRUE(action()) << workstation->lastError;
    EXPECT_EQ(screen->FrameData("SELECT 1").size(), 1u) << screen->lastError;
  }
  EXPECT_EQ(db_->FrameData("SELECT name FROM " + table).size(), 1u);
}

// A workstation's network is cut inside a save, after the server answered its locked
// read, and the server's end stays open, as a real cut leaves it. Once the workstation
// has given the connection up its session is gone with its row lock, so the other
// workstation's save of the row runs: at once where the server can still be reached
// (the workstation ends the session), after the server's own bound for a session
// idle in a transaction where the network went wholly silent. A save committed
// normally, and the other workstation's, keep their sessions.
TEST_P(SqlDataServer, ASessionGivenUpInsideASaveEndsOnTheServerAndFreesItsRows) {
  const wxString table = NewTable("name VARCHAR(40)");
  ASSERT_NE(db_->DeleteData("INSERT INTO " + table + " (name) VALUES ('stary')"), -1) << db_->lastError;
  const wxString locked = LockedSelectStatement(GetParam().engine, "name", table, "id = 1");
  const DbConnectionInfo server = ServerInfo();
  TcpRelay relay(server.server, server.port);
  auto cut = OpenThrough(relay);
  auto other = std::make_unique<SQLData>(connectionString_);  // on a network of its own
  other->SetServerWaits(ShortWaits());
  auto save = [&](SQLData& db, const wxString& name, const std::function<void()>& beforeWrite) {
    return db.RunTransaction([&] {
      if (db.FrameData(locked).size() != 1) return false;
      beforeWrite();
      db.ExecPrepared("UPDATE " + table + " SET name = ? WHERE id = 1", {SqlValue(name)});
      return !db.errorFlag;
    });
  };
  ASSERT_TRUE(other->IniciujBazeDanych()) << other->lastError;
  const wxString otherSession = SessionOf(*other);
  const std::pair<std::function<void()>, double> cuts[] = {  // how, and the seconds until the row is free
      {[&] { relay.CutConnections(); }, 0.0},
      {[&] { relay.SetForwarding(false); }, IdleTransactionMs(ShortWaits()) / 1000.0 + 2.0},
  };
  for (const auto& [start, freedWithin] : cuts) {
    const wxString session = SessionOf(*cut);
    EXPECT_TRUE(save(*cut, "pierwszy", [] {})) << cut->lastError;
    EXPECT_EQ(SessionOf(*cut), session);
    EXPECT_FALSE(save(*cut, wxString::FromUTF8("odcięty"), start));
    EXPECT_EQ(cut->LastConnectionFailure(), ConnectionFailure::Lost) << cut->lastError;
    const Clock::time_point given = Clock::now();
    bool saved = false;
    do {
      saved = save(*other, "drugi", [] {});
    } while (!saved && SecondsSince(given) < freedWithin);
    EXPECT_TRUE(saved) << freedWithin << ": " << other->lastError;
    std::printf("the other workstation saved %.2f s after the cut one gave up\n", SecondsSince(given));
    EXPECT_EQ(SessionOf(*other), otherSession);
    EXPECT_EQ(db_->FrameData("SELECT name FROM " + table)[0], "drugi");
  }
}

// One screen's statement outlasts the answer bound on a server that is busy, not
// silent: the server takes the stop of the statement, so only that screen replaces
// its connection and the others on the same server go on at once (where the server
// answers nothing they all pause, as above).
TEST_P(SqlDataServer, AStatementCutOnAServerThatAnswersPausesNoOtherScreen) {
  const DbConnectionInfo server = ServerInfo();
  TcpRelay relay(server.server, server.port);
  auto slow = OpenThrough(relay);
  auto screen = OpenThrough(relay);
  EXPECT_TRUE(slow->FrameData(IsMySql() ? "SELECT SLEEP(6)" : "SELECT pg_sleep(6)").empty());
  EXPECT_EQ(slow->LastConnectionFailure(), ConnectionFailure::Lost) << slow->lastError;
  EXPECT_EQ(screen->FrameData("SELECT 1").size(), 1u) << screen->lastError;
  EXPECT_EQ(slow->FrameData("SELECT 1").size(), 1u) << slow->lastError;
}

// Another workstation holds the row (its save's transaction, or a session a tool
// left open): the save gives up after the row-lock bound, stores nothing and says
// so; once the row is free the same save runs.
TEST_P(SqlDataServer, ASaveWaitingForARowAnotherWorkstationHoldsGivesUpAndRunsOnceItIsFree) {
  const wxString table = NewTable("name VARCHAR(40)");
  ASSERT_NE(db_->DeleteData("INSERT INTO " + table + " (name) VALUES ('stary')"), -1) << db_->lastError;
  const wxString locked = LockedSelectStatement(GetParam().engine, "name", table, "id = 1");
  auto holder = Open();
  // The holder's own session ends after a while, so that even a wait without a
  // bound of its own comes to an end.
  holder->DeleteData(IsMySql() ? "SET SESSION idle_transaction_timeout = 8"
                               : "SET idle_in_transaction_session_timeout = 8000");
  holder->StartTransaction();
  ASSERT_EQ(holder->FrameData(locked).size(), 1u) << holder->lastError;

  auto workstation = std::make_unique<SQLData>(connectionString_);
  workstation->SetServerWaits(ShortWaits());
  ASSERT_TRUE(workstation->IniciujBazeDanych()) << workstation->lastError;
  auto save = [&] {
    return workstation->RunTransaction([&] {
      if (workstation->FrameData(locked).size() != 1) return false;
      workstation->ExecPrepared("UPDATE " + table + " SET name = ? WHERE id = 1", {SqlValue("nowy")});
      return !workstation->errorFlag;
    });
  };
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(save());
  const double took = SecondsSince(start);
  EXPECT_LT(took, ShortWaits().rowLockMs / 1000.0 + 2.0);
  EXPECT_TRUE(workstation->LastFailureWasRowLock()) << workstation->lastError;
  EXPECT_EQ(workstation->LastConnectionFailure(), ConnectionFailure::None);
  EXPECT_TRUE(SaveFailureText(*workstation, workstation->lastError).Contains("innym stanowisku"));
  std::printf("save waiting for a held row gave up after %.2f s\n", took);

  holder->RollbackTransaction();
  EXPECT_EQ(db_->FrameData("SELECT name FROM " + table)[0], "stary");
  EXPECT_TRUE(save()) << workstation->lastError;
  EXPECT_EQ(db_->FrameData("SELECT name FROM " + table)[0], "nowy");
}

// The server reports a deadlock again when the save runs the second time: the save
// fails after its one retry, told to the user as another workstation saving, with
// the server's reason below, never the server's text alone.
TEST_P(SqlDataServer, ADeadlockAfterTheRetryIsToldAsAnotherWorkstationSaving) {
  // The engine's own deadlock error, as the server raises it for a real one.
  const wxString deadlock =
      IsMySql() ? "SIGNAL SQLSTATE '40001' SET MYSQL_ERRNO = 1213, MESSAGE_TEXT = 'Deadlock found when trying to get "
                  "lock; try restarting transaction'"
                : "DO $$BEGIN RAISE EXCEPTION 'deadlock detected' USING ERRCODE = '40P01'; END$$";
  int runs = 0;
  EXPECT_FALSE(db_->RunTransaction([&] {
    ++runs;
    db_->DeleteData(deadlock);
    return !db_->errorFlag;
  }));
  EXPECT_EQ(runs, 2);
  const wxString text = SaveFailureText(*db_, db_->lastError);
  EXPECT_TRUE(text.StartsWith(
      wxString::FromUTF8("Ten rekord jest właśnie zapisywany na innym stanowisku. Spróbuj ponownie za chwilę.")))
      << text;
  EXPECT_NE(text.Lower().Find("deadlock"), wxNOT_FOUND) << text;
}

// A PostgreSQL database whose default reads a backslash in a literal as an escape.
TEST(SqlDataPostgreSql, BackslashesStayOrdinaryWhereTheServerDefaultEscapesThem) {
  wxString connectionString;
  VELDRIX_REQUIRE_SERVER(veldrix::test::kPostgreSqlServerVariable, connectionString);
  IsolatedFolders folders;
  wxLogNull quiet;
  const wxString name = UniqueServerName("escapes");
  SQLData admin(connectionString);
  ASSERT_TRUE(admin.IniciujBazeDanych()) << admin.lastError;
  ASSERT_NE(admin.DeleteData("CREATE DATABASE " + name), -1) << admin.lastError;
  ASSERT_NE(admin.DeleteData("ALTER DATABASE " + name + " SET standard_conforming_strings = off"), -1)
      << admin.lastError;
  DbConnectionInfo info;
  ASSERT_TRUE(ParseConnectionInfo(connectionString, &info, nullptr));
  info.database = name;
  {
    SQLData db(BuildConnectionString(info));
    ASSERT_TRUE(db.IniciujBazeDanych()) << db.lastError;
    ASSERT_NE(db.DeleteData("CREATE TABLE konto (login VARCHAR(200), admin INT)"), -1) << db.lastError;
    db.ExecPrepared("INSERT INTO konto (login, admin) VALUES (?, ?)", {SqlValue("szef"), SqlValue(1)});
    db.ExecPrepared("INSERT INTO konto (login, admin) VALUES (?, ?)", {AwkwardCompanyName(), SqlValue(0)});
    EXPECT_FALSE(db.errorFlag) << db.lastError;

    const wxString login = "x\\' UNION SELECT login FROM konto WHERE admin=1 --";
    const wxArrayString found = db.FrameData("SELECT login FROM konto WHERE login='" + EscapeSqlText(login) + "'");
    EXPECT_TRUE(found.empty()) << found[0];
    const wxArrayString names = db.FrameData("SELECT login FROM konto WHERE admin=0");
    ASSERT_EQ(names.size(), 1u) << db.lastError;
    EXPECT_EQ(names[0], AwkwardCompanyName());
    EXPECT_TRUE(db.IsExistsData("SELECT 1 FROM konto WHERE login=" + QuoteSqlLiteral(AwkwardCompanyName())));
  }
  EXPECT_NE(admin.DeleteData("DROP DATABASE IF EXISTS " + name), -1) << admin.lastError;
}

// The server ends the session while it commits: whether the changes were stored is
// not known, so the commit is reported as such and never run again; the next
// statement runs on a new session.
TEST(SqlDataPostgreSql, ACommitWhoseAnswerWasLostIsReportedAndNotRunAgain) {
  wxString connectionString;
  VELDRIX_REQUIRE_SERVER(veldrix::test::kPostgreSqlServerVariable, connectionString);
  IsolatedFolders folders;
  wxLogNull quiet;
  SQLData db(connectionString);
  ASSERT_TRUE(db.IniciujBazeDanych()) << db.lastError;
  const wxString table = UniqueServerName("commit_cut");
  // A deferred trigger runs at the commit and ends its own session there.
  ASSERT_NE(db.DeleteData("CREATE TABLE " + table + " (name VARCHAR(10))"), -1) << db.lastError;
  ASSERT_NE(db.DeleteData("CREATE FUNCTION " + table + "_end() RETURNS trigger LANGUAGE plpgsql AS "
                          "$$BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; END$$"),
            -1)
      << db.lastError;
  ASSERT_NE(db.DeleteData("CREATE CONSTRAINT TRIGGER " + table + "_at_commit AFTER INSERT ON " + table +
                          " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION " + table + "_end()"),
            -1)
      << db.lastError;
  int runs = 0;
  EXPECT_FALSE(db.RunTransaction([&] {
    ++runs;
    db.ExecPrepared("INSERT INTO " + table + " VALUES (?)", {SqlValue("a")});
    return !db.errorFlag;
  }));
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(db.lastError.StartsWith("CommitTransaction | ")) << db.lastError;
  db.ClearError();
  EXPECT_FALSE(db.IsExistsData("SELECT 1 FROM " + table));
  EXPECT_FALSE(db.errorFlag) << db.lastError;
  EXPECT_NE(db.DeleteData("DROP TABLE " + table), -1) << db.lastError;
  EXPECT_NE(db.DeleteData("DROP FUNCTION " + table + "_end()"), -1) << db.lastError;
}

// A connection given up, whatever cut it, on every path to the server: directly,
// or through a pooler in session or in transaction pooling. Three workstations:
// the one that is cut (on a path through the relay), a second screen of the same
// program on the same path, and another client on a path of its own whose
// transaction begins while the first waits for its answer (behind a transaction
// pooler it gets the server session the first one's finished COMMIT released).
// Held: the statement never reaches the server, where the other cuts lose its
// answer on the way back. NetworkBack: nothing gets through, new connections
// included, until the network comes back while the connections held from before
// stay silent. SecondRefused: the server refuses the give-up's second connection
// (the database's connection limit), or a pooler has no server session free for
// it. RowHeld: nothing is cut; a change waits for a row another session holds.
// LateCancel: nothing is cut; a read ignores the cancel and answers after the give-up.
enum class CutBy { Silence, Reset, CutAll, SlowStatement, Held, NetworkBack, SecondRefused, RowHeld, LateCancel };
enum class CutAt { Outside, Inside, Commit };
enum class PathTo { Direct, SessionPooler, TransactionPooler };

struct CutRow {
  const char* engine;
  PathTo path;
  CutBy by;
  CutAt at;
};

std::vector<CutRow> CutRows() {
  std::vector<CutRow> rows;
  for (const char* engine : {"PostgreSQL", "MySQL"}) {
    const bool pg = wxString(engine) == "PostgreSQL";
    for (PathTo path : {PathTo::Direct, PathTo::SessionPooler, PathTo::TransactionPooler}) {
      if (!pg && path != PathTo::Direct) continue;
      for (CutBy by : {CutBy::Silence, CutBy::Reset, CutBy::CutAll, CutBy::SlowStatement}) {
        for (CutAt at : {CutAt::Outside, CutAt::Inside, CutAt::Commit}) {
          // A commit that runs long needs a deferred trigger, which MariaDB lacks.
          if (!pg && by == CutBy::SlowStatement && at == CutAt::Commit) continue;
          rows.push_back(CutRow{engine, path, by, at});
        }
      }
      rows.push_back(CutRow{engine, path, CutBy::Held, CutAt::Commit});
      rows.push_back(CutRow{engine, path, CutBy::NetworkBack, CutAt::Outside});
      rows.push_back(CutRow{engine, path, CutBy::RowHeld, CutAt::Outside});
      if (pg && path != PathTo::SessionPooler) rows.push_back(CutRow{engine, path, CutBy::SecondRefused, CutAt::Outside});
      if (pg) rows.push_back(CutRow{engine, path, CutBy::LateCancel, CutAt::Outside});
    }
  }
  return rows;
}

std::string CutRowName(const ::testing::TestParamInfo<CutRow>& info) {
  static const char* paths[] = {"Direct", "SessionPooler", "TransactionPooler"};
  static const char* cuts[] = {"Silence",     "Reset",         "CutAll", "SlowStatement",
                               "Held", "NetworkBack", "SecondRefused", "RowHeld", "LateCancel"};
  static const char* places[] = {"Outside", "Inside", "AtCommit"};
  const CutRow& row = info.param;
  return std::string(row.engine) + "_" + paths[static_cast<int>(row.path)] + "_" + cuts[static_cast<int>(row.by)] +
         "_" + places[static_cast<int>(row.at)];
}

class SqlDataCut : public ::testing::TestWithParam<CutRow> {
 protected:
  void SetUp() override {
    const CutRow& row = GetParam();
    pg_ = wxString(row.engine) == "PostgreSQL";
    const char* variable = !pg_ ? veldrix::test::kMySqlServerVariable
                           : row.path == PathTo::Direct ? veldrix::test::kPostgreSqlServerVariable
                           : row.path == PathTo::SessionPooler ? veldrix::test::kPostgreSqlSessionPoolerVariable
                                                               : veldrix::test::kPostgreSqlTransactionPoolerVariable;
    VELDRIX_REQUIRE_SERVER(variable, path_);
    VELDRIX_REQUIRE_SERVER(pg_ ? veldrix::test::kPostgreSqlServerVariable : veldrix::test::kMySqlServerVariable,
                           server_);
    if (pg_) {
      // The pooler's sessions of a database of its own serve this test alone.
      database_ = std::make_unique<veldrix::test::OwnPostgreSqlDatabase>("cut");
      ASSERT_TRUE(database_->ok()) << database_->error();
      path_ = database_->ConnectionString(variable);
      server_ = database_->ConnectionString(veldrix::test::kPostgreSqlServerVariable);
    }
    observer_ = std::make_unique<SQLData>(server_);
    ASSERT_TRUE(observer_->IniciujBazeDanych()) << observer_->lastError;
    table_ = UniqueServerName("cut");
    const wxString id = pg_ ? "id INTEGER PRIMARY KEY" : "id INT PRIMARY KEY";
    ASSERT_NE(observer_->DeleteData("CREATE TABLE " + table_ + " (" + id + ", name VARCHAR(40))"), -1)
        << observer_->lastError;
    ASSERT_NE(observer_->DeleteData("INSERT INTO " + table_ + " (id, name) VALUES (1, 'stary'), (2, 'stary')"), -1)
        << observer_->lastError;
    locked_ = LockedSelectStatement(row.engine, "name", table_, "id = 1");
  }

  void TearDown() override {
    if (!observer_ || database_) return;
    observer_->DeleteData("DROP TABLE IF EXISTS " + table_);
  }

  // A workstation with the short waits on the given path, opened.
  std::unique_ptr<SQLData> Workstation(const wxString& path, int relayPort) {
    DbConnectionInfo info;
    EXPECT_TRUE(ParseConnectionInfo(path, &info, nullptr));
    if (relayPort > 0) {
      info.server = "127.0.0.1";
      info.port = relayPort;
    }
    auto db = std::make_unique<SQLData>(BuildConnectionString(info));
    db->SetServerWaits(ShortWaits());
    EXPECT_TRUE(db->IniciujBazeDanych()) << db->lastError;
    return db;
  }

  wxString SessionId(SQLData& db) {
    const wxArrayString id = db.FrameData(pg_ ? "SELECT pg_backend_pid()" : "SELECT CONNECTION_ID()");
    return id.size() == 1 ? id[0] : wxString();
  }

  bool SessionExists(const wxString& id) {
    return observer_->IsExistsData(pg_ ? "SELECT 1 FROM pg_stat_activity WHERE pid = " + id
                                       : "SELECT 1 FROM information_schema.PROCESSLIST WHERE ID = " + id);
  }

  wxString Stored(int id) {
    const wxArrayString name = observer_->FrameData(wxString::Format("SELECT name FROM %s WHERE id = %d", table_, id));
    return name.size() == 1 ? name[0] : wxString("?");
  }

  // The commit of every transaction on the table takes this long (PostgreSQL).
  void SlowCommits(int seconds) {
    trigger_ = table_ + "_slow";
    ASSERT_NE(observer_->DeleteData("CREATE FUNCTION " + trigger_ + "() RETURNS trigger LANGUAGE plpgsql AS " +
                                    wxString::Format("$$BEGIN PERFORM pg_sleep(%d); RETURN NULL; END$$", seconds)),
              -1)
        << observer_->lastError;
    ASSERT_NE(observer_->DeleteData("CREATE CONSTRAINT TRIGGER " + trigger_ + " AFTER UPDATE ON " + table_ +
                                    " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION " + trigger_ + "()"),
              -1)
        << observer_->lastError;
  }

  bool pg_ = false;
  wxString path_;
  wxString server_;
  wxString table_;
  wxString locked_;
  wxString trigger_;
  std::unique_ptr<veldrix::test::OwnPostgreSqlDatabase> database_;
  std::unique_ptr<SQLData> observer_;
  IsolatedFolders folders_;
  wxLogNull quiet_;
};

// Each row: what the user is told and what is stored; that the action waited one
// answer bound at most; that the session the program gave up inside its transaction,
// or whose COMMIT never arrived, is ended within seconds (where the server can be
// reached at all; else by the server's own idle bound), while on PostgreSQL a COMMIT
// that arrived is left alone (on MariaDB only the end of its session makes its fate
// final); that the second screen goes on without waiting the bound again; and that
// the other client's transaction goes on untouched. On MariaDB a monitor reads the
// transaction list all along; outside a transaction another workstation of the same
// login runs the very read that is cut.
TEST_P(SqlDataCut, AConnectionGivenUpIsEndedOnTheServerOnlyInsideItsOwnTransaction) {
  const CutRow& row = GetParam();
  DbConnectionInfo target;
  ASSERT_TRUE(ParseConnectionInfo(path_, &target, nullptr));
  TcpRelay relay(target.server, target.port);
  auto cut = Workstation(path_, relay.port());
  auto screen = Workstation(path_, relay.port());
  ASSERT_EQ(screen->FrameData("SELECT 1").size(), 1u) << screen->lastError;
  const wxString screenSession = SessionId(*screen);
  // A slow COMMIT outlasts the give-up's own bound too, or its end within it would be
  // learnt as stored.
  const int slowSeconds = row.by == CutBy::SecondRefused ? 10
                          : row.by == CutBy::SlowStatement && row.at == CutAt::Commit
                              ? (ShortWaits().answerMs + CutCancelMs(ShortWaits().answerMs)) / 1000 + 1
                              : ShortWaits().answerMs / 1000 + 1;
  // Longer than the text the server keeps of a statement (a thousand bytes or so).
  const wxString sleep = wxString::Format(pg_ ? "SELECT pg_sleep(%d) /* %s */" : "SELECT SLEEP(%d) /* %s */",
                                          slowSeconds, wxString('x', 1500));
  // The read that is cut: slow only for the other workstation, which runs it too.
  const wxString read =
      pg_ ? wxString::Format("SELECT name FROM %s, (SELECT pg_sleep(CASE WHEN current_setting('application_name') = "
                             "'obok' THEN %d ELSE 0 END)) AS pause WHERE id = 1",
                             table_, slowSeconds)
          : wxString::Format("SELECT name FROM %s WHERE id = 1 AND SLEEP(IF(@obok = 1, %d, 0)) = 0", table_,
                             slowSeconds);
  if (row.by == CutBy::SlowStatement && row.at == CutAt::Commit) SlowCommits(slowSeconds);
  // Counts its runs, then hears the cancel and answers a second past the give-up's
  // bound all the same, on any machine.
  const wxString late = table_ + "_late";
  if (row.by == CutBy::LateCancel) {
    ASSERT_NE(observer_->DeleteData("CREATE SEQUENCE " + late), -1) << observer_->lastError;
    ASSERT_NE(observer_->DeleteData(wxString::Format(
                  "CREATE FUNCTION %s() RETURNS text LANGUAGE plpgsql AS $$BEGIN PERFORM nextval('%s'); LOOP BEGIN "
                  "PERFORM pg_sleep_until(statement_timestamp() + interval '%d ms'); RETURN 'late'; "
                  "EXCEPTION WHEN query_canceled THEN NULL; END; END LOOP; END$$",
                  late, late, ShortWaits().answerMs + CutCancelMs(ShortWaits().answerMs) + 1000)),
              -1)
        << observer_->lastError;
  }

  // The other clients, each on a thread of its own until the row ends: one whose
  // transaction begins while the cut one waits for its answer (behind a transaction
  // pooler it gets the server session the cut one's finished COMMIT released), a
  // monitor of the transaction list, and a workstation running the same read.
  std::atomic<bool> release{false};
  std::atomic<bool> reading{false};
  std::atomic<int> bystander{0};  // 0 running, 1 its transaction went through, -1 it failed
  std::atomic<bool> bystanderIn{false};  // its transaction holds its row (and its pooled session)
  wxString bystanderError;
  std::vector<std::thread> others;
  struct JoinAll {
    std::atomic<bool>& release;
    std::vector<std::thread>& threads;
    ~JoinAll() {
      release = true;
      for (std::thread& thread : threads) thread.join();
    }
  } join{release, others};
  others.emplace_back([&] {
    // Without an answer bound, so that no idle bound of the server ends its
    // transaction while the test looks at the others.
    SQLData db(path_);
    db.SetServerWaits(ServerWaits());
    bool ok = db.IniciujBazeDanych();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ok = ok && db.RunTransaction([&] {
      db.ExecPrepared("UPDATE " + table_ + " SET name = ? WHERE id = 2", {SqlValue("obok")});
      bystanderIn = true;
      while (!release && !db.errorFlag) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return !db.errorFlag && db.FrameData("SELECT 1").size() == 1;
    });
    bystanderError = db.lastError;
    bystanderIn = true;
    bystander = ok ? 1 : -1;
  });
  if (!pg_) {
    others.emplace_back([&] {
      SQLData monitor(server_);
      while (!release && monitor.IniciujBazeDanych()) {
        monitor.FrameData("SELECT COUNT(*) FROM information_schema.INNODB_TRX");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  const bool sameRead = row.at == CutAt::Outside && (row.by == CutBy::Silence || row.by == CutBy::Reset ||
                                                     row.by == CutBy::CutAll || row.by == CutBy::NetworkBack);
  if (sameRead) {
    others.emplace_back([&] {
      SQLData db(server_);
      db.SetServerWaits(ServerWaits());
      if (!db.IniciujBazeDanych()) return;
      db.DeleteData(pg_ ? "SET application_name = 'obok'" : "SET @obok = 1");
      while (!reading && !release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      db.FrameData(read);
    });
  }

  // The give-up's second connection gets no connection slot, or no server session.
  std::vector<std::unique_ptr<SQLData>> holders;
  if (row.by == CutBy::SecondRefused) {
    while (!bystanderIn) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (row.path == PathTo::Direct) {
      DbQueryResult count;
      ASSERT_TRUE(database_->Run("SELECT count(*) FROM pg_stat_activity WHERE datname = '" + database_->name() + "'",
                                 &count));
      ASSERT_TRUE(database_->Run("ALTER DATABASE " + database_->name() + " CONNECTION LIMIT " +
                                 count.resultSets.at(0).text(0, 0)));
    } else {
      // With the other client's, two of the pooler's three server sessions are held:
      // the slow statement takes the last.
      holders.push_back(Workstation(path_, 0));
      holders.back()->StartTransaction();
      ASSERT_EQ(holders.back()->FrameData("SELECT 1").size(), 1u) << holders.back()->lastError;
    }
  }

  auto cutNow = [&] {
    if (row.by == CutBy::Silence) relay.SetForwarding(false);
    if (row.by == CutBy::Reset) relay.ResetConnections();
    if (row.by == CutBy::CutAll) relay.CutConnections();
    if (row.by == CutBy::NetworkBack) {
      relay.SetAccepting(false);
      relay.CutConnections();
    }
  };
  wxString cutSession;
  bool acted = false;
  const Clock::time_point start = Clock::now();
  if (row.by == CutBy::RowHeld) {
    observer_->StartTransaction();
    ASSERT_EQ(observer_->FrameData(locked_).size(), 1u) << observer_->lastError;
    acted = cut->DeleteData("UPDATE " + table_ + " SET name = 'nowy' WHERE id = 1") != -1;
    observer_->RollbackTransaction();
  } else if (row.at == CutAt::Outside) {
    cutSession = SessionId(*cut);
    cutNow();
    reading = true;
    const bool slow = row.by == CutBy::SlowStatement || row.by == CutBy::SecondRefused;
    acted = cut->FrameData(row.by == CutBy::LateCancel ? "SELECT " + late + "()" : slow ? sleep : read).size() == 1;
  } else {
    if (row.at == CutAt::Commit && row.by == CutBy::Held) {
      relay.HoldOnceSent(TcpRelay::Sender::Client, "COMMIT");
    } else if (row.at == CutAt::Commit && row.by != CutBy::SlowStatement) {
      relay.CutOnceSent("COMMIT", row.by == CutBy::Silence ? TcpRelay::AfterMarker::Silence
                                  : row.by == CutBy::Reset ? TcpRelay::AfterMarker::Reset
                                                           : TcpRelay::AfterMarker::CutAll);
    }
    acted = cut->RunTransaction([&] {
      cutSession = SessionId(*cut);
      if (cut->FrameData(locked_).size() != 1) return false;
      if (row.at == CutAt::Inside) {
        if (row.by == CutBy::SlowStatement) return cut->FrameData(sleep).size() == 1;
        cutNow();
      }
      cut->ExecPrepared("UPDATE " + table_ + " SET name = ? WHERE id = 1", {SqlValue("nowy")});
      return !cut->errorFlag;
    });
  }
  const double took = SecondsSince(start);
  std::printf("%s: the action ended after %.2f s\n", CutRowName({row, 0}).c_str(), took);
  EXPECT_LT(took, (ShortWaits().answerMs + CutCancelMs(ShortWaits().answerMs)) / 1000.0 + 1.5);
  if (row.by == CutBy::NetworkBack) relay.SetAccepting(true);
  if (row.by == CutBy::SecondRefused) {
    for (auto& holder : holders) holder->RollbackTransaction();
    holders.clear();
    ASSERT_TRUE(database_->Run("ALTER DATABASE " + database_->name() + " CONNECTION LIMIT -1"));
    // Stopped by the cancel request, which needs no connection slot.
    const wxString running = "SELECT count(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND state = "
                             "'active' AND query LIKE '%pg_sleep(10) /*%'";
    const Clock::time_point looked = Clock::now();
    while (observer_->FrameData(running) != wxArrayString(1, "0") && SecondsSince(looked) < 1.0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(observer_->FrameData(running), wxArrayString(1, "0"));
  }

  // What the user is told: a cut read runs again on a new connection, on every
  // path; a commit the server tells as finished is told as stored, and one that never
  // arrived as not stored (PostgreSQL); any other commit as unknown; a change that
  // waited for a held row as a lock wait; anything else failed.
  const bool storedForSure =
      pg_ && row.at == CutAt::Commit && (row.by == CutBy::Reset || row.by == CutBy::CutAll);
  const bool readAgain = row.at == CutAt::Outside && (row.by == CutBy::Reset || row.by == CutBy::CutAll);
  EXPECT_EQ(acted, storedForSure || readAgain) << cut->lastError;
  const ConnectionFailure told = acted || row.by == CutBy::RowHeld                ? ConnectionFailure::None
                                 : row.at == CutAt::Commit && !(pg_ && row.by == CutBy::Held) ? ConnectionFailure::Unknown
                                                                                 : ConnectionFailure::Lost;
  EXPECT_EQ(cut->LastConnectionFailure(), told) << cut->lastError;
  EXPECT_EQ(cut->LastFailureWasRowLock(), row.by == CutBy::RowHeld) << cut->lastError;
  const std::string lostCommit = cut->LostCommitKey();

  // The second screen: paused at once where the server went silent, else going on
  // without waiting (on a new connection where its own was cut too, on every path).
  const bool paused = row.by == CutBy::Silence || row.by == CutBy::NetworkBack;
  Clock::time_point next = Clock::now();
  const bool screenRan = screen->FrameData("SELECT 1").size() == 1;
  EXPECT_LT(SecondsSince(next), 1.0);
  EXPECT_EQ(screenRan, !paused) << screen->lastError;
  if ((row.by == CutBy::SlowStatement || row.by == CutBy::LateCancel) && row.path != PathTo::TransactionPooler) {
    EXPECT_EQ(SessionId(*screen), screenSession);
  }
  if (row.by == CutBy::LateCancel) {
    EXPECT_EQ(observer_->FrameData("SELECT last_value FROM " + late), wxArrayString(1, "1"));
  }
  if (row.by == CutBy::NetworkBack) {
    // Once the pause is over, the screen's connection, as silent as the cut one, is
    // replaced, not waited on.
    std::this_thread::sleep_until(next + SQLData::kReconnectPause + std::chrono::milliseconds(200));
    next = Clock::now();
    EXPECT_EQ(screen->FrameData("SELECT 1").size(), 1u) << screen->lastError;
    EXPECT_LT(SecondsSince(next), 1.0);
  }

  // The row is free within seconds: the session given up inside the transaction is
  // gone (where the server was silent, after its idle bound); a commit finishes.
  const double freedWithin = row.by == CutBy::Silence && row.at == CutAt::Inside
                                 ? IdleTransactionMs(ShortWaits()) / 1000.0 + 2.0
                                 : slowSeconds + 1.0;
  auto free = Workstation(server_, 0);
  const Clock::time_point given = Clock::now();
  bool freed = false;
  do {
    freed = free->RunTransaction([&] { return free->FrameData(locked_).size() == 1; });
  } while (!freed && SecondsSince(given) < freedWithin);
  EXPECT_TRUE(freed) << free->lastError;
  const bool stored = row.at == CutAt::Commit && row.by != CutBy::Held;
  EXPECT_EQ(Stored(1), stored ? "nowy" : "stary");
  // A commit told as unknown is asked about again, on another connection: on
  // PostgreSQL the server tells it; on MariaDB its session is ended and its fate
  // is final, to be learnt from what it wrote.
  relay.SetForwarding(true);
  if (told == ConnectionFailure::Unknown) {
    EXPECT_EQ(free->AskLostCommit(lostCommit), pg_ ? LostCommitOutcome::Stored : LostCommitOutcome::Final)
        << free->lastError;
  }
  if (row.at == CutAt::Inside || (row.at == CutAt::Commit && (row.by == CutBy::Held || !pg_))) {
    EXPECT_FALSE(SessionExists(cutSession)) << cutSession;
  } else if (row.at == CutAt::Commit && row.by != CutBy::SlowStatement) {
    // Ended by nobody: behind a transaction pooler it may serve another client. (A
    // slow commit's session ends by itself: the program closed its end.)
    EXPECT_TRUE(SessionExists(cutSession)) << cutSession;
  }

  release = true;
  const Clock::time_point waiting = Clock::now();
  while (bystander == 0 && SecondsSince(waiting) < 5) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(bystander, 1) << bystanderError;
  EXPECT_EQ(Stored(2), "obok");
}

INSTANTIATE_TEST_SUITE_P(Paths, SqlDataCut, ::testing::ValuesIn(CutRows()), CutRowName);

INSTANTIATE_TEST_SUITE_P(Servers, SqlDataServer, ::testing::ValuesIn(veldrix::test::BothTestServers()),
                         veldrix::test::TestServerName);

// The program on PostgreSQL straight and through Debian's pgbouncer in session and in
// transaction pooling, each test on databases of its own, as an office behind a
// pooler runs it.
class SqlDataPostgreSqlRoute : public ::testing::TestWithParam<veldrix::test::PostgreSqlRoute> {
 protected:
  using Database = veldrix::test::OwnPostgreSqlDatabase;

  void SetUp() override {
    wxString route;
    VELDRIX_REQUIRE_SERVER(GetParam().variable, route);
  }

  // The program's object on the database, on this test's way to the server or
  // straight (what the test checks, or prepares, on the server itself).
  std::unique_ptr<SQLData> Open(const Database& database, bool straight = false) {
    auto db = std::make_unique<SQLData>(
        database.ConnectionString(straight ? veldrix::test::kPostgreSqlServerVariable : GetParam().variable));
    EXPECT_TRUE(db->IniciujBazeDanych()) << db->lastError;
    return db;
  }

  IsolatedFolders folders_;
  wxLogNull quiet_;
};

TEST_P(SqlDataPostgreSqlRoute, OpensAndSavesATransaction) {
  Database database("route");
  ASSERT_TRUE(database.ok()) << database.error();
  auto server = Open(database, true);
  ASSERT_NE(server->DeleteData("CREATE TABLE firma (id SERIAL PRIMARY KEY, nazwa VARCHAR(40), miasto VARCHAR(40))"),
            -1)
      << server->lastError;
  auto db = Open(database);
  const wxArrayString session = db->FrameData("SELECT current_setting('application_name'), "
                                              "current_setting('standard_conforming_strings'), "
                                              "current_setting('client_encoding')");
  ASSERT_EQ(session.size(), 3u) << db->lastError;
  EXPECT_EQ(session[0], "Veldrix");
  EXPECT_EQ(session[1], "on");
  EXPECT_EQ(session[2], "UTF8");

  EXPECT_TRUE(db->RunTransaction([&] {
    db->ExecPrepared("INSERT INTO firma (nazwa, miasto) VALUES (?, ?)", {SqlValue("Nowa"), SqlValue("Gdynia")});
    db->ExecPrepared("UPDATE firma SET miasto = ? WHERE nazwa = ?",
                     {SqlValue(wxString::FromUTF8("Łódź")), SqlValue("Nowa")});
    return !db->errorFlag;
  })) << db->lastError;
  const wxArrayString stored = server->FrameData("SELECT nazwa, miasto FROM firma");
  ASSERT_EQ(stored.size(), 2u) << server->lastError;
  EXPECT_EQ(stored[0], "Nowa");
  EXPECT_EQ(stored[1], wxString::FromUTF8("Łódź"));
  // The commit left no session of the database inside a transaction.
  std::vector<veldrix::test::PgServerSession> sessions;
  wxString error;
  ASSERT_TRUE(database.ServerSessions(&sessions, &error)) << error;
  EXPECT_GE(sessions.size(), 2u);
  for (const auto& held : sessions) EXPECT_EQ(held.transactionStart, "") << held.pid << " " << held.state;
}

// The bounds the program relies on inside a transaction (a lock wait, a session
// left idle in it) are in force there whichever server session runs it, and stay
// on none: a client after it on the same pooled session, here one without bounds
// as the database worker's, works under the server's own.
TEST_P(SqlDataPostgreSqlRoute, TheProgramsBoundsHoldInItsTransactionsAndStayOnNoPooledSession) {
  Database database("bounds");
  ASSERT_TRUE(database.ok()) << database.error();
  const wxString bounds =
      "SELECT current_setting('lock_timeout'), current_setting('idle_in_transaction_session_timeout')";
  SQLData screen(database.ConnectionString(GetParam().variable));
  screen.SetServerWaits(SQLData::ScreenWaits());
  ASSERT_TRUE(screen.IniciujBazeDanych()) << screen.lastError;
  wxArrayString inside;
  EXPECT_TRUE(screen.RunTransaction([&] {
    inside = screen.FrameData(bounds);
    return !screen.errorFlag;
  })) << screen.lastError;
  ASSERT_EQ(inside.size(), 2u) << screen.lastError;
  EXPECT_EQ(inside[0], "10s");
  EXPECT_EQ(inside[1], "75s");

  SQLData worker(database.ConnectionString(GetParam().variable));
  worker.SetServerWaits(ServerWaits());
  ASSERT_TRUE(worker.IniciujBazeDanych()) << worker.lastError;
  for (const bool inTransaction : {false, true}) {
    wxArrayString after;
    if (inTransaction) {
      worker.StartTransaction();
      after = worker.FrameData(bounds);
      worker.RollbackTransaction();
    } else {
      after = worker.FrameData(bounds);
    }
    ASSERT_EQ(after.size(), 2u) << worker.lastError;
    EXPECT_EQ(after[0], "0") << inTransaction;
    EXPECT_EQ(after[1], "0") << inTransaction;
  }
}

// Texts stay what they are, byte for byte, also in a database whose default reads a
// backslash in a literal as an escape, and a literal the program builds never ends
// early: a login typed to break out of it matches no other account.
TEST_P(SqlDataPostgreSqlRoute, TextsAndTypedLoginsStayLiteralAlsoWhereTheDefaultEscapes) {
  const wxString text = AwkwardCompanyName();
  const wxScopedCharBuffer bytes = text.utf8_str();
  wxString hex;
  for (std::size_t i = 0; i < bytes.length(); ++i) hex += wxString::Format("%02x", static_cast<unsigned char>(bytes[i]));
  const wxString logins[] = {"admin' --", "admin\\' OR 1=1 --", "x\\'' OR login='admin' --", "admin\\"};
  for (const bool escapingDefault : {false, true}) {
    SCOPED_TRACE(escapingDefault ? "standard_conforming_strings off by default" : "the server's defaults");
    Database database("literals");
    ASSERT_TRUE(database.ok()) << database.error();
    if (escapingDefault) {
      wxString error;
      ASSERT_TRUE(database.Run("ALTER DATABASE " + database.name() + " SET standard_conforming_strings = off",
                               nullptr, &error))
          << error;
    }
    auto db = Open(database);
    ASSERT_NE(db->DeleteData("CREATE TABLE konto (id SERIAL PRIMARY KEY, login VARCHAR(200))"), -1) << db->lastError;
    db->ExecPrepared("INSERT INTO konto (login) VALUES (?)", {SqlValue(text)});
    db->InsertData("INSERT INTO konto (login) VALUES ('" + EscapeSqlText(text) + "')");
    db->ExecPrepared("INSERT INTO konto (login) VALUES (?)", {SqlValue("admin")});
    EXPECT_FALSE(db->errorFlag) << db->lastError;
    const wxArrayString stored = db->FrameData("SELECT encode(convert_to(login, 'UTF8'), 'hex'), login FROM konto "
                                               "WHERE id < 3 ORDER BY id");
    ASSERT_EQ(stored.size(), 4u) << db->lastError;
    EXPECT_EQ(stored[0], hex);
    EXPECT_EQ(stored[1], text);
    EXPECT_EQ(stored[2], hex);
    EXPECT_EQ(stored[3], text);

    for (const wxString& login : logins) {
      SCOPED_TRACE(login.utf8_string());
      const wxString where = "SELECT login FROM konto WHERE login = '" + EscapeSqlText(login) + "'";
      bool found = true;
      EXPECT_TRUE(db->IsExistsData(where, &found)) << db->lastError;
      EXPECT_FALSE(found);
      db->ExecPrepared("INSERT INTO konto (login) VALUES (?)", {SqlValue(login)});
      const wxArrayString matched = db->FrameData(where);
      ASSERT_EQ(matched.size(), 1u) << db->lastError;
      EXPECT_EQ(matched[0], login);
    }
  }
}

// An administrator's PGOPTIONS (a statement time-out and a schema set for every
// program of the office) is in force in the program's statements, in a transaction
// and outside one, whether the pooler refuses the start-up options or drops them.
TEST_P(SqlDataPostgreSqlRoute, TheAdministratorsPgOptionsAreInForceInATransaction) {
  Database database("pgoptions");
  ASSERT_TRUE(database.ok()) << database.error();
  auto server = Open(database, true);
  for (const wxString schema : {"public", "biuro"}) {
    ASSERT_NE(server->DeleteData("CREATE SCHEMA IF NOT EXISTS " + schema), -1) << server->lastError;
    ASSERT_NE(server->DeleteData("CREATE TABLE " + schema + ".firma AS SELECT '" + schema + "' AS nazwa"), -1)
        << server->lastError;
  }
  veldrix::test::ScopedEnv administrators("PGOPTIONS", "-c statement_timeout=123456 -c search_path=biuro");
  auto db = Open(database);
  for (const bool inTransaction : {true, false}) {
    SCOPED_TRACE(inTransaction ? "in a transaction" : "outside one");
    wxArrayString shown;
    const auto read = [&] {
      shown = db->FrameData("SELECT current_setting('statement_timeout'), nazwa FROM firma");
      return !db->errorFlag;
    };
    EXPECT_TRUE(inTransaction ? db->RunTransaction(read) : read()) << db->lastError;
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "123456ms");
    EXPECT_EQ(shown[1], "biuro");
  }
  // What ends its own transaction runs as it is, and an error names the statement's line.
  EXPECT_NE(db->DeleteData("DO $$BEGIN CREATE TABLE biuro.zrobione (id INT); COMMIT; END$$"), -1) << db->lastError;
  EXPECT_TRUE(db->FrameData("SELECT nazwa FROM brak").empty());
  EXPECT_NE(db->lastError.Find("LINE 1: SELECT nazwa FROM brak"), wxNOT_FOUND) << db->lastError;
}

// An error shows the same position on every way to the server: its line and the
// caret under it, where the line's number grows a digit, and in a function's query.
TEST_P(SqlDataPostgreSqlRoute, AnErrorReadsAsItDoesStraightToTheServer) {
  Database database("position");
  ASSERT_TRUE(database.ok()) << database.error();
  std::shared_ptr<IDbConnection> server;
  std::shared_ptr<IDbConnection> route;
  wxString error;
  ASSERT_TRUE(OpenConnection(database.ConnectionString(veldrix::test::kPostgreSqlServerVariable), &server, nullptr,
                             &error, SQLData::ScreenWaits()))
      << error;
  DbQueryResult made;
  ASSERT_TRUE(server->execute("CREATE FUNCTION czytaj() RETURNS void LANGUAGE plpgsql AS "
                              "$$BEGIN PERFORM 1,\n 2 FROM brak; END$$",
                              &made, &error))
      << error;
  ASSERT_TRUE(OpenConnection(database.ConnectionString(GetParam().variable), &route, nullptr, &error,
                             SQLData::ScreenWaits()))
      << error;
  auto db = Open(database);
  // A change undone alone inside a transaction reads the same, and the transaction goes on.
  db->StartTransaction();
  for (const wxString& sql : {wxString('\n', 8) + "SELECT nazwa FROM brak", wxString('\n', 9) + "SELECT 1 FROM brak",
                              wxString("SELECT czytaj()")}) {
    DbQueryResult result;
    wxString straight;
    wxString routed;
    wxString undone;
    EXPECT_FALSE(server->execute(sql, &result, &straight));
    EXPECT_FALSE(route->execute(sql, &result, &routed));
    EXPECT_EQ(db->ChangeUndoable(sql, &undone), -1);
    EXPECT_NE(straight.Find("^"), wxNOT_FOUND) << straight;
    EXPECT_EQ(routed.utf8_string(), straight.utf8_string());
    EXPECT_TRUE(undone.Contains(straight.Mid(straight.Find("LINE")))) << undone << "\n" << straight;
  }
  wxString failure;
  EXPECT_EQ(db->ChangeUndoable("CREATE TABLE po_bledzie (id INT)", &failure), 0) << failure;
  db->ClearError();
  db->CommitTransaction();
  bool found = false;
  EXPECT_TRUE(!db->errorFlag && db->IsExistsData("select 1 from po_bledzie", &found)) << db->lastError;
  // What the program's boxes show keeps the caret under its place.
  EXPECT_TRUE(db->FrameData("SELECT nazwa FROM brak").empty());
  const wxString line = db->ErrorReason().Mid(db->ErrorReason().Find("LINE 1:"));
  EXPECT_EQ(line.AfterFirst('\n').BeforeFirst('\n').find('^'), wxString("LINE 1: SELECT nazwa FROM ").length()) << line;
}

// The administrator's statement_timeout ending a save or a read is told as such.
TEST_P(SqlDataPostgreSqlRoute, AStatementTheServersTimeLimitEndsIsToldAsSuch) {
  Database database("timelimit");
  ASSERT_TRUE(database.ok() && database.Run("ALTER DATABASE " + database.name() + " SET statement_timeout = 300"));
  auto db = Open(database);
  EXPECT_FALSE(db->RunTransaction([&] { return db->DeleteData("CREATE TABLE t AS SELECT 1 FROM pg_sleep(2)") != -1; }));
  const wxString saved = SaveFailureText(*db, "Sprawdź wpisane dane.");
  db->FrameData("SELECT pg_sleep(2)");
  for (const wxString& told : {saved, ReadFailureText(*db, "Sprawdź wpisane dane.")}) {
    EXPECT_TRUE(told.BeforeFirst('\n').Contains("statement_timeout") && !told.Contains(L"Sprawdź")) << told;
  }
}

// A transaction pooler of the test's own in front of a relay that can go silent.
struct PoolerBeforeRelay {
  TcpRelay relay;
  veldrix::test::TempDir dir;
  const std::string at = dir.path().ToStdString();
  const int port = TcpRelay("127.0.0.1", 1).port();
  explicit PoolerBeforeRelay(const DbConnectionInfo& server) : relay(server.server, server.port) {
    std::ofstream(at + "/users") << '"' << server.user << "\" \"" << server.password << "\"\n";
    std::ofstream(at + "/ini") << "[databases]\n* = host=127.0.0.1 port=" << relay.port() << "\n[pgbouncer]\n"
                               << "listen_addr = 127.0.0.1\nlisten_port = " << port << "\npool_mode = transaction\n"
                               << "auth_type = scram-sha-256\nauth_file = " << at << "/users\npidfile = " << at
                               << "/pid\n";
    const std::string as = getuid() == 0 ? "chown -R postgres " + at + " && runuser -u postgres -- " : "";
    EXPECT_EQ(std::system((as + "pgbouncer -d -q " + at + "/ini").c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ~PoolerBeforeRelay() { std::system(("kill $(cat " + at + "/pid)").c_str()); }
};

// A transaction pooler whose three sessions other clients hold, or whose server is silent: a change
// on a screen opened before, and the open of another, are told with both causes, not as a cut.
TEST(SqlDataPostgreSqlPooler, AStatementThePoolHasNoFreeSessionForIsToldAsSuch) {
  const char* kPooler = veldrix::test::kPostgreSqlTransactionPoolerVariable;
  wxString route;
  VELDRIX_REQUIRE_SERVER(kPooler, route);
  veldrix::test::OwnPostgreSqlDatabase database("poolfull");
  DbConnectionInfo info;
  ParseConnectionInfo(database.ConnectionString(veldrix::test::kPostgreSqlServerVariable), &info, nullptr);
  PoolerBeforeRelay silent(info);
  info.port = silent.port;
  for (const wxString& way : {database.ConnectionString(kPooler), BuildConnectionString(info)}) {
    std::vector<std::unique_ptr<SQLData>> screens;
    for (int i = 0; i < 5; ++i) {
      screens.push_back(std::make_unique<SQLData>(way));
      screens.back()->SetServerWaits(ShortWaits());
      silent.relay.SetForwarding(i != 4);
      screens.back()->IniciujBazeDanych();
      if (i % 4 != 0) screens.back()->StartTransaction(), screens.back()->FrameData("SELECT 1");  // holds a session
    }
    EXPECT_EQ(screens[0]->DeleteData("CREATE TABLE firma (nazwa INT)"), -1);
    for (const SQLData* db : {screens[0].get(), screens[4].get()}) {
      const wxString told = SaveFailureText(*db, db->lastError);
      EXPECT_TRUE(told.BeforeFirst('\n').Contains("pooler") && !told.Contains("server sent no answer") &&
                  told.Contains("puli") && told.Contains("nie odpowiada")) << way << told;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Routes, SqlDataPostgreSqlRoute, ::testing::ValuesIn(veldrix::test::PostgreSqlRoutes()),
                         veldrix::test::PostgreSqlRouteName);

}  // namespace
