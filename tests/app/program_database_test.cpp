#include "app/program_database.h"

#include "app/common/paths.h"
#include "db/connection_info.h"
#include "dbsetup/database_probe.h"
#include "ordinary_user.h"
#include "sqldata/sql_data.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <atomic>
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

// The same, made the ordinary user's: folder and file.
wxString CreateOwnDatabaseIn(const wxString& root, const wxString& folder) {
  const wxString file = CreateDatabaseIn(root, folder);
  EXPECT_TRUE(veldrix::test::GiveToOrdinaryUser(wxPathOnly(file).utf8_string()));
  EXPECT_TRUE(veldrix::test::GiveToOrdinaryUser(file.utf8_string()));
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

// A database file the user may not write opens, and start-up says that no change
// will be stored, naming the file; one the user may write opens without a word.
TEST(ProgramDatabase, AFileTheUserMayNotWriteIsToldAsReadOnlyAtTheOpen) {
  IsolatedFolders folders;
  wxLogNull quiet;
  ASSERT_EQ(::chmod(folders.root().fn_str(), 0755), 0);
  const wxString file = CreateOwnDatabaseIn(folders.root(), "dane");
  EXPECT_EQ(RunAsOrdinaryUser([&] { return Prepare(file); }), "ready: ");

  ASSERT_EQ(::chmod(file.fn_str(), 0444), 0);
  const wxString told = wxString::FromUTF8(RunAsOrdinaryUser([&] { return Prepare(file); }));
  EXPECT_TRUE(told.StartsWith("ready: ")) << told;
  EXPECT_TRUE(told.Contains(file)) << told;
  EXPECT_TRUE(told.Contains(L"tylko do odczytu")) << told;
}

// A valid database in a folder the user may not write is told with that folder, at
// start-up and in the configuration window's test; in a folder the user may write
// it opens.
TEST(ProgramDatabase, AFolderTheUserMayNotWriteIsToldWithTheFolder) {
  IsolatedFolders folders;
  wxLogNull quiet;
  ASSERT_EQ(::chmod(folders.root().fn_str(), 0755), 0);
  const wxString writable = CreateOwnDatabaseIn(folders.root(), "wlasny");
  EXPECT_EQ(RunAsOrdinaryUser([&] { return Prepare(writable); }), "ready: ");

  // The user's own file in a shared folder that only others may write.
  const wxString file = CreateDatabaseIn(folders.root(), "wspolny");
  const wxString folder = wxPathOnly(file);
  ASSERT_TRUE(veldrix::test::GiveToOrdinaryUser(file.utf8_string()));
  ASSERT_EQ(::chmod(folder.fn_str(), 0555), 0);
  const wxString told = wxString::FromUTF8(RunAsOrdinaryUser([&] { return Prepare(file); }));
  EXPECT_TRUE(told.StartsWith("failed: ")) << told;
  EXPECT_TRUE(told.BeforeFirst('\n').Contains(L"„" + folder + L"”")) << told;

  const wxString tested = wxString::FromUTF8(RunAsOrdinaryUser([&] {
    DbConnectionInfo info;
    if (!ParseConnectionInfo("Data Source=" + file + ";Version=3;", &info, nullptr)) return std::string("unparsed");
    DatabaseProbeResult result;
    wxString error;
    const bool probed = ProbeDatabase(info, &result, &error);
    return (probed ? "probed: " : "failed: ") + result.status.utf8_string() + "\n" + error.utf8_string();
  }));
  EXPECT_TRUE(tested.StartsWith("probed: ")) << tested;
  EXPECT_FALSE(tested.Contains(L"Nie udało się odczytać wersji")) << tested;
  EXPECT_TRUE(tested.AfterFirst('\n').Contains(folder)) << tested;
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
    SQLData other(file);
    ASSERT_TRUE(other.IniciujBazeDanych() && other.DeleteData("BEGIN EXCLUSIVE") >= 0) << other.lastError;
    if (row.waitGivenUpBefore) {
      SQLData impatient(file);
      ServerWaits waits = SQLData::ScreenWaits();
      waits.rowLockMs = 100;
      impatient.SetServerWaits(waits);
      ASSERT_TRUE(impatient.IniciujBazeDanych());
      EXPECT_TRUE(impatient.FrameData("select wersja from baza").empty());
    }
    std::atomic<bool> release{false};
    const auto start = std::chrono::steady_clock::now();
    std::thread holder([&] {
      while (!release && std::chrono::steady_clock::now() < start + std::chrono::duration<double>(row.heldFor)) {
        wxMilliSleep(20);
      }
      other.DeleteData("ROLLBACK");
    });
    const wxString told = wxString::FromUTF8(Prepare(file));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    release = true;
    holder.join();
    if (row.heldFor < bound) {
      EXPECT_EQ(told, "ready: ");
      EXPECT_NEAR(took, row.heldFor, 1.0);
    } else {
      EXPECT_TRUE(told.BeforeFirst('\n').Contains(L"używany przez inny program")) << told;
      EXPECT_NEAR(took, bound, 1.5);
    }
  }
}
