// The module host against real module libraries built by the test suite and
// copied into a temporary "Moduly" folder.
#include "pluginmanager/plugin_manager.h"

#include "app/common/message_box.h"
#include "app/common/paths.h"
#include "package_builder.h"
#include "pluginmanager/module_staging.h"
#include "scoped_config.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <memory>
#include <thread>
#include <vector>

namespace veldrix {
namespace {

// Log target that keeps only warnings, prefixed with "warning: ", and plain messages, in arrival
// order. Every other level, errors included, is dropped, so tests can match what modules and the
// host log.
class CaptureLog : public wxLog {
 public:
  // Kept records in the order they were logged; Logged filters them by prefix.
  std::vector<wxString> lines;

 protected:
  // The record info is ignored: only the level chooses whether a line is kept and how it is
  // prefixed.
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
    if (level == wxLOG_Warning) {
      lines.push_back("warning: " + msg);
    } else if (level == wxLOG_Message) {
      lines.push_back(msg);
    }
  }
};

class PluginManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetActiveTarget returns the target it replaces, and TearDown puts it back, so wx never keeps
    // a pointer to log_ after the fixture is gone.
    previousLog_ = wxLog::SetActiveTarget(&log_);
    // Raises the global level so messages from modules and the host reach DoLogRecord whatever
    // level they are sent at.
    wxLog::SetLogLevel(wxLOG_Max);
    // The modules folder must exist before Install copies into it or Load scans it.
    EnsureFolder(PluginManager::GetModulesDirectory());
  }

  void TearDown() override {
    // The host goes while log_ is still the active target, so anything logged as it shuts its
    // modules down lands in log_ and not in the previous target.
    manager_.reset();
    wxLog::SetActiveTarget(previousLog_);
  }

  // Copies the built module `name` into Moduly/<folder>/.
  void Install(const wxString& folder, const wxString& name) {
    const wxString target = JoinPath(PluginManager::GetModulesDirectory(), folder);
    // A fatal assertion in a void helper returns only from the helper; the test itself carries on.
    ASSERT_TRUE(EnsureFolder(target));
    // ".so" is added to both names, so two Installs into one folder leave two libraries side by
    // side.
    ASSERT_TRUE(wxCopyFile(JoinPath(VELDRIX_TEST_MODULE_DIR, name + ".so"), JoinPath(target, name + ".so")));
  }

  PluginManager& Load() {
    // On a second Load the old host is deleted by this assignment, after the new one is
    // constructed but before LoadModules runs.
    manager_ = std::make_unique<PluginManager>(nullptr, nullptr, nullptr);
    manager_->LoadModules();
    return *manager_;
  }

  // Exact, case-sensitive id match. A missing id yields "<missing>", so a comparison fails visibly
  // instead of indexing out of range.
  wxString State(const wxString& id) {
    for (std::size_t i = 0; i < manager_->GetModuleCount(); ++i) {
      if (manager_->GetModuleId(i) == id) return manager_->GetModuleStateText(i);
    }
    return "<missing>";
  }

  // On a missing id it records a non-fatal failure and returns 0, so the test goes on using the
  // first record.
  std::size_t Index(const wxString& id) {
    for (std::size_t i = 0; i < manager_->GetModuleCount(); ++i) {
      if (manager_->GetModuleId(i) == id) return i;
    }
    ADD_FAILURE() << "no module " << id;
    return 0;
  }

  std::vector<wxString> Logged(const wxString& prefix) {
    std::vector<wxString> found;
    for (const wxString& line : log_.lines) {
      if (line.StartsWith(prefix)) found.push_back(line);
    }
    return found;
  }

  test::IsolatedFolders folders_;
  test::ScopedProgramConfig config_;
  CaptureLog log_;
  wxLog* previousLog_ = nullptr;
  std::unique_ptr<PluginManager> manager_;
};

// The modules directory is the "Moduly" folder inside the isolated program folder.
TEST_F(PluginManagerTest, ModulesFolderIsBesideTheProgram) {
  EXPECT_EQ(PluginManager::GetModulesDirectory(), JoinPath(folders_.programFolder(), "Moduly"));
}

