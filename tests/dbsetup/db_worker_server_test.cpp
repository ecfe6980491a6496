// The program database created by the database worker from the shipped scripts on
// the real PostgreSQL and MariaDB servers, then probed as the configuration dialog
// probes it.
#include "dbsetup/database_objects.h"
#include "dbsetup/database_probe.h"
#include "dbsetup/db_worker.h"
#include "dbsetup/lock_waits.h"
#include "dbsetup/schema_checks.h"
#include "dbsetup/structure_guard.h"
#include "dbsetup/structure_lock.h"
#include "server_program_database.h"
#include "stopped_child.h"
#include "sqldata/querys.h"
#include "sqldata/sql_data.h"
#include "tcp_relay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>
#include <memory>
#include <thread>

namespace {

using WorkerOnServer = veldrix::test::ProgramDatabaseOnServer;

TEST_P(WorkerOnServer, CreatesTheProgramDatabaseThatTheProbeFindsSound) {
  DbConnectionInfo info;
  const wxString connectionString = CreateProgramDatabase(&info);
  {
    SQLData db(connectionString);
    ASSERT_TRUE(db.IniciujBazeDanych()) << db.lastError;
    for (const char* table : veldrix::test::ProgramTables()) EXPECT_TRUE(TableExists(&db, table)) << table;
    const wxArrayString roles =
        db.FrameData("select count(*) from veldrix_roles where role_key in ('administrator','uzytkownik')");
    ASSERT_FALSE(roles.empty()) << db.lastError;
    EXPECT_EQ(roles[0], "2");
  }

  DatabaseProbeResult probe;
  wxString error;
  ASSERT_TRUE(ProbeDatabase(info, &probe, &error)) << error;
  EXPECT_TRUE(probe.exists);
  EXPECT_EQ(probe.status, "Baza poprawna");
  EXPECT_EQ(probe.databaseVersion, probe.scriptVersion);

  // A second run must not leave a second version row nor duplicate the roles.
  veldrix::test::RunWorker(false, connectionString, workers_);
  SQLData db(connectionString);
  ASSERT_TRUE(db.IniciujBazeDanych()) << db.lastError;
  EXPECT_EQ(db.FrameData("select count(*) from baza")[0], "1");
  EXPECT_EQ(db.FrameData("select count(*) from veldrix_roles")[0], "2");
}

TEST_P(WorkerOnServer, SavesACompanyInOneTransactionAndReadsItBack) {
  DbConnectionInfo info;
  SQLData db(CreateProgramDatabase(&info));
  ASSERT_TRUE(db.IniciujBazeDanych()) << db.lastError;
  const wxString name = veldrix::test::AwkwardCompanyName();

  // As the company editor saves: the company row, its history row and its bank
  // account, one transaction.
  db.StartTransaction();
  const SqlExecResult company = db.ExecPrepared(
      "insert into firma(nazwa,nazwa_pelna,nip,miejscowosc,data_od,platnik_vat,domyslna) values(?,?,?,?,?,?,?)",
      {SqlValue(name), SqlValue(name + " sp. z o.o."), SqlValue("5260250274"), SqlValue(L"Łódź"),
       SqlValue("2024-03-05"), SqlValue(true), SqlValue(1)});
  ASSERT_EQ(company.changes, 1) << db.lastError;
  ASSERT_GT(company.newRowId, 0);
  const wxString id = wxString::Format("%lld", static_cast<long long>(company.newRowId));
  db.ExecPrepared("insert into firma_historia(id_firmy,nazwa,nip,data_od) values(?,?,?,?)",
                  {SqlValue::Int64(company.newRowId), SqlValue(name), SqlValue("5260250274"), SqlValue("2024-03-05")});
  db.ExecPrepared("insert into firma_rachunek(id_firmy,nazwa,numer,nazwa_banku,domyslny) values(?,?,?,?,?)",
                  {SqlValue::Int64(company.newRowId), SqlValue("Główny"), SqlValue("PL61109010140000071219812874"),
                   SqlValue("Bank \\ 'Śląski'"), SqlValue(true)});
  ASSERT_FALSE(db.errorFlag) << db.lastError;
  db.CommitTransaction();
  ASSERT_FALSE(db.errorFlag) << db.lastError;

  SQLData reader(BuildConnectionString(info));
  ASSERT_TRUE(reader.IniciujBazeDanych()) << reader.lastError;
  const wxArrayString row = reader.FrameData(Querys::SelectFirma(id, ""));
  ASSERT_EQ(row.size(), 6u) << reader.lastError;
  EXPECT_EQ(row[0], name);
  EXPECT_EQ(row[1], "5260250274");
  EXPECT_EQ(row[2], wxString(L"Łódź"));
  EXPECT_EQ(row[3], "Tak");
  EXPECT_EQ(row[5], id);
  const wxArrayString account = reader.FrameData(Querys::SelectFirmaRachunek(id, ""));
  ASSERT_EQ(account.size(), 11u) << reader.lastError;
  EXPECT_EQ(account[3], wxString(L"Bank \\ 'Śląski'"));
  const wxArrayString history = reader.FrameData(Querys::SelectFirmaHistoria(id, ""));
  ASSERT_FALSE(history.empty()) << reader.lastError;
  EXPECT_NE(history.Index(name), wxNOT_FOUND);
}

// A module installed before the database is created: its tables are made and its
// version registered, as on SQLite.
TEST_P(WorkerOnServer, CreatesAndRegistersTheTablesOfAnInstalledModule) {
  const wxString modules = veldrix::JoinPath(folders_.programFolder(), "Moduly");
  // On MySQL an index is named within its table: two tables take one name.
  veldrix::test::WriteText(veldrix::JoinPath(modules, "KSeF", "baza.json"),
                           R"J({"version":"1.5","tables":[{"name":"ksef_faktury","sql":
                           "CREATE TABLE IF NOT EXISTS ksef_faktury (id INTEGER PRIMARY KEY, numer VARCHAR(50)); CREATE INDEX ksef_numer ON ksef_faktury (numer)"},
                           {"name":"k","sql":"CREATE TABLE ksef_kopie (numer VARCHAR(50))",
                            "sql_mysql":"CREATE TABLE ksef_kopie (numer VARCHAR(50)); CREATE INDEX ksef_numer ON ksef_kopie (numer)"}]})J");
  DbConnectionInfo info;
  SQLData db(CreateProgramDatabase(&info));
  ASSERT_TRUE(db.IniciujBazeDanych()) << db.lastError;
  EXPECT_TRUE(TableExists(&db, "ksef_faktury"));
  if (GetParam().engine == std::string("MySQL")) {
    EXPECT_EQ(wxJoin(db.FrameData("select count(distinct table_name) from information_schema.statistics where "
                                  "table_schema=database() and index_name='ksef_numer'"),
                     ' '),
              "2");
  }
  EXPECT_DOUBLE_EQ(veldrix::test::ModuleVersion(&db, "ksef"), 1.5);
  // Registered again, the row takes the new version.
  EXPECT_GE(db.InsertData(SetModuleVersionSql(db.GetEngine(), "ksef", 2.25)), 0) << db.lastError;
  EXPECT_DOUBLE_EQ(veldrix::test::ModuleVersion(&db, "ksef"), 2.25);
}

// A database someone else made, on MariaDB with latin1 as its default: a run that
// fails half-way leaves it as it was, what it held included; the next one builds
// the structure in a character set that keeps Polish letters.
TEST_P(WorkerOnServer, LeavesNothingOfAFailedRunAndKeepsPolishLettersWhateverTheDefault) {
  const bool mysql = GetParam().engine == std::string("MySQL");
  const DbConnectionInfo info = NewDatabase(mysql ? " DEFAULT CHARACTER SET latin1" : "");
  const wxString connectionString = BuildConnectionString(info);
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  SQLData db(connectionString);
  ASSERT_TRUE(db.IniciujBazeDanych()) << db.lastError;
  ASSERT_GE(db.InsertData("create table obca (id integer primary key)"), 0) << db.lastError;
  // Another program's table whose name differs from a program table's only in case.
  const char* other = mysql ? "create table `Platnosc` (x int) charset=utf8mb4" : "create table \"Platnosc\" (x int)";
  ASSERT_GE(db.InsertData(other), 0) << db.lastError;
  const wxString tables = "select count(*) from information_schema.tables where table_schema=" +
                          wxString(mysql ? "database()" : "current_schema()");
  const wxString modules = veldrix::JoinPath(folders_.programFolder(), "Moduly");
  const wxString broken = veldrix::JoinPath(modules, "Zepsuty", "baza.json");
  veldrix::test::WriteText(broken, R"J({"version":"1.0","tables":[
    {"name":"zepsuty_a","sql":"CREATE TABLE IF NOT EXISTS zepsuty_a (id INTEGER PRIMARY KEY)"},
    {"name":"zepsuty_b","sql":"CREATE TABLE zepsuty_b (id NIE_MA_TAKIEGO_TYPU"}]})J");
  auto events = veldrix::test::RunWorker(false, connectionString, workers_);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, DbWorkerError);
  EXPECT_NE(events.back().text.Find("zepsuty_b"), wxNOT_FOUND) << events.back().text;
  // Another's tables are named as left as they were, not their keys' indexes.
  EXPECT_TRUE(events.back().text.BeforeFirst('\n').Contains("obca")) << events.back().text;
  EXPECT_FALSE(events.back().text.BeforeFirst('\n').Contains("obca_pkey")) << events.back().text;
  EXPECT_EQ(db.FrameData(tables)[0], "2") << events.back().text;
  EXPECT_TRUE(TableExists(&db, "obca"));

  ASSERT_TRUE(wxRemoveFile(broken));
  // A table naming its own collation keeps it.
  const std::string own = mysql ? R"J(,{"name":"k","sql":"CREATE TABLE zepsuty_k (k CHAR(2)) COLLATE latin1_bin"})J" : "";
  veldrix::test::WriteText(wxFileName(broken).GetPath() + "/baza_aktualizacja.json", R"J({"module":"zepsuty",
    "updates":[{"version":"1.0","statements":[{"name":"t","sql":"CREATE TABLE zepsuty_c (nazwa VARCHAR(9))"})J" +
                                                                                    own + "]}]}");
  events = veldrix::test::RunWorker(false, connectionString, workers_);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, DbWorkerInformation) << events.back().text;
  EXPECT_EQ(db.FrameData("select role_name from veldrix_roles where role_key='uzytkownik'")[0],
            wxString(L"Użytkownik"));
  EXPECT_GE(db.InsertData(L"insert into firma(nazwa,nip) values('Żółta łódź','5260250274')"), 0) << db.lastError;
  EXPECT_EQ(db.FrameData("select nazwa from firma")[0], wxString(L"Żółta łódź"));
  EXPECT_TRUE(TableExists(&db, "zepsuty_c"));
  if (mysql) {
    EXPECT_EQ(db.FrameData(tables + " and table_collation not like 'utf8mb4%'")[0], "2");
  }
}

