/*
 * Checks the database worker on SQLite files: building a database from the program's scripts,
 * reporting progress, and undoing a failed or stopped run. It also covers completing a half-built
 * file, applying module scripts and upgrade steps in version order, waiting on a file another
 * program holds, and surviving a killed or stopped child process. Each test writes its scripts
 * into an isolated program folder, runs the worker through Create or Update and gets back every
 * recorded event. It then reopens the file with SQLData, through Cell, Version or
 * ExpectEveryProgramTable, to see what the run left behind. Tests under VELDRIX_CREATE_CHILD start
 * a separate creating program so they can kill or stop it partway through.
 */
#include "dbsetup/db_worker.h"

#include "dbsetup/baza_skrypt.h"
#include "dbsetup/database_probe.h"
#include "dbsetup/schema_checks.h"
#include "full_folder.h"
#include "sqldata/sql_data.h"
#include "sqlite_file_holder.h"
#include "stopped_child.h"
#include "worker_test_support.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <set>
#include <string>

// posix_spawn takes the environment as an argument, so the children below are given the test's own
// environment through this declaration.
extern char** environ;

using veldrix::JoinPath;
using veldrix::test::IsolatedFolders;
using veldrix::test::RecordedWorkerEvent;
using veldrix::test::RunWorker;
using veldrix::test::ScopedWorkerRegistry;
using veldrix::test::WriteText;

namespace {

// Fixture shared by every test here: folders_ gives each test its own program folder, and workers_
// holds the worker registry that the runs use and that the shutdown tests switch into shutdown.
class WorkerTest : public ::testing::Test {
 protected:
  // Paths for scripts and the database all resolve inside the isolated program folder, so tests
  // cannot see each other's files.
  wxString Program(const wxString& name) const { return JoinPath(folders_.programFolder(), name); }
  wxString DatabaseFile() const { return Program("veldrix.db"); }

  // Both helpers block until the worker's run has ended. The first argument is the upgrade flag,
  // which the log shows as "aktualizacja=0" for a create run.
  std::vector<RecordedWorkerEvent> Create(const wxString& database) { return RunWorker(false, database, workers_); }
  std::vector<RecordedWorkerEvent> Update(const wxString& database) { return RunWorker(true, database, workers_); }

  // The database the worker left, or none.
  // No work file of a create run (nor its journal) is left beside the database.
  bool HasOnlyTheDatabaseFile() const {
    // Any file whose name starts with "veldrix.db.", hidden ones included, counts as a leftover of
    // a create run. An empty listing means only the database itself, or nothing at all, stands in
    // the folder.
    return veldrix::SortedFolderEntries(folders_.programFolder(), wxDIR_FILES | wxDIR_HIDDEN, "veldrix.db.*").empty();
  }

  wxString Cell(const wxString& sql) {
    SQLData db(DatabaseFile());
    EXPECT_TRUE(db.IniciujBazeDanych());
    const wxArrayString cells = db.FrameData(sql);
    return cells.empty() ? wxString("<none>") : cells[0];
  }

  double Version(const wxString& table = "baza", const wxString& where = "") {
    double version = -1;
    ParseSchemaVersionCell(Cell("select cast(wersja as text) from " + table + where), &version);
    return version;
  }
  // ToCDouble always uses '.' as the decimal point, so "1.10" parses as 1.1 under any locale.
  static void ParseSchemaVersionCell(const wxString& cell, double* version) { cell.ToCDouble(version); }

  // Each name from ProgramTables must exist in the file. A failure names the missing table.
  void ExpectEveryProgramTable() {
    SQLData db(DatabaseFile());
    ASSERT_TRUE(db.IniciujBazeDanych());
    for (const char* table : veldrix::test::ProgramTables()) EXPECT_TRUE(TableExists(&db, table)) << table;
  }

  IsolatedFolders folders_;
  ScopedWorkerRegistry workers_;
};

}  // namespace

// Loads the shipped create script itself to learn how many statements it has, since every progress
// figure below is derived from that count.
TEST_F(WorkerTest, CreatesTheProgramDatabaseFromTheShippedScripts) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  const auto events = Create(DatabaseFile());

  BazaSkrypt script;
  ASSERT_EQ(LoadCreateScript("SQLite", veldrix::test::ShippedScript("baza.json"), &script), ScriptLoaded);
  const int count = static_cast<int>(script.GetCount());
  // One status event per statement, then one final event.
  ASSERT_EQ(events.size(), static_cast<size_t>(count) + 1);
  // Progress runs on a scale of 10000. Each statement adds 10000 / count, and the last statement
  // is reported as 9999 rather than as a multiple. With 3 statements the step is 3333 and the
  // events read 3333, 6666, 9999, then the final 10000.
  const int step = 10000 / count;
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(events[i].progress, i == count - 1 ? 9999 : (i + 1) * step);
    EXPECT_EQ(events[i].kind, DbWorkerStatus);
    EXPECT_TRUE(events[i].text.empty());
  }
  EXPECT_EQ(events.back().progress, 10000);
  EXPECT_EQ(events.back().kind, DbWorkerInformation);
  EXPECT_EQ(events.back().text, wxString::FromUTF8("Baza danych została utworzona."));

  ExpectEveryProgramTable();
  EXPECT_TRUE(HasOnlyTheDatabaseFile());
  EXPECT_DOUBLE_EQ(Version(), 1.0);
  EXPECT_EQ(Cell("select count(*) from veldrix_roles where role_key in ('administrator','uzytkownik')"), "2");
  EXPECT_EQ(Cell("select count(*) from veldrix_users"), "0");

  const wxString log = veldrix::test::DbLogText();
  EXPECT_TRUE(log.Contains("DB worker start. aktualizacja=0, db='" + DatabaseFile() + "'"));
  EXPECT_TRUE(log.Contains("Create: loading script '" + Program("baza.json") + "'"));
  EXPECT_TRUE(log.Contains("Create: applying update script '" + Program("baza_aktualizacja.json") + "'"));
  EXPECT_TRUE(log.Contains("Create success."));

  // Beyond the tables themselves, the probe must judge the new file sound and see the same version
  // in the database and in the script.
  const DbConnectionInfo info = veldrix::test::SqliteInfo(DatabaseFile());
  DatabaseProbeResult probe;
  wxString error;
  ASSERT_TRUE(ProbeDatabase(info, &probe, &error)) << error;
  EXPECT_EQ(probe.status, "Baza poprawna");
  EXPECT_EQ(probe.databaseVersion, "1");
  EXPECT_EQ(probe.scriptVersion, "1");

  // A second create finds table baza and leaves the database alone.
  const auto again = Create(DatabaseFile());
  // A create on a file that already has table baza must stop with a single information event and
  // run no statements.
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].kind, DbWorkerInformation);
  EXPECT_EQ(again[0].text, wxString::FromUTF8("Baza danych już istnieje. Pomijam tworzenie."));
}