TEST_F(PluginManagerTest, StartsDependenciesFirstWhateverTheLoadOrder) {
  Install("a_beta", "mod_beta");  // depends on "ALPHA"
  Install("b_alpha", "mod_alpha");
  PluginManager& host = Load();
  ASSERT_EQ(host.GetModuleCount(), 2u);
  EXPECT_EQ(host.GetModuleId(0), "beta");  // equal rank keeps load order
  EXPECT_EQ(State("alpha"), wxString::FromUTF8("aktywny"));
  EXPECT_EQ(State("beta"), wxString::FromUTF8("aktywny"));
  EXPECT_TRUE(host.GetModule(Index("beta")).message.empty());
  // beta was loaded first, from "a_beta", yet alpha starts first because beta needs it. "ALPHA" in
  // beta's dependency still matches the id "alpha".
  EXPECT_EQ(Logged("init "), (std::vector<wxString>{"init alpha", "init beta"}));
  // IsModuleActive matches ids without regard to case, unlike the State and Index helpers.
  EXPECT_TRUE(host.IsModuleActive("BETA"));
  EXPECT_EQ(host.GetModule(Index("alpha")).Version(), "1.2.3");
  // The folder is the subfolder the library was found in, not the library's path.
  EXPECT_EQ(host.GetModule(Index("alpha")).folder, JoinPath(PluginManager::GetModulesDirectory(), "b_alpha"));
}

TEST_F(PluginManagerTest, TwoLibrariesInOneFolderGiveTwoRecords) {
  Install("both", "mod_chain1");
  Install("both", "mod_alpha");
  PluginManager& host = Load();
  ASSERT_EQ(host.GetModuleCount(), 2u);
  EXPECT_EQ(host.GetModuleId(0), "alpha");  // mod_alpha.so sorts first
  // Both records point to the one shared subfolder.
  EXPECT_EQ(host.GetModule(0).folder, host.GetModule(1).folder);
}

TEST_F(PluginManagerTest, ASecondCopyOfAModuleIsListedButNotStarted) {
  // A copied module folder: the same id from two libraries, in either letter case.
  Install("a", "mod_alpha");
  Install("b_copy", "mod_alpha");
  Install("c", "mod_faktury");        // id "Faktury"
  Install("d", "mod_faktury_pages");  // id "faktury"
  PluginManager& host = Load();
  ASSERT_EQ(host.GetModuleCount(), 4u);
  // Only the first library with a given id is started, with ids compared regardless of case. Of
  // the four records, only alpha from "a" and "Faktury" from "c" are initialised.
  EXPECT_EQ(Logged("init "), (std::vector<wxString>{"init alpha", "init Faktury"}));
  const PluginModule& copy = host.GetModule(3);
  EXPECT_EQ(copy.folder, JoinPath(PluginManager::GetModulesDirectory(), "b_copy"));
  EXPECT_FALSE(copy.IsActive());
  // The copy's state text names the folder of the module that was started instead.
  EXPECT_NE(host.GetModuleStateText(3).Find(JoinPath(PluginManager::GetModulesDirectory(), "a")), wxNOT_FOUND)
      << host.GetModuleStateText(3);
  EXPECT_FALSE(host.GetModule(1).IsActive());  // "faktury" after "Faktury"
  EXPECT_TRUE(host.IsModuleActive("alpha"));
  EXPECT_TRUE(host.IsModuleActive("faktury"));
}

TEST_F(PluginManagerTest, RefusesWrongVersionMissingExportsAndNonLibraries) {
  Install("old", "mod_api10");
  Install("noinfo", "mod_noinfo");
  const wxString fakeFolder = JoinPath(PluginManager::GetModulesDirectory(), "fake");
  ASSERT_TRUE(EnsureFolder(fakeFolder));
  // A file ending in ".so" that is no library gives a failed record. readme.txt gives none, so the
  // count stays at 3.
  test::WriteFileBytes(JoinPath(fakeFolder, "fake.so"), "not a library\n");
  test::WriteFileBytes(JoinPath(fakeFolder, "readme.txt"), "ignored\n");
  PluginManager& host = Load();
  ASSERT_EQ(host.GetModuleCount(), 3u);
  // Failed records have no id; they keep the load order (fake, noinfo, old).
  EXPECT_EQ(host.GetModuleStateText(0), wxString::FromUTF8("Nie udało się załadować biblioteki modułu."));
  EXPECT_EQ(host.GetModuleStateText(1), wxString::FromUTF8("Brak wymaganych funkcji eksportowanych."));
  EXPECT_EQ(host.GetModuleStateText(2), wxString::FromUTF8("Niezgodna wersja API modułu."));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(host.GetModule(i).loaded);
  // Index 3 is past the end: both calls return an empty string rather than failing.
  EXPECT_EQ(host.GetModuleStateText(3), "");
  EXPECT_EQ(host.GetModuleId(3), "");
}

