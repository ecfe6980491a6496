/*
 * Tests for ProbeDatabase and the upgrade-manifest helpers, which classify a SQLite file against
 * the program's table and upgrade scripts. The ProbeTest fixture gives each test its own folders,
 * with a connection pointed at veldrix.db in the program folder. Tests build the database with Run
 * and MakeDatabase and write the JSON scripts beside it. They then read the status, the two
 * version strings and the error text from a probe, and cover a missing file, foreign or half-made
 * structures, version comparison, locale, broken scripts and per-module versions.
 */
#include "dbsetup/database_probe.h"

#include "dbsetup/schema_version.h"
#include "sqldata/sql_data.h"
#include "worker_test_support.h"

#include <gtest/gtest.h>

using veldrix::JoinPath;
using veldrix::test::IsolatedFolders;
using veldrix::test::WriteText;

namespace {

class ProbeTest : public ::testing::Test {
 protected:
  // Only the connection info is set here and the file is not created, so a test that never calls
  // Run starts with no database file.
  ProbeTest() {
    info_ = veldrix::test::SqliteInfo(JoinPath(folders_.programFolder(), "veldrix.db"));
  }

  // Each call opens its own SQLData, so every statement runs on a fresh connection. A failing
  // ASSERT returns from this helper only, and the error text is printed on failure.
  void Run(const wxString& sql) {
    SQLData db(info_.server);
    ASSERT_TRUE(db.IniciujBazeDanych());
    wxString error;
    ASSERT_EQ(db.InsertData(error, sql), 0) << error;
  }

  // A database with table baza at the version, and baza_modul.
  void MakeDatabase(const wxString& version) {
    Run("create table baza(wersja real)");
    // The version is spliced in unquoted, so it is stored as a numeric literal in the REAL column.
    Run("insert into baza(wersja) values(" + version + ")");
    Run("CREATE TABLE IF NOT EXISTS baza_modul (modul VARCHAR(100) PRIMARY KEY, wersja REAL NOT NULL DEFAULT 0)");
  }

  void WriteProgramSteps(const std::string& versions) {
    // The argument is a comma-joined list of step objects, for example Step("1.1") + "," +
    // Step("1.25") gives {"updates":[step 1.1, step 1.25]}.
    WriteText(JoinPath(folders_.programFolder(), "baza_aktualizacja.json"), R"J({"updates":[)J" + versions + "]}");
  }

  DatabaseProbeResult Probe() {
    DatabaseProbeResult result;
    // The status is preset so that an assertion on the status fails if ProbeDatabase leaves it
    // untouched. EXPECT rather than ASSERT lets the result still be returned.
    result.status = "stale";
    wxString error;
    EXPECT_TRUE(ProbeDatabase(info_, &result, &error)) << error;
    return result;
  }

  IsolatedFolders folders_;
  DbConnectionInfo info_;
};

// Step("1.25") yields {"version":"1.25","statements":[]}, a step that sets a version and runs
// nothing.
std::string Step(const char* version) {
  return std::string(R"J({"version":")J") + version + R"J(","statements":[]})J";
}

}  // namespace

TEST_F(ProbeTest, MissingFileIsASuccessfulAnswer) {
  const DatabaseProbeResult result = Probe();
  EXPECT_TRUE(result.reached);
  EXPECT_FALSE(result.exists);
  EXPECT_EQ(result.status, "Baza nie istnieje");
  EXPECT_TRUE(result.databaseVersion.empty());
  EXPECT_TRUE(result.scriptVersion.empty());
  EXPECT_FALSE(wxFileName::FileExists(info_.server)) << "probing must not create the file";
  // With null out-parameters the probe reports failure even though the file is simply absent.
  EXPECT_FALSE(ProbeDatabase(info_, nullptr, nullptr));
}

TEST_F(ProbeTest, FileWithoutProgramTables) {
  // The table "inna" belongs to no program script.
  Run("create table inna(x)");
  const DatabaseProbeResult result = Probe();
  EXPECT_TRUE(result.exists);
  EXPECT_EQ(result.status, "Brak tabel programu");
  // An empty file is a database without tables; a text file is no database at all:
  // the test fails naming it, and nothing is offered to be created over it.
  veldrix::test::WriteFileBytes(info_.server, "");
  EXPECT_EQ(Probe().status, "Brak tabel programu");
  // Known by the scripts: the program's tables without a version are a create never
  // finished; a base table with a row it cannot read is not; another's view is named.
  WriteText(JoinPath(folders_.programFolder(), "baza.json"), R"J({"version":"1","tables":[
    {"name":"baza","sql":"create table baza(wersja real)"},{"name":"firma","sql":"create table firma(nazwa)"}]})J");
  Run("create table firma(nazwa text)");
  EXPECT_EQ(Probe().status, wxString::FromUTF8("Niedokończona struktura programu"));
  // A base table with no row still counts as an unfinished create.
  Run("create table baza(wersja real)");
  EXPECT_EQ(Probe().status, wxString::FromUTF8("Niedokończona struktura programu"));
  // A text value in the REAL column is unreadable as a version.
  Run("insert into baza values('x')");
  EXPECT_EQ(Probe().status, wxString::FromUTF8("Nie udało się odczytać wersji"));
  // Truncating the file gives a fresh, empty database for the view case.
  veldrix::test::WriteFileBytes(info_.server, "");
  Run("create view firma as select 1 as nazwa");
  EXPECT_EQ(Probe().status, "Obce obiekty w miejscu tabel programu");
  // Non-database content makes the probe fail, and the error carries the path.
  veldrix::test::WriteFileBytes(info_.server, "Lista firm do wpisania\n");
  DatabaseProbeResult text;
  wxString error;
  EXPECT_FALSE(ProbeDatabase(info_, &text, &error));
  EXPECT_TRUE(error.Contains(info_.server)) << error;
}