// Two create runs start on the same path before either ends. Both must report success, and the
// file must hold one whole database with no work files beside it.
TEST_F(WorkerTest, TwoFirstStartsAtOnceBuildOneWholeDatabase) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  veldrix::test::WorkerEventRecorder first;
  veldrix::test::WorkerEventRecorder second;
  ASSERT_NE(StartDbWorker(&first, false, DatabaseFile()), nullptr);
  ASSERT_NE(StartDbWorker(&second, false, DatabaseFile()), nullptr);
  ASSERT_TRUE(first.WaitForEnd());
  ASSERT_TRUE(second.WaitForEnd());
  // Waits for the registry too, so the file is no longer in a worker's hands before it is
  // inspected.
  workers_.WaitUntilIdle();
  EXPECT_EQ(first.last().kind, DbWorkerInformation) << first.last().text;
  EXPECT_EQ(second.last().kind, DbWorkerInformation) << second.last().text;
  ExpectEveryProgramTable();
  EXPECT_TRUE(HasOnlyTheDatabaseFile());
  EXPECT_DOUBLE_EQ(Version(), 1.0);
}

TEST_F(WorkerTest, ThreeStatementsReportThirds) {
  WriteText(Program("baza.json"), R"J({"version":"1","tables":[{"name":"baza","sql":"create table baza(wersja real)"},
      {"name":"t","sql":"create table t(x)"}],"inserts":[{"name":"baza","sql":"insert into baza values(@wersja)"}]})J");
  WriteText(Program("baza_aktualizacja.json"), R"J({"updates":[]})J");
  const auto events = Create(DatabaseFile());
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].progress, 3333);
  EXPECT_EQ(events[1].progress, 6666);
  EXPECT_EQ(events[2].progress, 9999);
  EXPECT_EQ(events[3].progress, 10000);
  EXPECT_EQ(events[3].kind, DbWorkerInformation);
}

TEST_F(WorkerTest, AFailureAtAnyStatementLeavesNoDatabaseFile) {
  const std::vector<std::string> tables{R"J({"name":"baza","sql":"create table baza(wersja real)"})J",
                                        R"J({"name":"a","sql":"create table a(x)"})J",
                                        R"J({"name":"b","sql":"create table b(x)"})J"};
  const std::string bad = R"J({"name":"zly","sql":"create tabel zly(x)"})J";
  // Puts the broken statement "zly" at each of the four positions in turn. For failAt 1 the list
  // reads baza, zly, a, b. A failure at the first statement or after the others must leave no file
  // at all.
  for (size_t failAt = 0; failAt <= tables.size(); ++failAt) {
    std::string list;
    for (size_t i = 0; i <= tables.size(); ++i) {
      // Statements before failAt keep their index, and those after it move one place down to make
      // room for the bad one.
      const std::string& statement = i == failAt ? bad : tables[i < failAt ? i : i - 1];
      list += (list.empty() ? "" : ",") + statement;
    }
    WriteText(Program("baza.json"), R"J({"version":"1","tables":[)J" + list + "]}");
    WriteText(Program("baza_aktualizacja.json"), R"J({"updates":[]})J");
    const auto events = Create(DatabaseFile());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, DbWorkerError) << failAt;
    // A Polish lead, the statement's failure below it.
    EXPECT_TRUE(events.back().text.Contains("\n\nzly:\n") && !events.back().text.StartsWith("zly")) << events.back().text;
    EXPECT_TRUE(events.back().text.EndsWith("\n\ncreate tabel zly(x)"));
    EXPECT_FALSE(wxFileName::FileExists(DatabaseFile())) << failAt;
    EXPECT_TRUE(HasOnlyTheDatabaseFile());
  }
  const wxString log = veldrix::test::DbLogText();
  EXPECT_TRUE(log.Contains("Create: SQL error in 'zly': "));
  EXPECT_TRUE(log.Contains("Create rollback: DB file removed."));

  // An upgrade step that fails takes the create statements down with it.
  WriteText(Program("baza.json"), R"J({"version":"1","tables":[)J" + tables[0] + "]}");
  WriteText(Program("baza_aktualizacja.json"),
            R"J({"updates":[{"version":"1.1","statements":[{"name":"ok","sql":"create table c(x)"},)J" + bad + "]}]}");
  const auto events = Create(DatabaseFile());
  EXPECT_EQ(events.back().kind, DbWorkerError);
  EXPECT_FALSE(wxFileName::FileExists(DatabaseFile()));
  EXPECT_TRUE(veldrix::test::DbLogText().Contains("Create: SQL update error in 'zly': "));
}

// A new database file that cannot be written is told with its cause and what to do.
TEST_F(WorkerTest, ANewFileThatCannotBeWrittenIsToldWithItsCauseAndRemedy) {
  // Couples the program folder with a disk that Fill can fill. Where the disk is not mounted, only
  // the missing-folder case below is checked.
  const veldrix::test::FullFolder disk(folders_.programFolder().utf8_string());
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  disk.Fill();
  // Two files that cannot be written: one in a folder "brak" that does not exist, and the database
  // itself on the filled disk. Each must fail with the cause and the remedy in the first line of
  // the error.
  for (const auto& [file, cause, remedy] : {std::tuple{JoinPath(folders_.programFolder(), "brak", "veldrix.db"),
                                                       "nie istnieje", "Utwórz"},
                                            {DatabaseFile(), "miejsca", "Zwolnij"}}) {
    if (file == DatabaseFile() && !disk.mounted) continue;
    const auto events = Create(file);
    const wxString lead = events.back().text.BeforeFirst('\n');
    // The remedy is converted from UTF-8 because "Utwórz" holds a non-ASCII letter.
    EXPECT_TRUE(events.back().kind == DbWorkerError && lead.Contains(cause) &&
                lead.Contains(wxString::FromUTF8(remedy)))
        << events.back().text;
  }
}