TEST_F(PluginManagerTest, ChainsStartInOrderAndBrokenDependenciesSayWhy) {
  Install("a", "mod_chain3");
  Install("b", "mod_chain2");
  Install("c", "mod_chain1");
  Install("d", "mod_alpha");
  Install("e", "mod_cycle_a");
  Install("f", "mod_cycle_b");
  Install("g", "mod_self");
  Install("h", "mod_needs_missing");
  Load();
  // chain3 and chain2 were loaded before chain1 and alpha but start after them.
  EXPECT_EQ(Logged("init "), (std::vector<wxString>{"init chain1", "init alpha", "init chain2", "init chain3"}));
  const wxString unresolved = wxString::FromUTF8("Nie można rozwiązać zależności modułu.");
  // A cycle between two modules and a module needing itself both get the generic unresolved text.
  // A dependency that is absent is named in the message.
  EXPECT_EQ(State("cycle_a"), unresolved);
  EXPECT_EQ(State("cycle_b"), unresolved);
  EXPECT_EQ(State("self"), unresolved);
  EXPECT_EQ(State("needs_missing"), wxString::FromUTF8("Brak wymaganego modułu: nowhere"));
}

TEST_F(PluginManagerTest, FailedStartMarksTheModuleAndItsDependents) {
  Install("a", "mod_needs_failing");
  Install("b", "mod_failing");
  Load();
  EXPECT_EQ(State("failing"), wxString::FromUTF8("Inicjalizacja modułu nie powiodła się."));
  // A dependent of a module whose initialisation failed is not started, and its message names that
  // module.
  EXPECT_EQ(State("needs_failing"), wxString::FromUTF8("Wymagany modul jest nieaktywny: failing"));
  EXPECT_FALSE(manager_->IsModuleActive("failing"));
}

TEST_F(PluginManagerTest, DisabledDependencyDisablesItsDependents) {
  Install("a", "mod_alpha");
  Install("b", "mod_beta");
  // The enabled flag is read from /Plugins/<id>/Enabled, so it has to be written before Load.
  config_->Write("/Plugins/alpha/Enabled", false);
  PluginManager& host = Load();
  EXPECT_EQ(State("alpha"), wxString::FromUTF8("wyłączony"));
  // The message uses alpha's display name "Alfa", not its id.
  EXPECT_EQ(State("beta"), wxString::FromUTF8("Wymagany modul jest wyłączony: Alfa"));
  // Neither module was initialised: alpha is switched off and beta needs it.
  EXPECT_TRUE(Logged("init ").empty());

  // Enabling alpha starts it at once; beta keeps its message until the next load.
  host.SetModuleEnabled(Index("alpha"), true);
  EXPECT_EQ(State("alpha"), wxString::FromUTF8("aktywny"));
  EXPECT_EQ(State("beta"), wxString::FromUTF8("Wymagany modul jest wyłączony: Alfa"));
  EXPECT_TRUE(config_->ReadBool("/Plugins/alpha/Enabled", false));

  // Disabling alpha disables its dependents and stores both flags.
  host.SetModuleEnabled(Index("alpha"), false);
  EXPECT_FALSE(host.GetModule(Index("beta")).enabled);
  EXPECT_FALSE(config_->ReadBool("/Plugins/alpha/Enabled", true));
  EXPECT_FALSE(config_->ReadBool("/Plugins/beta/Enabled", true));
}

