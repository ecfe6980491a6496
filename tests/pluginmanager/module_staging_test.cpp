// Staging of store packages and removals in a temporary modules folder, with
// packages the tests write themselves.
#include "pluginmanager/module_staging.h"

#include "app/common/folder_lock.h"
#include "app/common/paths.h"
#include "package_builder.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <string>
#include <vector>

namespace veldrix {
namespace {

using test::PackageEntry;

// Builds wxStrings from UTF-8 bytes, so expected messages containing non-ASCII letters compare
// equal to the errors the staging code returns.
wxString U(const char* text) { return wxString::FromUTF8(text); }

// Each test gets a fresh temporary folder holding a modules root "Moduly" and, beside it, the path
// package.zip. AllFiles can then show that a refused package left the zip as the only file.
class ModuleStagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = JoinPath(temp_.path(), "Moduly");
    ASSERT_TRUE(EnsureFolder(root_));
    // Only a path: nothing is written until a test writes its package.
    package_ = temp_.file("package.zip");
  }

  // Computes the digest the store would publish for the current package file. EXPECT is used
  // because ASSERT cannot appear in a function that returns a value. On failure the test goes on
  // with the empty hex that ComputeFileSha256 leaves behind.
  wxString Sha(const wxString& path) {
    wxString hex;
    wxString error;
    EXPECT_TRUE(ComputeFileSha256(path, &hex, &error)) << error;
    return hex;
  }

  // Rewrites package_ as a fresh zip and stages it with its own correct digest, so only the
  // contents and the limits decide the outcome. The default limits are the real ones.
  bool Stage(const std::vector<PackageEntry>& entries, wxString* error, const PackageLimits& limits = {}) {
    test::WritePackage(package_, entries);
    return StagePackage(root_, "mod", package_, Sha(package_), limits, error);
  }

  // Stages the bytes package_ already holds, for tests that patch the zip after writing it.
  bool StageFile(wxString* error, const PackageLimits& limits = {}) {
    return StagePackage(root_, "mod", package_, Sha(package_), limits, error);
  }

  // Maps a forward-slash name inside the package, such as "ui/main.xrc", to where it lands in the
  // pending install folder of module "mod".
  wxString Staged(const wxString& name) { return JoinModulePath(GetPendingInstallDir(root_, "mod"), name); }

