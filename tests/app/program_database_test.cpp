#include "app/program_database.h"

#include "../dbsetup/worker_test_support.h"
#include "app/common/paths.h"
#include "db/connection_info.h"
#include "dbsetup/database_probe.h"
#include "ordinary_user.h"
#include "sqlite_file_holder.h"
#include "sqldata/sql_data.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <chrono>
#include <thread>

using veldrix::test::IsolatedFolders;
using veldrix::test::RunAsOrdinaryUser;
using veldrix::test::WriteFileBytes;

namespace {

// A program database with the table baza, in a folder of its own below root.
wxString CreateDatabaseIn(const wxString& root, const wxString& folder) {
  const wxString path = veldrix::JoinPath(root, folder);
  EXPECT_TRUE(wxMkdir(path));
  const wxString file = veldrix::JoinPath(path, "program.db");
  SQLData db(file);
  EXPECT_TRUE(db.IniciujBazeDanych());
  EXPECT_EQ(db.DeleteData("CREATE TABLE baza(wersja REAL)"), 0);
  EXPECT_EQ(db.DeleteData("INSERT INTO baza(wersja) VALUES (1.0)"), 1);
  return file;
}

// Start-up's preparation of the file: "ready" and its notice, or "failed" and why.
std::string Prepare(const wxString& file) {
  const wxString connection = "Data Source=" + file + ";Version=3;";
  DbConnectionInfo info;
  if (!ParseConnectionInfo(connection, &info, nullptr)) return "no connection";
  PreparedProgramDatabase prepared;
  wxString error;
  if (!PrepareProgramDatabaseFor(connection, info, &prepared, &error)) return "failed: " + error.utf8_string();
  return "ready: " + prepared.notice.utf8_string();
}

// The configuration window's test of the file: its status, then its error text.
std::string Probe(const wxString& file) {
  DbConnectionInfo info;
  ParseConnectionInfo("Data Source=" + file + ";Version=3;", &info, nullptr);
  DatabaseProbeResult result;
  wxString error;
  if (!ProbeDatabase(info, &result, &error)) return "failed: " + error.utf8_string();
  return result.status.utf8_string() + "\n" + error.utf8_string();
}

}  // namespace

// A step of three decimals that the database has already taken must not be asked
// for again: start-up compares the stored version with every digit.
TEST(ProgramDatabase, ComparesTheStoredVersionWithEveryDecimal) {
  IsolatedFolders folders;
  wxLogNull quiet;
  WriteFileBytes(veldrix::JoinPath(folders.programFolder(), "baza_aktualizacja.json"),
                 R"({"updates":[{"version":"1.004","sql":[]}]})");
  const wxString file = veldrix::JoinPath(folders.root(), "program.db");
  {
    SQLData db(file);
    ASSERT_TRUE(db.IniciujBazeDanych());
    ASSERT_EQ(db.DeleteData("CREATE TABLE baza(wersja REAL)"), 0);
    ASSERT_EQ(db.DeleteData("INSERT INTO baza(wersja) VALUES (1.004)"), 1);
  }
  const wxString connection = "Data Source=" + file + ";Version=3;";
  DbConnectionInfo info;
  ASSERT_TRUE(ParseConnectionInfo(connection, &info, nullptr));
  PreparedProgramDatabase prepared;
  wxString error;
  ASSERT_TRUE(PrepareProgramDatabaseFor(connection, info, &prepared, &error)) << error;
  EXPECT_FALSE(prepared.upgradeRequired);

  {
    SQLData db(file);
    ASSERT_TRUE(db.IniciujBazeDanych());
    ASSERT_EQ(db.DeleteData("UPDATE baza SET wersja = 1.0036"), 1);
  }
  ASSERT_TRUE(PrepareProgramDatabaseFor(connection, info, &prepared, &error)) << error;
  EXPECT_TRUE(prepared.upgradeRequired);
  // Without a version at all it is no database to upgrade, but one to complete.
  {
    SQLData db(file);
    ASSERT_TRUE(db.IniciujBazeDanych());
    ASSERT_EQ(db.DeleteData("DELETE FROM baza"), 1);
  }
  EXPECT_FALSE(PrepareProgramDatabaseFor(connection, info, &prepared, &error));
  EXPECT_TRUE(error.Contains(wxString::FromUTF8("„Utwórz”"))) << error;
}

// A file that is no SQLite database is told as such, naming it, and stays as it
// was; an empty file is a database without the program's tables, told as before.
TEST(ProgramDatabase, AFileThatIsNoDatabaseIsToldAsSuch) {
  IsolatedFolders folders;
  wxLogNull quiet;
  const std::string notes = "Lista firm do wpisania\n";
  const wxString files[] = {veldrix::JoinPath(folders.root(), "notatki.txt"),
                            veldrix::JoinPath(folders.root(), "pusta.db")};
  WriteFileBytes(files[0], notes);
  WriteFileBytes(files[1], "");
  wxString errors[2];
  for (int i = 0; i < 2; ++i) {
    const wxString connection = "Data Source=" + files[i] + ";Version=3;";
    DbConnectionInfo info;
    ASSERT_TRUE(ParseConnectionInfo(connection, &info, nullptr));
    PreparedProgramDatabase prepared;
    EXPECT_FALSE(PrepareProgramDatabaseFor(connection, info, &prepared, &errors[i]));
  }
  EXPECT_TRUE(errors[0].Contains(files[0])) << errors[0];
  EXPECT_NE(errors[0].BeforeFirst('\n'), errors[1].BeforeFirst('\n')) << errors[1];
  EXPECT_EQ(veldrix::test::ReadFileBytes(files[0]), notes);
}