// A create needs both scripts. A missing upgrade script fails the run before any file is made.
TEST_F(WorkerTest, CreateNeedsTheUpgradeScriptToo) {
  WriteText(Program("baza.json"), R"J({"version":"1","tables":[{"name":"t","sql":"create table t(x)"}]})J");
  const auto events = Create(DatabaseFile());
  EXPECT_EQ(events.back().kind, DbWorkerError);
  EXPECT_EQ(events.back().text,
            wxString::FromUTF8("Nie znaleziono pliku skryptu aktualizującego bazę danych (baza_aktualizacja.json)."));
  EXPECT_FALSE(wxFileName::FileExists(DatabaseFile()));

  wxRemoveFile(Program("baza.json"));
  // With baza.json gone the run ends at once, with a single event.
  const auto missing = Create(DatabaseFile());
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].text, wxString::FromUTF8("Nie znaleziono pliku skryptu tworzącego bazę danych (baza.json)."));

  // A script with a version and no statements is refused, and no file is made.
  WriteText(Program("baza.json"), R"J({"version":"1"})J");
  const auto empty = Create(DatabaseFile());
  EXPECT_EQ(empty.back().text, "Plik baza.json nie zawiera polecen SQL (GetCount()==0).");
  EXPECT_FALSE(wxFileName::FileExists(DatabaseFile()));
}

// The tables a cut create left are completed, each row of the scripts written once:
// a module's table (labelled otherwise than its name, its index there too) with one row of a multi-row
// INSERT and one of a row the script writes twice there already, beside its view
// that the script passes over where it stands, a key taken too (a text ending with a
// backslash), and a table named with its schema by an INSERT OR IGNORE. The database
// is then sound, the module's views too. One not told row by row that meets a taken
// key fails the run, naming it.
TEST_F(WorkerTest, CompletesAFileThatHasNoProgramTables) {
  // The module script Z repeats rows, leans on a taken key, uses a schema-qualified INSERT OR
  // IGNORE and adds a view. Zk inserts a child row before the parent it points to.
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  WriteText(JoinPath(Program("Moduly"), "Z", "baza.json"), R"J({"version":"1","tables":[{"name":"t",
      "sql":"CREATE TABLE z_kod (kod VARCHAR(9), nazwa VARCHAR(9)); CREATE INDEX z_kod_kod ON z_kod (kod)"},
      {"name":"b","sql":"CREATE TABLE z_bs (kod VARCHAR(9) PRIMARY KEY, n VARCHAR(9))"},
      {"name":"q","sql":"CREATE TABLE z_q (kod VARCHAR(9))"}],"inserts":[{"name":"w",
      "sql":"INSERT INTO z_kod (kod, nazwa) VALUES ('A', 'a'), ('B', NULL), ('D', 'd'), ('D', 'd'), ('C', 'c')"},
      {"name":"wb","sql":"INSERT INTO z_bs (kod, n) VALUES ('A', 'C:\\'), ('B', 'druga'), ('C', 'trzecia')"},
      {"name":"wq","sql":"INSERT OR IGNORE INTO main.z_q (kod) VALUES ('A'), ('B')"}],
      "views":[{"name":"w","sql":"CREATE VIEW IF NOT EXISTS z_w AS SELECT kod FROM z_kod"},
               {"name":"p","sql":"CREATE VIEW z_p AS SELECT nazwa FROM z_kod"}]})J");
  // Rows that refer to one another are written in one statement, as the script does.
  WriteText(JoinPath(Program("Moduly"), "Zk", "baza.json"), R"J({"version":"1","tables":[{"name":"k",
      "sql":"CREATE TABLE z_k (id INTEGER PRIMARY KEY, parent INTEGER REFERENCES z_k(id))"}],"inserts":[{"name":"w",
      "sql":"INSERT INTO z_k (id, parent) VALUES (2, 1), (1, NULL)"}]})J");
  {
    // Builds the state a cut create leaves: tables firma and baza from the shipped script but no
    // row in baza, a firma row that must survive, and parts of the module tables with some of
    // their rows.
    SQLData db(DatabaseFile());
    ASSERT_TRUE(db.IniciujBazeDanych());
    wxString error;
    // The base table without its row, as a create that never finished leaves it.
    BazaSkrypt script;
    ASSERT_EQ(LoadCreateScript("SQLite", Program("baza.json"), &script), ScriptLoaded);
    for (size_t i = 0; i < script.GetCount(); ++i) {
      const bool table = script.kinds[i] == ScriptStatementTable;
      // Only these two tables are made. Every other program table is left for the worker to
      // complete.
      if (table && (script.names[i] == "firma" || script.names[i] == "baza")) {
        ASSERT_EQ(db.InsertData(error, script.sql[i]), 0);
      }
    }
    ASSERT_EQ(db.InsertData(error, "insert into firma(nazwa) values('Stara firma')"), 0);
    ASSERT_EQ(db.InsertData(error, "CREATE TABLE z_kod (kod VARCHAR(9), nazwa VARCHAR(9))"), 0);
    ASSERT_EQ(db.InsertData(error, "CREATE INDEX z_kod_kod ON z_kod (kod)"), 0);
    // z_kod already holds A and D. The script inserts A, B, D, D and C, so completion must add B,
    // C and one more D, giving the "Aa B- Cc Dd Dd" checked below.
    ASSERT_EQ(db.InsertData(error, "INSERT INTO z_kod VALUES ('A', 'a'), ('D', 'd')"), 0);
    ASSERT_EQ(db.InsertData(error, "CREATE VIEW z_w AS SELECT kod FROM z_kod"), 0);
    ASSERT_EQ(db.InsertData(error, "CREATE TABLE z_k (id INTEGER PRIMARY KEY, parent INTEGER REFERENCES z_k(id))"), 0);
    // z_bs already holds key A, so the script's row ('A', 'C:\') must not be written. z_sel holds
    // A, which the Zs script inserts again through a SELECT.
    for (const char* sql : {"CREATE TABLE z_bs (kod VARCHAR(9) PRIMARY KEY, n VARCHAR(9))", "CREATE TABLE z_q (kod)",
                            "CREATE TABLE z_sel (kod PRIMARY KEY)", "INSERT INTO z_bs VALUES ('A', 'x')",
                            "INSERT INTO z_q VALUES ('A')", "INSERT INTO z_sel VALUES ('A')"}) {
      ASSERT_EQ(db.InsertData(error, sql), 0) << sql << error;
    }
  }
  // The Zs script is kept in two parts so the second run can insert " OR IGNORE" between "INSERT"
  // and the rest of the statement.
  const wxString selects = JoinPath(Program("Moduly"), "Zs", "baza.json");
  const std::string select = R"J({"version":"1","tables":[{"name":"s",
      "sql":"CREATE TABLE z_sel (kod VARCHAR(9) PRIMARY KEY)"}],"inserts":[{"name":"wsel","sql":"INSERT)J";
  const std::string rows = R"J( INTO z_sel (kod) SELECT 'A' UNION ALL SELECT 'B'"}]})J";
  WriteText(selects, select + rows);
  // A plain INSERT ... SELECT is not split into rows. Meeting the taken key A, it must fail the
  // run, and the error must name both the statement and the table.
  const auto refused = Create(DatabaseFile());
  EXPECT_EQ(refused.back().kind, DbWorkerError) << refused.back().text;
  EXPECT_TRUE(refused.back().text.Contains("wsel") && refused.back().text.Contains("z_sel")) << refused.back().text;
  // The refused run leaves z_sel as it found it, with only the seeded row.
  EXPECT_EQ(Cell("select count(*) from z_sel"), "1");
  // The same rows as INSERT OR IGNORE get past the taken key, and the completion run succeeds.
  WriteText(selects, select + " OR IGNORE" + rows);
  const auto events = Create(DatabaseFile());
  EXPECT_EQ(events.back().kind, DbWorkerInformation) << events.back().text;
  EXPECT_TRUE(events.back().text.Contains(wxString::FromUTF8("dokończona"))) << events.back().text;
  // Sorted by kod, with NULL shown as '-'. A appears once because the file already had it, and D
  // appears twice because the script writes it twice.
  EXPECT_EQ(Cell("select group_concat(kod || coalesce(nazwa, '-'), ' ') from (select * from z_kod order by kod)"),
            "Aa B- Cc Dd Dd");
  // Both z_k rows land even though row 2 names parent 1 before row 1 exists, because they go in as
  // the single statement the script gives.
  EXPECT_EQ(Cell("select count(*) from z_k"), "2");
  EXPECT_EQ(Cell("select group_concat(kod || n, ' ') from (select * from z_bs order by kod)"), "Ax Bdruga Ctrzecia");
  // z_q holds A from the seed and B from the script, and z_sel holds A and B, so the combined
  // sorted list reads "A A B B".
  EXPECT_EQ(Cell("select group_concat(kod, ' ') from (select kod from z_q union all select kod from z_sel order by 1)"),
            "A A B B");
  DatabaseProbeResult probe;
  wxString error;
  ASSERT_TRUE(ProbeDatabase(veldrix::test::SqliteInfo(DatabaseFile()), &probe, &error)) << error;
  EXPECT_EQ(probe.status, "Baza poprawna") << error;
  ExpectEveryProgramTable();
  EXPECT_DOUBLE_EQ(Version(), 1.0);
  // Completing a file keeps the rows it already had.
  EXPECT_EQ(Cell("select nazwa from firma"), "Stara firma");
  const wxString log = veldrix::test::DbLogText();
  EXPECT_TRUE(log.Contains("Create: DB file exists without base table; completing schema."));
  EXPECT_TRUE(log.Contains("Create: table already exists, skipping 'firma'"));
}