  // Every entry below the temporary folder, to show that a refused package left
  // nothing behind.
  std::vector<wxString> AllFiles() {
    wxArrayString files;
    // GetAllFiles collects files only. wxDIR_DIRS makes it descend into subfolders, and
    // wxDIR_HIDDEN includes dot-folders such as ".pending", so empty folders (root_ included)
    // never appear in the result.
    wxDir::GetAllFiles(temp_.path(), &files, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
    std::vector<wxString> names(files.begin(), files.end());
    // Sorted so the comparison does not depend on traversal order.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Valid only when nothing was staged earlier in the test, because it requires that the pending
  // folder is absent.
  void ExpectRefused(const wxString& text, const wxString& error) {
    EXPECT_EQ(error, text);
    EXPECT_FALSE(wxDirExists(GetPendingInstallDir(root_, "mod")));
    EXPECT_FALSE(wxDirExists(GetPendingInstallDir(root_, "mod") + ".new"));
    // Also catches stray files left in ".pending" or in the root, not just in the pending folder.
    EXPECT_EQ(AllFiles(), std::vector<wxString>{package_});
  }

  test::TempDir temp_;
  wxString root_;
  wxString package_;
};

// Eighty characters pass and eighty-one fail. "mod.new" is refused because the dot is outside the
// allowed set, so a code can never name the ".new" folder that staging uses beside a pending
// folder.
TEST(ModuleCode, AcceptsLowerCaseDigitsUnderscoreAndHyphenUpTo80) {
  EXPECT_TRUE(IsValidModuleCode("abc-1_x"));
  EXPECT_TRUE(IsValidModuleCode(wxString('a', 80)));
  EXPECT_FALSE(IsValidModuleCode(wxString('a', 81)));
  for (const char* bad : {"Abc", "a.b", "a b", "", "mod.new", "\xc4\x85"}) {
    EXPECT_FALSE(IsValidModuleCode(wxString::FromUTF8(bad))) << bad;
  }
}

TEST(PackagePath, RefusesAbsoluteDriveAndDotPaths) {
  // Refused: a leading slash or backslash, a drive letter followed by a separator, "." or ".." as
  // a whole segment with either separator, and the empty name.
  for (const char* bad : {"/a.so", "\\a.so", "D:/a.so", "x/../a.so", "./a.so", "a/./b.so", "..", "", "x\\..\\a.so"}) {
    EXPECT_FALSE(IsSafePackagePath(bad)) << bad;
  }
  // Accepted: empty segments from "//", a bare "D:" with no separator, ".." inside a longer name,
  // and a trailing slash. So dots are refused only as whole segments.
  for (const char* good : {"a.so", "bin/a.so", "bin\\a.so", "a//b.so", "D:", "..a.so", "a/"}) {
    EXPECT_TRUE(IsSafePackagePath(good)) << good;
  }
}

// The three expected hex strings are the digests of the three contents written here.
TEST(FileSha256, GivesLowerCaseHexOfTheContent) {
  test::TempDir temp;
  test::WriteFileBytes(temp.file("abc"), "abc");
  test::WriteFileBytes(temp.file("empty"), "");
  wxString hex;
  wxString error;
  ASSERT_TRUE(ComputeFileSha256(temp.file("abc"), &hex, &error));
  EXPECT_EQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  ASSERT_TRUE(ComputeFileSha256(temp.file("empty"), &hex, &error));
  EXPECT_EQ(hex, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // More than one 64 KiB block.
  test::WriteFileBytes(temp.file("big"), std::string(200000, 'a'));
  ASSERT_TRUE(ComputeFileSha256(temp.file("big"), &hex, &error));
  EXPECT_EQ(hex, "2287d207f24a941ff3b56c04c8a25ad56b63e3023207b3bb5b4ac0c9869d74be");
  // hex still holds the previous digest here. The failing call must clear it, so a caller never
  // keeps a stale value.
  EXPECT_FALSE(ComputeFileSha256(temp.file("missing"), &hex, &error));
  EXPECT_EQ(error, U("Nie udało się odczytać pobranej paczki."));
  EXPECT_TRUE(hex.empty());
}

TEST_F(ModuleStagingTest, StagesAVerifiedPackageWithItsFolders) {
  // Starts non-empty to show that success clears the error.
  wxString error = "old";
  // The entries are an explicit folder entry, a library whose extension is upper-case ".SO" (still
  // accepted), a backslash path and a doubled slash. The reads below show each landing under a
  // plain forward-slash path.
  ASSERT_TRUE(Stage({{"bin/", "", true}, {"libmod.SO", "ELF"}, {"ui\\main.xrc", "<xrc/>"}, {"a//b.txt", "b"}}, &error))
      << error;
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(test::ReadFileBytes(Staged("libmod.SO")), "ELF");
  EXPECT_EQ(test::ReadFileBytes(Staged("ui/main.xrc")), "<xrc/>");
  EXPECT_EQ(test::ReadFileBytes(Staged("a/b.txt")), "b");
  // Nothing is left beside the pending folder once the commit has succeeded.
  EXPECT_FALSE(wxDirExists(GetPendingInstallDir(root_, "mod") + ".new"));
  EXPECT_TRUE(IsModuleInstallPending(root_, "mod"));
}

TEST_F(ModuleStagingTest, PutsTheLibraryWhereTheHostLoadsItOrRefusesThePackage) {
  wxString error;
  // Zipped together with its folder: the folder is dropped.
  ASSERT_TRUE(Stage({{"kpir/", "", true}, {"kpir/mod_kpir.so", "ELF"}, {"kpir/ui/ustawienia.xrc", "x"}}, &error))
      << error;
  // The folder "kpir/" that every entry shares is stripped: "kpir/mod_kpir.so" lands at the top
  // and "kpir/ui/ustawienia.xrc" at "ui/ustawienia.xrc".
  EXPECT_EQ(test::ReadFileBytes(Staged("mod_kpir.so")), "ELF");
  EXPECT_TRUE(wxFileExists(Staged("ui/ustawienia.xrc")));
  EXPECT_FALSE(wxDirExists(Staged("kpir")));
  // Cleared so that each refused layout below starts with no staged version, as the AllFiles check
  // requires.
  ASSERT_TRUE(RemoveDirIfExists(GetPendingInstallDir(root_, "mod")));
  // In each layout the library is still inside "lib/" after stripping. In the first, the common
  // "kpir/" goes but "lib/" remains. The other two share no single top folder, so nothing is
  // stripped.
  for (const std::vector<PackageEntry>& deeper :
       {std::vector<PackageEntry>{{"kpir/lib/mod_kpir.so", "ELF"}, {"kpir/ustawienia.xrc", "x"}},
        std::vector<PackageEntry>{{"lib/mod_kpir.so", "ELF"}, {"ustawienia.xrc", "x"}},
        std::vector<PackageEntry>{{"lib/mod_kpir.so", "ELF"}, {"ui/ustawienia.xrc", "x"}}}) {
    EXPECT_FALSE(Stage(deeper, &error)) << deeper[0].name;
    // The message names the library as written in the zip, for example "kpir/lib/mod_kpir.so".
    EXPECT_NE(error.Find(deeper[0].name), wxNOT_FOUND) << error;  // names the library it cannot load
    EXPECT_EQ(AllFiles(), std::vector<wxString>{package_});
  }
}

TEST_F(ModuleStagingTest, ChecksCodeAndPublishedSumFirst) {
  test::WritePackage(package_, {{"mod.so", "x"}});
  const wxString sum = Sha(package_);
  wxString error;
  // An invalid code is refused before the package is read.
  EXPECT_FALSE(StagePackage(root_, "Mod", package_, sum, &error));
  EXPECT_EQ(error, U("Nieprawidłowy kod modułu."));
  // A digest of 63 or 65 characters counts as no published sum at all, giving the same message as
  // a missing one rather than a mismatch.
  EXPECT_FALSE(StagePackage(root_, "mod", package_, sum.Left(63), &error));
  EXPECT_EQ(error, U("Paczka nie ma opublikowanej sumy kontrolnej SHA-256."));
  EXPECT_FALSE(StagePackage(root_, "mod", package_, sum + "0", &error));
  EXPECT_EQ(error, U("Paczka nie ma opublikowanej sumy kontrolnej SHA-256."));
  wxString wrong = sum;
  // Changes only the first hex digit, to a different valid digit, so the length is right and only
  // the value differs.
  wrong[0] = wrong[0] == '0' ? '1' : '0';
  EXPECT_FALSE(StagePackage(root_, "mod", package_, wrong, &error));
  ExpectRefused(U("Suma SHA-256 paczki jest nieprawidłowa. Instalacja została przerwana."), error);
  // An upper-case form of the right digest is accepted, so the comparison ignores case.
  EXPECT_TRUE(StagePackage(root_, "mod", package_, sum.Upper(), &error)) << error;
}

TEST_F(ModuleStagingTest, RefusesPathsThatLeaveTheStagingFolder) {
  // The ZIP writer cleans a leading "/", "./" or "\\", so those names are patched in.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"../evil.so", ""},     {"x/../../evil.so", ""}, {"Yevil.so", "\\evil.so"}, {"D:/evil.so", ""},
      {"a/./evil.so", ""},    {"Xevil.so", "/evil.so"}, {"XXevil.so", "./evil.so"}};
  // Each placeholder has the same byte count as the name patched in (for example "XXevil.so" and
  // "./evil.so", 9 bytes each), so the name lengths recorded in the zip still fit.
  for (const auto& [written, patched] : names) {
    // "ok.so" makes the package otherwise acceptable, so only the bad path can cause the refusal.
    test::WritePackage(package_, {{"ok.so", "ok"}, {written, "evil"}});
    if (!patched.empty()) test::ReplaceInFile(package_, written, patched);
    wxString error;
    EXPECT_FALSE(StageFile(&error)) << written;
    ExpectRefused(U("Paczka zawiera niedozwoloną ścieżkę."), error);
    // Neither the modules root nor the temporary folder above it gained the file.
    EXPECT_FALSE(wxFileExists(JoinPath(root_, "evil.so")));
    EXPECT_FALSE(wxFileExists(JoinPath(temp_.path(), "evil.so")));
  }
}

TEST_F(ModuleStagingTest, LimitsTheNumberOfFilesButNotOfFolders) {
  std::vector<PackageEntry> entries = {{"mod.so", "x"}};
  // 5001 empty files in all. With no size to speak of and a library present, only the file count
  // can cause the refusal.
  for (int i = 0; i < 5000; ++i) entries.push_back({"f/" + std::to_string(i), ""});
  wxString error;
  EXPECT_FALSE(Stage(entries, &error));
  ExpectRefused(U("Paczka zawiera zbyt wiele plików."), error);

  PackageLimits three;
  three.maxFiles = 3;
  // Under a limit of 3, two folder entries plus three files still pass. Four files fail below, so
  // the limit is inclusive.
  EXPECT_TRUE(Stage({{"d1/", "", true}, {"d2/", "", true}, {"a", "1"}, {"b", "2"}, {"c.so", "3"}}, &error, three))
      << error;
  EXPECT_FALSE(Stage({{"a", "1"}, {"b", "2"}, {"c.so", "3"}, {"d", "4"}}, &error, three));
  EXPECT_EQ(error, U("Paczka zawiera zbyt wiele plików."));
}

TEST_F(ModuleStagingTest, LimitsTheDeclaredSize) {
  PackageLimits small;
  small.maxBytes = 1000;
  wxString error;
  // 600 + 400 = 1000 equals maxBytes and passes. 600 + 401 = 1001 is refused, so the byte limit is
  // inclusive too.
  EXPECT_TRUE(Stage({{"a.so", std::string(600, 'a')}, {"b", std::string(400, 'b')}}, &error, small)) << error;
  EXPECT_FALSE(Stage({{"a.so", std::string(600, 'a')}, {"b", std::string(401, 'b')}}, &error, small));
  EXPECT_EQ(error, U("Rozpakowana paczka przekracza dozwolony rozmiar."));
  // The refused package did not disturb the version staged just before it.
  EXPECT_EQ(test::ReadFileBytes(Staged("b")), std::string(400, 'b'));  // the earlier package stays
  // Cleared so the ExpectRefused check below can require that no pending folder exists.
  ASSERT_TRUE(RemoveDirIfExists(GetPendingInstallDir(root_, "mod")));
  // The real limit, 1 GiB, against a declared size of one byte more.
  test::WritePackage(package_, {{"a.so", "x"}, {"huge", std::string(100, 'h')}});
  // Only the size recorded for "huge" changes. Its 100 real bytes would pass, so the refusal comes
  // from the declared 1073741825 alone.
  test::SetDeclaredSize(package_, "huge", 1073741825u);
  EXPECT_FALSE(StageFile(&error));
  ExpectRefused(U("Rozpakowana paczka przekracza dozwolony rozmiar."), error);
}

TEST_F(ModuleStagingTest, CountsTheBytesActuallyWritten) {
  test::WritePackage(package_, {{"a.so", "x"}, {"liar", std::string(5000, 'l')}});
  // The declared total is then 1 + 10 = 11 bytes, well under the 1000 limit. The refusal must
  // therefore come from counting the 5000 bytes as they are written.
  test::SetDeclaredSize(package_, "liar", 10);
  PackageLimits small;
  small.maxBytes = 1000;
  wxString error;
  EXPECT_FALSE(StageFile(&error, small));
  ExpectRefused(U("Rozpakowana paczka przekracza dozwolony rozmiar."), error);
  // Within the limit, an entry that writes more than it declared is still refused.
  EXPECT_FALSE(StageFile(&error));
  // With default limits the 5000 bytes fit, yet an entry that writes more than it declared is
  // reported as a damaged package.
  ExpectRefused(U("Paczka modułu jest uszkodzona."), error);
}

TEST_F(ModuleStagingTest, AnUnreadableEntryIsReportedAndNothingIsStaged) {
  std::string noise;
  // Builds 20000 repeatable pseudo-random letters from a fixed seed. Such content does not shrink
  // to a few bytes when compressed, so offsets 2000 to 2099 after the name still fall inside the
  // compressed data.
  unsigned state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    noise += static_cast<char>('a' + (state >> 16) % 26);
  }
  test::WritePackage(package_, {{"a.so", "library"}, {"b.txt", noise}});
  std::string bytes = test::ReadFileBytes(package_);
  // The first occurrence of "b.txt" is the name in that entry's local header. Adding 5 skips the
  // name, so the corrupted range lies within b.txt's data, past a.so.
  const std::size_t data = bytes.find("b.txt") + 5;
  // Inverts 100 bytes while leaving the archive's structure readable. Only extracting b.txt fails,
  // and the already extracted a.so must not survive.
  for (std::size_t i = data + 2000; i < data + 2100; ++i) bytes[i] = static_cast<char>(~bytes[i]);
  test::WriteFileBytes(package_, bytes);
  wxString error;
  EXPECT_FALSE(StageFile(&error));
  ExpectRefused(U("Paczka modułu jest uszkodzona."), error);
}

TEST_F(ModuleStagingTest, RefusesPackagesWithoutALibrary) {
  wxString error;
  // None of these is a library: ".so" with nothing before the dot is not accepted, and
  // "mod.so.txt" ends in ".txt".
  EXPECT_FALSE(Stage({{"readme.txt", "x"}, {"lib/.so", "hidden, no extension"}, {"mod.so.txt", ""}}, &error));
  ExpectRefused(U("Paczka nie zawiera biblioteki modułu dla Linux."), error);
  // A file that is not a zip at all gets the same no-library message, not the damaged-package one.
  test::WriteFileBytes(package_, "not a zip archive");
  EXPECT_FALSE(StageFile(&error));
  ExpectRefused(U("Paczka nie zawiera biblioteki modułu dla Linux."), error);
}

TEST_F(ModuleStagingTest, RestagingReplacesTheEarlierVersionAndClearsLeftovers) {
  wxString error;
  ASSERT_TRUE(Stage({{"v1.so", "1"}}, &error)) << error;
  // A leftover ".new" folder with content in it must neither block the next staging nor leak into
  // it.
  ASSERT_TRUE(EnsureFolder(JoinPath(GetPendingInstallDir(root_, "mod") + ".new", "junk")));
  ASSERT_TRUE(Stage({{"v2.so", "2"}}, &error)) << error;
  // The second version replaces the first whole: v1.so is gone, not merged with v2.so.
  EXPECT_FALSE(wxFileExists(Staged("v1.so")));
  EXPECT_TRUE(wxFileExists(Staged("v2.so")));
  EXPECT_FALSE(wxDirExists(GetPendingInstallDir(root_, "mod") + ".new"));
  // The ".old" folder the earlier version is moved aside into during a commit is gone after
  // success.
  EXPECT_FALSE(wxDirExists(GetPendingInstallDir(root_, "mod") + ".old"));
}

TEST_F(ModuleStagingTest, AFailedCommitKeepsTheEarlierStagedVersion) {
  wxString error;
  ASSERT_TRUE(Stage({{"v1.so", "1"}}, &error)) << error;
  // A file where the earlier version would be moved aside makes the commit fail.
  test::WriteFileBytes(GetPendingInstallDir(root_, "mod") + ".old", "");
  EXPECT_FALSE(Stage({{"v2.so", "2"}}, &error));
  EXPECT_EQ(error, U("Nie udało się zatwierdzić oczekującej aktualizacji modułu."));
  // The earlier version still sits in the pending folder, and the unpacked new one is removed.
  EXPECT_TRUE(wxFileExists(Staged("v1.so")));
  EXPECT_FALSE(wxDirExists(GetPendingInstallDir(root_, "mod") + ".new"));
}

TEST_F(ModuleStagingTest, PreparesRemovalsAndCancelsStagedInstalls) {
  wxString error;
  ASSERT_TRUE(RemoveDirIfExists(root_));
  // With no modules root at all, removal fails as "files not found" and creates nothing.
  EXPECT_FALSE(PrepareModuleUninstall(root_, "mod", &error));
  EXPECT_EQ(error, U("Nie znaleziono plików zainstalowanego modułu."));
  EXPECT_FALSE(wxDirExists(root_));  // nothing is created for a module that is not there
  ASSERT_TRUE(EnsureFolder(root_));
  EXPECT_FALSE(PrepareModuleUninstall(root_, "a.b", &error));
  EXPECT_EQ(error, U("Nieprawidłowy kod modułu."));

  // The module is only staged, not installed, yet removal is accepted: the staged install is
  // cancelled and a marker holding the code and a newline is written.
  ASSERT_TRUE(Stage({{"mod.so", "1"}}, &error)) << error;
  ASSERT_TRUE(PrepareModuleUninstall(root_, "mod", &error)) << error;
  EXPECT_FALSE(IsModuleInstallPending(root_, "mod"));
  EXPECT_TRUE(IsModuleRemovalPending(root_, "mod"));
  EXPECT_EQ(test::ReadFileBytes(GetPendingRemovalMarker(root_, "mod")), "mod\n");

  // An installed module folder alone is also enough for a removal to be prepared.
  ASSERT_TRUE(EnsureFolder(JoinPath(root_, "abc")));
  ASSERT_TRUE(PrepareModuleUninstall(root_, "abc", &error)) << error;
  EXPECT_EQ(test::ReadFileBytes(GetPendingRemovalMarker(root_, "abc")), "abc\n");

  // Without the staging folder's lock, which a file in its place denies, nothing is
  // prepared or staged, and the lock's reason is told below the operation's own line.
  ASSERT_TRUE(RemoveDirIfExists(JoinPath(root_, ".pending")));
  test::WriteFileBytes(JoinPath(root_, ".pending"), "");
  // Takes the expected reason from a lock on the same path, so it matches whatever text the lock
  // reports.
  const wxString reason = FolderLock(JoinPath(root_, ".pending")).FailureText();
  ASSERT_TRUE(EnsureFolder(JoinPath(root_, "xyz")));
  EXPECT_FALSE(PrepareModuleUninstall(root_, "xyz", &error));
  EXPECT_EQ(error, U("Nie udało się przygotować odinstalowania modułu.\n") + reason);
  EXPECT_FALSE(IsModuleRemovalPending(root_, "xyz"));
  // Staging fails in the same way, with the same reason under its own first line.
  EXPECT_FALSE(Stage({{"mod.so", "2"}}, &error));
  EXPECT_EQ(error, U("Nie udało się przygotować katalogu aktualizacji modułu.\n") + reason);
}

TEST_F(ModuleStagingTest, PendingTestsRefuseInvalidCodes) {
  ASSERT_TRUE(EnsureFolder(GetPendingInstallDir(root_, "Mod")));
  // The marker is a file inside ".pending-remove", so that folder must exist before the marker is
  // written.
  ASSERT_TRUE(EnsureFolder(JoinPath(root_, ".pending-remove")));
  test::WriteFileBytes(GetPendingRemovalMarker(root_, "Mod"), "Mod\n");
  // Even with the pending folder and the marker present, an invalid code makes both queries false.
  EXPECT_FALSE(IsModuleInstallPending(root_, "Mod"));
  EXPECT_FALSE(IsModuleRemovalPending(root_, "Mod"));
}

}  // namespace
}  // namespace veldrix
