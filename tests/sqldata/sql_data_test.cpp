// SQLData on real SQLite files: construction, opening and closing, the program
// database check, transactions, ColumnExists and the error state.
#include "sqldata/sql_data.h"

#include "app/common/paths.h"
#include "db/connection_info.h"
#include "db/db_connection.h"
#include "sqldata/db_log.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <atomic>
#include <thread>

using veldrix::test::IsolatedFolders;
using veldrix::test::ReadFileBytes;
using veldrix::test::TempDir;

namespace {

// Reads the whole database log file as UTF-8, so a test can search it for the lines that a failure
// or a refused call writes there.
wxString LogText() { return wxString::FromUTF8(ReadFileBytes(DbLogFilePath())); }

// Gives each test an open SQLData on a fresh program.db inside isolated folders, with a table
// firma(id, nazwa, kwota). wxLogNull keeps wx log messages quiet for the fixture's lifetime.
class SqlDataFile : public ::testing::Test {
 protected:
  // The ASSERTs end only SetUp, and GoogleTest then skips the test body. The CREATE TABLE goes
  // through DeleteData, and the fixture requires 0 from it for this statement.
  void SetUp() override {
    path = folders.root() + "/program.db";
    db = std::make_unique<SQLData>(path);
    ASSERT_TRUE(db->IniciujBazeDanych());
    ASSERT_EQ(db->DeleteData("CREATE TABLE firma(id INTEGER PRIMARY KEY, nazwa TEXT, kwota REAL)"), 0);
  }

  // Reads COUNT(*) as the first cell of FrameData. It returns -1 when FrameData gives no cells, so
  // a failed query can be told apart from an empty table, which gives 0.
  int CountRows(const wxString& table) {
    const wxArrayString cells = db->FrameData("SELECT COUNT(*) FROM " + table);
    return cells.empty() ? -1 : wxAtoi(cells[0]);
  }

  // Members are destroyed in reverse order, so db is closed before quiet goes and before folders
  // removes the file.
  IsolatedFolders folders;
  wxLogNull quiet;
  wxString path;
  std::unique_ptr<SQLData> db;
};

// While it lives, connections opened count the sleeps of their busy handler, which
// waits for another connection's lock: the default file layer, its sleep counted.
struct BusySleeps {
  // A static holding the default file layer, so the capture-free lambda given as xSleep can reach
  // it. It is set by the initialiser of counting below.
  static inline sqlite3_vfs* base = nullptr;
  // A static for the same reason. It is atomic because the busy handler sleeps on the thread that
  // waits for the lock.
  static inline std::atomic<int> count{0};
  // Copies the default layer's whole function table and, in the same expression, stores the
  // default in base. Default member initialisers run before the constructor body, so base is set
  // before xSleep is replaced.
  sqlite3_vfs counting = *(base = sqlite3_vfs_find(nullptr));

  // Renames the copy and registers it with the second argument 1, which makes it the default. Only
  // connections opened after this point go through it.
  BusySleeps() {
    counting.zName = "veldrix-counting";
    // The comma operator counts the sleep first, then returns whatever the default layer's sleep
    // returns.
    counting.xSleep = [](sqlite3_vfs*, int microseconds) { return ++count, base->xSleep(base, microseconds); };
    sqlite3_vfs_register(&counting, 1);
  }
  // Unregisters the counting layer and makes base the default again, so later tests open files
  // through the ordinary layer.
  ~BusySleeps() {
    sqlite3_vfs_unregister(&counting);
    sqlite3_vfs_register(base, 1);
  }
};

}  // namespace