// A file without a version is told at start-up as the configuration window's test
// tells it: one without the table baza as the create to complete that a table baza
// without its row is, another's table under a program table's name as named there.
TEST(ProgramDatabase, AFileWithoutAVersionIsToldAsTheTestTellsIt) {
  IsolatedFolders folders;
  wxLogNull quiet;
  veldrix::test::CopyShippedScripts(folders.programFolder());
  veldrix::test::ScopedWorkerRegistry workers;
  const wxString file = veldrix::JoinPath(folders.root(), "program.db");
  ASSERT_FALSE(veldrix::test::RunWorker(false, file, workers).empty());
  std::vector<std::string> atStart, probed;
  for (const char* change : {"DELETE FROM baza", "DROP TABLE baza", "ALTER TABLE firma RENAME COLUMN nip TO numer"}) {
    {
      SQLData db(file);
      ASSERT_TRUE(db.IniciujBazeDanych());
      ASSERT_GE(db.DeleteData(change), 0) << change;
    }
    atStart.push_back(Prepare(file));
    probed.push_back(Probe(file));
  }
  EXPECT_EQ(atStart[1], atStart[0]);
  EXPECT_EQ(probed[1].substr(0, probed[1].find('\n')), probed[0].substr(0, probed[0].find('\n')));
  EXPECT_EQ(atStart[2], "failed: " + probed[2].substr(probed[2].find('\n') + 1)) << probed[2];
}

// A database the user may not write, tried as an ordinary user: the user's own
// file opens without a word; a read-only one opens and start-up says that no change
// will be stored, naming it; one in a folder the user may not write is told with that
// folder, at start-up and in the configuration window's test.
TEST(ProgramDatabase, AFileOrFolderTheUserMayNotWriteIsToldAsSuch) {
  IsolatedFolders folders;
  wxLogNull quiet;
  ASSERT_EQ(::chmod(folders.root().fn_str(), 0755), 0);
  const struct {
    const char* folder;
    mode_t fileMode;
    mode_t folderMode;
  } rows[] = {{"wlasny", 0644, 0755}, {"tylko_do_odczytu", 0444, 0755}, {"wspolny", 0644, 0555}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.folder);
    const wxString file = CreateDatabaseIn(folders.root(), row.folder);
    const wxString folder = wxPathOnly(file);
    ASSERT_TRUE(veldrix::test::GiveToOrdinaryUser(folder.utf8_string()));
    ASSERT_TRUE(veldrix::test::GiveToOrdinaryUser(file.utf8_string()));
    ASSERT_EQ(::chmod(file.fn_str(), row.fileMode), 0);
    ASSERT_EQ(::chmod(folder.fn_str(), row.folderMode), 0);
    const wxString told = wxString::FromUTF8(RunAsOrdinaryUser([&] { return Prepare(file) + "\n" + Probe(file); }));
    const wxString atStart = told.BeforeFirst('\n');
    if (row.folderMode == 0555) {
      EXPECT_TRUE(atStart.StartsWith("failed: ") && atStart.Contains(L"„" + folder + L"”")) << told;
      EXPECT_FALSE(told.Contains(L"Nie udało się odczytać wersji")) << told;
      EXPECT_TRUE(told.AfterFirst('\n').AfterFirst('\n').Contains(folder)) << told;
    } else if (row.fileMode == 0444) {
      EXPECT_TRUE(atStart.StartsWith("ready: ") && atStart.Contains(file)) << told;
      EXPECT_TRUE(atStart.Contains(L"tylko do odczytu")) << told;
    } else {
      EXPECT_EQ(atStart, "ready: ") << told;
    }
  }
}

// Another program holding the file at start-up is waited for up to the lock bound,
// also when a wait on it was given up just before (the pause after it would fail
// the check at once); held longer, the file is told as in use by another program.
TEST(ProgramDatabase, AFileAnotherProgramHoldsIsWaitedForThenToldAsInUse) {
  IsolatedFolders folders;
  wxLogNull quiet;
  const wxString file = CreateDatabaseIn(folders.root(), "dane");
  const double bound = SQLData::ScreenWaits().rowLockMs / 1000.0;
  const struct {
    double heldFor;
    bool waitGivenUpBefore;
  } rows[] = {{bound + 3, false}, {1.5, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "held for " << row.heldFor);
    if (row.waitGivenUpBefore) std::this_thread::sleep_for(SQLData::kReconnectPause);
    veldrix::test::SqliteFileHolder other(file);
    ASSERT_TRUE(other.Take()) << other.lastError();
    if (row.waitGivenUpBefore) {
      SQLData impatient(file);
      ServerWaits waits = SQLData::ScreenWaits();
      waits.rowLockMs = 100;
      impatient.SetServerWaits(waits);
      ASSERT_TRUE(impatient.IniciujBazeDanych());
      EXPECT_TRUE(impatient.FrameData("select wersja from baza").empty());
    }
    const auto start = other.HoldFor(std::chrono::duration<double>(row.heldFor));
    const wxString told = wxString::FromUTF8(Prepare(file));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    other.Release();
    if (row.heldFor < bound) {
      EXPECT_EQ(told, "ready: ");
      EXPECT_NEAR(took, row.heldFor, 1.0);
    } else {
      EXPECT_TRUE(told.BeforeFirst('\n').Contains(L"używany przez inny program")) << told;
      EXPECT_NEAR(took, bound, 1.5);
    }
  }
}