TEST_F(ProbeTest, VersionsDecideTheStatus) {
  WriteProgramSteps(Step("1.1") + "," + Step("1.25"));
  MakeDatabase("1.25");
  DatabaseProbeResult result = Probe();
  EXPECT_EQ(result.status, "Baza poprawna");
  EXPECT_EQ(result.databaseVersion, "1.25");
  EXPECT_EQ(result.scriptVersion, "1.25");

  // 1.3 is above the highest step, 1.25.
  Run("update baza set wersja=1.3");
  result = Probe();
  EXPECT_EQ(result.status, wxString::FromUTF8("Baza jest nowsza niż program"));
  EXPECT_EQ(result.databaseVersion, "1.3");

  // 1.25000001 is treated as equal to 1.25, so versions are not compared exactly.
  Run("update baza set wersja=1.25000001");
  EXPECT_EQ(Probe().status, "Baza poprawna");

  // A view that holds a program table's name: never sound, and named.
  WriteText(JoinPath(folders_.programFolder(), "baza.json"),
            R"J({"version":"1","tables":[{"name":"platnosc","sql":"create table platnosc(id integer)"}]})J");
  Run("create view platnosc as select 1 as x");
  wxString error;
  // The probe still returns true here, but the status is not sound and the error names the view.
  ASSERT_TRUE(ProbeDatabase(info_, &result, &error));
  EXPECT_NE(result.status, "Baza poprawna");
  EXPECT_TRUE(error.Contains("platnosc")) << error;
  Run("drop view platnosc");

  Run("update baza set wersja=1.0");
  result = Probe();
  EXPECT_EQ(result.status, "Wymagana aktualizacja");
  // 1.0 is reported as "1", with no trailing zero.
  EXPECT_EQ(result.databaseVersion, "1");
}

TEST_F(ProbeTest, VersionsReadTheSameUnderThePolishLocale) {
  if (!veldrix::test::LocaleAvailable("pl_PL.UTF-8")) GTEST_SKIP() << "pl_PL.UTF-8 missing";
  veldrix::test::ScopedLocale polish("pl_PL.UTF-8");
  // Under the Polish locale the step's "1,2345" is read as 1.2345. The database value, written by
  // SQL with a dot, matches it.
  WriteProgramSteps(Step("1,2345"));
  MakeDatabase("1.2345");
  const DatabaseProbeResult result = Probe();
  EXPECT_EQ(result.status, "Baza poprawna");
  EXPECT_EQ(result.databaseVersion, "1.2345");
  EXPECT_EQ(result.scriptVersion, "1.2345");
}

TEST_F(ProbeTest, NoScriptsMeanNoUpgrade) {
  MakeDatabase("1.3");
  const DatabaseProbeResult result = Probe();
  // With no manifest the script version is "0", yet a database at 1.3 is reported sound rather
  // than newer than the program.
  EXPECT_EQ(result.scriptVersion, "0");
  EXPECT_EQ(result.status, "Baza poprawna");
}