// An object that holds a program table's name without being that table (a view, a
// table with none of its columns) is named, and nothing is built around it.
TEST_F(WorkerTest, AnObjectHoldingAProgramTablesNameIsNamedAndNothingIsCreated) {
  // Three objects hold names the scripts use: a view named like program table platnosc, a table
  // firma with none of firma's columns, and a view z_v that a module script also creates.
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  {
    SQLData db(DatabaseFile());
    ASSERT_TRUE(db.IniciujBazeDanych());
    ASSERT_GE(db.InsertData("create view platnosc as select 1 as x"), 0) << db.lastError;
    ASSERT_GE(db.InsertData("create table firma(x integer)"), 0) << db.lastError;
    ASSERT_GE(db.InsertData("create view z_v as select 2 as y"), 0) << db.lastError;
  }
  // Nothing tells a view of the scripts' name from another's.
  WriteText(JoinPath(Program("Moduly"), "Z", "baza.json"),
            R"J({"version":"1","views":[{"name":"widok","sql":"CREATE VIEW z_v AS SELECT 1 AS y"}]})J");
  const auto events = Create(DatabaseFile());
  EXPECT_EQ(events.back().kind, DbWorkerError);
  // The error must name all three objects, and the run builds nothing around them, so baza is
  // still missing afterwards.
  for (const char* name : {"platnosc", "firma", "z_v"}) {
    EXPECT_TRUE(events.back().text.Contains(name)) << events.back().text;
  }
  SQLData db(DatabaseFile());
  ASSERT_TRUE(db.IniciujBazeDanych());
  EXPECT_FALSE(TableExists(&db, "baza"));
}

// A file that existed before the run is kept when the run fails, but nothing the run made stays in
// it: table t, made before the failing statement, is gone.
TEST_F(WorkerTest, AFailedRunKeepsAFileThatWasThereBefore) {
  {
    SQLData db(DatabaseFile());
    ASSERT_TRUE(db.IniciujBazeDanych());
  }
  WriteText(Program("baza.json"), R"J({"version":"1","tables":[{"name":"t","sql":"create table t(x)"},
                                                            {"name":"zly","sql":"nonsense"}]})J");
  WriteText(Program("baza_aktualizacja.json"), R"J({"updates":[]})J");
  const auto events = Create(DatabaseFile());
  EXPECT_EQ(events.back().kind, DbWorkerError);
  ASSERT_TRUE(wxFileName::FileExists(DatabaseFile()));
  SQLData db(DatabaseFile());
  ASSERT_TRUE(db.IniciujBazeDanych());
  EXPECT_FALSE(TableExists(&db, "t"));
}