// The override is cleared right after construction, so the expectations show that the location was
// fixed when the object was built. Construction alone leaves the database closed.
TEST(SqlDataLocation, EmptyLocationIsVeldrixDbInTheProgramFolder) {
  IsolatedFolders folders;
  veldrix::SetProgramFolderOverride(folders.programFolder());
  SQLData db;
  veldrix::SetProgramFolderOverride("");
  const wxString file = veldrix::JoinPath(folders.programFolder(), "veldrix.db");
  EXPECT_EQ(db.GetServer(), file);
  EXPECT_EQ(db.GetEngine(), "SQLite");
  EXPECT_TRUE(db.IsSQLite());
  EXPECT_TRUE(db.GetConnectionString().EndsWith("Data Source=" + file + ";Version=3;")) << db.GetConnectionString();
  EXPECT_FALSE(db.IsOpen());
}

// A string that is not key=value pairs is taken as a file path and kept unchanged, spaces
// included. A connection string gives the engine from ServerType and the server from Server.
TEST(SqlDataLocation, PlainPathOrConnectionString) {
  SQLData plain("/tmp/some folder/a.db");
  EXPECT_EQ(plain.GetServer(), "/tmp/some folder/a.db");
  EXPECT_EQ(plain.GetEngine(), "SQLite");

  SQLData server("Driver=PostgreSQL;ServerType=PostgreSQL;Server=db.local;Port=5433;Database=v;User ID=u;Password=p;");
  EXPECT_EQ(server.GetEngine(), "PostgreSQL");
  EXPECT_EQ(server.GetServer(), "db.local");
  EXPECT_FALSE(server.IsSQLite());
}

// SqlServerEngineFlag is a global that each construction rewrites. The second case shows that the
// flag matches the engine name in any case, while GetEngine keeps the text as given.
TEST(SqlDataLocation, SqlServerFlagFollowsTheLatestConstruction) {
  auto sqlServer = std::make_unique<SQLData>("ServerType=SQL Server;Server=10.0.0.1;Database=v;User ID=sa;Password=x;");
  EXPECT_EQ(sqlServer->GetEngine(), "SQL Server");
  EXPECT_TRUE(SqlServerEngineFlag);
  SQLData sqlite("/tmp/x.db");
  EXPECT_FALSE(SqlServerEngineFlag);  // while the SQL Server object still lives
  SQLData again("ServerType=sql server;Server=10.0.0.1;Database=v;");
  EXPECT_EQ(again.GetEngine(), "sql server");
  EXPECT_TRUE(SqlServerEngineFlag);
  SQLData last("/tmp/y.db");
  EXPECT_FALSE(SqlServerEngineFlag);
}

// SqliteUseCount goes up once for each open SQLData and down on its close. Opening an object that
// is already open, or closing one that is already closed, changes nothing, and the second close
// returns false.
TEST(SqlDataOpen, CountsSqliteUsesAndKeepsSqliteInitialised) {
  IsolatedFolders folders;
  const int before = SqliteUseCount();
  SQLData first(folders.root() + "/a.db");
  SQLData second(folders.root() + "/b.db");
  ASSERT_TRUE(first.IniciujBazeDanych());
  ASSERT_TRUE(first.IniciujBazeDanych());  // reopens, one use not two
  EXPECT_EQ(SqliteUseCount(), before + 1);
  ASSERT_TRUE(second.IniciujBazeDanych());
  EXPECT_EQ(SqliteUseCount(), before + 2);
  EXPECT_TRUE(first.ZamknijBazeDanych());
  EXPECT_FALSE(first.ZamknijBazeDanych());
  EXPECT_EQ(SqliteUseCount(), before + 1);
  EXPECT_EQ(second.FrameData("SELECT 40+2")[0], "42");

  // A connection of the SQLite driver stays usable when the last SQLData closes:
  // SQLite must not be shut down under it.
  std::shared_ptr<IDbConnection> driver;
  wxString error;
  // Opens a separate connection through the driver layer. The test shows that this connection is
  // not counted in SqliteUseCount.
  ASSERT_TRUE(OpenConnection("Data Source=" + folders.root() + "/c.db;Version=3;", &driver, nullptr, &error)) << error;
  EXPECT_TRUE(second.ZamknijBazeDanych());
  EXPECT_EQ(SqliteUseCount(), before);
  // sqlite3_config is refused only while the library is initialised.
  EXPECT_EQ(sqlite3_config(SQLITE_CONFIG_LOG, nullptr, nullptr), SQLITE_MISUSE);
  DbQueryResult result;
  // The driver connection still runs a three-statement script after the count falls to its
  // starting value, and it returns the SELECT's result set.
  ASSERT_TRUE(driver->execute("CREATE TABLE t(a); INSERT INTO t VALUES(1); SELECT a FROM t", &result, &error)) << error;
  EXPECT_EQ(result.resultSets.at(0).text(0, 0), "1");
  driver->close();

  {
    // An object that is never opened gives back no use when it is destroyed.
    SQLData never(folders.root() + "/d.db");
  }
  SQLData closedFirst(folders.root() + "/e.db");
  ASSERT_TRUE(closedFirst.IniciujBazeDanych());
  // Closed by hand before destruction, so destruction must not take a second use away; the count
  // stays at its starting value.
  closedFirst.ZamknijBazeDanych();
  EXPECT_EQ(SqliteUseCount(), before);
}

