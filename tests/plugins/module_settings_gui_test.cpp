// Module entries of the settings tree through the real host: the "Moduły" page,
// deferred settings pages, the settings form and the XRC settings page, whose
// values survive a restart of the program.
#include "module_host_fixture.h"

#include "../danefirmy/failure_box_check.h"
#include "app/common/message_box.h"
#include "plugins/plugin_modules_panel.h"
#include "plugins/plugin_settings_form_panel.h"
#include "plugins/plugin_settings_xrc_panel.h"
#include "plugins/settings_read_notice.h"
#include "sqldata/sql_data.h"

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace veldrix {
namespace {

wxString U8(const char* text) { return wxString::FromUTF8(text); }

using ModuleSettings = test::SettingsTreeTest;

TEST_F(ModuleSettings, EntriesFollowTheModulesAndAreBuiltOnFirstSelection) {
  Install("a", "mod_notatki");  // XRC settings
  Install("b", "mod_kasa");     // settings form
  Install("c", "mod_kpir");     // settings form; the ledger dictionaries go below it
  Install("d", "mod_alpha");    // no settings marker
  PluginManager& host = Load();
  auto* ledger = new wxPanel(tree_);
  host.AddSettingsPages(tree_, ledger, 0);
  EXPECT_EQ(Entries(), (std::vector<wxString>{U8("Moduły"), "Ustawienia KPiR", U8("Słowniki"), "Ustawienia Notatki",
                                              "Ustawienia Kasa"}));
  EXPECT_EQ(tree_->GetPageParent(2), 1);
  EXPECT_GE(tree_->GetPageImage(0), 0);

  auto* entry = dynamic_cast<PluginLazySettingsPanel*>(tree_->GetPage(3));
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->IsLoaded());
  entry->EnsureLoaded();
  wxWindow* built = entry->GetContent();
  entry->EnsureLoaded();
  EXPECT_EQ(entry->GetContent(), built);
  EXPECT_NE(dynamic_cast<PluginSettingsXrcPanel*>(built), nullptr);

  // At logout every module page leaves the tree; the ledger page is not the host's.
  manager_.reset();
  EXPECT_EQ(tree_->GetPageCount(), 0u);
  EXPECT_EQ(ledger->GetParent(), tree_);
}

TEST_F(ModuleSettings, TheModulesPageListsEveryModuleAndStoresItsSwitch) {
  Install("a", "mod_notatki");
  Install("b", "mod_api10");
  Install("c", "mod_kasa");
  window_->administrator = false;
  Load().AddSettingsPages(tree_, nullptr, -1);
  EXPECT_EQ(Entries(), (std::vector<wxString>{"Ustawienia Notatki", "Ustawienia Kasa"}));  // no permissions.manage

  window_->granted.insert("permissions.manage");
  manager_.reset();
  Load().AddSettingsPages(tree_, nullptr, -1);
  auto* page = Open<PluginModulesPanel>(U8("Moduły"));
  ASSERT_NE(page, nullptr);
  wxCheckListBox* list = page->GetList();
  ASSERT_EQ(list->GetCount(), 3u);
  EXPECT_EQ(list->GetString(0), "Notatki 2.0 - aktywny");
  EXPECT_EQ(list->GetString(1), U8("Moduł - Niezgodna wersja API modułu."));  // no name: it failed before telling it
  EXPECT_EQ(list->GetString(2), "Kasa 2.0 - aktywny");
  EXPECT_TRUE(list->IsChecked(1));
  test::SaveScreenshot(settings_, "module_settings_modules");

  list->Check(2, false);
  wxCommandEvent toggled(wxEVT_CHECKLISTBOX, list->GetId());
  toggled.SetInt(2);
  list->ProcessWindowEvent(toggled);
  EXPECT_FALSE((*config_)->ReadBool("/Plugins/kasa/Enabled", true));
  EXPECT_EQ(list->GetString(2), "Kasa 2.0 - aktywny");  // fully after a restart
}

// A switch that a dependency moves along with the clicked one shows it at once.
TEST_F(ModuleSettings, TheModulesPageShowsTheSwitchesDependenciesMoved) {
  Install("a", "mod_alpha");
  Install("b", "mod_beta");  // needs alpha
  PluginManager& host = Load();
  host.AddSettingsPages(tree_, nullptr, -1);
  auto* page = Open<PluginModulesPanel>(U8("Moduły"));
  ASSERT_NE(page, nullptr);
  wxCheckListBox* list = page->GetList();
  ASSERT_EQ(host.GetModuleId(1), "beta");
  auto toggle = [list](unsigned item, bool on) {
    list->Check(item, on);
    wxCommandEvent toggled(wxEVT_CHECKLISTBOX, list->GetId());
    toggled.SetInt(static_cast<int>(item));
    list->ProcessWindowEvent(toggled);
  };
  toggle(0, false);
  EXPECT_FALSE(list->IsChecked(1));
  toggle(1, true);
  EXPECT_TRUE(list->IsChecked(0));
}

TEST_F(ModuleSettings, TheFormSavesTheChangedFieldsAndTheValuesSurviveARestart) {
  Install("a", "mod_kasa");
  (*config_)->Write("/TestModules/kasa/mode", "EXACT");  // matches no choice value exactly
  Load().AddSettingsPages(tree_, nullptr, -1);
  auto* form = Open<PluginSettingsFormPanel>("Ustawienia Kasa");
  ASSERT_NE(form, nullptr);
  auto texts = form->GetChildren();
  std::vector<wxTextCtrl*> edits;
  std::vector<wxChoice*> choices;
  for (wxWindow* child : texts) {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(child)) edits.push_back(edit);
    if (auto* choice = dynamic_cast<wxChoice*>(child)) choices.push_back(choice);
  }
  ASSERT_EQ(edits.size(), 4u);    // server, notes, active, token
  ASSERT_EQ(choices.size(), 2u);  // mode, kind
  EXPECT_EQ(edits[0]->GetValue(), "localhost");
  EXPECT_EQ(edits[1]->GetSize().GetHeight(), 72);
  EXPECT_EQ(choices[0]->GetStringSelection(), "Szybki");  // the default's choice
  EXPECT_FALSE(form->GetSaveButton()->IsEnabled());

  edits[0]->SetValue("db.firma.pl");
  edits[1]->SetValue(U8("pierwsza\ndruga linia"));
  choices[0]->SetSelection(1);
  EXPECT_TRUE(form->GetSaveButton()->IsEnabled());
  test::SaveScreenshot(settings_, "module_settings_form");
  Press(form->GetSaveButton());
  EXPECT_FALSE(form->GetSaveButton()->IsEnabled());
  EXPECT_EQ(Stored("kasa/server"), "db.firma.pl");
  EXPECT_EQ(Stored("kasa/mode"), "exact");
  EXPECT_EQ(Stored("kasa/kind"), "<none>");  // a field the user left is not written

  Restart().AddSettingsPages(tree_, nullptr, -1);
  form = Open<PluginSettingsFormPanel>("Ustawienia Kasa");
  ASSERT_NE(form, nullptr);
  std::vector<wxString> shown;
  for (wxWindow* child : form->GetChildren()) {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(child)) shown.push_back(edit->GetValue());
    if (auto* choice = dynamic_cast<wxChoice*>(child)) shown.push_back(choice->GetStringSelection());
  }
  EXPECT_EQ(shown, (std::vector<wxString>{"db.firma.pl", U8("pierwsza\ndruga linia"), U8("Dokładny"), "A", "1",
                                          "brak"}));
}

