#include "app/program_database.h"

#include "app/common/paths.h"
#include "db/connection_info.h"
#include "sqldata/sql_data.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/log.h>

using veldrix::test::IsolatedFolders;
using veldrix::test::WriteFileBytes;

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
