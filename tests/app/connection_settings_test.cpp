/*
 * Tests ConnectionSettings against the program's configuration file, installed as the process-wide
 * configuration the way the main window installs it. The tests cover the fallback to the default
 * SQLite file, refused saves, the cap on the history, activation by position and by shown name,
 * and passwords kept only in memory or in the encrypted record. They also cover the SQL trace
 * flag, concurrent readers and two program copies saving over each other. SetUp installs the
 * configuration before building ConnectionSettings, and Restart writes the file and rebuilds both
 * so that only what reached the file survives. Entries are built with Postgres and Profile and
 * stored through Save.
 */
#include "app/common/config_access.h"
#include "app/common/paths.h"
#include "app/connection_settings.h"
#include "app/program_config.h"
#include "authdialogs/auth_dialogs.h"
#include "danefirmy/company_application.h"
#include "dbsetup/connection_form.h"
#include "pluginmanager/module_settings_store.h"
#include "plugins/grid_layout.h"
#include "sqldata/db_log.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using veldrix::test::IsolatedFolders;
using veldrix::test::ReadFileBytes;
using veldrix::test::WriteFileBytes;

namespace {

// Kept as raw bytes so the tests can search the configuration file's bytes for it; Password()
// converts the same bytes from UTF-8 for the wx API.
const char kPassword[] = "Tajne#Hasło1";

wxString Password() { return wxString::FromUTF8(kPassword); }

// A parse failure is only a non-fatal expectation carrying the text, so the test goes on with
// whatever info the parser left.
DbConnectionInfo Parsed(const wxString& text) {
  DbConnectionInfo info;
  EXPECT_TRUE(ParseConnectionInfo(text, &info, nullptr)) << text;
  return info;
}

// Server, port and user are fixed, so two results differ only in database and password; the
// password is set after parsing and never passes through the string.
DbConnectionInfo Postgres(const wxString& database, const wxString& password = wxString()) {
  DbConnectionInfo info =
      Parsed("ServerType=PostgreSQL;Server=127.0.0.1;Port=5432;Database=" + database + ";User ID=ksiegowa;");
  info.password = password;
  return info;
}

// Both flags default to false, so a profile neither remembers its password nor logs SQL unless
// asked.
ConnectionProfile Profile(const wxString& name, const DbConnectionInfo& info, bool remember = false, bool log = false) {
  ConnectionProfile profile;
  profile.name = name;
  profile.info = info;
  profile.rememberPassword = remember;
  profile.logSqlQueries = log;
  return profile;
}

// The program's configuration file installed as the process one, as the main
// window does; Restart() writes it and opens it again like the next program run.
class ConnectionSettingsTest : public ::testing::Test {
 protected:
  // The default database path lies in the isolated program folder, which is the file the
  // empty-configuration test expects as the fallback.
  void SetUp() override {
    Open();
    settings_ = std::make_unique<ConnectionSettings>();
    settings_->SetDefaultDatabasePath(veldrix::JoinPath(folders_.programFolder(), "veldrix.db"));
  }
  void TearDown() override {
    // Deletes the object InstallConfig hands back, and clears the global trace flag so one test's
    // logging choice cannot leak into the next.
    delete veldrix::InstallConfig(nullptr);
    SqlTraceEnabled.store(false);
  }

  // Deletes the object InstallConfig hands back before the new one takes its place.
  void Open() { delete veldrix::InstallConfig(OpenProgramConfig()); }

  // Deleting the uninstalled wxFileConfig writes its contents to disk; a fresh ConnectionSettings
  // then drops any in-memory state, such as a password that was not remembered.
  void Restart() {
    delete veldrix::InstallConfig(nullptr);
    Open();
    // The path is taken before the old settings object is destroyed, so the next run uses the same
    // default file.
    const wxString path = settings_->GetDefaultDatabasePath();
    settings_ = std::make_unique<ConnectionSettings>();
    settings_->SetDefaultDatabasePath(path);
  }

  // Reads through the installed configuration; a missing key leaves the value empty.
  wxString Stored(const wxString& key) {
    veldrix::ConfigAccess config;
    wxString value;
    config->Read(key, &value);
    return value;
  }