TEST_F(PluginManagerTest, EnablingAModuleEnablesItsDependencyAndStartsBoth) {
  Install("a", "mod_alpha");
  Install("b", "mod_beta");
  config_->Write("/Plugins/alpha/Enabled", false);
  config_->Write("/Plugins/beta/Enabled", false);
  PluginManager& host = Load();
  // Enabling beta also turns on the alpha it needs, starts both and stores alpha's flag.
  host.SetModuleEnabled(Index("beta"), true);
  EXPECT_TRUE(host.IsModuleActive("alpha"));
  EXPECT_TRUE(host.IsModuleActive("beta"));
  EXPECT_TRUE(config_->ReadBool("/Plugins/alpha/Enabled", false));
}

TEST_F(PluginManagerTest, SortsByRankKeepingLoadOrderOtherwise) {
  Install("a", "mod_alpha");
  Install("b", "mod_faktury");
  Install("c", "mod_artykuly");
  PluginManager& host = Load();
  ASSERT_EQ(host.GetModuleCount(), 3u);
  // Sorting reorders only by rank. Records of equal rank keep the load order, which was alpha,
  // Faktury, artykuly.
  EXPECT_EQ(host.GetModuleId(0), "artykuly");
  EXPECT_EQ(host.GetModuleId(1), "Faktury");
  EXPECT_EQ(host.GetModuleId(2), "alpha");
  // The rank is looked up by id alone, with no module needing to be installed.
  EXPECT_EQ(PluginManager::ModuleSortRank("JPK_VAT"), 60);
  // Initialisation followed the load order, before sorting.
  EXPECT_EQ(Logged("init "), (std::vector<wxString>{"init alpha", "init Faktury", "init artykuly"}));
}

TEST_F(PluginManagerTest, CompanyNoticeCollectsEveryRefusalAndReadsBuffersWithinCapacity) {
  Install("a", "mod_alpha");
  Install("b", "mod_beta");
  Install("c", "mod_faktury");    // fills the whole buffer without a terminating zero
  Install("d", "mod_artykuly");   // refuses without a text
  PluginManager& host = Load();
  wxString error = "old";
  // Company id 0 is refused before any module is asked, and the earlier text in error is replaced.
  EXPECT_FALSE(host.NotifyCompanyCreated(0, &error));
  EXPECT_EQ(error, wxString::FromUTF8("Nieprawidłowy identyfikator firmy."));

  EXPECT_FALSE(host.NotifyCompanyCreated(7, &error));
  // Splits on '\n'; '\0' as the escape character means no escaping.
  const wxArrayString lines = wxSplit(error, '\n', '\0');
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], wxString::FromUTF8("artykuly: Inicjalizacja danych firmowych modułu nie powiodła się."));
  // The module filled its buffer with 'x' and no terminating zero. The host took exactly
  // VELDRIX_COMPANY_ERROR_TEXT units and read no further.
  EXPECT_EQ(lines[1], "Faktury: " + wxString(VELDRIX_COMPANY_ERROR_TEXT, 'x'));
  EXPECT_EQ(lines[2], "Beta: brak tabeli");
  // With a null error pointer the refusals still make the call return false.
  EXPECT_FALSE(host.NotifyCompanyCreated(7, nullptr));
}

TEST_F(PluginManagerTest, DependencyCountsAreCappedBeforeAllocation) {
  Install("a", "mod_overclaim");  // claims four billion dependencies, fills "alpha"
  Install("b", "mod_alpha");
  PluginManager& host = Load();
  const PluginModule& module = host.GetModule(Index("overclaim"));
  // The dependency count the module claims is capped before the list is built, so the list holds
  // only the one id the module filled in, "alpha".
  EXPECT_EQ(module.dependencyIds, (std::vector<wxString>{"alpha"}));
  EXPECT_TRUE(module.IsActive());
}

TEST_F(PluginManagerTest, AModuleThatThrowsFailsAloneWithAMessage) {
  Install("a", "mod_wadliwy");  // its initialise throws
  Install("b", "mod_alpha");
  // Silences logging while in scope, so CaptureLog receives nothing here; the test checks only
  // states.
  wxLogNull quiet;
  PluginManager& host = Load();
  EXPECT_TRUE(host.IsModuleActive("alpha"));
  EXPECT_FALSE(host.IsModuleActive("wadliwy"));
  const wxString state = State("wadliwy");
  // The state names the entry point that threw and repeats the text of the exception.
  EXPECT_NE(state.Find("VeldrixPluginInitialize"), wxNOT_FOUND) << state;
  EXPECT_NE(state.Find("brak pliku licencji"), wxNOT_FOUND) << state;
  manager_.reset();  // no shutdown call for the module that never started
}

