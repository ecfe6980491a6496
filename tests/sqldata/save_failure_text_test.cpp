// What a save is told as when SQLite refused it: a file the user may not write, a
// full disk.
#include "sqldata/save_failure_text.h"

#include "app/common/paths.h"
#include "full_folder.h"
#include "ordinary_user.h"
#include "sqldata/sql_data.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/filefn.h>
#include <wx/log.h>

using veldrix::test::IsolatedFolders;

// SQLite opens a file the user may not write without a word; every save on it is
// then told as refused by the read-only file, naming it, with SQLite's reason
// below, not as a fault of what was typed. A file the user may write saves.
TEST(SaveFailureText, ASaveToAReadOnlyFileIsToldAsSuch) {
  IsolatedFolders folders;
  wxLogNull quiet;
  ASSERT_EQ(::chmod(folders.root().fn_str(), 0755), 0);
  const wxString folder = veldrix::JoinPath(folders.root(), "dane");
  ASSERT_TRUE(wxMkdir(folder));
  const wxString file = veldrix::JoinPath(folder, "program.db");
  {
    SQLData db(file);
    ASSERT_TRUE(db.IniciujBazeDanych());
    ASSERT_EQ(db.DeleteData("CREATE TABLE firma(nazwa TEXT NOT NULL)"), 0);
  }
  ASSERT_TRUE(veldrix::test::GiveToOrdinaryUser(folder.utf8_string()));
  ASSERT_TRUE(veldrix::test::GiveToOrdinaryUser(file.utf8_string()));
  const auto save = [&] {
    return veldrix::test::RunAsOrdinaryUser([&] {
      SQLData db(file);
      if (!db.IniciujBazeDanych()) return "not open: " + db.lastError.utf8_string();
      const bool saved = db.RunTransaction([&] { return db.DeleteData("INSERT INTO firma VALUES ('Alfa')") == 1; });
      return saved ? std::string("saved") : SaveFailureText(db, "Sprawdź wpisane dane.").utf8_string();
    });
  };
  EXPECT_EQ(save(), "saved");

  ASSERT_EQ(::chmod(file.fn_str(), 0444), 0);
  const wxString told = wxString::FromUTF8(save());
  EXPECT_FALSE(told.Contains(L"Sprawdź wpisane dane")) << told;
  EXPECT_TRUE(told.BeforeFirst('\n').Contains(L"tylko do odczytu")) << told;
  EXPECT_TRUE(told.BeforeFirst('\n').Contains(file)) << told;
  EXPECT_TRUE(told.AfterFirst('\n').Contains("readonly")) << told;
}

// A full file system under the file: the save is told as the missing room, with
// what to do, not as the typing; once room is made the same save goes through.
TEST(SaveFailureText, ASaveOnAFullDiskIsToldAsSuch) {
  IsolatedFolders folders;
  wxLogNull quiet;
  const wxString folder = veldrix::JoinPath(folders.root(), "pelny");
  ASSERT_TRUE(wxMkdir(folder));
  veldrix::test::FullFolder disk(folder.utf8_string());
  SQLData db(veldrix::JoinPath(folder, "program.db"));
  ASSERT_TRUE(db.IniciujBazeDanych());
  ASSERT_EQ(db.DeleteData("CREATE TABLE firma(nazwa TEXT NOT NULL)"), 0);
  // Where no file system may be mounted, SQLite's bound on the file's pages fills it.
  const auto room = [&](bool none) {
    if (!disk.mounted()) return db.DeleteData(none ? "PRAGMA max_page_count = 2" : "PRAGMA max_page_count = 99999");
    none ? disk.Fill() : disk.Free();
    return 0;
  };
  const auto save = [&] {
    return db.RunTransaction([&] { return db.DeleteData("INSERT INTO firma VALUES ('" + wxString('x', 9000) + "')") == 1; });
  };
  room(true);
  ASSERT_FALSE(save());
  const wxString told = SaveFailureText(db, "Sprawdź wpisane dane.");
  EXPECT_FALSE(told.Contains(L"Sprawdź wpisane dane")) << told;
  EXPECT_TRUE(told.BeforeFirst('\n').Contains(L"miejsca")) << told;
  EXPECT_TRUE(told.BeforeFirst('\n').Contains(L"Zwolnij")) << told;
  room(false);
  EXPECT_TRUE(save()) << db.lastError;
}
// The folder of an open file goes away, or stops taking writes, while the program
// runs: the save names the folder and what to do, not the typing.
TEST(SaveFailureText, ASaveWhoseFolderIsGoneOrUnwritableIsToldAsSuch) {
  IsolatedFolders folders;
  wxLogNull quiet;
  ASSERT_EQ(::chmod(folders.root().fn_str(), 0755), 0);
  const wxString office = veldrix::JoinPath(folders.root(), "biuro");
  ASSERT_TRUE(wxMkdir(office) && veldrix::test::GiveToOrdinaryUser(office.utf8_string()));
  for (const bool moved : {true, false}) {
    const wxString folder = veldrix::JoinPath(office, moved ? "przeniesiony" : "zamkniety");
    const wxString file = veldrix::JoinPath(folder, "program.db");
    ASSERT_TRUE(wxMkdir(folder));
    SQLData(file).IniciujBazeDanych();
    ASSERT_TRUE(veldrix::test::GiveToOrdinaryUser(folder.utf8_string()));
    ASSERT_TRUE(veldrix::test::GiveToOrdinaryUser(file.utf8_string()));
    const wxString told = wxString::FromUTF8(veldrix::test::RunAsOrdinaryUser([&] {
      SQLData db(file);
      if (!db.IniciujBazeDanych() || db.DeleteData("CREATE TABLE firma(nazwa TEXT)") != 0) return std::string("?");
      moved ? ::rename(folder.fn_str(), (folder + "2").fn_str()) : ::chmod(folder.fn_str(), 0555);
      if (db.RunTransaction([&] { return db.DeleteData("INSERT INTO firma VALUES ('Alfa')") == 1; })) return std::string("saved");
      return SaveFailureText(db, "Sprawdź wpisane dane.").utf8_string();
    })).BeforeFirst('\n');
    EXPECT_TRUE(told.Contains(folder) && told.Contains(moved ? L"Przywróć" : L"Nadaj prawo zapisu")) << told;
  }
}