  // Stores the list in place of what is stored, as a dialog that removed every entry it read and added these.
  bool Save(std::vector<ConnectionProfile> list, int active, wxString* error = nullptr) {
    // Passing what is stored now as the list the dialog read makes every stored entry count as
    // seen and dropped. Only `list` remains, and `active` indexes into it.
    return settings_->SaveConnectionSettings(settings_->ReadConnectionProfiles(), &list, &active, error);
  }

  // Writes the raw keys without touching History/Count, so a test can plant entries the way a hand
  // edit or another copy would.
  void WriteEntry(int index, const wxString& name, const wxString& connection) {
    veldrix::ConfigAccess config;
    config->Write(wxString::Format("/AppDatabase/History/%d/Name", index), name);
    config->Write(wxString::Format("/AppDatabase/History/%d/ConnectionString", index), connection);
  }

  IsolatedFolders folders_;
  std::unique_ptr<ConnectionSettings> settings_;
};

}  // namespace

TEST_F(ConnectionSettingsTest, EmptyConfigurationGivesTheCanonicalDefaultSqliteFile) {
  // With nothing stored, the active connection, its name and the single profile all describe this
  // file, and index 0 is reported as active.
  const wxString file = folders_.programFolder() + "/veldrix.db";
  const wxString active = settings_->GetActiveConnection();
  EXPECT_EQ(active, BuildConnectionString(Parsed("Data Source=" + file + ";Version=3;")));
  EXPECT_TRUE(active.EndsWith(";Data Source=" + file + ";Version=3;")) << active;
  EXPECT_EQ(settings_->GetActiveConnectionInfo().server, file);
  const wxArrayString names = settings_->GetSavedConnectionNames();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "SQLite - " + file);
  EXPECT_EQ(settings_->FindActiveSavedConnection(), 0);
  const std::vector<ConnectionProfile> profiles = settings_->ReadConnectionProfiles();
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].info.server, file);
}

TEST_F(ConnectionSettingsTest, WithoutConfigurationReadersFallBackAndWritersFail) {
  // With no configuration installed, readers still fall back to the default file, but activation
  // and saving fail and the error says why.
  delete veldrix::InstallConfig(nullptr);
  EXPECT_EQ(settings_->GetActiveConnection(), settings_->DefaultSqliteConnection());
  EXPECT_EQ(settings_->GetSavedConnectionNames().size(), 1u);
  EXPECT_FALSE(settings_->ActivateSavedConnection(0));
  wxString error;
  EXPECT_FALSE(Save({Profile("A", Postgres("a"), false)}, 0, &error));
  EXPECT_EQ(error, wxString::FromUTF8("Nie można otworzyć konfiguracji programu."));
  Open();
  // Once the configuration is back, an empty list is refused, and so is an active index of 1 into
  // a one-entry list.
  EXPECT_FALSE(Save({}, 0, &error));
  EXPECT_EQ(error, wxString::FromUTF8("Wybierz co najmniej jedno połączenie do zapisania."));
  EXPECT_FALSE(Save({Profile("A", Postgres("a"), false)}, 1, &error));
}