TEST_F(PluginManagerTest, TheTableAModuleKeptOutlivesItsHost) {
  Install("a", "mod_alpha");
  // The pointer is kept past the host's destruction further down, as a module could keep it.
  const HostApi* table = &Load().GetHostApi();
  EXPECT_EQ(table->isModuleActive(table->context, L"Alpha"), 1);
  // Module threads see the same state; callbacks that touch windows refuse them.
  int fromWorker = -1;
  int permissionFromWorker = -1;
  // Joined at once, so fromWorker and permissionFromWorker are set before the checks below.
  std::thread([&] {
    fromWorker = table->isModuleActive(table->context, L"alpha");
    permissionFromWorker = table->hasPermission(table->context, L"faktury.view");
  }).join();
  EXPECT_EQ(fromWorker, 1);
  EXPECT_EQ(permissionFromWorker, 0);

  // After this only the kept table remains; every callback below must answer without the destroyed
  // host.
  manager_.reset();
  // After a logout the kept table still answers, and nothing leads to the old host.
  EXPECT_EQ(table->version, VELDRIX_PLUGIN_API_VERSION);
  EXPECT_EQ(table->isModuleActive(table->context, L"alpha"), 0);
  EXPECT_EQ(table->hasPermission(table->context, L"faktury.view"), 0);
  EXPECT_EQ(table->openPage(table->context, L"kpir.lista", L""), 0);
  EXPECT_EQ(table->createModulePage(table->context, L"alpha", reinterpret_cast<wxWindow*>(16), L"alpha.lista", L"",
                                    nullptr),
            nullptr);
  table->closePage(table->context, reinterpret_cast<wxWindow*>(16));
  config_->Write("/Plugins/alpha/greeting", "hej");
  // Still reaches the configuration: "hej" has 3 units, and the call returns the length plus one,
  // 4.
  EXPECT_EQ(table->getSetting(table->context, L"/Plugins/alpha", L"greeting", L"", nullptr, 0), 4u);

  // The next login's table is another one; the old context does not reach it.
  const HostApi& next = Load().GetHostApi();
  // A new host hands out a new table. The old context answers 0 for alpha even though the new host
  // has started it.
  EXPECT_NE(&next, table);
  EXPECT_EQ(next.isModuleActive(next.context, L"alpha"), 1);
  EXPECT_EQ(table->isModuleActive(table->context, L"alpha"), 0);
  // A context pointer the host never issued is refused.
  EXPECT_EQ(next.isModuleActive(reinterpret_cast<void*>(&config_), L"alpha"), 0);
}

TEST_F(PluginManagerTest, ModulesGetTheProgramsBuiltInImagesByName) {
  const HostApi& table = Load().GetHostApi();
  const void* data = nullptr;
  unsigned size = 0;
  // The lookup finds the image although the name's letter case differs from "sklep.png" used
  // below.
  EXPECT_EQ(table.getImage(nullptr, L"obrazy\\SKLEP.PNG", &data, &size), 1);
  ASSERT_NE(data, nullptr);
  EXPECT_GT(size, 8u);
  // Bytes 1 to 3 of a PNG signature spell "PNG".
  EXPECT_EQ(std::string(static_cast<const char*>(data) + 1, 3), "PNG");
  const void* untouched = &size;
  unsigned untouchedSize = 7;
  // An unknown name returns 0 and leaves both output arguments exactly as they were.
  EXPECT_EQ(table.getImage(nullptr, L"brak.png", &untouched, &untouchedSize), 0);
  EXPECT_EQ(untouched, &size);
  EXPECT_EQ(untouchedSize, 7u);
  EXPECT_EQ(table.getImage(nullptr, L"sklep.png", nullptr, &size), 0);
}