TEST_F(ModuleSettings, TheXrcPageSavesItsBoundControlsAndKeepsWhatItCannotShow) {
  Install("a", "mod_notatki");
  (*config_)->Write("/TestModules/notatki/server", "stary.serwer");
  (*config_)->Write("/TestModules/notatki/token", "sekret");  // bound to a control the layout lacks
  Load().AddSettingsPages(tree_, nullptr, -1);
  auto* page = Open<PluginSettingsXrcPanel>("Ustawienia Notatki");
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->GetXrcPanel(), nullptr);
  auto* server = Named<wxTextCtrl>(page, "txtServer");
  auto* mode = Named<wxChoice>(page, "chMode");
  auto* kind = Named<wxComboBox>(page, "cbKind");
  auto* active = Named<wxCheckBox>(page, "chkActive");
  ASSERT_TRUE(server && mode && kind && active);
  EXPECT_EQ(server->GetValue(), "stary.serwer");
  EXPECT_EQ(mode->GetCount(), 2u);
  EXPECT_EQ(mode->GetStringSelection(), "Szybki");
  EXPECT_TRUE(active->GetValue());
  EXPECT_EQ(Named<wxStaticText>(page, "lblInfo")->GetLabel(), "Zapisany serwer: stary.serwer");
  EXPECT_FALSE(page->GetSaveButton()->IsEnabled());

  server->SetValue("nowy.serwer");
  mode->SetSelection(1);
  kind->SetValue("C");  // typed, no such choice
  active->SetValue(false);
  EXPECT_TRUE(page->GetSaveButton()->IsEnabled());
  Press(page->GetSaveButton());
  EXPECT_EQ(Stored("notatki/server"), "nowy.serwer");
  EXPECT_EQ(Stored("notatki/mode"), "exact");
  EXPECT_EQ(Stored("notatki/kind"), "C");
  EXPECT_EQ(Stored("notatki/active"), "0");
  EXPECT_EQ(Stored("notatki/token"), "sekret");
  EXPECT_EQ(Named<wxStaticText>(page, "lblInfo")->GetLabel(), "Zapisany serwer: nowy.serwer");

  // Actions save first; a synchronous one shows its text, or the failure.
  MessageBoxRecorder boxes;
  server->SetValue("trzeci.serwer");
  Press(Named<wxButton>(page, "btnCheck"));
  Press(Named<wxButton>(page, "btnFail"));
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[0].message, "Przeliczono");
  EXPECT_EQ(boxes.shown()[0].caption, "Ustawienia Notatki");
  EXPECT_EQ(boxes.shown()[1].message, "Brak danych do przeliczenia");
  EXPECT_EQ(Stored("notatki/server"), "trzeci.serwer");
  test::SaveScreenshot(settings_, "module_settings_xrc");

  Restart().AddSettingsPages(tree_, nullptr, -1);
  page = Open<PluginSettingsXrcPanel>("Ustawienia Notatki");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Named<wxTextCtrl>(page, "txtServer")->GetValue(), "trzeci.serwer");
  EXPECT_EQ(Named<wxChoice>(page, "chMode")->GetStringSelection(), U8("Dokładny"));
  EXPECT_EQ(Named<wxComboBox>(page, "cbKind")->GetValue(), "C");
  EXPECT_FALSE(Named<wxCheckBox>(page, "chkActive")->GetValue());
}