// Root writes through any permission, so the folder gives way to a plain file.
TEST_F(ConnectionSettingsTest, ASettingTheFileNeverReceivedIsReportedAndNotKept) {
  // Two stored entries give the cases below an index 1 to activate and a history to compare
  // against.
  ASSERT_TRUE(Save({Profile("A", Postgres("a")), Profile("B", Postgres("b"))}, 0));
  const wxString folder = veldrix::ConfigFolder();
  const wxString moved = folder + ".away";
  // Each case pairs a save that must fail, a read-back of the current value, and the text that
  // must not show up in it.
  const struct {
    const char* what;
    std::function<bool(wxString*)> save;
    std::function<wxString()> stored;
    wxString value;
  } cases[] = {
      {"saved connections",
       [&](wxString* e) {
         return Save(
             {Profile("A", Postgres("a")), Profile("B", Postgres("b")), Profile("C", Postgres("c"))}, 2, e);
       },
       [&] { return settings_->GetActiveConnectionInfo().database + Stored("/AppDatabase/History/2/Name"); }, "c"},
      {"active connection", [&](wxString* e) { return settings_->ActivateSavedConnection(1, e); },
       [&] { return settings_->GetActiveConnectionInfo().database; }, "b"},
      {"working company",
       [](wxString* e) { return StoreWorkingCompany(veldrix::ConfigAccess().get(), "7", e); },
       [] { return ReadWorkingCompanyId(veldrix::ConfigAccess().get(), "0"); }, "7"},
      {"module setting",
       [](wxString* e) { return veldrix::ModuleSettingsStore::Set("/Plugins/kpir", "rok", "2026", e); },
       [] { return veldrix::ModuleSettingsStore::Get("/Plugins/kpir", "rok", wxString()); }, "2026"},
      {"grid layout",
       [](wxString* e) {
         veldrix::GridLayout layout = veldrix::GridLayout::Default(2);
         layout.visible[1] = false;
         return veldrix::WriteGridLayout("/PluginGrid/kpir/lista", layout, e);
       },
       [] {
         const auto shown = veldrix::ReadGridLayout("/PluginGrid/kpir/lista", 2).VisibleDefinitions();
         return wxString::Format("%zu columns", shown.size());
       },
       "1 columns"},
      {"remembered login", [](wxString* e) { return WriteLastLoginName("anna", e); },
       [] { return ReadLastLoginName(); }, "anna"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is moved aside and a plain file takes its name, so writing into it fails even
    // where permissions would not stop it.
    ASSERT_EQ(std::rename(folder.fn_str(), moved.fn_str()), 0);
    WriteFileBytes(folder, "not a folder");
    wxString error;
    EXPECT_FALSE(c.save(&error));
    // The reason under the first line names the folder in Polish too; only the
    // system's message follows the locale.
    const wxString reason = error.AfterFirst('\n');
    EXPECT_TRUE(reason.Contains(folder)) << error;
    EXPECT_TRUE(reason.Lower().Contains("katalog")) << error;
    // The failed save must not leave its value in memory either.
    EXPECT_FALSE(c.stored().Contains(c.value)) << "kept in memory";
    // The plain file is removed and the real folder put back before Restart, so only what reached
    // the file could reappear.
    ASSERT_EQ(std::remove(folder.fn_str()), 0);
    ASSERT_EQ(std::rename(moved.fn_str(), folder.fn_str()), 0);
    Restart();
    EXPECT_FALSE(c.stored().Contains(c.value)) << "found at the next start";
  }
}

TEST_F(ConnectionSettingsTest, EightyHistoryEntriesAreReadAsFiftyAndWrittenBackAsFifty) {
  {
    veldrix::ConfigAccess config;
    // Count claims 80 entries, and all 80 are written, named "Baza 0" to "Baza 79" with databases
    // db0 to db79.
    config->Write("/AppDatabase/History/Count", 80L);
  }
  for (int i = 0; i < 80; ++i) WriteEntry(i, wxString::Format("Baza %d", i), BuildConnectionString(Postgres(wxString::Format("db%d", i))));
  std::vector<SavedConnection> list;
  {
    veldrix::ConfigAccess config;
    list = ReadSavedConnections(config.get(), false);
  }
  // Reading stops at 50, so the last entry kept is "Baza 49".
  ASSERT_EQ(list.size(), 50u);
  EXPECT_EQ(list[49].name, "Baza 49");
  EXPECT_EQ(settings_->GetSavedConnectionNames().size(), 50u);
  // A 51st entry checks that writing also cuts at 50: after Restart, Count is 50 and index 50 has
  // no name.
  list.push_back(list[0]);  // 51 entries
  {
    veldrix::ConfigAccess config;
    WriteSavedConnections(config.get(), list);
  }
  Restart();
  EXPECT_EQ(Stored("/AppDatabase/History/Count"), "50");
  EXPECT_EQ(Stored("/AppDatabase/History/49/Name"), "Baza 49");
  EXPECT_EQ(Stored("/AppDatabase/History/50/Name"), "");
}

TEST_F(ConnectionSettingsTest, UnreadableEntryNeverShiftsActivationOntoAnotherDatabase) {
  {
    veldrix::ConfigAccess config;
    config->Write("/AppDatabase/History/Count", 3L);
  }
  WriteEntry(0, "Biuro", BuildConnectionString(Postgres("biuro")));
  // An empty connection string makes entry 1 unreadable. It is left out of the names, so shown
  // position 1 is "Magazyn".
  WriteEntry(1, "Zepsuta", "");
  WriteEntry(2, "Magazyn", BuildConnectionString(Postgres("magazyn")));
  const wxArrayString names = settings_->GetSavedConnectionNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1], "Magazyn");
  // Activation indexes the readable list: 1 reaches magazyn, while 2 is past its end and is
  // refused.
  ASSERT_TRUE(settings_->ActivateSavedConnection(1));
  EXPECT_EQ(settings_->GetActiveConnectionInfo().database, "magazyn");
  EXPECT_EQ(settings_->FindActiveSavedConnection(), 1);
  EXPECT_FALSE(settings_->ActivateSavedConnection(2));
  Restart();
  EXPECT_EQ(settings_->GetActiveConnectionInfo().database, "magazyn");
  // Activation rewrites only the active connection, so the stored Count stays 3, unreadable entry
  // included.
  EXPECT_EQ(Stored("/AppDatabase/History/Count"), "3");  // activation keeps the history
  // Another copy has swapped the two since the names were shown: the one shown is taken.
  WriteEntry(0, "Magazyn", BuildConnectionString(Postgres("magazyn")));
  WriteEntry(2, "Biuro", BuildConnectionString(Postgres("biuro")));
  // With the shown name "Biuro" passed, the entry is found by that name even though position 0 now
  // holds magazyn.
  ASSERT_TRUE(settings_->ActivateSavedConnection(0, nullptr, names[0]));
  EXPECT_EQ(settings_->GetActiveConnectionInfo().database, "biuro");
}