TEST_F(PluginManagerTest, HostTableReachesTheSettingsAndModulesReadThemWithinTheirBuffers) {
  Install("a", "mod_alpha");
  config_->Write("/Plugins/alpha/greeting", wxString::FromUTF8("Dzień dobry!"));
  PluginManager& host = Load();
  // The module reads with an 8-unit buffer: 7 units, and the full length plus one.
  EXPECT_EQ(Logged("greeting "), (std::vector<wxString>{wxString::FromUTF8("greeting Dzień d 13")}));
  const HostApi& table = host.GetHostApi();
  EXPECT_EQ(table.version, 11);
  EXPECT_EQ(table.isModuleActive(table.context, L"ALPHA"), 1);
  EXPECT_EQ(table.isModuleActive(table.context, L"nowhere"), 0);
  EXPECT_EQ(table.isModuleActive(nullptr, L"alpha"), 0);
  wchar_t small[4] = {L'?', L'?', L'?', L'?'};
  // The default "0123456789" is used, so the return is 10 + 1 = 11. The 4-unit buffer holds 3
  // units and a terminator, "012".
  EXPECT_EQ(table.getSetting(nullptr, nullptr, L"greeting", L"0123456789", small, 4), 11u);
  EXPECT_EQ(std::wstring(small), L"012");
  // A null buffer of size 0 only measures the value, without writing anything.
  EXPECT_EQ(table.getSetting(nullptr, L"/Plugins/alpha", L"greeting", nullptr, nullptr, 0), 13u);
  // The path has no leading slash, yet the value lands under /Plugins/alpha.
  table.setSetting(nullptr, L"Plugins/alpha", L"stored", L"1");
  EXPECT_EQ(config_->Read("/Plugins/alpha/stored"), "1");
  // No company is open, so the current company id is 0.
  EXPECT_EQ(table.getCurrentCompanyId(nullptr), 0);
  wchar_t error[64];
  // An empty statement is refused, and the reason is written into the caller's 64-unit buffer.
  EXPECT_EQ(table.executeSql(table.context, L"", error, 64), 0);
  EXPECT_EQ(wxString(error), wxString::FromUTF8("Brak zapytania SQL."));
}

TEST_F(PluginManagerTest, ReadsTheSettingsSchemaByTheHostRules) {
  Install("a", "mod_alpha");
  PluginManager& host = Load();
  const PluginModule& module = host.GetModule(0);
  EXPECT_EQ(module.settingsPath, "/Moje/Ustawienia");
  EXPECT_EQ(module.settingsTitle, "Alfa");
  ASSERT_EQ(module.settingsFields.size(), 2u);
  EXPECT_EQ(module.settingsFields[0].key, "url");
  // A field without its own label takes its key as the label; kind 0 and one line are the values
  // it gets here.
  EXPECT_EQ(module.settingsFields[0].label, "url");
  EXPECT_EQ(module.settingsFields[0].kind, 0);
  EXPECT_EQ(module.settingsFields[0].lines, 1);
  ASSERT_EQ(module.settingsFields[1].choices.size(), 2u);
  EXPECT_EQ(module.settingsFields[1].choices[0].label, "a");
  EXPECT_EQ(module.settingsFields[1].choices[0].value, "Alfa");
  EXPECT_EQ(module.settingsFields[1].choices[1].value, "b");
  EXPECT_TRUE(module.hasSettingsForm);
  // The schema marks a settings form, while no main page is declared.
  EXPECT_FALSE(module.hasMainPage);
}

TEST_F(PluginManagerTest, ShutsDownStartedModulesAndStartsThemAgainAtTheNextLogin) {
  Install("a", "mod_alpha");
  Install("b", "mod_failing");
  Load();
  manager_.reset();
  // Only the module that started is shut down; mod_failing never got that far.
  EXPECT_EQ(Logged("shutdown "), (std::vector<wxString>{"shutdown alpha"}));
  Load();  // the library stays loaded and is initialised again with a new table
  // Two "init alpha" lines in all: one per login, on the same loaded library.
  EXPECT_EQ(Logged("init alpha").size(), 2u);
  EXPECT_TRUE(manager_->IsModuleActive("alpha"));
}