// A bare file name and a path inside missing folders both fail to open. ErrorReason names the
// missing folder, and neither failed attempt leaves a use counted.
TEST(SqlDataOpen, FailsWithoutAWritableFolder) {
  IsolatedFolders folders;
  wxLogNull quiet;
  const int before = SqliteUseCount();
  SQLData bare("bare.db");
  EXPECT_FALSE(bare.IniciujBazeDanych());
  SQLData missing(folders.root() + "/no/such/folder/a.db");
  EXPECT_FALSE(missing.IniciujBazeDanych());
  EXPECT_TRUE(missing.ErrorReason().Contains(folders.root() + "/no/such/folder")) << missing.lastError;
  EXPECT_EQ(SqliteUseCount(), before);
}

// Opening a folder makes SQLite fail with error 14, SQLITE_CANTOPEN. lastError carries the method
// name as a prefix, the use taken for the open is given back, and the log records the path on a
// QUERY line.
TEST(SqlDataOpen, AnOpenErrorIsRecordedAndGivesItsUseBack) {
  IsolatedFolders folders;
  wxLogNull quiet;
  const wxString path = folders.root() + "/folder.db";  // a folder cannot be opened as a database
  ASSERT_TRUE(wxMkdir(path));
  const int before = SqliteUseCount();
  SQLData db(path);
  EXPECT_FALSE(db.IniciujBazeDanych());
  EXPECT_TRUE(db.errorFlag);
  EXPECT_TRUE(db.lastError.StartsWith("IniciujBazeDanych | SQL error 14: ")) << db.lastError;
  EXPECT_FALSE(db.IsOpen());
  EXPECT_EQ(SqliteUseCount(), before);
  EXPECT_NE(LogText().Find("QUERY: " + path + "\n"), wxNOT_FOUND);
}

// The failed open sets the error state, and the check then reports a connection error rather than
// the missing-file text. The log keeps the connection string with the password value replaced by
// ***.
TEST(SqlDataOpen, ServerOpenFailureLogsTheConnectionStringWithoutItsPassword) {
  IsolatedFolders folders;
  wxLogNull quiet;
  // Oracle's client library is absent here, so the open fails without a network.
  SQLData db("Driver=Oracle;ServerType=Oracle;Server=127.0.0.1;Port=1;Database=x;User ID=u;Password=TopSecret9;");
  EXPECT_FALSE(db.IniciujBazeDanych());
  EXPECT_TRUE(db.errorFlag);
  EXPECT_TRUE(db.lastError.StartsWith("IniciujBazeDanych | ")) << db.lastError;
  wxString message;
  EXPECT_FALSE(db.SprawdzBazeDanych(message));
  EXPECT_EQ(message, L"Błąd połączenia z bazą danych");
  const wxString log = LogText();
  EXPECT_NE(log.Find("Password=***"), wxNOT_FOUND) << log;
  EXPECT_EQ(log.Find("TopSecret9"), wxNOT_FOUND) << log;
}