TEST_F(ConnectionSettingsTest, NoPasswordEverAppearsInAStoredConnectionString) {
  const std::vector<ConnectionProfile> profiles = {Profile("Biuro", Postgres("biuro", Password()), true),
                                                   Profile("Magazyn", Postgres("magazyn", Password()), false)};
  // Each pass makes a different entry active and then activates the other, so both the remembered
  // and the unremembered password go through saving and activation.
  for (int active = 0; active < 2; ++active) {
    ASSERT_TRUE(Save(profiles, active));
    EXPECT_EQ(Parsed(Stored("/AppDatabase/ConnectionString")).password, "");
    EXPECT_EQ(Parsed(Stored("/AppDatabase/History/0/ConnectionString")).password, "");
    EXPECT_EQ(Parsed(Stored("/AppDatabase/History/1/ConnectionString")).password, "");
    // The running program connects with the password typed in.
    EXPECT_EQ(settings_->GetActiveConnectionInfo().password, Password());
    ASSERT_TRUE(settings_->ActivateSavedConnection(1 - active));
    EXPECT_EQ(Parsed(Stored("/AppDatabase/ConnectionString")).password, "");
  }
  Restart();
  // After the file is written out, its raw bytes must not contain the password anywhere.
  EXPECT_EQ(ReadFileBytes(veldrix::ConfigFilePath()).find(kPassword), std::string::npos);
}

TEST_F(ConnectionSettingsTest, RememberedPasswordSurvivesARestartProtected) {
  // The surrounding spaces are trimmed, so the stored name is "Biuro".
  ASSERT_TRUE(Save({Profile("  Biuro  ", Postgres("biuro", Password()), true)}, 0));
  Restart();
  const wxString record = Stored("/AppDatabase/EncryptedPassword");
  ASSERT_FALSE(record.empty());
  // The record must not contain the password in plain form; it is read back through decryption at
  // the next start.
  EXPECT_EQ(record.Find(Password()), wxNOT_FOUND);
  EXPECT_EQ(Stored("/AppDatabase/RememberPassword"), "1");
  EXPECT_EQ(Stored("/AppDatabase/History/0/Name"), "Biuro");
  EXPECT_EQ(ReadFileBytes(veldrix::ConfigFilePath()).find(kPassword), std::string::npos);
  EXPECT_EQ(settings_->GetActiveConnectionInfo().password, Password());
  const std::vector<ConnectionProfile> profiles = settings_->ReadConnectionProfiles();
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].info.password, Password());
  EXPECT_TRUE(profiles[0].rememberPassword);

  // Another user's key (or a damaged record): the connection is used without a password.
  WriteFileBytes(veldrix::JoinPath(veldrix::ConfigFolder(), "secret.key"), std::string(32, 'k'));
  Restart();
  const DbConnectionInfo info = settings_->GetActiveConnectionInfo();
  EXPECT_EQ(info.database, "biuro");
  EXPECT_EQ(info.password, "");
}