TEST_F(ModuleSettings, ASaveThatCannotBeStoredSaysSoAndStaysToBeSaved) {
  Install("a", "mod_kasa");     // settings form
  Install("b", "mod_notatki");  // XRC settings
  Load().AddSettingsPages(tree_, nullptr, -1);
  auto* form = Open<PluginSettingsFormPanel>("Ustawienia Kasa");
  auto* page = Open<PluginSettingsXrcPanel>("Ustawienia Notatki");
  ASSERT_TRUE(form && page && page->GetXrcPanel());
  wxTextCtrl* formServer = nullptr;
  for (wxWindow* child : form->GetChildren()) {
    if (!formServer) formServer = dynamic_cast<wxTextCtrl*>(child);
  }
  auto* server = Named<wxTextCtrl>(page, "txtServer");
  ASSERT_TRUE(formServer && server);
  // A folder where the configuration file goes: nothing can be written to it.
  wxRemoveFile(ConfigFilePath());
  ASSERT_TRUE(EnsureFolder(ConfigFilePath()));

  MessageBoxRecorder boxes;
  formServer->SetValue("db.firma.pl");
  Press(form->GetSaveButton());
  EXPECT_TRUE(form->GetSaveButton()->IsEnabled());
  server->SetValue("nowy.serwer");
  Press(page->GetSaveButton());
  EXPECT_TRUE(page->GetSaveButton()->IsEnabled());
  Press(Named<wxButton>(page, "btnCheck"));  // the action needs its settings stored first
  test::SaveScreenshot(settings_, "module_settings_unsaved");
  ASSERT_EQ(boxes.shown().size(), 3u);
  EXPECT_EQ(boxes.shown()[0].caption, "Ustawienia Kasa");
  EXPECT_EQ(boxes.shown()[1].caption, "Ustawienia Notatki");
  for (const auto& box : boxes.shown()) EXPECT_EQ(box.message, boxes.shown()[0].message);

  // Once the file can be written, the same save goes through.
  ASSERT_TRUE(wxRmdir(ConfigFilePath()));
  Press(form->GetSaveButton());
  Press(page->GetSaveButton());
  EXPECT_FALSE(form->GetSaveButton()->IsEnabled());
  EXPECT_FALSE(page->GetSaveButton()->IsEnabled());
  EXPECT_EQ(boxes.shown().size(), 3u);
  Restart();
  EXPECT_EQ(Stored("kasa/server"), "db.firma.pl");
  EXPECT_EQ(Stored("notatki/server"), "nowy.serwer");
}