TEST_F(WorkerTest, ModuleScriptsAreAppliedAndRecorded) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  const wxString modules = Program("Moduly");
  // The module's update steps are listed from 1.2 down to 1.1. The row for ksef ending at 1.2 with
  // both columns present shows they ran in ascending order.
  WriteText(JoinPath(modules, "KSeF", "baza.json"), R"J({"version":"1.0","tables":[
      {"name":"ksef_faktury","sql":"CREATE TABLE IF NOT EXISTS ksef_faktury (id INTEGER PRIMARY KEY AUTOINCREMENT, numer TEXT)"}]})J");
  WriteText(JoinPath(modules, "KSeF", "baza_aktualizacja.json"), R"J({"module":"ksef","updates":[
      {"version":"1.2","statements":[{"name":"kol2","sql":"ALTER TABLE ksef_faktury ADD COLUMN upo TEXT"},
                                     {"name":"baza_modul","sql":"insert or replace into baza_modul(modul,wersja) values(@modul,@wersja)"}]},
      {"version":"1.1","statements":[{"name":"kol1","sql":"ALTER TABLE ksef_faktury ADD COLUMN xml TEXT"},
                                     {"name":"baza_modul","sql":"insert or replace into baza_modul(modul,wersja) values(@modul,@wersja)"}]}]})J");
  const auto events = Create(DatabaseFile());
  ASSERT_EQ(events.back().kind, DbWorkerInformation) << events.back().text;
  EXPECT_DOUBLE_EQ(Version("baza_modul", " where modul='ksef'"), 1.2);
  SQLData db(DatabaseFile());
  ASSERT_TRUE(db.IniciujBazeDanych());
  EXPECT_TRUE(TableExists(&db, "ksef_faktury"));
  EXPECT_TRUE(db.ColumnExists("ksef_faktury", "xml"));
  EXPECT_TRUE(db.ColumnExists("ksef_faktury", "upo"));
  wxString error;
  // After a create that applied the module steps, the stored versions ask for no upgrade and leave
  // no error.
  EXPECT_FALSE(IsDatabaseUpgradeRequired(&db, &error, 1.0));
  EXPECT_TRUE(error.empty()) << error;
}

TEST_F(WorkerTest, UpgradeStepsRunInAscendingOrderWhateverTheFileOrder) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  ASSERT_EQ(Create(DatabaseFile()).back().kind, DbWorkerInformation);
  // The steps are listed as 1.10, 1.05, 1.0 and compared as numbers. Step 1.0 equals the stored
  // version and is skipped, so table never is not created.
  WriteText(Program("baza_aktualizacja.json"), R"J({"updates":[
      {"version":"1.10","statements":[{"name":"t110","sql":"create table t110(x)"},{"name":"baza","sql":"update baza set wersja=@wersja"}]},
      {"version":"1.05","statements":[{"name":"t105","sql":"create table t105(x)"},{"name":"baza","sql":"update baza set wersja=@wersja"}]},
      {"version":"1.0","statements":[{"name":"never","sql":"create table never(x)"}]}]})J");
  const auto events = Update(DatabaseFile());
  // Four statements at 2500 each: two status events for 1.05, two for 1.10 (the last reported as
  // 9999), then the final event at 10000.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].text, "Aktualizacja bazy do wersji: 1.05");
  EXPECT_EQ(events[0].progress, 2500);
  EXPECT_EQ(events[2].text, "Aktualizacja bazy do wersji: 1.10");
  EXPECT_EQ(events[3].progress, 9999);
  EXPECT_EQ(events[4].progress, 10000);
  EXPECT_EQ(events[4].text, wxString::FromUTF8("Aktualizacja zakończona pomyślnie."));
  EXPECT_DOUBLE_EQ(Version(), 1.10);
  EXPECT_EQ(Cell("select count(*) from sqlite_master where name in ('t105','t110','never')"), "2");
  // The log prints the starting version with four decimals.
  EXPECT_TRUE(veldrix::test::DbLogText().Contains("Update: current database version 1.0000"));

  // The stored version is the highest step's, so nothing is left to do.
  const auto again = Update(DatabaseFile());
  // A second run ends quietly with a single event because the stored version is already the
  // highest step's.
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].kind, DbWorkerEndedQuietly);
  SQLData db(DatabaseFile());
  ASSERT_TRUE(db.IniciujBazeDanych());
  wxString error;
  EXPECT_FALSE(IsDatabaseUpgradeRequired(&db, &error, 1.10));
}

TEST_F(WorkerTest, ModulesOlderThanTheirVersionRowsAreAdoptedAtTheProgramsVersion) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  ASSERT_EQ(Create(DatabaseFile()).back().kind, DbWorkerInformation);
  {
    SQLData db(DatabaseFile());
    ASSERT_TRUE(db.IniciujBazeDanych());
    wxString error;
    // The module's table exists but baza_modul has no row for kpir. The module must be taken as
    // being at the program's version, 1.0, so its 1.0 step, which would fail on the existing
    // table, is skipped.
    ASSERT_EQ(db.InsertData(error, "create table kpir_zapis(id integer primary key autoincrement)"), 0) << error;
  }
  WriteText(JoinPath(Program("Moduly"), "kpir", "baza_aktualizacja.json"), R"J({"module":"kpir","updates":[
      {"version":"1.0","statements":[{"name":"stary","sql":"create table kpir_zapis(id integer)"}]},
      {"version":"1.1","statements":[{"name":"kol","sql":"ALTER TABLE kpir_zapis ADD COLUMN opis TEXT"},
          {"name":"baza_modul","sql":"insert or replace into baza_modul(modul,wersja) values(@modul,@wersja)"}]}]})J");
  const auto events = Update(DatabaseFile());
  ASSERT_EQ(events.back().kind, DbWorkerInformation) << events.back().text;
  // Two status events for the 1.1 step's two statements, plus the final event.
  EXPECT_EQ(events.size(), 3u) << "only the step above the adopted version runs";
  EXPECT_DOUBLE_EQ(Version("baza_modul", " where modul='kpir'"), 1.1);
}