// On PostgreSQL a failed run drops only in the schema it built in, never a table of
// that name further along the search path.
TEST_P(WorkerOnServer, AFailedRunDropsNothingOfAnotherSchemaOnThePath) {
  if (GetParam().engine != std::string("PostgreSQL")) GTEST_SKIP() << "schemas of a search path";
  const DbConnectionInfo info = NewDatabase();
  SQLData db(BuildConnectionString(info));
  ASSERT_TRUE(db.IniciujBazeDanych()) << db.lastError;
  for (const wxString& sql : {wxString("create schema wlasny"), wxString("create table public.firma (id integer)"),
                              "alter database " + info.database + " set search_path = wlasny, public"}) {
    ASSERT_GE(db.InsertData(sql), 0) << db.lastError;
  }
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  veldrix::test::WriteText(veldrix::JoinPath(veldrix::JoinPath(folders_.programFolder(), "Moduly", "Z"), "baza.json"),
                           R"J({"version":"1","tables":[{"name":"z","sql":"CREATE TABLE z (id NIE_MA_TYPU)"}]})J");
  EXPECT_EQ(veldrix::test::RunWorker(false, BuildConnectionString(info), workers_).back().kind, DbWorkerError);
  EXPECT_TRUE(db.IsExistsData("select 1 from pg_tables where schemaname='public' and tablename='firma'"));
}

// A table that another session (another copy's create) made while the run went on
// is not the run's: made before the run's CREATE, that CREATE fails the run rather
// than passing over it; made on PostgreSQL after the run rolled back, its CREATEs
// went with the rollback. The clean-up leaves the table either way.
TEST_P(WorkerOnServer, ATableAnotherSessionMadeMeanwhileIsNeverDropped) {
  for (const bool afterRollback : {false, true}) {
    // On MySQL the run's CREATE commits itself: no other session can make it after.
    if (afterRollback && GetParam().engine == std::string("MySQL")) continue;
    const wxString connectionString = BuildConnectionString(NewDatabase());
    SQLData run(connectionString);
    SQLData other(connectionString);
    ASSERT_TRUE(run.IniciujBazeDanych() && other.IniciujBazeDanych()) << run.lastError << other.lastError;
    DatabaseObjects before;
    StructureGuard guard;
    wxString error;
    ASSERT_TRUE(ReadDatabaseObjects(&run, &before, &error) && guard.Begin(&run, &before, &error)) << error;
    run.StartTransaction();
    const wxString make = "create table firma (id integer)";
    if (!afterRollback) {
      ASSERT_GE(other.InsertData(make), 0) << other.lastError;
    }
    const bool made = run.InsertData(guard.Prepare("CREATE TABLE IF NOT EXISTS firma (id_firmy INTEGER)")) >= 0;
    EXPECT_EQ(made, afterRollback);
    if (made) guard.Succeeded(run);
    if (!made) guard.Failed(run);
    run.RollbackTransaction();
    run.ZamknijBazeDanych();
    if (afterRollback) {
      ASSERT_GE(other.InsertData(make), 0) << other.lastError;
    }
    wxString dropFailure;
    LockWaits locks(false, GetParam().engine, connectionString, RunWaitBounds(), [] { return false; },
                    [](const wxString&) {});
    guard.Undo(run, true, locks, &dropFailure);
    EXPECT_TRUE(TableExists(&other, "firma")) << afterRollback << dropFailure;
  }
}

// Another client makes a table under a program table's name while the run's
// statement for it (on PostgreSQL its COMMIT) is lost on the way, and the run is
// then reset or stopped: that table keeps its row and the clean-up names it, even
// with the program's own columns. A table the run made, its answer lost, stays too
// and is named, as may be the run's or another's; and a server out of reach for the
// clean-up too has its text told once. On PostgreSQL a run held at a CREATE left
// nothing, and the clean-up waits for no server to say so.
TEST_P(WorkerOnServer, TheCleanUpDropsOnlyWhatTheRunMade) {
  using veldrix::test::TcpRelay;
  const bool mysql = GetParam().engine == std::string("MySQL");
  const wxString table = mysql ? "stawka_vat" : "firma";
  enum class Then { Reset, Stop, AnswerLost, Released, StopOutOfReach, StopAtCreate, ResetAtCreate };
  const struct {
    Then then;
    const char* columns;  // of the other client's table, with its row's values
    const char* values;
    bool heldAtCreate;    // PostgreSQL: the run held at its CREATE of the table, not at its COMMIT
  } rows[] = {{Then::Reset, "b_owner varchar(20)", "'inny'", false},
              {Then::Stop, "b_owner varchar(20)", "'inny'", false},
              // On MySQL, where the run's stawka_vat has these, only its session tells.
              {Then::Reset, "id_stawki_vat integer, nazwa varchar(50), wartosc integer, domyslna integer", "1,'x',0,0",
               false},
              {Then::AnswerLost, nullptr, nullptr, false},
              // The held CREATE reaches the server after the other's, fails there, its answer lost.
              {Then::Released, "id_stawki_vat integer, nazwa varchar(50), wartosc integer, domyslna integer", "1,'x',0,0",
               false},
              {Then::StopOutOfReach, nullptr, nullptr, false},
              {Then::StopAtCreate, nullptr, nullptr, false},
              {Then::ResetAtCreate, nullptr, nullptr, false},  // out of reach too
              {Then::Reset, "b_owner varchar(20)", "'inny'", true},
              {Then::Stop, "b_owner varchar(20)", "'inny'", true}};
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  for (const auto& row : rows) {
    const bool atCreate = row.then >= Then::StopAtCreate || row.heldAtCreate;
    if ((atCreate && mysql) || (row.then == Then::Released && !mysql)) continue;  // held at stawka_vat above
    DbConnectionInfo info = NewDatabase();
    const wxString direct = BuildConnectionString(info);
    TcpRelay relay(info.server, info.port);
    info.server = "127.0.0.1";
    info.port = relay.port();
    if (row.then == Then::AnswerLost) {
      relay.CutOnceSent("stawka_vat (id_stawki_vat", TcpRelay::AfterMarker::Reset);
    } else {
      relay.HoldOnceSent(TcpRelay::Sender::Client, row.heldAtCreate              ? "firma (id_firmy"
                                                   : mysql || atCreate ? "stawka_vat (id_stawki_vat"
                                                                       : "COMMIT");
    }
    veldrix::test::WorkerEventRecorder sink;
    auto control = std::make_shared<DbWorkerControl>(1000);
    ASSERT_NE(StartDbWorker(&sink, false, BuildConnectionString(info), control), nullptr);
    SQLData observer(direct);
    ASSERT_TRUE(observer.IniciujBazeDanych()) << observer.lastError;
    std::atomic<bool> done{false};
    std::thread other;
    if (row.then != Then::AnswerLost) {
      const auto held = std::chrono::steady_clock::now();
      while (sink.last().kind != DbWorkerServerSilent && veldrix::test::SecondsSince(held) < 60) wxMilliSleep(50);
      // On PostgreSQL its CREATE waits for the run's transaction to end.
      if (row.columns) {
        other = std::thread([&] {
          SQLData db(direct);
          db.IniciujBazeDanych();
          db.InsertData("create table " + table + " (" + row.columns + ")");
          db.InsertData("insert into " + table + " values (" + row.values + ")");
          done = true;
        });
        WaitUntilBlocked(observer, [&] { return done.load(); });
      }
      if (row.then >= Then::StopOutOfReach && !row.heldAtCreate) relay.SetAccepting(false);
      if (row.then == Then::Reset || row.then == Then::ResetAtCreate) relay.ResetConnections();
      if (row.then == Then::Released) {
        relay.PassHeldOnceAnswered("zwolnij", true);
        SQLData helper(BuildConnectionString(info));
        EXPECT_TRUE(helper.IniciujBazeDanych() && !helper.FrameData("select 'zwolnij'").empty()) << helper.lastError;
      } else if (row.then != Then::Reset && row.then != Then::ResetAtCreate) {
        control->Stop();
      }
    }
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_TRUE(sink.WaitForEnd());
    if (other.joinable()) other.join();
    workers_.WaitUntilIdle();
    const wxString told = sink.last().text;
    EXPECT_EQ(sink.last().kind, DbWorkerError) << told;
    // Each server text once, led by its statement's name or not.
    const wxArrayString lines = wxSplit(told, '\n');
    for (size_t i = 0; i < lines.size(); ++i) {
      for (size_t j = i + 1; j < lines.size() && lines[i].length() > 30; ++j) {
        EXPECT_FALSE(lines[j].length() > 30 && (lines[j].Contains(lines[i]) || lines[i].Contains(lines[j]))) << told;
      }
    }
    EXPECT_FALSE(atCreate && (told.BeforeFirst('\n').Contains(wxString::FromUTF8("mogą")) ||
                              veldrix::test::SecondsSince(stopped) > 10)) << told;
    const wxString tables = wxString("select count(*) from information_schema.tables where table_schema=") +
                            (mysql ? "database()" : "current_schema()");
    if (row.then == Then::AnswerLost) {
      EXPECT_EQ(observer.FrameData(tables)[0] == "0", !mysql) << told;
      if (mysql) {
        EXPECT_TRUE(told.BeforeFirst('\n').Contains("tabela stawka_vat")) << told;
      }
    }
    if (!row.columns) continue;
    EXPECT_EQ(wxJoin(observer.FrameData("select count(*) from " + table), ' '), "1") << told;
    // On PostgreSQL held at the COMMIT the other CREATE may end only after the
    // clean-up has looked. What stands is named, the database never called empty.
    if (mysql || row.heldAtCreate) {
      EXPECT_TRUE(told.BeforeFirst('\n').Contains(table)) << told;
      EXPECT_FALSE(control->LeftEmpty()) << told;
    }
  }
}