TEST_F(ModuleSettings, AnXrcPageThatCannotBeLoadedSaysWhyOnThePage) {
  Install("a", "mod_notatki");
  wxRemoveFile(JoinPath(JoinPath(PluginManager::GetModulesDirectory(), "a"), "ustawienia.xrc"));
  Load().AddSettingsPages(tree_, nullptr, -1);
  auto* page = Open<PluginSettingsXrcPanel>("Ustawienia Notatki");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetXrcPanel(), nullptr);
  bool told = false;
  for (wxWindow* child : page->GetChildren()) {
    auto* text = dynamic_cast<wxStaticText*>(child);
    if (text && text->GetLabel().StartsWith(U8("Nie udało się załadować pliku XRC: "))) told = true;
  }
  EXPECT_TRUE(told);
}

// The settings pages over the per-company path, in a SQLite program database.
class CompanySettings : public ModuleSettings, public IHostApplication {
 protected:
  void SetUp() override {
    ModuleSettings::SetUp();
    InstallHostApplication(this);
    Sql("CREATE TABLE ksef_ustawienia(id_firmy INTEGER, sciezka TEXT, klucz TEXT, wartosc TEXT, updated_at TEXT)");
    Sql("INSERT INTO ksef_ustawienia VALUES(1,'/KSeF','server','produkcja',NULL),(1,'/KSeF','mode','exact',NULL)");
  }
  void TearDown() override {
    ModuleSettings::TearDown();
    InstallHostApplication(nullptr);
  }
  wxString GetActiveConnection() const override { return JoinPath(folders_.root(), "program.db"); }
  wxString GetWorkingCompanyId() const override { return "1"; }
  wxString Sql(const wxString& sql) {
    SQLData db(GetActiveConnection());
    const wxArrayString cells = db.IniciujBazeDanych() ? db.FrameData(sql) : wxArrayString();
    EXPECT_FALSE(db.errorFlag) << db.lastError;
    return wxJoin(cells, ',');
  }
};

// A settings page loaded while its per-company values cannot be read says so and
// stores nothing over them, not even through an action; read again, or loaded while
// readable, an edit of one field keeps every other stored value.
class CompanySettingsRead : public CompanySettings, public ::testing::WithParamInterface<bool> {};

TEST_P(CompanySettingsRead, AnEditStoresNoDefaultOverAValueItCouldNotRead) {
  const bool unreadable = GetParam();
  Install("a", "mod_ekasa");     // settings form
  Install("b", "mod_enotatki");  // XRC settings
  Load().AddSettingsPages(tree_, nullptr, -1);
  if (unreadable) Sql("ALTER TABLE ksef_ustawienia RENAME TO niedostepna");
  auto* form = Open<PluginSettingsFormPanel>("Ustawienia eKasa");
  auto* page = Open<PluginSettingsXrcPanel>("Ustawienia eNotatki");
  if (unreadable) Sql("ALTER TABLE niedostepna RENAME TO ksef_ustawienia");
  ASSERT_TRUE(form && page && page->GetXrcPanel());
  wxTextCtrl* notes = nullptr;
  for (wxWindow* child : form->GetChildren()) {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(child); edit && edit->IsMultiLine()) notes = edit;
  }
  ASSERT_NE(notes, nullptr);
  const wxString values = "SELECT klucz||'='||wartosc FROM ksef_ustawienia WHERE klucz IN('server','mode','notes',"
                          "'active') ORDER BY klucz";
  auto editAndSave = [&] {
    notes->SetValue("uwaga");
    Press(form->GetSaveButton());
    Named<wxCheckBox>(page, "chkActive")->SetValue(false);
    Press(page->GetSaveButton());
    Press(Named<wxButton>(page, "btnCheck"));
  };
  MessageBoxRecorder boxes;
  if (unreadable) {
    ExpectPolishLeadThenDetail(form->GetReadNotice()->GetMessage(), "no such table: ksef_ustawienia");
    ExpectPolishLeadThenDetail(page->GetReadNotice()->GetMessage(), "no such table: ksef_ustawienia");
    EXPECT_EQ(Named<wxStaticText>(page, "lblInfo")->GetLabel(), "Zapisany serwer: ");  // not the module's default
    test::SaveScreenshot(settings_, "module_settings_unread_xrc");
    EXPECT_EQ(test::LayoutFaults(page), "");  // the notice whole, over the locked layout
    Open<PluginSettingsFormPanel>("Ustawienia eKasa");
    test::SaveScreenshot(settings_, "module_settings_unread_form");
    EXPECT_EQ(test::LayoutFaults(form), "");
    editAndSave();
    EXPECT_EQ(Sql(values), "mode=exact,server=produkcja");
    EXPECT_TRUE(boxes.shown().empty());  // the action did not run
    Press(form->GetReadNotice()->GetRereadButton());
    Press(page->GetReadNotice()->GetRereadButton());
  }
  EXPECT_EQ(form->GetReadNotice()->GetMessage(), "");
  EXPECT_EQ(Named<wxTextCtrl>(page, "txtServer")->GetValue(), "produkcja");
  editAndSave();
  EXPECT_EQ(Sql(values), "active=0,mode=exact,notes=uwaga,server=produkcja");
  EXPECT_EQ(boxes.shown().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, CompanySettingsRead, ::testing::Bool());