// A module's version that cannot be read (here a baza_modul without its version
// column) is no "0": the run stops with the reason and runs none of its steps.
// Beside it, a module with no row at all gets its steps.
TEST_F(WorkerTest, AModuleVersionThatCannotBeReadStopsTheUpgrade) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  ASSERT_EQ(Create(DatabaseFile()).back().kind, DbWorkerInformation);
  WriteText(JoinPath(Program("Moduly"), "magazyn", "baza_aktualizacja.json"), R"J({"module":"magazyn","updates":[
      {"version":"1.0","statements":[{"name":"krok","sql":"create table magazyn_krok(x)"}]}]})J");
  // The first baza_modul lacks the version column, so the run must stop with an error. The second
  // has the column but no row, so the module's step runs.
  const std::pair<const char*, long> rows[] = {{"baza_modul(modul text)", DbWorkerError},
                                               {"baza_modul(modul text, wersja real)", DbWorkerInformation}};
  for (const auto& [table, kind] : rows) {
    {
      SQLData db(DatabaseFile());
      ASSERT_TRUE(db.IniciujBazeDanych());
      wxString error;
      // baza_modul is rebuilt before each case so the two cases do not affect each other.
      ASSERT_EQ(db.InsertData(error, "drop table baza_modul"), 0) << error;
      ASSERT_EQ(db.InsertData(error, wxString("create table ") + table), 0) << error;
    }
    const auto events = Update(DatabaseFile());
    ASSERT_EQ(events.back().kind, kind) << table << ": " << events.back().text;
    EXPECT_EQ(Cell("select count(*) from sqlite_master where name='magazyn_krok'"), kind == DbWorkerError ? "0" : "1");
    if (kind == DbWorkerError) {
      EXPECT_TRUE(events.back().text.Contains("magazyn")) << events.back().text;
    }
  }
}

TEST_F(WorkerTest, ForeignKeySwitchesInAnUpgradeRunBetweenTransactions) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  ASSERT_EQ(Create(DatabaseFile()).back().kind, DbWorkerInformation);
  {
    SQLData db(DatabaseFile());
    ASSERT_TRUE(db.IniciujBazeDanych());
    // Three rows that the table rebuild must carry over.
    for (const char* name : {"Przelew", "Karta", "Gotowka"}) {
      db.ExecPrepared("insert into platnosc(nazwa,domyslna) values(?,0)", {SqlValue(wxString(name))});
    }
    ASSERT_FALSE(db.errorFlag) << db.lastError;
  }
  // The usual SQLite way of changing a column: rebuild the table with the
  // foreign-key checks off.
  WriteText(Program("baza_aktualizacja.json"), R"J({"updates":[{"version":"1.1","statements":[
      {"name":"fk_off","sql":"PRAGMA foreign_keys = OFF;"},
      {"name":"nowa","sql":"create table platnosc_nowa(id_platnosci integer primary key autoincrement, nazwa varchar(80) not null, domyslna integer not null default 0)"},
      {"name":"kopia","sql":"insert into platnosc_nowa select id_platnosci, nazwa, domyslna from platnosc"},
      {"name":"stara","sql":"drop table platnosc"},
      {"name":"nazwa","sql":"alter table platnosc_nowa rename to platnosc"},
      {"name":"fk_on","sql":"PRAGMA foreign_keys = ON;"},
      {"name":"baza","sql":"update baza set wersja=@wersja"}]}]})J");
  const auto events = Update(DatabaseFile());
  ASSERT_EQ(events.back().kind, DbWorkerInformation) << events.back().text;
  EXPECT_DOUBLE_EQ(Version(), 1.1);
  EXPECT_EQ(Cell("select count(*) from platnosc"), "3");
}

// A step at 1.0000005 counts as equal to the stored 1.0, so the run ends quietly at 10000 with no
// status events and no text.
TEST_F(WorkerTest, StepsWithinTheToleranceAreNotRun) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  ASSERT_EQ(Create(DatabaseFile()).back().kind, DbWorkerInformation);
  WriteText(Program("baza_aktualizacja.json"),
            R"J({"updates":[{"version":"1.0000005","statements":[{"name":"x","sql":"create table x(y)"}]}]})J");
  const auto events = Update(DatabaseFile());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].progress, 10000);
  EXPECT_EQ(events[0].kind, DbWorkerEndedQuietly);
  EXPECT_TRUE(events[0].text.empty());
}

TEST_F(WorkerTest, AFailedUpgradeStatementRollsTheRunBack) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  ASSERT_EQ(Create(DatabaseFile()).back().kind, DbWorkerInformation);
  // The version update runs first and the broken statement second. The version staying at 1.0
  // shows the whole step was rolled back.
  WriteText(Program("baza_aktualizacja.json"), R"J({"updates":[{"version":"1.5","statements":[
      {"name":"baza","sql":"update baza set wersja=@wersja"},{"name":"zly","sql":"alter tabel x"}]}]})J");
  const auto events = Update(DatabaseFile());
  EXPECT_EQ(events.back().kind, DbWorkerError);
  EXPECT_TRUE(events.back().text.Contains("\n\nzly:\n") && !events.back().text.StartsWith("zly")) << events.back().text;
  EXPECT_DOUBLE_EQ(Version(), 1.0);
  EXPECT_TRUE(veldrix::test::DbLogText().Contains("Update: SQL error in 'zly': "));
}