// A create that fails at a module's upgrade step drops the module's table, whatever
// the run's own steps did to its columns, and says that nothing of the run is left,
// also where the server's process list tells no query ids (as MySQL's). Where a
// step's change of the structure stored the create script's row before the failure
// (MySQL), that table stays with its row, named: nothing proves the row the run's.
TEST_P(WorkerOnServer, TheCleanUpDropsATableTheRunsOwnStepsChanged) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  const wxString module = veldrix::JoinPath(folders_.programFolder(), "Moduly", "Z");
  const char* const rows[][3] = {{"(id INTEGER)", "ADD COLUMN a INTEGER, ADD COLUMN b INTEGER", nullptr},
                                 {"(id INTEGER)", "RENAME COLUMN id TO ident", nullptr},
                                 {"AS SELECT 1 AS id", "ADD COLUMN c INTEGER", "without query ids"},
                                 {R"J((id INTEGER, b INTEGER)"}],
                                      "inserts":[{"name":"w","sql":"INSERT INTO z_tab VALUES (1, 2))J",
                                  "DROP COLUMN b", nullptr}};
  for (const auto& row : rows) {
    veldrix::test::WriteText(veldrix::JoinPath(module, "baza.json"), R"J({"version":"1","tables":[{"name":"z_tab",
                             "sql":"CREATE TABLE z_tab )J" + std::string(row[0]) + "\"}]}");
    veldrix::test::WriteText(veldrix::JoinPath(module, "baza_aktualizacja.json"), R"J({"module":"z","updates":[
                             {"version":"1.1","statements":[{"name":"s","sql":"ALTER TABLE z_tab )J" +
                                 std::string(row[1]) + R"J("},{"name":"zly","sql":"nonsense"}]}]})J");
    DbConnectionInfo info = NewDatabase();
    SQLData observer(BuildConnectionString(info));
    veldrix::test::TcpRelay relay(info.server, info.port);
    if (row[2]) relay.RewriteSent("query_id from", "query_ix from");
    info.server = "127.0.0.1";
    info.port = relay.port();
    const wxString lead = veldrix::test::RunWorker(false, BuildConnectionString(info), workers_).back().text;
    ASSERT_TRUE(observer.IniciujBazeDanych()) << observer.lastError;
    const bool stays = GetParam().engine == std::string("MySQL") && wxString(row[0]).Contains("INSERT");
    EXPECT_EQ(TableExists(&observer, "z_tab"), stays) << lead;
    EXPECT_EQ(lead.BeforeFirst('\n').Contains("z_tab"), stays) << lead;
    EXPECT_FALSE(lead.Contains(wxString::FromUTF8("mogą"))) << lead;
    // What the steps changed is the program's still: "Utwórz" completes around it.
    EXPECT_FALSE(lead.Contains(wxString::FromUTF8("Zanim uruchomisz"))) << lead;
  }
}

// Whether the database is free of another session's structure lock within the
// seconds, as the test of the configuration window tells it.
bool FreedWithin(const DbConnectionInfo& info, double seconds) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    DatabaseProbeResult probe;
    wxString error;
    if (ProbeDatabase(info, &probe, &error) && probe.status != StructureBusyStatus()) return true;
    if (veldrix::test::SecondsSince(start) > seconds) return false;
    wxMilliSleep(100);
  }
}

// The connection record of the database reached through the relay.
wxString Through(DbConnectionInfo info, const veldrix::test::TcpRelay& relay) {
  info.server = "127.0.0.1";
  info.port = relay.port();
  return BuildConnectionString(info);
}

// Two workstations give one database its structure at once, one over a slow link:
// one runs, the other is refused before it changes anything, naming the first as
// the server knows it, and the test says so meanwhile; the database ends whole with
// one version row.
TEST_P(WorkerOnServer, OneStructureChangeOfADatabaseRunsAtATime) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  const DbConnectionInfo info = NewDatabase();
  veldrix::test::TcpRelay relay(info.server, info.port);
  relay.DelayAnswers(std::chrono::milliseconds(150));
  veldrix::test::WorkerEventRecorder first, second;
  ASSERT_NE(StartDbWorker(&first, false, Through(info, relay)), nullptr);
  const auto start = std::chrono::steady_clock::now();
  while (first.events().size() < 4 && veldrix::test::SecondsSince(start) < 60) wxMilliSleep(50);
  DatabaseProbeResult probe;
  wxString error;
  ASSERT_TRUE(ProbeDatabase(info, &probe, &error)) << error;
  EXPECT_EQ(probe.status, StructureBusyStatus());
  EXPECT_TRUE(error.Contains("127.0.0.1")) << error;
  ASSERT_NE(StartDbWorker(&second, false, BuildConnectionString(info)), nullptr);
  ASSERT_TRUE(second.WaitForEnd());
  EXPECT_EQ(second.events().size(), 1u) << "the refused run must change nothing";
  EXPECT_EQ(second.last().kind, DbWorkerError);
  EXPECT_TRUE(second.last().text.Contains("127.0.0.1")) << second.last().text;
  ASSERT_TRUE(first.WaitForEnd(180));
  EXPECT_EQ(first.last().kind, DbWorkerInformation) << first.last().text;
  workers_.WaitUntilIdle();
  ASSERT_TRUE(ProbeDatabase(info, &probe, &error)) << error;
  EXPECT_EQ(probe.status, "Baza poprawna");
  SQLData db(BuildConnectionString(info));
  ASSERT_TRUE(db.IniciujBazeDanych()) << db.lastError;
  EXPECT_EQ(wxJoin(db.FrameData("select count(*) from baza"), ' '), "1");
}

#ifdef VELDRIX_CREATE_CHILD
// A workstation killed while it holds the database frees it at once; one cut off,
// once the server has waited for it the session's idle bound (short here). The next
// run completes the structure, and the cut-off run, given up at last, drops none of
// it.
TEST_P(WorkerOnServer, AWorkstationKilledOrCutOffFreesTheDatabase) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  for (const bool killed : {true, false}) {
    const DbConnectionInfo info = NewDatabase();
    const wxString direct = BuildConnectionString(info);
    veldrix::test::TcpRelay relay(info.server, info.port);
    veldrix::test::WorkerEventRecorder cutOff;
    const auto control = std::make_shared<DbWorkerControl>(1000, 3);
    std::unique_ptr<veldrix::test::StoppedChild> child;
    if (killed) {
      child = std::make_unique<veldrix::test::StoppedChild>(std::vector<std::string>{
          VELDRIX_CREATE_CHILD, folders_.programFolder().utf8_string(), direct.utf8_string(),
          "database creation statement", "3"});
      ASSERT_TRUE(child->stopped());
    } else {
      relay.HoldOnceSent(veldrix::test::TcpRelay::Sender::Client, "stawka_vat (id_stawki_vat");
      ASSERT_NE(StartDbWorker(&cutOff, false, Through(info, relay), control), nullptr);
      const auto start = std::chrono::steady_clock::now();
      while (cutOff.last().kind != DbWorkerServerSilent && veldrix::test::SecondsSince(start) < 60) wxMilliSleep(50);
    }
    EXPECT_FALSE(FreedWithin(info, 0)) << killed;
    const auto gone = std::chrono::steady_clock::now();
    if (killed) {
      child->Kill();
    } else {
      relay.CutConnections();
    }
    EXPECT_TRUE(FreedWithin(info, killed ? 5 : 3 + 10)) << killed;
    EXPECT_LT(veldrix::test::SecondsSince(gone), killed ? 5 : 3 + 10) << killed;
    veldrix::test::WorkerEventRecorder next;
    ASSERT_NE(StartDbWorker(&next, false, direct), nullptr);
    ASSERT_TRUE(next.WaitForEnd());
    EXPECT_EQ(next.last().kind, DbWorkerInformation) << killed << next.last().text;
    if (!killed) {
      control->Stop();
      ASSERT_TRUE(cutOff.WaitForEnd());
      workers_.WaitUntilIdle();
      // Completed by the next run meanwhile: said so, and not one to drop.
      EXPECT_TRUE(cutOff.last().text.BeforeFirst('\n').Contains(wxString::FromUTF8("zapisaną wersję")))
          << cutOff.last().text;
      EXPECT_FALSE(control->LeftEmpty());
    }
    DatabaseProbeResult probe;
    wxString error;
    ASSERT_TRUE(ProbeDatabase(info, &probe, &error)) << error;
    EXPECT_EQ(probe.status, "Baza poprawna") << killed << cutOff.last().text;
  }
}