// Values stored while the settings pages are open, in the configuration file or in
// the company table: by another workstation (straight into the store) or by the
// module through the host.
struct StoredElsewhere {
  const char* what;
  bool companyTable;
  bool byModule;
};

class SettingsStoredElsewhere : public CompanySettings, public ::testing::WithParamInterface<StoredElsewhere> {
 protected:
  wxString Path(const wxString& module) const {
    return GetParam().companyTable ? wxString("/KSeF") : "/TestModules/" + module;
  }
  void StoreElsewhere(const wxString& module, const wxString& key, const wxString& value) {
    const wxString path = Path(module);
    if (GetParam().byModule) {
      const HostApi& host = manager_->GetHostApi();
      host.setSetting(host.context, path.wc_str(), key.wc_str(), value.wc_str());
    } else if (GetParam().companyTable) {
      Sql("DELETE FROM ksef_ustawienia WHERE klucz='" + key + "'");
      Sql("INSERT INTO ksef_ustawienia VALUES(1,'/KSeF','" + key + "','" + value + "',NULL)");
    } else {
      (*config_)->Write(path + "/" + key, value);
    }
  }
  wxString StoredValue(const wxString& module, const wxString& key) {
    if (!GetParam().companyTable) return (*config_)->Read(Path(module) + "/" + key, "<none>");
    const wxString value = Sql("SELECT wartosc FROM ksef_ustawienia WHERE id_firmy=1 AND klucz='" + key + "'");
    return value.empty() ? wxString("<none>") : value;
  }
};