TEST_F(ConnectionSettingsTest, PasswordNotRememberedLastsOnlyUntilTheProgramEnds) {
  // A password that is not remembered writes no encrypted record and stores the flag as "0". It
  // lives only in this ConnectionSettings object, so Restart drops it.
  ASSERT_TRUE(Save({Profile("Biuro", Postgres("biuro", Password()), false)}, 0));
  EXPECT_EQ(settings_->GetActiveConnectionInfo().password, Password());
  EXPECT_EQ(Stored("/AppDatabase/EncryptedPassword"), "");
  EXPECT_EQ(Stored("/AppDatabase/RememberPassword"), "0");
  Restart();
  EXPECT_EQ(settings_->GetActiveConnectionInfo().database, "biuro");
  EXPECT_EQ(settings_->GetActiveConnectionInfo().password, "");
}

TEST_F(ConnectionSettingsTest, ReturningToTheDefaultKeepsTheSavedConnections) {
  ASSERT_TRUE(Save(
      {Profile("Biuro", Postgres("biuro", Password()), true, true), Profile("", Postgres("magazyn"), false)}, 0));
  EXPECT_TRUE(SqlTraceEnabled.load());
  EXPECT_EQ(Stored("/AppDatabase/History/1/Name"), DescribeConnection(Postgres("magazyn")));
  // An empty string returns to the default file. The trace goes off, and both the stored
  // connection and its encrypted password are cleared, while the two history entries remain.
  settings_->SetActiveConnection(wxString());
  EXPECT_FALSE(SqlTraceEnabled.load());
  EXPECT_EQ(settings_->GetActiveConnection(), settings_->DefaultSqliteConnection());
  EXPECT_EQ(Stored("/AppDatabase/ConnectionString"), "");
  EXPECT_EQ(Stored("/AppDatabase/EncryptedPassword"), "");
  EXPECT_EQ(settings_->GetSavedConnectionNames().size(), 2u);
  EXPECT_EQ(settings_->FindActiveSavedConnection(), 0);  // the default is not among them
}

TEST_F(ConnectionSettingsTest, SqlTraceFollowsTheActiveConnection) {
  ASSERT_TRUE(Save(
      {Profile("Biuro", Postgres("biuro"), false, false), Profile("Magazyn", Postgres("magazyn"), false, true)}, 0));
  // The active entry 0 has logging off. Activating entry 1, which logs, turns the trace on.
  EXPECT_FALSE(SqlTraceEnabled.load());
  ASSERT_TRUE(settings_->ActivateSavedConnection(1));
  EXPECT_TRUE(SqlTraceEnabled.load());
  Restart();
  // After Restart the flag is cleared by hand. Reading the active connection sets it again from
  // what is stored.
  SqlTraceEnabled.store(false);
  settings_->GetActiveConnection();
  EXPECT_TRUE(SqlTraceEnabled.load());
}

TEST_F(ConnectionSettingsTest, StoredStringThatDoesNotParseIsReturnedUnchanged) {
  {
    veldrix::ConfigAccess config;
    // Text that does not parse as a connection string.
    config->Write("/AppDatabase/ConnectionString", "bez sensu");
  }
  EXPECT_EQ(settings_->GetActiveConnection(), "bez sensu");
}