// A create killed at each of its rows, its version row's included: the server keeps
// none of them, the test never calls the database sound, and the next run completes
// it, each row once.
TEST_P(WorkerOnServer, ACreateKilledAtItsRowsIsNeverCalledSound) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  BazaSkrypt script;
  ASSERT_EQ(LoadCreateScript(GetParam().engine, veldrix::JoinPath(folders_.programFolder(), "baza.json"), &script),
            ScriptLoaded);
  int structure = 0;
  for (size_t i = 0; i < script.GetCount(); ++i) structure += script.kinds[i] != ScriptStatementInsert;
  for (int row = 1; row <= static_cast<int>(script.GetCount()) - structure; ++row) {
    const DbConnectionInfo info = NewDatabase();
    const wxString direct = BuildConnectionString(info);
    {
      veldrix::test::StoppedChild child({VELDRIX_CREATE_CHILD, folders_.programFolder().utf8_string(),
                                         direct.utf8_string(), "database creation statement",
                                         std::to_string(structure + row)});
      ASSERT_TRUE(child.stopped()) << row;
    }
    ASSERT_TRUE(FreedWithin(info, 10));
    DatabaseProbeResult probe;
    wxString error;
    ASSERT_TRUE(ProbeDatabase(info, &probe, &error)) << error;
    EXPECT_NE(probe.status, "Baza poprawna") << row;
    ASSERT_EQ(veldrix::test::RunWorker(false, direct, workers_).back().kind, DbWorkerInformation) << row;
    SQLData db(direct);
    ASSERT_TRUE(db.IniciujBazeDanych()) << db.lastError;
    EXPECT_EQ(wxJoin(db.FrameData("select count(*) from baza union all select count(*) from veldrix_roles"), ' '),
              "1 2") << row;
  }
}

// An upgrade whose statement waits for another client's open transaction on its
// table (held past every bound here, until the run has ended) gives each wait up
// after a try, so a third client's read of the table goes through while the run
// still holds the database; it fails once its bound has passed, long before the
// holder lets go, naming the table (on PostgreSQL who holds it too) and changing
// nothing. A workstation killed while it waits frees the database, one cut off
// once the session's idle bound has passed, long before the holder lets go.
TEST_P(WorkerOnServer, AStatementWaitsForAnotherClientsTableOnlyWithinABound) {
  const bool mysql = GetParam().engine == std::string("MySQL");
  DbConnectionInfo info;
  const wxString direct = CreateWithModuleTable("CREATE TABLE z_tab (id INTEGER)", &info);
  veldrix::test::WriteText(veldrix::JoinPath(veldrix::JoinPath(folders_.programFolder(), "Moduly", "Z"),
                                             "baza_aktualizacja.json"),
                           R"J({"module":"z","updates":[{"version":"1.1","statements":[
      {"name":"b","sql":"ALTER TABLE z_tab ADD COLUMN b INTEGER"},
      {"name":"baza_modul","sql":"update baza_modul set wersja=@wersja where modul=@modul"}]}]})J");
  constexpr int kBound = 8;
  constexpr int kIdle = 3;
  enum class Then { GivesUp, Killed, CutOff };
  for (const Then then : {Then::GivesUp, Then::Killed, Then::CutOff}) {
    SQLData reader(direct), observer(direct), third(direct);
    ASSERT_TRUE(reader.IniciujBazeDanych() && observer.IniciujBazeDanych() && third.IniciujBazeDanych());
    reader.StartTransaction();
    ASSERT_FALSE(reader.FrameData("select count(*) from z_tab").empty()) << reader.lastError;
    veldrix::test::TcpRelay relay(info.server, info.port);
    veldrix::test::WorkerEventRecorder sink;
    const auto control = std::make_shared<DbWorkerControl>(RunWaitBounds::kTryMs + 1000, kIdle, kBound);
    std::unique_ptr<veldrix::test::StoppedChild> child;
    if (then == Then::Killed) {
      child = std::make_unique<veldrix::test::StoppedChild>(
          std::vector<std::string>{VELDRIX_CREATE_CHILD, "--update", folders_.programFolder().utf8_string(),
                                   direct.utf8_string()},
          false);
    } else {
      ASSERT_NE(StartDbWorker(&sink, true, then == Then::CutOff ? Through(info, relay) : direct, control), nullptr);
    }
    WaitUntilBlocked(observer, [&] { return sink.last().progress >= DbWorkerProgressEnd; });
    EXPECT_FALSE(third.FrameData("select count(*) from z_tab").empty()) << third.lastError;
    // The read queued behind the run's try went through while the run still tries.
    EXPECT_FALSE(FreedWithin(info, 0)) << "a read queued behind the run";
    if (then == Then::GivesUp) {
      ASSERT_TRUE(sink.WaitForEnd());
      const wxString lead = sink.last().text.BeforeFirst('\n');
      EXPECT_TRUE(lead.Contains("z_tab") && lead.Contains(wxString::FromUTF8("„Aktualizuj”"))) << sink.last().text;
      EXPECT_TRUE(mysql || lead.Contains("127.0.0.1")) << lead;
      EXPECT_TRUE(FreedWithin(info, 0));
    } else {
      if (then == Then::Killed) {
        child->Kill();
      } else {
        relay.CutConnections();
      }
      // Without its idle bound the server would keep a session cut off for hours.
      EXPECT_TRUE(FreedWithin(info, 50));
      if (then == Then::CutOff) {
        control->Stop();
        ASSERT_TRUE(sink.WaitForEnd());
      }
    }
    reader.RollbackTransaction();
    workers_.WaitUntilIdle();
    EXPECT_FALSE(observer.ColumnExists("z_tab", "b"));
  }
}
#endif

// A step's text of two statements whose second waits for another client's lock on
// z_b. Held until the run tells it waits, then let go: each statement runs once (a
// row once, each column added) and the module reaches its version. Held past the
// run's bound: the run ends long before the holder lets go, its box names what
// stays, and "Aktualizuj" again completes the step. The waiting line and the box
// name z_b, the table held, with its holder where the server tells it. Stopped by
// the user as the holder lets go: told as the user's stop of that wait.
TEST_P(WorkerOnServer, EachStatementOfATextRunsOnceWhateverItsSecondWaitsFor) {
  const bool mysql = GetParam().engine == std::string("MySQL");
  const wxString module = veldrix::JoinPath(folders_.programFolder(), "Moduly", "Z");
  veldrix::test::WriteText(veldrix::JoinPath(module, "baza.json"), R"J({"version":"1","tables":[
      {"name":"a","sql":"CREATE TABLE z_a (id INTEGER)"},{"name":"b","sql":"CREATE TABLE z_b (id INTEGER PRIMARY KEY)"}]})J");
  enum class Then { LetGo, HeldPast, StoppedAsLetGo };
  for (const bool alter : {false, true}) {
    for (const Then then : {Then::LetGo, Then::HeldPast, Then::StoppedAsLetGo}) {
      const bool pastTheBound = then != Then::LetGo;
      const std::string text = alter ? "ALTER TABLE z_a ADD COLUMN c INTEGER; ALTER TABLE z_b ADD COLUMN c INTEGER"
                                     : "INSERT INTO z_a (id) VALUES (1); INSERT INTO z_b (id) VALUES (1)";
      veldrix::test::WriteText(veldrix::JoinPath(module, "baza_aktualizacja.json"),
                               R"J({"module":"z","updates":[]})J");
      DbConnectionInfo info;
      const wxString direct = CreateProgramDatabase(&info);
      veldrix::test::WriteText(veldrix::JoinPath(module, "baza_aktualizacja.json"),
                               R"J({"module":"z","updates":[{"version":"1.1","statements":[{"name":"dwa","sql":")J" +
                                   text + R"J("},{"name":"baza_modul",
                                   "sql":"update baza_modul set wersja=@wersja where modul=@modul"}]}]})J");
      SQLData holder(direct), db(direct);
      ASSERT_TRUE(holder.IniciujBazeDanych() && db.IniciujBazeDanych()) << holder.lastError << db.lastError;
      holder.StartTransaction();
      // A row's lock (InnoDB's next-key lock), a table's, or a read's hold on its definition.
      const wxString hold = alter ? "select count(*) from z_b" : mysql ? "select id from z_b for update"
                                                                       : "lock table z_b in share mode";
      holder.FrameData(hold);
      ASSERT_FALSE(holder.errorFlag) << holder.lastError;
      veldrix::test::WorkerEventRecorder sink;
      const auto control = std::make_shared<DbWorkerControl>(60000, 60, 4);
      ASSERT_NE(StartDbWorker(&sink, true, direct, control), nullptr);
      wxString waiting;
      const auto start = std::chrono::steady_clock::now();
      while (waiting.empty() && sink.last().progress < DbWorkerProgressEnd && veldrix::test::SecondsSince(start) < 60) {
        for (const auto& event : sink.events()) {
          if (event.kind == DbWorkerLockWait) waiting = event.text;
        }
        wxMilliSleep(20);
      }
      EXPECT_TRUE(waiting.Contains("z_b") && !waiting.Contains("z_a")) << waiting;
      if (then == Then::StoppedAsLetGo) control->Stop();
      if (then != Then::HeldPast) holder.RollbackTransaction();
      ASSERT_TRUE(sink.WaitForEnd(60)) << "the run waits for its holder";
      workers_.WaitUntilIdle();
      const wxString lead = sink.last().text.BeforeFirst('\n');
      if (then == Then::StoppedAsLetGo) {
        EXPECT_EQ(sink.last().kind, DbWorkerError) << sink.last().text;
        EXPECT_FALSE(sink.last().text.Contains("nie odpowiada")) << sink.last().text;
        EXPECT_EQ(veldrix::test::RunWorker(true, direct, workers_).back().kind, DbWorkerInformation);
      } else if (pastTheBound) {
        EXPECT_EQ(sink.last().kind, DbWorkerError) << sink.last().text;
        EXPECT_TRUE(lead.Contains("z_b")) << lead;
        // What stays of the text: on MySQL the first column, committed by its ALTER.
        EXPECT_EQ(lead.Contains("z_a"), mysql && alter) << lead;
        // The holder as the server tells it: InnoDB tells a row's, not a definition's.
        EXPECT_EQ(lead.Contains("127.0.0.1"), !mysql || !alter) << lead;
        holder.RollbackTransaction();
        EXPECT_EQ(veldrix::test::RunWorker(true, direct, workers_).back().kind, DbWorkerInformation);
      } else {
        EXPECT_EQ(sink.last().kind, DbWorkerInformation) << sink.last().text;
      }
      if (alter) {
        EXPECT_TRUE(db.ColumnExists("z_a", "c") && db.ColumnExists("z_b", "c")) << pastTheBound;
      } else {
        EXPECT_EQ(wxJoin(db.FrameData("select count(*) from z_a union all select count(*) from z_b"), ' '), "1 1")
            << pastTheBound;
      }
      EXPECT_NEAR(veldrix::test::ModuleVersion(&db, "z"), 1.1, 1e-6) << alter << pastTheBound;
    }
  }
}