// The check has three outcomes. With no file, the message names the path checked and errorFlag
// stays false. With a file but no table baza, the structures are reported missing. With baza
// present, the message is OK.
TEST(SqlDataCheck, ReportsMissingFileMissingStructuresAndOk) {
  IsolatedFolders folders;
  const wxString path = folders.root() + "/check.db";
  SQLData db(path);
  wxString message;
  EXPECT_FALSE(db.SprawdzBazeDanych(message));
  EXPECT_EQ(message, L"Nie można odnaleźć pliku bazy danych programu. Sprawdzana lokalizacja: " + path);
  EXPECT_FALSE(db.errorFlag);

  ASSERT_TRUE(db.IniciujBazeDanych());
  EXPECT_FALSE(db.SprawdzBazeDanych(message));
  EXPECT_EQ(message, "Brak wymaganych struktur bazy danych");
  // A table baza with a single column is enough for the check to pass.
  ASSERT_EQ(db.DeleteData("CREATE TABLE baza(wersja REAL)"), 0);
  // The check runs beside the object's own open connection, so it must neither take nor leave a
  // use.
  const int uses = SqliteUseCount();
  EXPECT_TRUE(db.SprawdzBazeDanych(message));
  EXPECT_EQ(message, "OK");
  EXPECT_EQ(SqliteUseCount(), uses);
  EXPECT_TRUE(db.IsOpen());  // the check works beside the object's own database
}

// InsertData gives a positive value on success. A committed row survives, and a row inserted
// inside a transaction that is rolled back is gone.
TEST_F(SqlDataFile, CommittedInsertStaysRolledBackInsertIsGone) {
  db->StartTransaction();
  EXPECT_GT(db->InsertData("INSERT INTO firma(nazwa) VALUES('kept')"), 0);
  db->CommitTransaction();
  EXPECT_FALSE(db->errorFlag);

  db->StartTransaction();
  EXPECT_GT(db->InsertData("INSERT INTO firma(nazwa) VALUES('dropped')"), 0);
  // Inside its own open transaction the connection already sees the uncommitted row, so the count
  // is 2.
  EXPECT_EQ(CountRows("firma"), 2);
  db->RollbackTransaction();
  EXPECT_FALSE(db->errorFlag);
  const wxArrayString names = db->FrameData("SELECT nazwa FROM firma");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "kept");

  // Another connection sees the committed row after the object is closed.
  db->ZamknijBazeDanych();
  SQLData other(path);
  ASSERT_TRUE(other.IniciujBazeDanych());
  EXPECT_TRUE(other.IsExistsData("SELECT 1 FROM firma WHERE nazwa='kept'"));
  EXPECT_FALSE(other.IsExistsData("SELECT 1 FROM firma WHERE nazwa='dropped'"));
}

// db holds the write lock with an open transaction and an insert. The thread's StartTransaction,
// traced below as BEGIN IMMEDIATE, asks for the write lock at once, so its busy handler waits
// until db commits instead of failing later.
TEST_F(SqlDataFile, AWriteTransactionWaitsForAnotherWriterInsteadOfFailing) {
  // Declared before copy, so copy opens through the counting layer and closes before the layer is
  // unregistered. db was opened in SetUp through the ordinary layer.
  BusySleeps sleeps;
  SQLData copy(path);
  ASSERT_TRUE(copy.IniciujBazeDanych());
  db->StartTransaction();
  ASSERT_GT(db->InsertData("INSERT INTO firma(nazwa) VALUES('first')"), 0);

  // The other copy reads before it writes, as a save that checks its record does.
  std::atomic<bool> done{false};
  std::thread save([&] {
    copy.StartTransaction();
    copy.IsExistsData("SELECT 1 FROM firma WHERE nazwa='second'");
    copy.InsertData("INSERT INTO firma(nazwa) VALUES('second')");
    copy.CommitTransaction();
    done = true;
  });
  while (!done && BusySleeps::count == 0) wxMilliSleep(5);
  db->CommitTransaction();
  save.join();
  // A busy failure in the thread would show here as the error state of copy.
  EXPECT_FALSE(copy.errorFlag) << copy.lastError;
  EXPECT_EQ(CountRows("firma"), 2);
}