TEST_F(ConnectionSettingsTest, ConcurrentReadersAndAWriterShareTheConfiguration) {
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  // Four readers loop until stopped. Any info that is neither a, b nor the default file counts as
  // wrong, which would mean a reader saw a half-written state.
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const DbConnectionInfo info = settings_->GetActiveConnectionInfo();
        const bool known = info.database == "a" || info.database == "b" || info.server.EndsWith("veldrix.db");
        if (!known) ++wrong;
        settings_->GetSavedConnectionNames();
      }
    });
  }
  for (int i = 0; i < 100; ++i) {
    // Each round saves with one entry active and then activates the other, so the active
    // connection keeps changing while readers run.
    ASSERT_TRUE(Save({Profile("A", Postgres("a")), Profile("B", Postgres("b"))}, i % 2));
    ASSERT_TRUE(settings_->ActivateSavedConnection((i + 1) % 2));
  }
  stop.store(true);
  // The flag is raised before the joins, so every reader leaves its loop.
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong.load(), 0);
}

namespace {

// Move points the entry at database `to`; Again saves what a refused save left typed.
enum StepKind { Open, Add, Remove, Rename, Move, Again };
// `copy` picks the ProgramCopy (0 or 1). `name` is the entry acted on, or the one added, whose
// database gets the same text. `to` is the new name for Rename and the new database for Move.
struct Step {
  int copy;
  StepKind kind;
  const char* name = "";
  const char* to = "";
};

// One running copy of the program with its configuration dialog: its own
// configuration object on the shared file, and the list the dialog shows.
struct ProgramCopy {
  // Each copy keeps its own wxFileConfig on the shared file, so its in-memory view can lag behind
  // what the other copy stored.
  std::unique_ptr<wxFileConfig> config{OpenProgramConfig()};
  ConnectionSettings settings;
  std::vector<ConnectionProfile> shown;
  // `typed` is kept after a refused Rename or Move; its storedPosition is the entry's place in the
  // reloaded list, or -1 once the entry is gone.
  ConnectionProfile typed;  // over the entry shown in its place, or a new one

  // Opens the dialog, or edits its list as the dialog does and saves it.
  bool Take(const Step& step, wxString* error) {
    // The copy's configuration is installed only for this step and uninstalled without deletion at
    // the end, because the unique_ptr owns it.
    veldrix::InstallConfig(config.get());
    std::vector<ConnectionProfile> edited = shown;
    // Remove, Rename and Move must name an entry present in `shown`; the iterator is used without
    // comparing it to end.
    const auto named = std::find_if(edited.begin(), edited.end(),
                                    [&](const ConnectionProfile& entry) { return entry.name == step.name; });
    if (step.kind == Add) edited.push_back(Profile(step.name, Postgres(step.name)));
    if (step.kind == Remove) edited.erase(named);
    if (step.kind == Rename) named->name = step.to;
    if (step.kind == Move) named->info.database = step.to;
    // Again puts the kept edit back in place, or appends it when the entry no longer exists in the
    // reloaded list.
    if (step.kind == Again && typed.storedPosition >= 0) edited[typed.storedPosition] = typed;
    if (step.kind == Again && typed.storedPosition < 0) edited.push_back(typed);
    // The last entry is always passed as active; for Open the index is never used.
    int active = static_cast<int>(edited.size()) - 1;
    // Open saves nothing and counts as success. Otherwise `shown` goes in as the list this copy
    // read, so the store can tell this copy's own changes from the other copy's.
    const bool saved = step.kind == Open || settings.SaveConnectionSettings(shown, &edited, &active, error);
    // Opening reloads the stored list, so a copy sees what the other has saved so far.
    if (step.kind == Open) edited = settings.ReadConnectionProfiles();
    if (saved) shown = edited;
    // After a refused Rename or Move the edit is kept, and the list is replaced with the stored
    // one, as the dialog does.
    if (!saved && (step.kind == Rename || step.kind == Move)) {  // the dialog takes in the stored list
      typed = *named;
      const std::vector<ConnectionProfile> fresh = settings.ReadConnectionProfiles();
      const int found = StoredEntryOf(shown, typed.storedPosition, fresh);
      // When the entry still exists, the form is rebuilt from the typed entry over the entry as
      // first shown and as now stored, then read back into typed.
      if (found >= 0) {  // fields not typed show that copy's entry
        ReadConnectionForm(TypingOverStoredEntry(FillConnectionForm(typed), shown[typed.storedPosition], fresh[found]),
                           &typed, nullptr);
      }
      typed.storedPosition = found;
      shown = fresh;
    }
    veldrix::InstallConfig(nullptr);
    return saved;
  }
};

wxString StoredNames() {
  // A separate configuration object reads the file as a later start would see it, independent of
  // both copies' objects.
  std::unique_ptr<wxFileConfig> later(OpenProgramConfig());
  wxString names;
  for (const SavedConnection& entry : ReadSavedConnections(later.get(), false)) {
    // The database is shown only when it differs from the name: an entry named X:86 whose database
    // is X:85 gives "X:86@X:85". SQLite entries are skipped.
    const wxString moved = entry.info.database == entry.name ? "" : "@" + entry.info.database;
    if (!entry.name.StartsWith("SQLite")) names += (names.empty() ? "" : " ") + entry.name + moved;
  }
  return names;
}

}  // namespace