// MariaDB: an INSERT whose trigger writes into a table another client holds waits
// for that table's definition, which the server does not name: the box names no
// table then, never the INSERT's own.
TEST_P(WorkerOnServer, AWaitTheServerDoesNotPlaceNamesNoTable) {
  if (GetParam().engine != std::string("MySQL")) GTEST_SKIP() << "a wait for a definition, told by its state";
  DbConnectionInfo info;
  const wxString direct = CreateWithModuleTable("CREATE TABLE z_c (id INTEGER)", &info);
  SQLData db(direct), holder(direct);
  ASSERT_TRUE(db.IniciujBazeDanych() && holder.IniciujBazeDanych()) << db.lastError << holder.lastError;
  for (const char* sql : {"CREATE TABLE z_l (id INTEGER)",
                          "CREATE TRIGGER z_ct AFTER INSERT ON z_c FOR EACH ROW INSERT INTO z_l VALUES (NEW.id)"}) {
    ASSERT_GE(db.InsertData(sql), 0) << db.lastError;
  }
  veldrix::test::WriteText(veldrix::JoinPath(veldrix::JoinPath(folders_.programFolder(), "Moduly", "Z"), "baza_aktualizacja.json"),
                           R"J({"module":"z","updates":[{"version":"1.1","statements":[
      {"name":"w","sql":"INSERT INTO z_c (id) VALUES (1)"},
      {"name":"baza_modul","sql":"update baza_modul set wersja=@wersja where modul=@modul"}]}]})J");
  ASSERT_GE(holder.InsertData("LOCK TABLES z_l WRITE"), 0) << holder.lastError;
  veldrix::test::WorkerEventRecorder sink;
  ASSERT_NE(StartDbWorker(&sink, true, direct, std::make_shared<DbWorkerControl>(60000, 60, 3)), nullptr);
  const bool ended = sink.WaitForEnd(50);
  holder.InsertData("UNLOCK TABLES");
  ASSERT_TRUE(ended || sink.WaitForEnd()) << "the run waited for the lock's holder";
  workers_.WaitUntilIdle();
  EXPECT_EQ(sink.last().kind, DbWorkerError) << sink.last().text;
  EXPECT_FALSE(sink.last().text.BeforeFirst('\n').Contains("z_c")) << sink.last().text;
}

// A create whose due step stores the module's rows (on MySQL a change of the
// structure of a table written to before) and then fails is completed by the next
// "Utwórz" once the step is mended: each row once, in a table without a unique key
// and with its statement labelled otherwise than its table too. A completion over a
// table holding one row of a multi-row INSERT writes the other rows, a key taken too
// (a text ending with a backslash; on PostgreSQL one dollar-quoted holding "), ("), as
// does an INSERT IGNORE or ON CONFLICT DO NOTHING naming the table with its schema;
// one not told row by row that meets a taken key fails the run, naming it.
TEST_P(WorkerOnServer, ACompletionWritesEachRowOfTheScriptsOnce) {
  const bool mysql = GetParam().engine == std::string("MySQL");
  const wxString module = veldrix::JoinPath(folders_.programFolder(), "Moduly", "Z");
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  const std::string id = mysql ? "id INTEGER AUTO_INCREMENT PRIMARY KEY" : "id SERIAL PRIMARY KEY";
  for (const std::string label : {"z_slownik", "t"}) {
    veldrix::test::WriteText(veldrix::JoinPath(module, "baza.json"),
                             R"J({"version":"1","tables":[{"name":")J" + label +
                                 R"J(","sql":"CREATE TABLE z_slownik ()J" + id + R"J(, nazwa VARCHAR(20))"}],
        "inserts":[{"name":"w","sql":"INSERT INTO z_slownik (nazwa) VALUES ('Pierwszy')"}]})J");
    std::string steps = R"J({"module":"z","updates":[{"version":"1.1","statements":[
        {"name":"k","sql":"ALTER TABLE z_slownik ADD COLUMN kod INTEGER"},{"name":"zly","sql":"nonsense"}]}]})J";
    veldrix::test::WriteText(veldrix::JoinPath(module, "baza_aktualizacja.json"), steps);
    const wxString direct = BuildConnectionString(NewDatabase());
    const auto failed = veldrix::test::RunWorker(false, direct, workers_).back();
    EXPECT_EQ(failed.kind, DbWorkerError) << failed.text;
    steps.replace(steps.find("nonsense"), 8, "select 1");
    veldrix::test::WriteText(veldrix::JoinPath(module, "baza_aktualizacja.json"), steps);
    const auto done = veldrix::test::RunWorker(false, direct, workers_).back();
    EXPECT_EQ(done.kind, DbWorkerInformation) << label << failed.text << "\n" << done.text;
    SQLData db(direct);
    ASSERT_TRUE(db.IniciujBazeDanych()) << db.lastError;
    EXPECT_EQ(wxJoin(db.FrameData("select count(*) from z_slownik union all select count(*) from veldrix_roles"), ' '),
              "1 2") << label;
  }
  // Values of another type than their column, or left to its default, leave the row
  // to its key; a text is the same only byte for byte (a blank after it too, but
  // where its column drops it), a number as its column holds it.
  const DbConnectionInfo info = NewDatabase();
  const std::string second = mysql ? "'druga'" : "$$b), ($$";
  const std::string ignore =
      mysql ? "INSERT IGNORE INTO `" + info.database.ToStdString() + "`.z_q (kod) VALUES ('A'), ('B')"
            : "INSERT INTO public.z_q (kod) VALUES ('A'), ('B') ON CONFLICT DO NOTHING";
  veldrix::test::WriteText(veldrix::JoinPath(module, "baza.json"), R"J({"version":"1","tables":[
      {"name":"t","sql":"CREATE TABLE z_kod (kod VARCHAR(9) PRIMARY KEY, n VARCHAR(9), d INTEGER DEFAULT 7)"},
      {"name":"u","sql":"CREATE TABLE z_txt (t VARCHAR(9))"},{"name":"n","sql":"CREATE TABLE z_num (c DECIMAL(9,2))"},
      {"name":"f","sql":"CREATE TABLE z_f (f FLOAT(4), t VARCHAR(9), c CHAR(3), v VARCHAR(3))"},
      {"name":"b","sql":"CREATE TABLE z_bs (kod VARCHAR(9) PRIMARY KEY, n VARCHAR(9))"},
      {"name":"q","sql":"CREATE TABLE z_q (kod VARCHAR(9))"}],
      "inserts":[{"name":"w","sql":"INSERT INTO z_kod (kod, n, d) VALUES ('A', 5, DEFAULT), ('B', 6, 1), ('C', NULL, 2)"},
                 {"name":"x","sql":"INSERT INTO z_txt (t) VALUES ('05'), (5), ('A'), ('a')"},
                 {"name":"y","sql":"INSERT INTO z_num (c) VALUES (2.5), (3)"},
                 {"name":"z","sql":"INSERT INTO z_f (f, t, c, v) VALUES (0.1, 'a', 'a ', 'abc  '), (0.1, 'a ', 'a', 'abc'), (1.5, 'a', 'a', 'abc')"},
                 {"name":"wb","sql":"INSERT INTO z_bs (kod, n) VALUES ('A', 'C:\\'), ('B', )J" + second +
                     R"J(), ('C', 'c')"},
                 {"name":"wq","sql":")J" + ignore + R"J("}]})J");
  veldrix::test::WriteText(veldrix::JoinPath(module, "baza_aktualizacja.json"), R"J({"module":"z","updates":[]})J");
  const wxString selects = veldrix::JoinPath(module + "s", "baza.json");
  const std::string select = R"J({"version":"1","tables":[
      {"name":"s","sql":"CREATE TABLE z_sel (kod VARCHAR(9) PRIMARY KEY)"}],"inserts":[{"name":"wsel","sql":"INSERT )J";
  const std::string rows = "INTO z_sel (kod) SELECT 'A' UNION ALL SELECT 'B'";
  veldrix::test::WriteText(selects, select + rows + R"J("}]})J");
  const wxString direct = BuildConnectionString(info);
  SQLData db(direct);
  ASSERT_TRUE(db.IniciujBazeDanych()) << db.lastError;
  for (const char* sql : {"CREATE TABLE z_kod (kod VARCHAR(9) PRIMARY KEY, n VARCHAR(9), d INTEGER DEFAULT 7)",
                          "INSERT INTO z_kod (kod) VALUES ('A')", "CREATE TABLE z_txt (t VARCHAR(9))",
                          "INSERT INTO z_txt (t) VALUES ('05'), ('A')", "CREATE TABLE z_num (c DECIMAL(9,2))",
                          "INSERT INTO z_num (c) VALUES (2.50)", "CREATE TABLE z_f (f FLOAT(4), t VARCHAR(9), c CHAR(3), v VARCHAR(3))",
                          "INSERT INTO z_f (f, t, c, v) VALUES (0.1, 'a', 'a', 'abc')",
                          "CREATE TABLE z_bs (kod VARCHAR(9) PRIMARY KEY, n VARCHAR(9))",
                          "INSERT INTO z_bs VALUES ('A', 'x')", "CREATE TABLE z_q (kod VARCHAR(9))",
                          "INSERT INTO z_q VALUES ('A')",
                          "CREATE TABLE z_sel (kod VARCHAR(9) PRIMARY KEY)", "INSERT INTO z_sel VALUES ('A')"}) {
    ASSERT_GE(db.InsertData(sql), 0) << db.lastError;
  }
  const auto refused = veldrix::test::RunWorker(false, direct, workers_).back();
  EXPECT_EQ(refused.kind, DbWorkerError) << refused.text;
  EXPECT_TRUE(refused.text.Contains("wsel") && refused.text.Contains("z_sel")) << refused.text;
  EXPECT_EQ(wxJoin(db.FrameData("select count(*) from z_sel union all select count(*) from z_bs"), ' '), "1 1");
  veldrix::test::WriteText(selects,
                           select + (mysql ? "IGNORE " + rows : rows + " ON CONFLICT DO NOTHING") + R"J("}]})J");
  const auto done = veldrix::test::RunWorker(false, direct, workers_).back();
  EXPECT_EQ(done.kind, DbWorkerInformation) << done.text;
  EXPECT_EQ(wxJoin(db.FrameData("select kod from z_kod order by kod"), ' '), "A B C");
  EXPECT_EQ(wxJoin(db.FrameData("select count(*) from z_txt union all select count(*) from z_num union all "
                                "select count(*) from z_f"),
                   ' '),
            "4 2 3");
  EXPECT_EQ(wxJoin(db.FrameData("select n from z_bs order by kod"), '|'), mysql ? "x|druga|c" : "x|b), (|c");
  EXPECT_EQ(wxJoin(db.FrameData("select kod from z_q union all select kod from z_sel order by kod"), ' '), "A A B B");

  // A column named after its table (MySQL) is compared as any other; a text too long
  // for its column is refused, as a create refuses it, never taken for a shorter one.
  const wxString again = BuildConnectionString(NewDatabase());
  SQLData other(again);
  ASSERT_TRUE(other.IniciujBazeDanych()) << other.lastError;
  for (const char* sql : {"CREATE TABLE z_len (v VARCHAR(3), t VARCHAR(9))", "INSERT INTO z_len VALUES ('abc', 'A')"}) {
    ASSERT_GE(other.InsertData(sql), 0) << other.lastError;
  }
  for (const std::string row : {"(v) VALUES ('abcd')", mysql ? "(z_len.v, z_len.t) VALUES ('abc  ', 'A')"
                                                                : "(v, t) VALUES ('abc  ', 'A')"}) {
    veldrix::test::WriteText(veldrix::JoinPath(module, "baza.json"), R"J({"version":"1","tables":[
        {"name":"t","sql":"CREATE TABLE z_len (v VARCHAR(3), t VARCHAR(9))"}],
        "inserts":[{"name":"w","sql":"INSERT INTO z_len )J" + row + R"J("}]})J");
    const auto end = veldrix::test::RunWorker(false, again, workers_).back();
    EXPECT_EQ(end.kind, row.find("abcd") == std::string::npos ? DbWorkerInformation : DbWorkerError) << end.text;
  }
  EXPECT_EQ(wxJoin(other.FrameData("select count(*) from z_len"), ' '), "1");
}