// StartTransaction clears any earlier error state. A failing statement sets errorFlag and
// lastError, a later success does not clear them, and the rollback removes both rows that did go
// in.
TEST_F(SqlDataFile, AUnitSeesAFailedStatementThroughTheErrorFlag) {
  db->lastError = "older failure";
  db->errorFlag = true;
  db->StartTransaction();
  EXPECT_FALSE(db->errorFlag);
  EXPECT_EQ(db->lastError, "");
  db->InsertData("INSERT INTO firma(nazwa) VALUES('a')");
  db->InsertData("INSERT INTO no_such_table VALUES(1)");
  db->InsertData("INSERT INTO firma(nazwa) VALUES('b')");  // a later success does not hide it
  ASSERT_TRUE(db->errorFlag);
  EXPECT_TRUE(db->lastError.StartsWith("InsertData | SQL error 1: ")) << db->lastError;
  db->RollbackTransaction();
  EXPECT_EQ(CountRows("firma"), 0);
}

// A unit that answers true past a failed statement stores none of its work; one
// that checks its errors stores all of it.
TEST_F(SqlDataFile, ATransactionWithAFailedStatementRollsBackWhateverTheUnitAnswers) {
  // RunTransaction returns false and rolls back when a statement failed, even though the unit
  // returned true. lastError keeps the failing statement's message.
  EXPECT_FALSE(db->RunTransaction([&] {
    db->InsertData("INSERT INTO firma(nazwa) VALUES('a')");
    db->InsertData("INSERT INTO no_such_table VALUES(1)");
    return true;
  }));
  EXPECT_TRUE(db->lastError.StartsWith("InsertData | SQL error 1: ")) << db->lastError;
  EXPECT_EQ(CountRows("firma"), 0);

  // The second unit returns true only when no statement failed, so both rows are committed.
  // group_concat returns them as a single cell, a,b.
  EXPECT_TRUE(db->RunTransaction([&] {
    db->InsertData("INSERT INTO firma(nazwa) VALUES('a')");
    db->InsertData("INSERT INTO firma(nazwa) VALUES('b')");
    return !db->errorFlag;
  })) << db->lastError;
  EXPECT_EQ(db->FrameData("SELECT group_concat(nazwa) FROM firma"), wxArrayString(1, "a,b"));
}

// A commit with no transaction open fails with SQLite's error 1. On a closed object, commit and
// rollback do nothing and leave lastError alone, while StartTransaction records that the database
// is not open and writes it to the log.
TEST_F(SqlDataFile, TransactionFailuresAndAClosedObject) {
  db->CommitTransaction();  // no transaction open
  EXPECT_TRUE(db->errorFlag);
  EXPECT_TRUE(db->lastError.StartsWith("CommitTransaction | SQL error 1: ")) << db->lastError;

  db->ZamknijBazeDanych();
  db->lastError = "kept";
  db->CommitTransaction();
  db->RollbackTransaction();
  EXPECT_EQ(db->lastError, "kept");
  db->StartTransaction();
  EXPECT_TRUE(db->errorFlag);
  EXPECT_EQ(db->lastError, "StartTransaction | DB not open");
  EXPECT_NE(LogText().Find(" StartTransaction | DB not open\n"), wxNOT_FOUND);
}