// Held by another program for longer than any action waits: the upgrade ends at
// that bound, told as the file in use and nothing upgraded; let go, it runs.
TEST_F(WorkerTest, AnUpgradeOfAFileAnotherProgramHoldsEndsInBoundAndRunsOnceLetGo) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  ASSERT_EQ(Create(DatabaseFile()).back().kind, DbWorkerInformation);
  WriteText(Program("baza_aktualizacja.json"), R"J({"updates":[{"version":"1.5","statements":[
      {"name":"baza","sql":"update baza set wersja=@wersja"}]}]})J");
  // Another connection holds the file for 30 seconds. The update must give up within 15 seconds of
  // the start of that hold.
  veldrix::test::SqliteFileHolder other(DatabaseFile());
  ASSERT_TRUE(other.Take()) << other.lastError();
  const auto start = other.HoldFor(std::chrono::seconds(30));
  const auto events = Update(DatabaseFile());
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 15.0);
  other.Release();
  // Told while it waits, not only at the end.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front().kind, DbWorkerWaiting);
  EXPECT_TRUE(events.front().text.Contains(wxString::FromUTF8("używany przez inny program")) &&
              events.front().text.Contains("Oczekiwanie"))
      << events.front().text;
  const wxString lead = events.back().text.BeforeFirst('\n');
  EXPECT_EQ(events.back().kind, DbWorkerError);
  EXPECT_TRUE(lead.Contains(wxString::FromUTF8("używany przez inny program"))) << lead;
  EXPECT_TRUE(lead.Contains("zaktualizowan")) << lead;
  EXPECT_DOUBLE_EQ(Version(), 1.0);
  // Once the other holder lets go, the same update runs through and stores 1.5.
  EXPECT_EQ(Update(DatabaseFile()).back().kind, DbWorkerInformation);
  EXPECT_DOUBLE_EQ(Version(), 1.5);
}

TEST_F(WorkerTest, ShutdownStopsTheRunAndRollsBack) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  // Shutdown is requested before the run starts, so the run stops at its first check, rolls back
  // and leaves neither the file nor work files.
  workers_.registry().RequestShutdown();
  const auto created = Create(DatabaseFile());
  EXPECT_EQ(created.back().kind, DbWorkerError);
  EXPECT_TRUE(created.back().text.EndsWith("\n\nOperacja przerwana.")) << created.back().text;
  EXPECT_FALSE(wxFileName::FileExists(DatabaseFile()));
  EXPECT_TRUE(HasOnlyTheDatabaseFile());
  EXPECT_TRUE(veldrix::test::DbLogText().Contains("Create interrupted (shutdown/TestDestroy). Rolling back."));
}

TEST_F(WorkerTest, ShutdownDuringAnUpgradeKeepsTheOldVersion) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  ASSERT_EQ(Create(DatabaseFile()).back().kind, DbWorkerInformation);
  WriteText(Program("baza_aktualizacja.json"), R"J({"updates":[{"version":"2","statements":[
      {"name":"baza","sql":"update baza set wersja=@wersja"},{"name":"t","sql":"create table t(x)"}]}]})J");
  // The stop comes before the upgrade's statements take hold, so the stored version stays 1.0.
  workers_.registry().RequestShutdown();
  const auto events = Update(DatabaseFile());
  EXPECT_EQ(events.back().kind, DbWorkerError);
  EXPECT_TRUE(events.back().text.EndsWith("\n\nOperacja przerwana.")) << events.back().text;
  EXPECT_DOUBLE_EQ(Version(), 1.0);
  EXPECT_TRUE(veldrix::test::DbLogText().Contains("Update interrupted (shutdown/TestDestroy). Rolling back."));
}

// An upgrade never makes a file. A missing database ends the run with one event.
TEST_F(WorkerTest, UpgradeOfAMissingFileCreatesNothing) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  const auto events = Update(DatabaseFile());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].text, wxString::FromUTF8("Nie znaleziono pliku bazy danych do aktualizacji."));
  EXPECT_FALSE(wxFileName::FileExists(DatabaseFile()));
}

TEST_F(WorkerTest, ANullSinkRunsTheSameWork) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  // With no event sink the run still does its work. Completion is judged by the registry being
  // idle and every program table existing.
  ASSERT_NE(StartDbWorker(nullptr, false, DatabaseFile()), nullptr);
  workers_.WaitUntilIdle();
  EXPECT_EQ(workers_.registry().RunningCount(), 0u);
  ExpectEveryProgramTable();
}

#ifdef VELDRIX_CREATE_CHILD
namespace {

// Starts the child that creates the database, reads its event lines and kills it
// with SIGKILL after it has reported `statementsBeforeKill` statements.
void CreateAndKillHalfWay(const wxString& programFolder, const wxString& database, int statementsBeforeKill) {
  // The child's stdout goes to the pipe's write end, and the child does not keep the read end.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  const std::string program = programFolder.utf8_string();
  const std::string file = database.utf8_string();
  char* argv[] = {const_cast<char*>(VELDRIX_CREATE_CHILD), const_cast<char*>(program.c_str()),
                  const_cast<char*>(file.c_str()), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, VELDRIX_CREATE_CHILD, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end, so a read returns 0 once the child has ended, and the loop
  // stops.
  close(pipeFds[1]);

  std::string output;
  int statusLines = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Reads until the child has written statementsBeforeKill lines, until the output holds "10000 "
  // (taken as the run's end), or until 60 seconds have passed.
  while (statusLines < statementsBeforeKill && !ended && std::chrono::steady_clock::now() < deadline) {
    pollfd readable{pipeFds[0], POLLIN, 0};
    // A poll timeout of 100 ms lets the deadline be checked even when the child writes nothing.
    if (poll(&readable, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    output.append(buffer, static_cast<size_t>(got));
    statusLines = 0;
    // Lines are recounted over the whole output each time, so a line split across two reads is
    // counted once it is complete.
    for (size_t at = 0; (at = output.find('\n', at)) != std::string::npos; ++at) ++statusLines;
    ended = output.find("10000 ") != std::string::npos;
  }
  // Give the statement that just started time to write into the file.
  usleep(150 * 1000);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(pipeFds[0]);
  // A child that ended first proves nothing about a kill in the middle of a run.
  ASSERT_FALSE(ended) << "the child finished before it could be killed: " << output;
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << output;
}

// A create script whose statements each take a noticeable time.
void WriteSlowScripts(const wxString& programFolder) {
  std::string statements = R"J({"name":"baza","sql":"create table baza(wersja real)"},
                               {"name":"big","sql":"create table big(x integer, y text)"})J";
  // Forty inserts of 400000 generated rows each, after the two tables, make each statement slow
  // enough to be caught halfway.
  for (int i = 0; i < 40; ++i) {
    statements += R"J(,{"name":"fill","sql":"insert into big(x,y) with recursive c(n) as (select 1 union all )J"
                  R"J(select n+1 from c where n<400000) select n, hex(randomblob(16)) from c"})J";
  }
  WriteText(JoinPath(programFolder, "baza.json"), R"J({"version":"1","tables":[)J" + statements + "]}");
  WriteText(JoinPath(programFolder, "baza_aktualizacja.json"), R"J({"updates":[]})J");
}

}  // namespace