// MySQL: a create whose CREATE VIEW went through but lost its answer, and so
// failed, names the view and says to remove it first, promising no completion
// around it; "Utwórz" again is refused before anything, naming it, and builds the
// structure once it is gone. On PostgreSQL the rollback took the view too.
TEST_P(WorkerOnServer, AViewWhoseAnswerWasLostIsNamedUntilRemoved) {
  const bool mysql = GetParam().engine == std::string("MySQL");
  const wxString module = veldrix::JoinPath(folders_.programFolder(), "Moduly", "Z");
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  veldrix::test::WriteText(veldrix::JoinPath(module, "baza.json"), R"J({"version":"1",
      "tables":[{"name":"t","sql":"CREATE TABLE z_tab (id INTEGER)"}],
      "views":[{"name":"v","sql":"CREATE VIEW z_v AS SELECT id FROM z_tab"}]})J");
  veldrix::test::WriteText(veldrix::JoinPath(module, "baza_aktualizacja.json"), R"J({"module":"z","updates":[]})J");
  const DbConnectionInfo info = NewDatabase();
  veldrix::test::TcpRelay relay(info.server, info.port);
  relay.CutOnceSent("VIEW z_v AS", veldrix::test::TcpRelay::AfterMarker::Reset);
  const wxString lost = veldrix::test::RunWorker(false, Through(info, relay), workers_).back().text;
  const wxString lead = lost.BeforeFirst('\n');
  EXPECT_EQ(lead.Contains("z_v") && lead.Contains("DROP VIEW"), mysql) << lost;
  // One view: neither a table's drop nor several names asked for.
  EXPECT_FALSE(lead.Contains("DROP TABLE") || lead.Contains(wxString::FromUTF8("ich nazwy"))) << lost;
  EXPECT_FALSE(lead.Contains(wxString::FromUTF8("„Utwórz” uruchomione ponownie dokończy"))) << lost;
  const wxString direct = BuildConnectionString(info);
  const auto again = veldrix::test::RunWorker(false, direct, workers_).back();
  EXPECT_EQ(again.kind, mysql ? DbWorkerError : DbWorkerInformation) << again.text;
  if (!mysql) return;
  EXPECT_TRUE(again.text.BeforeFirst('\n').Contains("z_v")) << again.text;
  SQLData db(direct);
  ASSERT_TRUE(db.IniciujBazeDanych()) << db.lastError;
  EXPECT_FALSE(TableExists(&db, "baza"));
  ASSERT_GE(db.InsertData("DROP VIEW z_v"), 0) << db.lastError;
  const auto built = veldrix::test::RunWorker(false, direct, workers_).back();
  EXPECT_EQ(built.kind, DbWorkerInformation) << built.text;
}

// What another run left, or another program made: tables of the program's columns
// with the role rows and no base table are completed, the rows kept once; another
// program's table of a program table's name, sharing one column, is named and
// refused before anything changes.
TEST_P(WorkerOnServer, CompletesAroundTheProgramsOwnTablesAndRefusesAnothersTable) {
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  BazaSkrypt script;
  ASSERT_EQ(LoadCreateScript(GetParam().engine, veldrix::JoinPath(folders_.programFolder(), "baza.json"), &script),
            ScriptLoaded);
  for (const bool foreign : {false, true}) {
    const DbConnectionInfo info = NewDatabase();
    SQLData db(BuildConnectionString(info));
    ASSERT_TRUE(db.IniciujBazeDanych()) << db.lastError;
    if (foreign) {
      ASSERT_GE(db.InsertData("create table firma (kod varchar(9), nazwa varchar(50), saldo integer)"), 0);
      ASSERT_GE(db.InsertData("insert into firma values ('K1', 'Obca', 5)"), 0) << db.lastError;
    } else {
      for (size_t i = 0; i < script.GetCount(); ++i) {
        const bool roles = script.names[i].StartsWith("veldrix_roles_");
        if ((script.kinds[i] == ScriptStatementTable && script.names[i] != "baza") || roles) {
          ASSERT_GE(db.InsertData(script.sql[i]), 0) << db.lastError;
        }
      }
    }
    DatabaseProbeResult probe;
    wxString error;
    ASSERT_TRUE(ProbeDatabase(info, &probe, &error)) << error;
    EXPECT_EQ(probe.status.StartsWith("Obce"), foreign) << probe.status;
    const auto end = veldrix::test::RunWorker(false, BuildConnectionString(info), workers_).back();
    EXPECT_EQ(end.kind, foreign ? DbWorkerError : DbWorkerInformation) << end.text;
    if (foreign) {
      EXPECT_TRUE(end.text.Contains("firma") && !TableExists(&db, "baza")) << end.text;
      EXPECT_EQ(wxJoin(db.FrameData("select count(*) from firma"), ' '), "1");
      continue;
    }
    EXPECT_EQ(wxJoin(db.FrameData("select count(*) from veldrix_roles union all select count(*) from baza"), ' '),
              "2 1");
    ASSERT_TRUE(ProbeDatabase(info, &probe, &error)) << error;
    EXPECT_EQ(probe.status, "Baza poprawna");
  }
}