// ColumnExists clears the error state when it starts and compares column names in any case. A
// missing table or column gives false. A malformed table name makes the query fail and sets the
// error. A closed object gives false with no error.
TEST_F(SqlDataFile, ColumnExistsIgnoresCaseAndClearsTheErrorState) {
  db->errorFlag = true;
  EXPECT_TRUE(db->ColumnExists("firma", "NAZWA"));
  EXPECT_FALSE(db->errorFlag);
  EXPECT_FALSE(db->ColumnExists("firma", "nip"));
  EXPECT_FALSE(db->ColumnExists("no_table", "id"));
  EXPECT_FALSE(db->ColumnExists("firma)", "id"));
  EXPECT_TRUE(db->errorFlag);
  EXPECT_TRUE(db->lastError.StartsWith("ColumnExists | SQL error")) << db->lastError;
  db->ZamknijBazeDanych();
  EXPECT_FALSE(db->ColumnExists("firma", "nazwa"));
  EXPECT_FALSE(db->errorFlag);
}

// Nothing is traced before SqlTraceEnabled is set, so the trace file does not exist yet. Each
// entry is a header naming the method and engine, the SQL text, a PARAMS line for prepared values
// (strings quoted, doubles with ten decimals), then a blank line.
TEST_F(SqlDataFile, TracesEveryStatementOnlyWhileOn) {
  db->FrameData("SELECT 1");
  EXPECT_FALSE(wxFileExists(SqlLogFilePath("")));
  SqlTraceEnabled = true;
  db->StartTransaction();
  db->ExecPrepared("INSERT INTO firma(nazwa, kwota) VALUES(?, ?)", {SqlValue("a"), SqlValue::Double(2.5)});
  db->CommitTransaction();
  db->FrameData("SELECT nazwa FROM firma");
  SqlTraceEnabled = false;
  db->FrameData("SELECT 2");
  const wxString trace = wxString::FromUTF8(ReadFileBytes(SqlLogFilePath("")));
  EXPECT_NE(trace.Find(" SQL StartTransaction [SQLite]\nBEGIN IMMEDIATE TRANSACTION\n\n"), wxNOT_FOUND) << trace;
  EXPECT_NE(trace.Find(" SQL ExecPrepared [SQLite]\nINSERT INTO firma(nazwa, kwota) VALUES(?, ?)\n"
                       "PARAMS: 1='a', 2=2.5000000000\n\n"),
            wxNOT_FOUND)
      << trace;
  EXPECT_NE(trace.Find(" SQL FrameData [SQLite]\nSELECT nazwa FROM firma\n\n"), wxNOT_FOUND);
  EXPECT_EQ(trace.Find("SELECT 1"), wxNOT_FOUND);
  EXPECT_EQ(trace.Find("SELECT 2"), wxNOT_FOUND);
}

// SQLite's built-in lower() changes only ASCII letters, so this test shows that Polish capitals
// are also folded, on the object's connection and on a driver connection to the same file.
// lower(NULL) stays NULL.
TEST_F(SqlDataFile, LowerFoldsPolishCapitalsOnBothSqliteConnections) {
  // ExecPrepared returns a result whose changes field counts the rows written.
  ASSERT_NE(db->ExecPrepared("INSERT INTO firma(nazwa) VALUES (?)", {SqlValue(L"ŚLUSARSTWO Łączny Żółw")}).changes, 0);
  const wxString search = "SELECT nazwa FROM firma WHERE lower(nazwa) LIKE lower('%" + wxString(L"ślusarstwo łą") + "%')";
  EXPECT_EQ(db->FrameData(search).size(), 1u);
  // FrameData flattens the result into cells, so one row with two columns gives two cells.
  const wxArrayString lowered = db->FrameData("SELECT lower(nazwa), lower(NULL) IS NULL FROM firma");
  ASSERT_EQ(lowered.size(), 2u);
  EXPECT_EQ(lowered[0], wxString(L"ślusarstwo łączny żółw"));
  EXPECT_EQ(lowered[1], "1");

  std::shared_ptr<IDbConnection> connection;
  wxString error;
  ASSERT_TRUE(OpenConnection("Data Source=" + path + ";Version=3;", &connection, nullptr, &error)) << error;
  DbQueryResult result;
  ASSERT_TRUE(connection->execute(search, &result, &error)) << error;
  ASSERT_EQ(result.resultSets.size(), 1u);
  EXPECT_EQ(result.resultSets[0].rowCount, 1);
}