TEST_F(PluginManagerTest, AppliesStagedChangesBeforeLoadingAndWarnsOfFailures) {
  Install("alpha", "mod_alpha");
  Install("beta", "mod_beta");
  const wxString root = PluginManager::GetModulesDirectory();
  // beta is marked for removal, and a staged alpha update cannot be backed up
  // because ".backup" is a file.
  ASSERT_TRUE(EnsureFolder(JoinPath(root, ".pending-remove")));
  test::WriteFileBytes(JoinPath(JoinPath(root, ".pending-remove"), "beta"), "beta\n");
  ASSERT_TRUE(EnsureFolder(JoinPath(JoinPath(root, ".pending"), "alpha")));
  // A file named ".backup" stands where the backup folder would go, so the staged alpha update
  // cannot be backed up.
  test::WriteFileBytes(JoinPath(root, ".backup"), "");
  MessageBoxRecorder boxes;
  PluginManager& host = Load();
  // The removal of beta was applied before loading, so only alpha is listed.
  ASSERT_EQ(host.GetModuleCount(), 1u);
  EXPECT_EQ(host.GetModuleId(0), "alpha");
  EXPECT_TRUE(host.IsModuleActive("alpha"));
  const wxString warning = wxString::FromUTF8("Aktualizacje modułów: Nie udało się utworzyć kopii modułu alpha.\n");
  EXPECT_EQ(Logged("warning: "), (std::vector<wxString>{"warning: " + warning}));
  // The log is no window: the user learns of it from the program's own box.
  ASSERT_EQ(boxes.shown().size(), 1u);
  // The same text, shown once in the program's own box.
  EXPECT_EQ(boxes.shown()[0].message, warning);
}

TEST_F(PluginManagerTest, LoadsAStoreModuleZippedTogetherWithItsFolder) {
  test::TempDir temp;
  const wxString package = temp.file("alpha.zip");
  const std::string library = test::ReadFileBytes(JoinPath(VELDRIX_TEST_MODULE_DIR, "mod_alpha.so"));
  // The archive holds a folder entry followed by the library inside it.
  test::WritePackage(package, {{"alpha/", "", true}, {"alpha/mod_alpha.so", library}});
  wxString sum;
  wxString error;
  ASSERT_TRUE(ComputeFileSha256(package, &sum, &error));
  // Staging is given the package's SHA-256 sum. The next Load unpacks it and starts the module.
  ASSERT_TRUE(StagePackage(PluginManager::GetModulesDirectory(), "alpha", package, sum, &error)) << error;
  EXPECT_TRUE(Load().IsModuleActive("alpha"));
}

TEST_F(PluginManagerTest, AnUpdateOfALibraryStillLoadedWaitsForTheNextProgramStart) {
  Install("alpha", "mod_alpha");
  const wxString root = PluginManager::GetModulesDirectory();
  const wxString installed = JoinPath(JoinPath(root, "alpha"), "mod_alpha.so");
  const std::string running = test::ReadFileBytes(installed);
  Load();
  // The library stays mapped in the process, so its file must not be replaced before the program
  // restarts.
  manager_.reset();  // a logout: the library stays in the process
  const wxString staged = JoinPath(JoinPath(root, ".pending"), "alpha");
  ASSERT_TRUE(EnsureFolder(staged));
  // A different library is staged under alpha's file name, which makes any replacement visible
  // when the bytes are compared.
  ASSERT_TRUE(wxCopyFile(JoinPath(VELDRIX_TEST_MODULE_DIR, "mod_chain1.so"), JoinPath(staged, "mod_alpha.so")));

  MessageBoxRecorder boxes;
  PluginManager& host = Load();  // the next login, in the same process
  // The files stay those of the code that runs, and the update stays staged.
  EXPECT_EQ(test::ReadFileBytes(installed), running);
  EXPECT_TRUE(wxDirExists(staged));
  // No backup folder was made, since nothing was replaced.
  EXPECT_FALSE(wxDirExists(JoinPath(root, ".backup")));
  EXPECT_TRUE(host.IsModuleActive("alpha"));
  // No failure: the log says so, and no box comes at every login until the restart.
  EXPECT_TRUE(Logged("warning: ").empty());
  // A plain message says the update waits, but it is not a warning and brings no message box.
  const std::vector<wxString> notes = Logged(wxString::FromUTF8("Aktualizacje modułów: "));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].Find("alpha"), wxNOT_FOUND) << notes[0];
  EXPECT_TRUE(boxes.shown().empty());
}

}  // namespace
}  // namespace veldrix