// A module's upgrade step of an ALTER, a CREATE TABLE with its index, a row and a failing
// statement: the box names what stays (on MySQL the column and the table, and the
// row where the failing statement committed it first; on PostgreSQL nothing), never
// an earlier step's read; where it promises that "Aktualizuj" completes the upgrade,
// the mended step then runs and writes its row once.
TEST_P(WorkerOnServer, AFailedUpgradeNamesWhatStaysAndCompletesWhereItSaysSo) {
  const bool mysql = GetParam().engine == std::string("MySQL");
  const wxString module = veldrix::JoinPath(folders_.programFolder(), "Moduly", "Z");
  for (const char* failing : {"nonsense", "ALTER TABLE nie_ma ADD COLUMN x INTEGER"}) {
    DbConnectionInfo info;
    SQLData db(CreateWithModuleTable("CREATE TABLE z_tab (id INTEGER)", &info));
    ASSERT_TRUE(db.IniciujBazeDanych()) << db.lastError;
    const std::string steps = R"J({"module":"z","updates":[{"version":"1.1","statements":[{"name":"ok","sql":
        "select 1"}]},{"version":"1.2","statements":[{"name":"b","sql":"ALTER TABLE z_tab ADD COLUMN b INTEGER"},
        {"name":"nowa","sql":"CREATE TABLE z_new (id INTEGER); CREATE INDEX z_new_id ON z_new (id)"},
        {"name":"wiersz","sql":"INSERT INTO z_new VALUES (7)"},
        {"name":"zly","sql":"@"},
        {"name":"baza_modul","sql":"update baza_modul set wersja=@wersja where modul=@modul"}]}]})J";
    std::string script = steps;
    script.replace(script.find('@'), 1, failing);
    veldrix::test::WriteText(veldrix::JoinPath(module, "baza_aktualizacja.json"), script);
    const wxString told = veldrix::test::RunWorker(true, db.GetConnectionString(), workers_).back().text;
    const wxString lead = told.BeforeFirst('\n');
    const bool rowStays = mysql && wxString(failing).StartsWith("ALTER");
    EXPECT_FALSE(lead.Contains(wxString::FromUTF8("„ok”"))) << told;
    EXPECT_EQ(lead.Contains("z_tab.b") && lead.Contains("z_new"), mysql) << told;
    EXPECT_EQ(lead.Contains("wiersz"), rowStays) << told;
    EXPECT_EQ(lead.Contains("pominie"), mysql && !rowStays) << told;
    if (rowStays) continue;
    script.replace(script.find(failing), std::strlen(failing), "select 2");
    veldrix::test::WriteText(veldrix::JoinPath(module, "baza_aktualizacja.json"), script);
    const auto done = veldrix::test::RunWorker(true, db.GetConnectionString(), workers_).back();
    EXPECT_EQ(done.kind, DbWorkerInformation) << done.text;
    EXPECT_EQ(wxJoin(db.FrameData("select count(*) from z_new"), ' '), "1");
  }
}

// A module's step whose structure works on rows written before it (a copy made of
// them, a column dropped once its value moved, on MySQL the foreign-key checks
// turned off around a table made anew) runs in its own order in a create.
TEST_P(WorkerOnServer, ACreateRunsAModuleStepInItsOwnOrder) {
  const bool mysql = GetParam().engine == std::string("MySQL");
  const struct {
    const char* tables;
    const char* statements;
    const char* check;
    const char* expected;
  } rows[] = {
      {"CREATE TABLE z_src (id INTEGER, a INTEGER, b INTEGER)",
       R"J({"name":"w","sql":"INSERT INTO z_src VALUES (1, 0, 5)"},
           {"name":"k","sql":"CREATE TABLE z_copy AS SELECT id, b FROM z_src"})J",
       "select count(*) from z_copy", "1"},
      {"CREATE TABLE z_src (id INTEGER, a INTEGER, b INTEGER)",
       R"J({"name":"w","sql":"INSERT INTO z_src VALUES (1, 0, 5)"},{"name":"p","sql":"UPDATE z_src SET a = b"},
           {"name":"u","sql":"ALTER TABLE z_src DROP COLUMN b"})J",
       "select a from z_src", "5"},
      {"CREATE TABLE z_src (id INTEGER, a INTEGER)\"}],\"inserts\":[{\"name\":\"w\",\"sql\":\"INSERT INTO z_src (id) "
       "VALUES (1)",
       R"J({"name":"c","sql":"ALTER TABLE z_src ADD COLUMN c INTEGER NOT NULL"})J", "select count(*) from z_src", "1"},
      {"CREATE TABLE z_src (id INTEGER, kod VARCHAR(9))\"}],\"inserts\":[{\"name\":\"w\",\"sql\":\"INSERT INTO z_src "
       "VALUES (1, 'a'), (2, 'a')",
       R"J({"name":"p","sql":"UPDATE z_src SET kod = CONCAT(kod, id)"},
           {"name":"k","sql":"ALTER TABLE z_src ADD UNIQUE KEY z_uk (kod)"})J",
       "select count(*) from z_src", "2"},
      {"CREATE TABLE z_src (id INTEGER, a INTEGER)",
       R"J({"name":"w","sql":"INSERT /* NOT NULL */ INTO z_src (id) VALUES (1)"},
           {"name":"c","sql":"ALTER TABLE z_src ADD COLUMN c INTEGER NOT NULL"},
           {"name":"k","sql":"CREATE TABLE z_copy (id INTEGER) SELECT id FROM z_src"})J",
       "select count(*) from z_copy", "1"},
      {"CREATE TABLE z_src (id INTEGER PRIMARY KEY)\"},{\"name\":\"c\",\"sql\":\"CREATE TABLE z_child (id INTEGER, "
       "pid INTEGER, FOREIGN KEY (pid) REFERENCES z_src (id))",
       R"J({"name":"f","sql":"SET FOREIGN_KEY_CHECKS = 0"},{"name":"u","sql":"DROP TABLE z_src"},
           {"name":"n","sql":"CREATE TABLE z_src (id INTEGER PRIMARY KEY, a INTEGER)"},
           {"name":"t","sql":"SET FOREIGN_KEY_CHECKS = 1"})J",
       "select count(*) from z_src", "0"},
  };
  const wxString module = veldrix::JoinPath(folders_.programFolder(), "Moduly", "Z");
  for (const auto& row : rows) {
    // PostgreSQL fills no NOT NULL column of rows that are there, and has no such switch.
    const wxString statements = row.statements;
    if (!mysql && (statements.Contains("KEY") || statements.Contains("NOT NULL"))) continue;
    veldrix::test::WriteText(veldrix::JoinPath(module, "baza.json"),
                             std::string(R"J({"version":"1","tables":[{"name":"t","sql":")J") + row.tables + "\"}]}");
    veldrix::test::WriteText(veldrix::JoinPath(module, "baza_aktualizacja.json"),
                             std::string(R"J({"module":"z","updates":[{"version":"1.1","statements":[)J") +
                                 row.statements + "]}]}");
    DbConnectionInfo info;
    SQLData db(CreateProgramDatabase(&info));
    ASSERT_TRUE(db.IniciujBazeDanych()) << db.lastError;
    EXPECT_EQ(wxJoin(db.FrameData(row.check), ' '), row.expected) << row.statements;
  }
}

// An upgrade of rows alone runs for a login that may write rows but not create
// tables; on MySQL its structure statements run only on the session that holds
// the structure lock, one the server ended after a commit not replaced unseen.
TEST_P(WorkerOnServer, AnUpgradeRunsOnlyWhatItMayAndOnlyUnderTheLock) {
  const bool mysql = GetParam().engine == std::string("MySQL");
  const wxString module = veldrix::JoinPath(folders_.programFolder(), "Moduly", "Z");
  DbConnectionInfo info;
  SQLData db(CreateWithModuleTable("CREATE TABLE z_tab (id INTEGER)", &info));
  ASSERT_TRUE(db.IniciujBazeDanych()) << db.lastError;
  const wxString login = veldrix::test::UniqueServerName("tylko_wiersze");
  const wxString grants[][2] = {
      {"CREATE USER '" + login + "'@'%' IDENTIFIED BY 'haslo-x'",
       "GRANT SELECT, INSERT, UPDATE, DELETE ON " + info.database + ".* TO '" + login + "'@'%'"},
      {"CREATE ROLE " + login + " LOGIN PASSWORD 'haslo-x'",
       "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + login}};
  for (const wxString& sql : grants[mysql ? 0 : 1]) ASSERT_GE(db.InsertData(sql), 0) << db.lastError;
  DropAtEnd(mysql ? "DROP USER IF EXISTS '" + login + "'@'%'" : "DROP ROLE IF EXISTS " + login);
  veldrix::test::WriteText(veldrix::JoinPath(module, "baza_aktualizacja.json"), R"J({"module":"z","updates":[
      {"version":"1.1","statements":[{"name":"w","sql":"INSERT INTO z_tab VALUES (1)"},
      {"name":"baza_modul","sql":"update baza_modul set wersja=@wersja where modul=@modul"}]}]})J");
  DbConnectionInfo limited = info;
  limited.user = login;
  limited.password = "haslo-x";
  const auto end = veldrix::test::RunWorker(true, BuildConnectionString(limited), workers_).back();
  EXPECT_EQ(end.kind, DbWorkerInformation) << end.text;
  EXPECT_EQ(wxJoin(db.FrameData("select count(*) from z_tab"), ' '), "1");
  if (!mysql) return;
  veldrix::test::WriteText(veldrix::JoinPath(module, "baza_aktualizacja.json"), R"J({"module":"z","updates":[
      {"version":"1.2","statements":[{"name":"k","sql":"SET SESSION completion_type = 2"},
      {"name":"d","sql":"CREATE TABLE z_proof AS SELECT COALESCE(IS_USED_LOCK(CONCAT('veldrix-struktura-', )J"
                           R"J(MD5(DATABASE()))) = CONNECTION_ID(), 0) AS held"}]}]})J");
  // The session ended after its commit: the CREATE runs on no other.
  EXPECT_EQ(veldrix::test::RunWorker(true, BuildConnectionString(info), workers_).back().kind, DbWorkerError);
  EXPECT_FALSE(TableExists(&db, "z_proof"));
}