TEST_F(WorkerTest, AProcessEndingRightAfterTheCreationEndsCleanly) {
  WriteText(Program("baza.json"), R"J({"version":"1","tables":[{"name":"baza","sql":"create table baza(x)"}]})J");
  WriteText(Program("baza_aktualizacja.json"), R"J({"updates":[]})J");
  // A crash at exit came in a few runs of a hundred: a hundred runs, four at a time.
  const std::string program = folders_.programFolder().utf8_string();
  std::vector<std::string> failures;
  for (int run = 0; run < 100; run += 4) {
    std::vector<std::pair<pid_t, std::string>> children;
    for (int k = run; k < run + 4; ++k) {
      const std::string file = Program(wxString::Format("run%d.db", k)).utf8_string();
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
      char* argv[] = {const_cast<char*>(VELDRIX_CREATE_CHILD), const_cast<char*>(program.c_str()),
                      const_cast<char*>(file.c_str()), nullptr};
      pid_t child = 0;
      EXPECT_EQ(posix_spawn(&child, VELDRIX_CREATE_CHILD, &actions, nullptr, argv, environ), 0);
      posix_spawn_file_actions_destroy(&actions);
      if (child > 0) children.emplace_back(child, file);
    }
    for (const auto& [child, file] : children) {
      int status = 0;
      waitpid(child, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failures.push_back(file + (WIFSIGNALED(status) ? " signal " + std::to_string(WTERMSIG(status))
                                                       : " exit " + std::to_string(WEXITSTATUS(status))));
      }
    }
  }
  // GoogleTest builds this message only when the check fails, so front() is called only on a
  // non-empty list.
  EXPECT_TRUE(failures.empty()) << failures.size() << " runs failed, first: " << failures.front();
}

TEST_F(WorkerTest, AProcessKilledWhileCreatingLeavesNothingTheNextStartCannotUse) {
  WriteSlowScripts(folders_.programFolder());
  // Killed after five reported statements. Nothing may stand at the database path, because the
  // half-built work file is not the database.
  CreateAndKillHalfWay(folders_.programFolder(), DatabaseFile(), 5);
  EXPECT_FALSE(wxFileName::FileExists(DatabaseFile())) << "a half-built file must never stand at the database's place";

  // The next start sees no database and builds it again from the real scripts.
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  const DbConnectionInfo info = veldrix::test::SqliteInfo(DatabaseFile());
  DatabaseProbeResult probe;
  // The next start must see "no database" rather than a broken one, and a create then builds a
  // sound file.
  ASSERT_TRUE(ProbeDatabase(info, &probe, nullptr));
  EXPECT_EQ(probe.status, "Baza nie istnieje");
  const auto events = Create(DatabaseFile());
  ASSERT_EQ(events.back().kind, DbWorkerInformation) << events.back().text;
  ExpectEveryProgramTable();
  EXPECT_TRUE(HasOnlyTheDatabaseFile());
  ASSERT_TRUE(ProbeDatabase(info, &probe, nullptr));
  EXPECT_EQ(probe.status, "Baza poprawna");
}

TEST_F(WorkerTest, TheNextCreationRemovesWhatAKilledOneLeftAndNothingOfARunningOne) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  // Stopped after the first statement, while the new file is still empty beside its journal.
  const std::vector<std::string> child = {VELDRIX_CREATE_CHILD, folders_.programFolder().utf8_string(),
                                          DatabaseFile().utf8_string(), "database creation statement"};
  veldrix::test::StoppedChild killed(child);
  veldrix::test::StoppedChild running(child);
  ASSERT_TRUE(killed.stopped() && running.stopped());
  // One child is killed and one is left stopped but alive. The next create must remove only the
  // dead child's pair of files.
  killed.Kill();
  using veldrix::test::FilesOf;
  const wxString folder = folders_.programFolder();
  ASSERT_EQ(FilesOf(folder, killed.pid()).size(), 2u) << "the file and its journal";

  ASSERT_EQ(Create(DatabaseFile()).back().kind, DbWorkerInformation);
  ExpectEveryProgramTable();
  // The killed child's file and journal are gone, and the living child's two files remain.
  EXPECT_EQ(FilesOf(folder, killed.pid()).size(), 0u);
  EXPECT_EQ(FilesOf(folder, running.pid()).size(), 2u);
}

TEST_F(WorkerTest, AProcessKilledWhileCompletingAnExistingFileLeavesItUsable) {
  {
    // An existing empty file turns the child's run into completing that file rather than creating
    // a new one.
    SQLData db(DatabaseFile());
    ASSERT_TRUE(db.IniciujBazeDanych());
  }
  WriteSlowScripts(folders_.programFolder());
  CreateAndKillHalfWay(folders_.programFolder(), DatabaseFile(), 5);
  // Killing a run that completes an existing file must leave the file in place, and opening it
  // must roll the child's partial work back.
  ASSERT_TRUE(wxFileName::FileExists(DatabaseFile()));
  {
    // SQLite rolls the interrupted transaction back from its journal: none of the
    // run's tables stay behind.
    SQLData db(DatabaseFile());
    ASSERT_TRUE(db.IniciujBazeDanych());
    EXPECT_FALSE(TableExists(&db, "big"));
    EXPECT_FALSE(TableExists(&db, "baza"));
  }
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  // A normal create then completes the same file into a full program database.
  const auto events = Create(DatabaseFile());
  ASSERT_EQ(events.back().kind, DbWorkerInformation) << events.back().text;
  ExpectEveryProgramTable();
}
#endif