TEST_F(ProbeTest, BrokenUpgradeScriptsAreReported) {
  MakeDatabase("1");
  // A numeric version, where a string is expected, yields a format error while the probe itself
  // still succeeds.
  WriteText(JoinPath(folders_.programFolder(), "baza_aktualizacja.json"), R"J({"updates":[{"version":1.3}]})J");
  DatabaseProbeResult result;
  wxString error;
  ASSERT_TRUE(ProbeDatabase(info_, &result, &error));
  EXPECT_EQ(result.status, wxString::FromUTF8("Nie udało się odczytać wersji"));
  EXPECT_EQ(error, wxString::FromUTF8("Błąd formatu wersji w skrypcie aktualizacji bazy."));

  std::vector<UpgradeManifestEntry> entries;
  // A manifest with no updates array is a format error, while unparsable JSON gives a load error
  // with the parser's message appended.
  WriteText(JoinPath(folders_.programFolder(), "baza_aktualizacja.json"), R"J({"module":"x"})J");
  EXPECT_FALSE(LoadUpgradeManifest(&entries, &error));
  EXPECT_EQ(error, wxString::FromUTF8("Błąd formatu skryptu aktualizacji bazy."));
  WriteText(JoinPath(folders_.programFolder(), "baza_aktualizacja.json"), "{");
  EXPECT_FALSE(LoadUpgradeManifest(&entries, &error));
  EXPECT_TRUE(error.StartsWith(wxString::FromUTF8("Błąd ładowania skryptu aktualizacji bazy: "))) << error;
}

TEST_F(ProbeTest, ModuleStepsCompareWithTheirOwnBase) {
  MakeDatabase("1.5");
  WriteProgramSteps(Step("1.5"));
  const wxString modules = JoinPath(folders_.programFolder(), "Moduly");
  WriteText(JoinPath(modules, "kpir", "baza_aktualizacja.json"),
            std::string(R"J({"module":"KPIR","updates":[)J") + Step("1.5") + "]}");
  SQLData db(info_.server);
  ASSERT_TRUE(db.IniciujBazeDanych());
  wxString error;
  // No row and no marker table: base 0.
  EXPECT_TRUE(IsDatabaseUpgradeRequired(&db, &error, 1.5));
  // A row at 0 with the marker table present: the program's version is the base.
  Run("insert into baza_modul(modul,wersja) values(' KPIR ',0)");
  // kpir_zapis is the module's marker table, whose presence makes the program version the module's
  // base.
  Run("create table kpir_zapis(x)");
  EXPECT_FALSE(IsDatabaseUpgradeRequired(&db, &error, 1.5));
  ModuleVersionMap versions;
  ReadModuleVersions(&db, &versions);
  ASSERT_EQ(versions.count("kpir"), 1u);
  EXPECT_DOUBLE_EQ(ModuleBaseVersion(&db, "kpir", versions, 1.5), 1.5);
  // A recorded row below the steps: upgrade.
  Run("update baza_modul set wersja=1.2");
  ReadModuleVersions(&db, &versions);
  EXPECT_DOUBLE_EQ(versions["kpir"], 1.2);
  EXPECT_TRUE(IsDatabaseUpgradeRequired(&db, &error, 1.5));
  // A successful check leaves the error text empty.
  EXPECT_TRUE(error.empty());
}

// A program table that a step altered (two columns added in one ALTER, one dropped)
// is the program's at any version: the test calls it neither another's object nor
// sound before the step.
TEST_F(ProbeTest, ATableAStepAlteredIsTheProgramsAtEitherVersion) {
  WriteText(JoinPath(folders_.programFolder(), "baza.json"), R"J({"version":"1","tables":[{"name":"z_tab",
      "sql":"CREATE TABLE z_tab (id INTEGER, a INTEGER, b INTEGER, stara INTEGER)"}]})J");
  WriteProgramSteps(R"J({"version":"1.1","statements":[
      {"name":"a","sql":"ALTER TABLE z_tab ADD COLUMN a INTEGER, ADD COLUMN b INTEGER"},
      {"name":"d","sql":"ALTER TABLE z_tab DROP COLUMN stara"}]})J");
  MakeDatabase("1");
  // The table has the shape before step 1.1. At version 1 this gives an upgrade, not a
  // foreign-object status.
  Run("create table z_tab (id integer, stara integer)");
  EXPECT_EQ(Probe().status, "Wymagana aktualizacja");
  // Applying each ALTER by hand and then recording 1.1 brings the table to the shape in baza.json.
  for (const char* sql : {"alter table z_tab add column a integer", "alter table z_tab add column b integer",
                          "alter table z_tab drop column stara", "update baza set wersja=1.1"}) {
    Run(sql);
  }
  EXPECT_EQ(Probe().status, "Baza poprawna");
}