// A create that meets another session's lock half-way: on MySQL of every table the
// run has made (as a backup of the database holds them), taken once the run has made
// the program's tables, and on both servers a completion meeting a lock of a table it
// writes rows to. The run, its clean-up included, ends long before that session lets
// go (it holds until the run has ended), names the table held and what stays, and
// "Utwórz" again completes the structure. The user's stop during the wait ends it,
// well before the bound.
TEST_P(WorkerOnServer, ACreateThatMeetsAnotherSessionsLockEndsWithinItsBound) {
  const bool mysql = GetParam().engine == std::string("MySQL");
  const wxString gate = veldrix::test::UniqueServerName("brama");
  const wxString module = veldrix::JoinPath(folders_.programFolder(), "Moduly", "Z");
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  for (const bool everyTable : {true, false}) {
    if (everyTable && !mysql) continue;
    for (const bool stop : {false, true}) {
      if (everyTable) {
        veldrix::test::WriteText(veldrix::JoinPath(module, "baza.json"), R"J({"version":"1","tables":[
            {"name":"w","sql":"CREATE TABLE z_wait AS SELECT GET_LOCK(')J" + gate.utf8_string() + R"J(', 60) AS g"},
            {"name":"p","sql":"CREATE TABLE z_po (id INTEGER)"}]})J");
        veldrix::test::WriteText(veldrix::JoinPath(module, "baza_aktualizacja.json"),
                                 R"J({"module":"z","updates":[]})J");
      } else {
        wxRemoveFile(veldrix::JoinPath(module, "baza.json"));
        wxRemoveFile(veldrix::JoinPath(module, "baza_aktualizacja.json"));
      }
      DbConnectionInfo info = NewDatabase();
      const wxString direct = BuildConnectionString(info);
      SQLData holder(direct), locker(direct), db(direct);
      ASSERT_TRUE(holder.IniciujBazeDanych() && locker.IniciujBazeDanych() && db.IniciujBazeDanych())
          << holder.lastError << locker.lastError << db.lastError;
      if (!everyTable) {
        // What a cut create leaves: the program's tables without the version's.
        ASSERT_EQ(veldrix::test::RunWorker(false, direct, workers_).back().kind, DbWorkerInformation);
        ASSERT_GE(db.InsertData("DROP TABLE baza"), 0) << db.lastError;
        locker.StartTransaction();
        ASSERT_GE(locker.InsertData(mysql ? "LOCK TABLES veldrix_roles WRITE"
                                          : "LOCK TABLE veldrix_roles IN ACCESS EXCLUSIVE MODE"),
                  0)
            << locker.lastError;
      } else {
        ASSERT_EQ(wxJoin(holder.FrameData("SELECT GET_LOCK('" + gate + "', 0)"), ' '), "1");
      }
      veldrix::test::WorkerEventRecorder sink;
      const auto control = std::make_shared<DbWorkerControl>(60000, 60, stop ? 60 : 4);
      ASSERT_NE(StartDbWorker(&sink, false, direct, control), nullptr);
      if (everyTable) {
        // Once the run waits at the gate, every table it has made is locked.
        const auto start = std::chrono::steady_clock::now();
        const wxString gated = "select count(*) from information_schema.processlist where state='User lock' and "
                               "info like '%z_wait%'";
        while (wxJoin(db.FrameData(gated), ' ') != "1" && veldrix::test::SecondsSince(start) < 60) wxMilliSleep(50);
        const wxArrayString made = db.FrameData("select table_name from information_schema.tables where "
                                                "table_schema=database() and table_name<>'z_wait'");
        ASSERT_GT(made.size(), 10u) << db.lastError;
        wxString tables;
        for (const wxString& table : made) tables += (tables.empty() ? "" : ", ") + table + " READ";
        ASSERT_GE(locker.InsertData("LOCK TABLES " + tables), 0) << locker.lastError;
        holder.FrameData("SELECT RELEASE_LOCK('" + gate + "')");
      }
      while (stop && sink.last().kind != DbWorkerLockWait && sink.last().progress < DbWorkerProgressEnd) {
        wxMilliSleep(20);
      }
      if (stop) control->Stop();
      const bool ended = sink.WaitForEnd(stop ? 30 : 50);
      if (mysql) locker.InsertData("UNLOCK TABLES");
      if (!everyTable) locker.RollbackTransaction();
      ASSERT_TRUE(ended || sink.WaitForEnd()) << "the run waited for the lock's holder";
      EXPECT_TRUE(ended) << "the run waited for the lock's holder";
      workers_.WaitUntilIdle();
      const wxString lead = sink.last().text.BeforeFirst('\n');
      EXPECT_EQ(sink.last().kind, DbWorkerError) << sink.last().text;
      // A completion that failed says it did not complete the structure.
      EXPECT_EQ(lead.Contains(wxString::FromUTF8("dokończono")), !everyTable) << lead;
      // The table held, and what the run made and could not drop while it was held.
      wxString waiting;
      for (const auto& event : sink.events()) {
        if (event.kind == DbWorkerLockWait) waiting = event.text;
      }
      EXPECT_TRUE(waiting.Contains("veldrix_roles") && lead.Contains("veldrix_roles")) << waiting << "\n" << lead;
      EXPECT_TRUE(!everyTable || lead.Contains("ksef_ustawienia")) << lead;
      EXPECT_FALSE(lead.Contains("nie odpowiada")) << lead;
      const auto again = veldrix::test::RunWorker(false, direct, workers_).back();
      EXPECT_EQ(again.kind, DbWorkerInformation) << again.text;
      EXPECT_EQ(wxJoin(db.FrameData("select count(*) from baza union all select count(*) from veldrix_roles"), ' '),
                "1 2")
          << everyTable << stop;
    }
  }
}

// MySQL: a failed create's clean-up ends within a bound while another session
// holds a lock of a table the run made, and names what it could not drop.
TEST_P(WorkerOnServer, TheCleanUpOfAFailedCreateEndsWithinABound) {
  if (GetParam().engine != std::string("MySQL")) GTEST_SKIP() << "what every CREATE commits at once";
  const wxString gate = veldrix::test::UniqueServerName("brama");
  const wxString module = veldrix::JoinPath(folders_.programFolder(), "Moduly", "Z");
  veldrix::test::WriteText(veldrix::JoinPath(module, "baza.json"), R"J({"version":"1","tables":[{"name":"a",
                           "sql":"CREATE TABLE z_a (id INTEGER)"}]})J");
  veldrix::test::WriteText(veldrix::JoinPath(module, "baza_aktualizacja.json"), R"J({"module":"z","updates":[
      {"version":"1.1","statements":[{"name":"c","sql":"CREATE TABLE z_wait AS SELECT GET_LOCK(')J" +
                               gate.utf8_string() + R"J(', 60) AS g"},{"name":"zly","sql":"nonsense"}]}]})J");
  veldrix::test::CopyShippedScripts(folders_.programFolder());
  const DbConnectionInfo info = NewDatabase();
  SQLData holder(BuildConnectionString(info)), reader(BuildConnectionString(info));
  ASSERT_TRUE(holder.IniciujBazeDanych() && reader.IniciujBazeDanych()) << holder.lastError << reader.lastError;
  ASSERT_EQ(wxJoin(holder.FrameData("SELECT GET_LOCK('" + gate + "', 0)"), ' '), "1");
  veldrix::test::WorkerEventRecorder sink;
  ASSERT_NE(StartDbWorker(&sink, false, BuildConnectionString(info)), nullptr);
  const wxString waiting = "select count(*) from information_schema.processlist where state='User lock' and info "
                           "like '%z_wait%'";
  const auto start = std::chrono::steady_clock::now();
  while (wxJoin(holder.FrameData(waiting), ' ') != "1" && veldrix::test::SecondsSince(start) < 60) wxMilliSleep(50);
  ASSERT_GE(reader.InsertData("LOCK TABLES z_a READ"), 0) << reader.lastError;
  holder.FrameData("SELECT RELEASE_LOCK('" + gate + "')");
  EXPECT_TRUE(sink.WaitForEnd(SQLData::ScreenWaits().rowLockMs / 1000 + 20)) << "the clean-up still waits";
  reader.InsertData("UNLOCK TABLES");
  ASSERT_TRUE(sink.WaitForEnd());
  EXPECT_TRUE(sink.last().text.BeforeFirst('\n').Contains("z_a")) << sink.last().text;
}

INSTANTIATE_TEST_SUITE_P(Servers, WorkerOnServer, ::testing::ValuesIn(veldrix::test::BothTestServers()),
                         veldrix::test::TestServerName);

}  // namespace