// The user changes one field while a value of another was stored elsewhere: the save
// keeps that value and shows it. A field changed on both sides is refused, named,
// with the user's typing kept.
TEST_P(SettingsStoredElsewhere, ASaveWritesOnlyWhatTheUserChangedAndNeverOverWhatWasStoredSinceTheRead) {
  const bool company = GetParam().companyTable;
  const wxString kasa = company ? "ekasa" : "kasa";
  const wxString notatki = company ? "enotatki" : "notatki";
  Install("a", "mod_" + kasa);
  Install("b", "mod_" + notatki);
  Load().AddSettingsPages(tree_, nullptr, -1);
  MessageBoxRecorder boxes;

  StoreElsewhere(kasa, "server", "srv-read");
  auto* form = Open<PluginSettingsFormPanel>(company ? "Ustawienia eKasa" : "Ustawienia Kasa");
  ASSERT_NE(form, nullptr);
  std::vector<wxTextCtrl*> edits;  // server, notes, active, token
  for (wxWindow* child : form->GetChildren()) {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(child)) edits.push_back(edit);
  }
  ASSERT_EQ(edits.size(), 4u);
  EXPECT_EQ(edits[0]->GetValue(), "srv-read");
  StoreElsewhere(kasa, "server", "srv-other");
  edits[3]->SetValue("t-mine");
  Press(form->GetSaveButton());
  EXPECT_EQ(StoredValue(kasa, "server"), "srv-other");
  EXPECT_EQ(StoredValue(kasa, "token"), "t-mine");
  EXPECT_EQ(StoredValue(kasa, "kind"), "<none>");  // left as read, written by no one
  EXPECT_EQ(edits[0]->GetValue(), "srv-other");
  // Saved, the page holds what is stored as read: the server is the user's to change.
  edits[0]->SetValue("srv-mine");
  Press(form->GetSaveButton());
  EXPECT_EQ(StoredValue(kasa, "server"), "srv-mine");
  EXPECT_TRUE(boxes.shown().empty());

  StoreElsewhere(kasa, "notes", "n-other");
  edits[1]->SetValue("n-mine");
  Press(form->GetSaveButton());
  EXPECT_EQ(StoredValue(kasa, "notes"), "n-other");
  EXPECT_EQ(edits[1]->GetValue(), "n-mine");
  EXPECT_TRUE(form->GetSaveButton()->IsEnabled());
  test::SaveScreenshot(settings_, "module_settings_changed_elsewhere_form");

  StoreElsewhere(notatki, "server", "srv-read");
  auto* page = Open<PluginSettingsXrcPanel>(company ? "Ustawienia eNotatki" : "Ustawienia Notatki");
  ASSERT_TRUE(page && page->GetXrcPanel());
  auto* server = Named<wxTextCtrl>(page, "txtServer");
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->GetValue(), "srv-read");
  StoreElsewhere(notatki, "server", "srv-other");
  Named<wxComboBox>(page, "cbKind")->SetValue("B");
  Press(page->GetSaveButton());
  EXPECT_EQ(StoredValue(notatki, "server"), "srv-other");
  EXPECT_EQ(StoredValue(notatki, "kind"), "b");
  EXPECT_EQ(server->GetValue(), "srv-other");
  EXPECT_EQ(Named<wxStaticText>(page, "lblInfo")->GetLabel(), "Zapisany serwer: srv-other");

  // An action saves first: refused, it does not run.
  StoreElsewhere(notatki, "server", "srv-third");
  server->SetValue("srv-mine");
  Press(Named<wxButton>(page, "btnCheck"));
  EXPECT_EQ(StoredValue(notatki, "server"), "srv-third");
  EXPECT_EQ(server->GetValue(), "srv-mine");
  test::SaveScreenshot(settings_, "module_settings_changed_elsewhere_xrc");
  ASSERT_EQ(boxes.shown().size(), 2u);
  const char* named[] = {" Uwagi.", " Serwer."};
  for (size_t i = 0; i < 2; ++i) {
    const wxString& message = boxes.shown()[i].message;
    EXPECT_NE(message.BeforeFirst('\n').find_first_of(U8("ąćęłńóśźż")), wxString::npos) << message;
    // Where it was changed is named only when known: by the module of this program.
    EXPECT_TRUE(message.AfterFirst('\n').EndsWith(named[i])) << message;
    EXPECT_FALSE(message.Contains("stanowisk")) << message;
    EXPECT_EQ(message.Contains(U8("moduł")), GetParam().byModule) << message;
  }
  EXPECT_EQ(boxes.shown()[1].caption, company ? "Ustawienia eNotatki" : "Ustawienia Notatki");

  if (company) {
    // What is stored cannot be read at the save: nothing is stored, and the box says so.
    Sql("ALTER TABLE ksef_ustawienia RENAME TO niedostepna");
    server->SetValue("srv-fourth");
    Press(page->GetSaveButton());
    Sql("ALTER TABLE niedostepna RENAME TO ksef_ustawienia");
    EXPECT_EQ(StoredValue(notatki, "server"), "srv-third");
    ASSERT_EQ(boxes.shown().size(), 3u);
    ExpectPolishLeadThenDetail(boxes.shown()[2].message, "no such table: ksef_ustawienia");
    EXPECT_TRUE(boxes.shown()[2].message.BeforeFirst('\n').Contains(U8("odczytać"))) << boxes.shown()[2].message;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsStoredElsewhere,
                         ::testing::Values(StoredElsewhere{"ConfigurationByAnotherProgram", false, false},
                                           StoredElsewhere{"ConfigurationByTheModule", false, true},
                                           StoredElsewhere{"CompanyTableByAnotherWorkstation", true, false},
                                           StoredElsewhere{"CompanyTableByTheModule", true, true}),
                         [](const ::testing::TestParamInfo<StoredElsewhere>& info) { return info.param.what; });

}  // namespace
}  // namespace veldrix
