// What a save is told as when SQLite or the file system under it refused it.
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

// A save the file system refuses (a full disk, or where none may be mounted SQLite's
// page bound; the folder moved away or closed to writes while the program runs)
// names the cause and what to do, not the typing.
TEST(SaveFailureText, ASaveTheFileSystemRefusesIsToldAsSuch) {
  IsolatedFolders folders;
  ASSERT_EQ(::chmod(folders.root().fn_str(), 0755), 0);
  const wxString office = veldrix::JoinPath(folders.root(), "biuro");
  ASSERT_TRUE(wxMkdir(office) && veldrix::test::GiveToOrdinaryUser(office.utf8_string()));
  enum Cut { Full, Moved, Closed };
  for (const auto& [cut, cause, remedy] : {std::tuple{Full, "miejsca", "Zwolnij"}, {Moved, "dane1", "Przywróć"},
                                           {Closed, "dane2", "Nadaj prawo zapisu"}}) {
    const wxString folder = veldrix::JoinPath(office, wxString::Format("dane%d", cut));
    ASSERT_TRUE(wxMkdir(folder));
    const veldrix::test::FullFolder disk(cut == Full ? folder.utf8_string() : std::string());
    ASSERT_TRUE(veldrix::test::GiveToOrdinaryUser(folder.utf8_string()));
    const wxString told = wxString::FromUTF8(veldrix::test::RunAsOrdinaryUser([&, cut = cut] {
      SQLData db(veldrix::JoinPath(folder, "program.db"));
      if (!db.IniciujBazeDanych() || db.DeleteData("CREATE TABLE firma(nazwa TEXT)") != 0) return std::string("?");
      if (cut == Moved) ::rename(folder.fn_str(), (folder + "2").fn_str());
      if (cut == Closed) ::chmod(folder.fn_str(), 0555);
      if (cut == Full) disk.mounted ? disk.Fill() : void(db.DeleteData("PRAGMA max_page_count = 2"));
      if (db.DeleteData("INSERT INTO firma VALUES ('" + wxString('x', 9000) + "')") == 1) return std::string("saved");
      return SaveFailureText(db, "Sprawdź wpisane dane.").BeforeFirst('\n').utf8_string();
    }));
    EXPECT_TRUE(told.Contains(cause) && told.Contains(wxString::FromUTF8(remedy))) << told;
  }
}