// Each row starts from empty folders, and both copies open the dialog before its steps. In "both
// change one entry", copy 1 renames X:85 to X:86 first, so copy 0's rename to Y:85 is refused. The
// store keeps X:86@X:85, and the refusal quotes both X:85 and X:86. "both add one name" shows that
// names differing only in case count as one.
TEST(SavedConnectionsOfTwoCopies, EachStoresItsChangeOnTopOfTheOthersAndIsToldOfTheSameEntryChanged) {
  const struct {
    const char* what;
    std::vector<Step> steps;  // after both copies opened the dialog
    const char* stored;
    bool lastRefused;
    const char* named = "";  // the entry's label and what the other copy stored, as the first refusal quotes them
  } rows[] = {
      {"first copy saves first", {{0, Add, "X:85"}, {1, Add, "X:86"}}, "X:85 X:86", false},
      {"second copy saves first", {{1, Add, "X:86"}, {0, Add, "X:85"}}, "X:86 X:85", false},
      {"a copy removes its own", {{0, Add, "X:85"}, {1, Add, "X:86"}, {0, Remove, "X:85"}}, "X:86", false},
      {"both change one entry",
       {{0, Add, "X:85"}, {1, Open}, {1, Rename, "X:85", "X:86"}, {0, Rename, "X:85", "Y:85"}},
       "X:86@X:85",
       true,
       "X:85 X:86"},
      {"both move one entry, the refused copy saves again",
       {{0, Add, "X1"}, {1, Open}, {1, Move, "X1", "x3"}, {0, Move, "X1", "x4"}, {0, Again}}, "X1@x4", false, "X1 x3"},
      {"the other copy renames, this one moves and is refused, then saves again",
       {{0, Add, "X1"}, {1, Open}, {1, Rename, "X1", "Y1"}, {0, Move, "X1", "x4"}, {0, Again}}, "Y1@x4", false, "X1 Y1"},
      {"one copy removes what the other moves, then saves again",
       {{0, Add, "X1"}, {1, Open}, {1, Remove, "X1"}, {0, Move, "X1", "a"}, {0, Again}}, "X1@a", false},
      {"both add one name", {{0, Add, "X:85"}, {1, Add, "x:85"}}, "X:85", true, "X:85"},
      {"both remove one entry", {{0, Add, "X:85"}, {1, Open}, {1, Remove, "X:85"}, {0, Remove, "X:85"}}, "", false},
      {"one copy removes what the other renamed",
       {{0, Add, "X:85"}, {1, Open}, {1, Rename, "X:85", "X:86"}, {0, Remove, "X:85"}}, "X:86@X:85", true, "X:85 X:86"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    IsolatedFolders folders;
    ProgramCopy copies[2];
    wxString error;
    // Errors from opening are not checked.
    for (ProgramCopy& copy : copies) copy.Take({0, Open}, &error);
    bool saved = false;
    wxString refusal;
    for (const Step& step : row.steps) {
      saved = copies[step.copy].Take(step, &error);
      // Only the first refusal is kept, because it is the one that quotes the entry's label and
      // the other copy's change.
      if (!saved && refusal.empty()) refusal = error;
    }
    EXPECT_EQ(StoredNames().utf8_string(), row.stored);
    // `saved` holds the result of the row's last step, so lastRefused describes only that step.
    EXPECT_EQ(saved, !row.lastRefused) << error;
    for (const wxString& name : wxSplit(row.named, ' ')) EXPECT_TRUE(refusal.Contains(name)) << refusal;
  }
}
