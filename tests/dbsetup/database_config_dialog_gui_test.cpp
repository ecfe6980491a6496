// The database configuration dialog as a user drives it, under Xvfb: on the real
// saved-connection store and configuration file, real SQLite files, the real
// database worker and, where the servers run, PostgreSQL and MariaDB on loopback.
// Each state leaves a screenshot.
#include "dbsetup/database_config_dialog.h"
#include "dbsetup/database_archive.h"

#include "app/common/config_access.h"
#include "app/common/message_box.h"
#include "app/common/paths.h"
#include "app/connection_settings.h"
#include "app/program_config.h"
#include "auth/auth_service.h"
#include "dbsetup/baza_skrypt.h"
#include "dbsetup/database_probe.h"
#include "dbsetup/db_worker_relay.h"
#include "dbsetup/schema_checks.h"
#include "dbsetup/server_database.h"
#include "dbsetup/structure_lock.h"
#include "gui_support.h"
#include "modal_script.h"
#include "server_support.h"
#include "sqldata/sql_data.h"
#include "sqlite_file_holder.h"
#include "tcp_relay.h"
#include "worker_test_support.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/fileconf.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/zipstrm.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <chrono>
#include <memory>

using veldrix::JoinPath;
using veldrix::MessageBoxRecorder;
using veldrix::test::ModalScript;
using veldrix::test::PumpEvents;
using veldrix::test::SaveScreenshot;
using veldrix::test::WaitFor;

namespace {

wxString U8(const char* text) { return wxString::FromUTF8(text); }

// Whether `part` shows in `picture` with its left edge at column `left`, at any height.
bool ShowsAt(const wxImage& picture, const wxImage& part, int left) {
  if (!picture.IsOk() || !part.IsOk() || left + part.GetWidth() > picture.GetWidth()) return false;
  const size_t row = 3 * static_cast<size_t>(part.GetWidth());
  for (int top = 0; top + part.GetHeight() <= picture.GetHeight(); ++top) {
    int y = 0;
    while (y < part.GetHeight() &&
           std::equal(part.GetData() + y * row, part.GetData() + (y + 1) * row,
                      picture.GetData() + 3 * (static_cast<size_t>(top + y) * picture.GetWidth() + left))) {
      ++y;
    }
    if (y == part.GetHeight()) return true;
  }
  return false;
}

class DatabaseConfigDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    veldrix::test::CopyShippedScripts(folders_.programFolder());
    veldrix::SetProgramFolderOverride(folders_.programFolder());
    delete veldrix::InstallConfig(OpenProgramConfig());
    database_ = JoinPath(folders_.programFolder(), "veldrix.db");
    store_.SetDefaultDatabasePath(database_);
  }

  void TearDown() override {
    dialog_.reset();
    PumpEvents(20);
    delete veldrix::InstallConfig(nullptr);
    veldrix::SetProgramFolderOverride(wxString());
  }

  // A program database with one administrator "admin" / "haslo-admina".
  void CreateDatabaseWithAdministrator() {
    const auto events = veldrix::test::RunWorker(false, database_, workers_);
    ASSERT_FALSE(events.empty());
    ASSERT_EQ(events.back().kind, DbWorkerInformation) << events.back().text;
    users_ = std::make_unique<SQLData>(database_);
    ASSERT_TRUE(users_->IniciujBazeDanych());
    auth_ = std::make_unique<AuthService>(users_.get());
    AuthUser admin;
    admin.username = "admin";
    admin.display_name = "Administrator";
    admin.is_admin = admin.is_active = true;
    wxString error;
    ASSERT_TRUE(auth_->CreateUser(admin, "haslo-admina", &error)) << error;
  }

  // Opens the dialog, with the user service when there is one (ordinary mode).
  DatabaseConfigDialog* Open(DatabaseProbeFunction probe = ProbeDatabase) {
    AdministratorCheckFunction verify;
    if (auth_) {
      verify = [this](const wxString& user, const wxString& password, wxString* error) {
        return auth_->VerifyAdministrator(user, password, error);
      };
    }
    dialog_ = std::make_unique<DatabaseConfigDialog>(nullptr, verify, &store_, probe, EnsureProgramDatabase);
    dialog_->Show();
    WaitFor([&] { return dialog_->IsShownOnScreen(); });
    return dialog_.get();
  }

  template <typename T>
  T* Control(const char* name) {
    auto* control = dynamic_cast<T*>(wxWindow::FindWindowByName(name, dialog_.get()));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  bool Enabled(const char* name) { return Control<wxWindow>(name)->IsEnabled(); }
  wxString Text(const char* name) {
    if (auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName(name, dialog_.get()))) {
      return field->GetValue();
    }
    return Control<wxWindow>(name)->GetLabel();
  }
  void Type(const char* name, const wxString& text) { Control<wxTextCtrl>(name)->SetValue(text); }
  void ChooseType(const wxString& type) {
    auto* choice = Control<wxChoice>("serverTypeChoice");
    choice->SetStringSelection(type);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    choice->GetEventHandler()->ProcessEvent(event);
  }
  // A click as the user makes it: only on an enabled button.
  void Click(const char* name) {
    auto* button = Control<wxButton>(name);
    ASSERT_TRUE(button->IsEnabled()) << name;
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
  }
  // A command that reaches the dialog whatever the button's state.
  void Command(int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    dialog_->GetEventHandler()->ProcessEvent(event);
  }
  // GTK animates a button's change between enabled and disabled: wait it out.
  void Screenshot(const wxString& name) {
    PumpEvents(400);
    SaveScreenshot(dialog_.get(), name);
  }
  bool WaitUntilIdle() { return WaitFor([&] { return !dialog_->IsBusy(); }, 60000); }
  wxString Log() { return Text("logPane"); }

  wxRect OnScreen(const char* name) {
    wxWindow* window = Control<wxWindow>(name);
    return wxRect(window->GetScreenPosition(), window->GetSize());
  }
  // How the progress label draws `text` on the screen, the label fitted to it; it
  // gets its own text back.
  wxImage ProgressLabelDrawing(const wxString& text) {
    auto* label = Control<wxStaticText>("progressLabel");
    const wxString before = label->GetLabelText();
    label->SetLabelText(text);
    label->SetSize(label->GetBestSize());
    PumpEvents(200);
    const wxImage drawn = veldrix::test::CaptureScreen(OnScreen("progressLabel"));
    label->SetLabelText(before);
    dialog_->Layout();
    return drawn;
  }
  // Whether the screen shows the progress line whole beside "Przerwij", which shows in
  // its place as the button draws itself; read between two tells, as a wait's text
  // may change.
  bool WaitLineShownBesideStop() {
    const wxRect row = OnScreen("progressLabel").Union(OnScreen("stopButton"));
    return WaitFor(
        [&] {
          const wxString line = Text("progressLabel");
          const wxImage shown = veldrix::test::CaptureScreen(row);
          const wxImage button = veldrix::test::CaptureWindow(Control<wxWindow>("stopButton"));
          return ShowsAt(shown, ProgressLabelDrawing(line), 0) &&
                 ShowsAt(shown, button, OnScreen("stopButton").x - row.x) && Text("progressLabel") == line;
        },
        10000);
  }
  // Records the progress label and bar on the screen, from the thread of the
  // recorder: the window's own thread may be held inside a wait.
  void RecordProgress() {
    labelAt_ = OnScreen("progressLabel");
    barAt_ = OnScreen("progressGauge");
    progress_ = std::make_unique<veldrix::test::ScreenRecorder>(labelAt_.Union(barAt_));
  }
  // Ends the recording: how many times the bar moved while the label showed as
  // `drawn` (the text whole from the label's left; a layout may move it up or
  // down); -1 where it never did.
  int BarMovesBeside(const wxImage& drawn) {
    const wxRect recorded = labelAt_.Union(barAt_);
    const wxRect bar(barAt_.GetPosition() - recorded.GetPosition(), barAt_.GetSize());
    int moves = -1;
    wxImage last;
    for (const wxImage& picture : progress_->Stop()) {
      if (!ShowsAt(picture, drawn, labelAt_.x - recorded.x)) continue;
      const wxImage now = picture.GetSubImage(bar);
      moves += moves < 0 || !veldrix::test::SamePixels(last, now) ? 1 : 0;
      last = now;
    }
    return moves;
  }

  veldrix::test::IsolatedFolders folders_;
  veldrix::test::ScopedWorkerRegistry workers_;
  wxLogNull quiet_;
  ConnectionSettings store_;
  wxString database_;
  std::unique_ptr<SQLData> users_;
  std::unique_ptr<AuthService> auth_;
  std::unique_ptr<DatabaseConfigDialog> dialog_;
  wxRect labelAt_, barAt_;
  std::unique_ptr<veldrix::test::ScreenRecorder> progress_;
};

TEST_F(DatabaseConfigDialogTest, OrdinaryModeIsReadOnlyUntilAnAdministratorUnlocksIt) {
  CreateDatabaseWithAdministrator();
  MessageBoxRecorder boxes(wxID_OK);
  Open();
  Screenshot("dbconfig_01_ordinary_mode");
  EXPECT_FALSE(dialog_->IsAdminMode());
  for (const char* name : {"nameField", "serverTypeChoice", "serverField", "portField", "databaseField",
                           "newButton", "duplicateButton", "deleteButton", "saveButton", "createButton",
                           "upgradeButton", "archiveButton", "rememberPasswordCheck", "logSqlCheck"}) {
    EXPECT_FALSE(Enabled(name)) << name;
  }
  for (const char* name : {"connectionList", "connectButton", "adminButton", "closeButton"}) {
    EXPECT_TRUE(Enabled(name)) << name;
  }
  EXPECT_TRUE(Log().Contains(U8("Otwarto konfigurację w trybie zwykłego użytkownika.")));

  // A guarded command that reaches the dialog anyway is refused and logged.
  Command(kDbConfigNew);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].message, U8("Ta operacja wymaga uprawnień administratora."));
  EXPECT_TRUE(Log().Contains(U8("brak uprawnień: utworzenie nowego połączenia")));

  // The connection can be tested in ordinary mode.
  Click("connectButton");
  EXPECT_EQ(Text("statusLabel"), "Status bazy: Baza poprawna");

  ModalScript script;
  script
      .Then("AdministratorAuthorizationDialog",
            [](wxDialog* authorization) {
              dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("userField", authorization))->SetValue(" admin ");
              dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("passwordField", authorization))
                  ->SetValue("zle-haslo");
              SaveScreenshot(authorization, "dbconfig_02_authorization");
              ModalScript::Click(authorization, wxID_OK);
            })
      .Then("AdministratorAuthorizationDialog", [](wxDialog* authorization) {
        dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("userField", authorization))->SetValue(" admin ");
        dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("passwordField", authorization))->SetValue("haslo-admina");
        ModalScript::Click(authorization, wxID_OK);
      });
  boxes.Clear();
  Click("adminButton");
  EXPECT_FALSE(dialog_->IsAdminMode());
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].message, U8("Nieprawidłowy użytkownik lub hasło administratora."));
  EXPECT_TRUE(Log().Contains(U8("Nieudana próba odblokowania trybu administratora.")));
  Screenshot("dbconfig_03_unlock_refused");

  Click("adminButton");
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(script.Unexpected(), 0);
  EXPECT_TRUE(dialog_->IsAdminMode());
  EXPECT_TRUE(Log().Contains(U8("Tryb administratora został odblokowany.")));
  for (const char* name : {"nameField", "serverField", "newButton", "saveButton", "archiveButton"}) {
    EXPECT_TRUE(Enabled(name)) << name;
  }
  EXPECT_FALSE(Enabled("adminButton"));
  // SQLite: no port, login or password.
  EXPECT_FALSE(Enabled("portField"));
  EXPECT_FALSE(Enabled("passwordField"));
  Screenshot("dbconfig_04_administrator_mode");

  Click("closeButton");
  EXPECT_FALSE(dialog_->IsShown());
  EXPECT_FALSE(dialog_->IsAdminMode());
  EXPECT_FALSE(dialog_->WasSaved());
}

TEST_F(DatabaseConfigDialogTest, EmergencyModeCreatesANewSqliteDatabaseAndSavesTheConnection) {
  // A module with many tables keeps the worker busy long enough to be watched.
  std::string tables;
  for (int i = 0; i < 3000; ++i) {
    tables += (i ? "," : "") + wxString::Format(R"J({"name":"m%d","sql":"create table m%d(x)"})J", i, i).ToStdString();
  }
  veldrix::test::WriteText(JoinPath(JoinPath(folders_.programFolder(), "Moduly", "Magazyn"), "baza.json"),
                           R"J({"version":"1.0","tables":[)J" + tables + "]}");
  MessageBoxRecorder boxes(wxID_OK);
  Open();
  EXPECT_TRUE(dialog_->IsAdminMode());
  EXPECT_FALSE(Enabled("adminButton"));
  EXPECT_TRUE(Log().Contains(U8("Otwarto konfigurację w trybie awaryjnym bez aktywnej bazy użytkowników.")));
  EXPECT_EQ(Text("serverField"), database_);
  EXPECT_FALSE(Enabled("createButton"));
  Screenshot("dbconfig_05_emergency_mode");

  Type("databaseField", "biuro");
  Click("createButton");
  // The worker reports to the dialog; until its end the dialog cannot be closed.
  ASSERT_TRUE(dialog_->IsBusy());
  EXPECT_TRUE(WaitFor([&] { return Control<wxGauge>("progressGauge")->GetValue() > 0; }));
  EXPECT_FALSE(Enabled("closeButton"));
  EXPECT_FALSE(Enabled("connectionList"));
  EXPECT_TRUE(Enabled("copyLogButton"));
  dialog_->Close();
  wxKeyEvent escape(wxEVT_CHAR_HOOK);
  escape.m_keyCode = WXK_ESCAPE;
  dialog_->GetEventHandler()->ProcessEvent(escape);
  EXPECT_TRUE(dialog_->IsShown());
  EXPECT_TRUE(Log().Contains(U8("Okno można zamknąć po jej zakończeniu.")));
  Screenshot("dbconfig_06_creating");

  ASSERT_TRUE(WaitUntilIdle());
  for (const auto& box : boxes.shown()) ADD_FAILURE() << box.message;
  const wxString created = JoinPath(folders_.programFolder(), "biuro.db");
  EXPECT_TRUE(wxFileExists(created));
  EXPECT_EQ(Text("serverField"), created);
  EXPECT_EQ(Text("statusLabel"), "Status bazy: Baza poprawna");
  EXPECT_EQ(Control<wxGauge>("progressGauge")->GetValue(), 10000);
  EXPECT_TRUE(Log().Contains(U8("Sukces: Baza danych została utworzona.")));
  EXPECT_TRUE(Log().Contains("Weryfikacja po operacji: Baza poprawna, wersja 1"));
  EXPECT_FALSE(Enabled("createButton"));
  EXPECT_TRUE(Enabled("archiveButton"));
  EXPECT_TRUE(dialog_->WasSaved());
  // The created database is the active connection now.
  EXPECT_EQ(store_.GetActiveConnectionInfo().server, created);
  Screenshot("dbconfig_07_created");

  // Creating it once more (the button is off now) finds it and runs nothing.
  Type("databaseField", "biuro.db");
  EXPECT_FALSE(Enabled("createButton"));
  Command(kDbConfigCreate);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].message, U8("Baza o podanej nazwie już istnieje."));
  EXPECT_FALSE(dialog_->IsBusy());

  // Idle, Escape is "Zamknij".
  dialog_->GetEventHandler()->ProcessEvent(escape);
  EXPECT_TRUE(WaitFor([&] { return !dialog_->IsShown(); }));
  EXPECT_FALSE(dialog_->IsAdminMode());
}

// A SQLite file a cut create left is told unfinished, and "Utwórz" completes it
// where it is, "Baza" left empty, after a question whose button says so; the
// question declined, nothing more is said or done. The check after the completion
// looks at the file completed, also where another copy of the program moved the
// entry meanwhile (its save then refused).
TEST_F(DatabaseConfigDialogTest, AnUnfinishedSqliteFileIsCompletedWhereItIs) {
  {
    SQLData db(database_);
    ASSERT_TRUE(db.IniciujBazeDanych());
    BazaSkrypt script;
    ASSERT_EQ(LoadCreateScript("SQLite", JoinPath(folders_.programFolder(), "baza.json"), &script), ScriptLoaded);
    for (size_t i = 0; script.names[i] != "stawka_vat"; ++i) ASSERT_GE(db.InsertData(script.sql[i]), 0);
    ASSERT_GE(db.InsertData("insert into firma(nazwa) values('Stara')"), 0);
  }
  MessageBoxRecorder boxes(wxID_YES);
  Open();
  Type("nameField", "Biuro");
  Click("saveButton");
  Click("connectButton");
  EXPECT_EQ(Text("statusLabel"), U8("Status bazy: Niedokończona struktura programu"));
  EXPECT_EQ(Text("databaseField"), "");
  ASSERT_TRUE(Enabled("createButton"));
  boxes.AnswerNext(wxID_NO);
  Click("createButton");
  EXPECT_EQ(boxes.shown().size(), 1u) << Log();
  EXPECT_EQ(Text("statusLabel"), U8("Status bazy: Niedokończona struktura programu"));
  boxes.Clear();
  std::unique_ptr<wxFileConfig> other(OpenProgramConfig());
  DbConnectionInfo moved = store_.GetActiveConnectionInfo();
  moved.server = JoinPath(folders_.programFolder(), "inny.db");
  other->Write("/AppDatabase/History/0/ConnectionString", BuildConnectionString(moved));
  ASSERT_TRUE(other->Flush());
  Click("createButton");
  ASSERT_TRUE(WaitFor([&] { return boxes.shown().size() == 2 && !dialog_->IsBusy(); }, 60000)) << Log();
  EXPECT_TRUE(boxes.shown()[0].yesLabel.StartsWith(U8("Dokończ")) && !boxes.shown()[0].yesLabel.Contains("apisz"))
      << boxes.shown()[0].yesLabel;
  EXPECT_TRUE(Log().Contains(U8("Weryfikacja po operacji: Baza poprawna"))) << Log();
  SQLData check(database_);
  ASSERT_TRUE(check.IniciujBazeDanych());
  EXPECT_EQ(wxJoin(check.FrameData("select nazwa from firma"), ' '), "Stara");
}

// A typed name, and a copy's made from it, stay with the file "Utwórz" makes; a
// made one follows it.
TEST_F(DatabaseConfigDialogTest, ATypedNameStaysAndAMadeOneFollowsTheDatabaseItsConnectionCreates) {
  MessageBoxRecorder boxes(wxID_OK);
  Open();
  Type("nameField", "Biuro Nowak");
  Click("saveButton");
  for (const wxString file : {"pierwsza", "druga"}) {
    if (file == "druga") Click("duplicateButton");
    const wxString typed = Text("nameField");
    Type("databaseField", file);
    Click("createButton");
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(store_.ReadConnectionProfiles()[store_.FindActiveSavedConnection()].name, typed) << file;
  }
  // A name made from the file follows it to the new one, a copy's where another
  // entry has that name already.
  Type("nameField", "");
  Click("saveButton");
  Click("newButton");
  Type("serverField", JoinPath(folders_.programFolder(), "trzecia.db"));
  Click("saveButton");
  auto* list = Control<wxListBox>("connectionList");
  ASSERT_EQ(list->GetCount(), 3u) << Log() << (boxes.shown().empty() ? "" : boxes.shown().back().message);
  const wxString taken = list->GetString(2);
  list->SetSelection(1);
  wxCommandEvent select(wxEVT_LISTBOX, list->GetId());
  select.SetEventObject(list);
  select.SetInt(1);
  list->GetEventHandler()->ProcessEvent(select);
  Type("databaseField", "trzecia");
  Click("createButton");
  ASSERT_TRUE(WaitUntilIdle());
  const std::vector<ConnectionProfile> stored = store_.ReadConnectionProfiles();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(ConnectionDisplayLabel(stored[1]), taken + " kopia");
  EXPECT_EQ(ConnectionDisplayLabel(stored[2]), taken);
}

TEST_F(DatabaseConfigDialogTest, ANewDatabaseNameTheConnectionCannotCarryIsRefused) {
  MessageBoxRecorder boxes(wxID_OK);
  Open();
  // The saved connection could not name "biuro;x.db": nothing is created.
  Type("databaseField", "biuro;x");
  Click("createButton");
  EXPECT_FALSE(dialog_->IsBusy());
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_TRUE(boxes.shown()[0].message.Contains(U8("„Baza”"))) << boxes.shown()[0].message;
  EXPECT_EQ(boxes.shown()[0].caption, "Tworzenie bazy");
  EXPECT_EQ(wxFindFirstFile(JoinPath(folders_.programFolder(), "biuro*")), "");
  EXPECT_FALSE(dialog_->WasSaved());
}

TEST_F(DatabaseConfigDialogTest, AnAdministratorUpgradesADatabaseThatNeedsIt) {
  CreateDatabaseWithAdministrator();
  // A later program version brings one more step.
  const wxString upgrade = JoinPath(folders_.programFolder(), "baza_aktualizacja.json");
  wxString script = wxString::FromUTF8(veldrix::test::ReadFileBytes(upgrade));
  const int last = script.Find(']', true);
  script = script.Left(static_cast<size_t>(last)).BeforeLast('}') +
           R"J(}, {"version":"1.1","statements":[{"name":"uwagi","sql":"create table uwagi(id integer primary key, tekst text)"},)J"
           R"J({"name":"baza","sql":"update baza set wersja=@wersja"}]}]})J";
  veldrix::test::WriteFileBytes(upgrade, script.ToStdString());

  MessageBoxRecorder boxes(wxID_OK);
  Open();
  dialog_->SetFocus();
  ModalScript unlock;
  unlock.Then("AdministratorAuthorizationDialog", [](wxDialog* authorization) {
    dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("userField", authorization))->SetValue("admin");
    dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("passwordField", authorization))->SetValue("haslo-admina");
    ModalScript::Click(authorization, wxID_OK);
  });
  Click("adminButton");
  ASSERT_TRUE(dialog_->IsAdminMode());

  EXPECT_FALSE(Enabled("upgradeButton"));
  Command(kDbConfigUpgrade);
  EXPECT_TRUE(Log().Contains("Aktualizacja nie jest wymagana dla wybranej bazy."));
  Click("connectButton");
  EXPECT_EQ(Text("statusLabel"), "Status bazy: Wymagana aktualizacja");
  Screenshot("dbconfig_08_upgrade_required");

  Click("upgradeButton");
  EXPECT_TRUE(dialog_->IsBusy());
  ASSERT_TRUE(WaitUntilIdle());
  for (const auto& box : boxes.shown()) ADD_FAILURE() << box.message;
  EXPECT_TRUE(Log().Contains(U8("Aktualizacja bazy do wersji: 1.10")));
  EXPECT_TRUE(Log().Contains(U8("Sukces: Aktualizacja zakończona pomyślnie.")));
  EXPECT_EQ(Text("statusLabel"), "Status bazy: Baza poprawna");
  EXPECT_EQ(Text("versionLabel"), "Wersja bazy: 1.1");
  EXPECT_FALSE(Enabled("upgradeButton"));
  Screenshot("dbconfig_09_upgraded");
  SQLData check(database_);
  ASSERT_TRUE(check.IniciujBazeDanych());
  EXPECT_TRUE(check.IsExistsData("select name from sqlite_master where name='uwagi'"));
}

TEST_F(DatabaseConfigDialogTest, SavedConnectionsAreAddedDuplicatedChosenAndDeleted) {
  MessageBoxRecorder boxes(wxID_OK);
  Open();
  ASSERT_EQ(Control<wxListBox>("connectionList")->GetCount(), 1u);
  EXPECT_FALSE(Enabled("deleteButton"));

  Click("newButton");
  EXPECT_EQ(Control<wxListBox>("connectionList")->GetSelection(), wxNOT_FOUND);
  EXPECT_TRUE(Enabled("connectButton"));
  ChooseType("PostgreSQL");
  EXPECT_EQ(Text("portField"), "5432");
  EXPECT_TRUE(Enabled("passwordField"));
  Type("serverField", "serwer1");
  Type("loginField", "ksiegowa");
  Type("passwordField", "Tajne#Haslo1");
  auto* show = Control<wxCheckBox>("showPasswordCheck");
  show->SetValue(true);
  wxCommandEvent toggle(wxEVT_CHECKBOX, show->GetId());
  toggle.SetEventObject(show);
  show->GetEventHandler()->ProcessEvent(toggle);
  EXPECT_FALSE(Control<wxTextCtrl>("passwordField")->HasFlag(wxTE_PASSWORD));
  Screenshot("dbconfig_10_new_connection_password_shown");
  Click("saveButton");
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].message, U8("Podaj nazwę bazy programu."));
  Type("databaseField", "biuro");
  Click("saveButton");
  ASSERT_EQ(Control<wxListBox>("connectionList")->GetCount(), 2u);
  EXPECT_EQ(Control<wxListBox>("connectionList")->GetString(1), "PostgreSQL - serwer1");

  Click("duplicateButton");
  ASSERT_EQ(Control<wxListBox>("connectionList")->GetCount(), 3u);
  EXPECT_EQ(Control<wxListBox>("connectionList")->GetString(2), "PostgreSQL - serwer1 kopia");
  Screenshot("dbconfig_11_saved_connections");

  // What was saved is what the next reading of the configuration gives, without
  // the password in clear anywhere in the file.
  const std::vector<ConnectionProfile> stored = store_.ReadConnectionProfiles();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[2].name, "PostgreSQL - serwer1 kopia");
  EXPECT_EQ(stored[2].info.database, "biuro");
  const std::string file = veldrix::test::ReadFileBytes(veldrix::ConfigFilePath());
  EXPECT_EQ(file.find("Tajne#Haslo1"), std::string::npos);

  auto* list = Control<wxListBox>("connectionList");
  wxCommandEvent select(wxEVT_LISTBOX, list->GetId());
  select.SetEventObject(list);
  const auto choose = [&](int index) {
    list->SetSelection(index);
    select.SetInt(index);
    list->GetEventHandler()->ProcessEvent(select);
  };
  // A name made from the server, a copy's included, follows it at a save, a copy's
  // where another entry has it, and the form shows it; a typed one stays.
  Type("serverField", "serwer-a");
  Click("saveButton");
  EXPECT_EQ(list->GetString(2), "PostgreSQL - serwer-a");
  choose(1);
  Type("serverField", "serwer-a");
  Click("saveButton");
  EXPECT_EQ(list->GetString(1), "PostgreSQL - serwer-a kopia");
  EXPECT_EQ(Text("nameField"), "PostgreSQL - serwer-a kopia");
  Type("nameField", "Biuro");
  Type("serverField", "serwer-b");
  Click("saveButton");
  EXPECT_EQ(store_.ReadConnectionProfiles()[1].name, "Biuro");
  EXPECT_EQ(boxes.shown().size(), 1u) << boxes.shown().back().message;

  // Choosing an entry in administrator mode makes it the active connection.
  choose(0);
  EXPECT_EQ(store_.GetActiveConnectionInfo().server, database_);
  EXPECT_TRUE(Log().Contains(U8("Wybrano i zapisano aktywne połączenie: ")));

  choose(2);
  Click("deleteButton");
  EXPECT_EQ(list->GetCount(), 2u);
  EXPECT_EQ(list->GetSelection(), 1);
  EXPECT_EQ(store_.ReadConnectionProfiles().size(), 2u);
  EXPECT_FALSE(Log().Contains("Tajne#Haslo1"));
}

// Another copy of the program on the same configuration saves meanwhile: what this
// one saves goes on top of it, and an entry both changed is told, not overwritten.
TEST_F(DatabaseConfigDialogTest, AnotherCopysSavedConnectionsStayAndAnEntryBothChangedIsTold) {
  MessageBoxRecorder boxes(wxID_OK);
  Open();
  std::unique_ptr<wxFileConfig> other(OpenProgramConfig());
  other->Write("/AppDatabase/History/Count", 2L);
  other->Write("/AppDatabase/History/0/Name", DescribeConnection(store_.GetActiveConnectionInfo()));
  other->Write("/AppDatabase/History/0/ConnectionString", store_.DefaultSqliteConnection());
  other->Write("/AppDatabase/History/1/Name", "Magazyn");
  other->Write("/AppDatabase/History/1/ConnectionString", "ServerType=PostgreSQL;Server=magazyn;Database=mag;");
  ASSERT_TRUE(other->Flush());
  Click("newButton");
  ChooseType("PostgreSQL");
  Type("serverField", "serwer1");
  Type("databaseField", "biuro");
  Click("saveButton");
  auto* list = Control<wxListBox>("connectionList");
  ASSERT_EQ(list->GetCount(), 3u);
  EXPECT_EQ(list->GetString(1), "Magazyn");
  EXPECT_EQ(store_.ReadConnectionProfiles().size(), 3u);

  list->SetSelection(1);
  wxCommandEvent select(wxEVT_LISTBOX, list->GetId());
  select.SetEventObject(list);
  list->GetEventHandler()->ProcessEvent(select);
  other->Write("/AppDatabase/History/1/Name", U8("Magazyn główny"));
  ASSERT_TRUE(other->Flush());
  Type("nameField", "Magazyn 2");
  Click("saveButton");
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_TRUE(boxes.shown()[0].message.Contains(U8("„Magazyn”"))) << boxes.shown()[0].message;
  EXPECT_TRUE(boxes.shown()[0].message.Contains(U8("Magazyn główny"))) << boxes.shown()[0].message;
  Screenshot("dbconfig_11a_entry_changed_by_another_copy");
  EXPECT_EQ(Text("nameField"), "Magazyn 2");  // the typing stays
  EXPECT_NE(list->FindString(U8("Magazyn główny")), wxNOT_FOUND);
  const std::vector<ConnectionProfile> stored = store_.ReadConnectionProfiles();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[1].name, U8("Magazyn główny"));
  EXPECT_EQ(stored[2].info.server, "serwer1");
  EXPECT_TRUE(Text("progressLabel").Contains("Nie zapisano")) << Text("progressLabel");
  // Saved again, the typing goes over the entry as the other copy stored it: renamed, then moved.
  Click("saveButton");
  other->Write("/AppDatabase/History/1/ConnectionString", "ServerType=PostgreSQL;Server=magazyn-b;Database=mag;");
  ASSERT_TRUE(other->Flush());
  Type("serverField", "magazyn-c");
  Click("saveButton");
  ASSERT_EQ(boxes.shown().size(), 2u);
  // The box names the other copy's server, the log beside the form too, and the typing stays.
  EXPECT_TRUE(boxes.shown()[1].message.Contains("magazyn-b") && Log().Contains("magazyn-b")) << Log();
  EXPECT_EQ(Text("serverField"), "magazyn-c");
  Screenshot("dbconfig_11b_refusal_names_the_other_copys_server");
  Click("saveButton");
  Screenshot("dbconfig_11c_saved_again_over_the_other_copys_entry");
  const std::vector<ConnectionProfile> again = store_.ReadConnectionProfiles();
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[1].name, "Magazyn 2");
  EXPECT_EQ(again[1].info.server, "magazyn-c");
  // The other copy renames it, this one changes only its server: while the box is up "Nazwa" shows that copy's
  // name, and saved again both stay.
  other->Write("/AppDatabase/History/1/Name", "Magazyn B");
  ASSERT_TRUE(other->Flush());
  Type("serverField", "magazyn-f");
  {
    veldrix::test::MessageBoxesAsDialogs asDialogs;
    ModalScript answers;
    wxString nameWhileUp;
    answers.Then("dialog", [&](wxDialog* box) {
      nameWhileUp = Text("nameField");
      SaveScreenshot(dialog_.get(), "dbconfig_11c2_refusal_shows_the_other_copys_name");
      ModalScript::Click(box, wxID_OK);
    });
    Click("saveButton");
    EXPECT_EQ(nameWhileUp.utf8_string(), "Magazyn B");
  }
  Click("saveButton");
  const ConnectionProfile both = store_.ReadConnectionProfiles().at(1);
  EXPECT_EQ((both.name + "@" + both.info.server).utf8_string(), "Magazyn B@magazyn-f");
  // Chosen, or deleted, after the other copy changed it, nothing typed: the box sends to no "Zapisz", and names what
  // that copy stored where the form shows the entry as stored (renamed and moved, it is not found: the form shows
  // the active entry); so "Zapisz" keeps that copy's change and adds no entry.
  const wxString save = Control<wxButton>("saveButton")->GetLabelText();
  const struct {
    int entry;
    const char *name, *server, *button, *shown;
  } steps[] = {{2, "", "serwer2", "", "serwer2"}, {1, "Magazyn 3", "magazyn-d", "", "serwer2"},
               {1, "", "magazyn-e", "deleteButton", "magazyn-e"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.server);
    list->SetSelection(step.entry);
    if (*step.button) list->GetEventHandler()->ProcessEvent(select);  // chosen before the other copy's change
    const wxString group = wxString::Format("/AppDatabase/History/%d/", step.entry);
    if (*step.name) other->Write(group + "Name", step.name);
    other->Write(group + "ConnectionString", wxString("ServerType=PostgreSQL;Database=mag;Server=") + step.server);
    ASSERT_TRUE(other->Flush());
    // While the box is up, the form already shows what it says.
    veldrix::test::MessageBoxesAsDialogs asDialogs;
    ModalScript answers;
    wxString formWhileUp;
    answers.Then("dialog", [&](wxDialog* box) {
      formWhileUp = Text("serverField");
      SaveScreenshot(dialog_.get(), wxString("dbconfig_11d_refused_as_stored_") + step.server);
      ModalScript::Click(box, wxID_OK);
    });
    *step.button ? Click(step.button) : void(list->GetEventHandler()->ProcessEvent(select));
    ASSERT_EQ(asDialogs.shown.size(), 1u);
    const wxString box = asDialogs.shown.back();
    EXPECT_TRUE(!box.Contains(save) && box.Contains(step.server) == (wxString(step.shown) == step.server)) << box;
    EXPECT_EQ(formWhileUp.utf8_string(), step.shown);
    EXPECT_EQ(Text("serverField"), step.shown);
    Click("saveButton");
    ASSERT_EQ(store_.ReadConnectionProfiles().size(), 3u);
    EXPECT_EQ(store_.ReadConnectionProfiles()[step.entry].info.server, step.server);
  }
}

// A create that goes through while its connection's save is refused: the line tells both.
TEST_F(DatabaseConfigDialogTest, ACreateWhoseConnectionSaveIsRefusedStillTellsTheCreate) {
  MessageBoxRecorder boxes(wxID_OK);
  Open();
  Type("nameField", "Biuro");
  Click("saveButton");
  std::unique_ptr<wxFileConfig> other(OpenProgramConfig());
  other->Write("/AppDatabase/History/0/Name", "Biuro inne");
  ASSERT_TRUE(other->Flush());
  Type("databaseField", "nowa");
  Click("createButton");
  ASSERT_TRUE(WaitUntilIdle());
  const wxString line = Text("progressLabel");
  EXPECT_TRUE(line.Contains("utworzona") && line.Contains("Nie zapisano")) << line;
}

TEST_F(DatabaseConfigDialogTest, AnArchiveIsWrittenWhereTheUserChoseIt) {
  CreateDatabaseWithAdministrator();
  MessageBoxRecorder boxes(wxID_OK);
  auth_.reset();  // emergency mode
  Open();
  EXPECT_FALSE(Enabled("archiveButton"));
  Click("connectButton");
  ASSERT_TRUE(Enabled("archiveButton"));

  // The file dialog answers as a user who typed "kopia.7z" would.
  const wxString chosen = JoinPath(folders_.root(), "kopia.7z");
  wxString proposed;
  dialog_->SetArchivePathChooser([&](wxWindow*, const wxString& name) {
    proposed = name;
    return chosen;
  });
  const wxString archive = JoinPath(folders_.root(), "kopia.zip");
  {  // Held by another program: painted while it waits, told within the bound, no archive.
    veldrix::test::SqliteFileHolder other(database_);
    ASSERT_TRUE(other.Take()) << other.lastError();
    auto painted = std::make_shared<int>(0);  // the handler stays bound after this block
    dialog_->Bind(wxEVT_PAINT, [this, painted](wxPaintEvent& event) { *painted += dialog_->IsBusy(), event.Skip(); });
    const auto start = other.HoldFor(std::chrono::seconds(30));
    Click("archiveButton");
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 15.0);
    EXPECT_GT(*painted, 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].message.BeforeFirst('\n').Contains(U8("używany przez inny program")));
    EXPECT_FALSE(wxFileExists(archive));
  }
  LimitArchiveRoom(0);  // a full disk: told over the window, which stays
  Click("archiveButton");
  LimitArchiveRoom(-1);
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_TRUE(boxes.shown()[1].message.BeforeFirst('\n').Contains("Zwolnij")) << boxes.shown()[1].message;
  Screenshot("dbconfig_12a_archive_disk_full");
  EXPECT_FALSE(wxFileExists(archive));
  Click("archiveButton");
  EXPECT_TRUE(proposed.StartsWith("veldrix_")) << proposed;
  EXPECT_TRUE(proposed.EndsWith("_SQLite.zip")) << proposed;
  ASSERT_TRUE(wxFileExists(archive)) << Log();
  EXPECT_FALSE(wxFileExists(chosen));
  ASSERT_EQ(boxes.shown().size(), 3u);
  EXPECT_EQ(boxes.shown()[2].message, U8("Archiwum bazy zostało zapisane:\n") + archive);
  wxFFileInputStream file(archive);
  wxZipInputStream zip(file);
  std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->GetName(), "veldrix.db");
  Screenshot("dbconfig_12_archived");
}

// A file another program holds: "Utwórz" over it and "Aktualizuj" say what they
// wait for while they wait, on the screen (the check runs on the window's thread),
// the bar moving; "Utwórz"'s check then tells the file in use, not that the
// database exists.
TEST_F(DatabaseConfigDialogTest, WaitsForAHeldFileSayWhatTheyWaitFor) {
  ASSERT_EQ(veldrix::test::RunWorker(false, database_, workers_).back().kind, DbWorkerInformation);
  veldrix::test::WriteText(JoinPath(JoinPath(folders_.programFolder(), "Moduly", "Uwagi"), "baza_aktualizacja.json"),
                           R"J({"module":"uwagi","updates":[{"version":"1.0","statements":[
                           {"name":"uwagi","sql":"create table uwagi(id integer)"}]}]})J");
  const wxString empty = JoinPath(folders_.programFolder(), "pusta.db");
  veldrix::test::WriteFileBytes(empty, "");
  MessageBoxRecorder boxes(wxID_OK);
  Open();
  const wxString waiting = U8("Plik bazy danych jest używany przez inny program lub stanowisko. Oczekiwanie...");
  const wxImage drawn = ProgressLabelDrawing(waiting);
  for (const wxString& file : {empty, database_}) {
    if (file == database_) {
      Click("connectButton");
      ASSERT_EQ(Text("statusLabel"), "Status bazy: Wymagana aktualizacja");
    }
    veldrix::test::SqliteFileHolder other(file);
    ASSERT_TRUE(other.Take()) << other.lastError();
    other.HoldFor(std::chrono::seconds(30));
    boxes.Clear();
    RecordProgress();
    if (file == empty) {
      Type("databaseField", "pusta");
      Click("createButton");
    } else {
      Click("upgradeButton");
      EXPECT_TRUE(WaitFor([&] { return Text("progressLabel") == waiting; }, 15000));
      Screenshot("dbconfig_17_upgrade_waits_for_held_file");
      ASSERT_TRUE(WaitUntilIdle());
    }
    EXPECT_GE(BarMovesBeside(drawn), 3) << file << ": the waiting text not drawn, or the bar still beside it";
    ASSERT_EQ(boxes.shown().size(), 1u) << file;
    const wxString told = boxes.shown()[0].message, lead = told.BeforeFirst('\n');
    EXPECT_TRUE(lead.Contains(U8("używany przez inny program"))) << lead;
    EXPECT_EQ(told.find(U8("używany przez")), told.rfind(U8("używany przez"))) << told;
    EXPECT_FALSE(lead.Contains(U8("już istnieje"))) << lead;
  }
}

TEST_F(DatabaseConfigDialogTest, ADialogDestroyedWhileItsWorkerRunsReceivesNothing) {
  MessageBoxRecorder boxes(wxID_OK);
  Open();
  Type("databaseField", "porzucona");
  Click("createButton");
  ASSERT_TRUE(dialog_->IsBusy());
  ASSERT_EQ(DbWorkerRelay::LiveCount(), 1);
  // A close the dialog could not refuse (the program going away).
  dialog_->Hide();
  dialog_.reset();
  workers_.WaitUntilIdle();
  EXPECT_TRUE(WaitFor([] {
    wxTheApp->ProcessIdle();
    return DbWorkerRelay::LiveCount() == 0;
  }));
  EXPECT_TRUE(wxFileExists(JoinPath(folders_.programFolder(), "porzucona.db")));
  EXPECT_TRUE(boxes.shown().empty());
}

// The same on the servers: a new database created on the server and given the
// program's structure, and a database left empty by a failed create completed.
class DatabaseConfigOnServer : public DatabaseConfigDialogTest,
                               public ::testing::WithParamInterface<veldrix::test::TestServer> {
 protected:
  void SetUp() override {
    DatabaseConfigDialogTest::SetUp();
    VELDRIX_REQUIRE_SERVER(GetParam().variable, connection_);
    ASSERT_TRUE(ParseConnectionInfo(connection_, &server_, nullptr));
  }
  void TearDown() override {
    DatabaseConfigDialogTest::TearDown();
    for (const wxString& name : created_) RunOnServer("DROP DATABASE IF EXISTS " + name);
  }

  // A statement on the server itself (no program database).
  void RunOnServer(const wxString& sql) {
    DbConnectionInfo info = server_;
    info.database = SameEngine(ServerTypeOf(info), "MySQL") ? wxString() : wxString("postgres");
    std::shared_ptr<IDbConnection> connection;
    wxString error;
    ASSERT_TRUE(OpenConnection(BuildConnectionString(info), &connection, nullptr, &error)) << error;
    DbQueryResult result;
    EXPECT_TRUE(connection->execute(sql, &result, &error)) << error;
    connection->close();
  }

  // A statement in a database of the server, straight; its cells.
  wxArrayString InDatabase(const wxString& database, const wxString& sql) {
    DbConnectionInfo info = server_;
    info.database = database;
    SQLData db(BuildConnectionString(info));
    EXPECT_TRUE(db.IniciujBazeDanych()) << db.lastError;
    const wxArrayString cells = db.FrameData(sql);
    EXPECT_FALSE(db.errorFlag) << db.lastError;
    return cells;
  }
  // A program database as the version before the company logo left it, which its
  // upgrade brings to the scripts' version.
  DbConnectionInfo DatabaseBeforeTheLogo(const wxString& name) {
    RunOnServer("CREATE DATABASE " + name);
    DbConnectionInfo info = server_;
    info.database = name;
    EXPECT_EQ(veldrix::test::RunWorker(false, BuildConnectionString(info), workers_).back().kind, DbWorkerInformation);
    InDatabase(name, "update baza set wersja=0.9");
    for (const char* column : {"logo_base64", "logo_format", "logo_size"}) {
      InDatabase(name, wxString("alter table firma drop column ") + column);
    }
    return info;
  }
  // The tables in the schema of that database.
  std::string TablesIn(const wxString& database) {
    const wxString schema = SameEngine(GetParam().engine, "MySQL") ? "database()" : "current_schema()";
    const wxArrayString tables =
        InDatabase(database, "select table_name from information_schema.tables where table_schema=" + schema);
    return wxJoin(tables, ' ').utf8_string();
  }

  // The server typed into a new saved connection, saved; reached through a relay
  // on that loopback port where one is given.
  void EnterServerConnection(const wxString& database, int relayPort = 0) {
    Click("newButton");
    ChooseType(GetParam().engine);
    Type("nameField", wxString("Serwer ") + GetParam().engine);
    Type("serverField", relayPort ? wxString("127.0.0.1") : server_.server);
    Type("portField", wxString::Format("%d", relayPort ? relayPort : server_.port));
    Type("loginField", server_.user);
    Type("passwordField", server_.password);
    Type("databaseField", database);
    Click("saveButton");
  }

  wxString connection_;
  DbConnectionInfo server_;
  std::vector<wxString> created_;
};

TEST_P(DatabaseConfigOnServer, CreatesTheProgramDatabaseOnTheServer) {
  MessageBoxRecorder boxes(wxID_OK);
  Open();
  const wxString name = veldrix::test::UniqueServerName("dialog");
  created_.push_back(name);
  EnterServerConnection(name);
  Click("connectButton");
  EXPECT_EQ(Text("statusLabel"), "Status bazy: Baza nie istnieje");
  ASSERT_TRUE(Enabled("createButton"));
  Click("createButton");
  ASSERT_TRUE(WaitUntilIdle());
  for (const auto& box : boxes.shown()) ADD_FAILURE() << box.message;
  EXPECT_EQ(Text("statusLabel"), "Status bazy: Baza poprawna") << Log();
  EXPECT_TRUE(Log().Contains(U8("Sukces: Baza danych została utworzona.")));
  for (const char* name : {"closeButton", "newButton", "serverTypeChoice", "connectButton"}) {
    EXPECT_TRUE(Enabled(name)) << name;
  }
  Screenshot(wxString("dbconfig_13_created_on_") + GetParam().engine);

  // The password typed into the form is nowhere in clear.
  EXPECT_FALSE(Log().Contains(server_.password));
  EXPECT_FALSE(veldrix::test::DbLogText().Contains(server_.password));
  EXPECT_EQ(veldrix::test::ReadFileBytes(veldrix::ConfigFilePath()).find(server_.password.ToStdString()),
            std::string::npos);
  EXPECT_EQ(store_.GetActiveConnectionInfo().database, name);
  // A copy's name made from the server's: a new database on that server keeps it.
  Type("nameField", "");
  Click("saveButton");
  Click("duplicateButton");
  const wxString copy = Text("nameField");
  created_.push_back(name + "_2");
  Type("databaseField", name + "_2");
  Click("createButton");
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(store_.ReadConnectionProfiles()[store_.FindActiveSavedConnection()].name, copy);
}

// A view that holds a program table's name is named at the test, and "Utwórz" is
// refused before it asks anything. Once it is gone, the first tables a create cut
// midway left (the base table without its row) are named at the test, and "Utwórz"
// completes them, once its first run has failed too.
TEST_P(DatabaseConfigOnServer, CompletesADatabaseThatWasLeftWithoutTables) {
  const wxString name = veldrix::test::UniqueServerName("pusta");
  created_.push_back(name);
  RunOnServer("CREATE DATABASE " + name);
  InDatabase(name, "create view platnosc as select 1 as x");
  MessageBoxRecorder boxes(wxID_YES);
  Open();
  EnterServerConnection(name);
  Click("connectButton");
  EXPECT_TRUE(Text("statusLabel").Contains("Obce obiekty")) << Text("statusLabel");
  EXPECT_TRUE(Log().Contains("platnosc (widok)")) << Log();
  EXPECT_FALSE(Enabled("createButton"));
  Command(kDbConfigCreate);
  ASSERT_EQ(boxes.shown().size(), 1u) << Log();
  EXPECT_TRUE(boxes.shown()[0].message.Contains("platnosc")) << boxes.shown()[0].message;
  Screenshot(wxString("dbconfig_14_view_refused_on_") + GetParam().engine);

  InDatabase(name, "drop view platnosc");
  BazaSkrypt script;
  ASSERT_EQ(LoadCreateScript(GetParam().engine, JoinPath(folders_.programFolder(), "baza.json"), &script),
            ScriptLoaded);
  for (size_t i = 0; script.names[i] != "stawka_vat"; ++i) InDatabase(name, script.sql[i]);
  // A module table the server refuses fails the first run before any row is written:
  // on MySQL its CREATE would have committed the version row of a structure not whole.
  const wxString module = JoinPath(JoinPath(folders_.programFolder(), "Moduly", "Zepsuty"), "baza.json");
  veldrix::test::WriteText(module, R"J({"version":"1","tables":[{"name":"a","sql":"CREATE TABLE zepsuty_a (id INTEGER)"},
                                     {"name":"b","sql":"CREATE TABLE zepsuty_b (id NIE_MA_TYPU)"}]})J");
  for (int run = 0; run < 2; ++run) {
    Click("connectButton");
    EXPECT_EQ(Text("statusLabel"), U8("Status bazy: Niedokończona struktura programu")) << run;
    EXPECT_TRUE(Log().Contains("dokument_numeracja") && Log().Contains(U8("„Utwórz”"))) << Log();
    Screenshot(wxString("dbconfig_14_unfinished_on_") + GetParam().engine);
    Click("createButton");
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(boxes.shown()[1].message.Contains(U8("niedokończoną"))) << boxes.shown()[1].message;
    wxRemoveFile(module);
  }
  EXPECT_EQ(boxes.shown().size(), 4u) << Log();
  EXPECT_EQ(Text("statusLabel"), "Status bazy: Baza poprawna") << Log();
}

// The answer to a CREATE lost with its connection: what the run made is found and
// dropped on a new connection, and the box names the database the attempt made,
// which stays empty on PostgreSQL. On MySQL, whose CREATE committed itself, the
// table of the lost answer stays and is named: nothing proves it the run's.
TEST_P(DatabaseConfigOnServer, ACreateWhoseAnswerIsLostLeavesNothingOfItsRun) {
  veldrix::test::TcpRelay relay(server_.server, server_.port);
  relay.CutOnceSent("stawka_vat (id_stawki_vat", veldrix::test::TcpRelay::AfterMarker::Reset);
  MessageBoxRecorder boxes(wxID_OK);
  Open();
  const wxString name = veldrix::test::UniqueServerName("zerwana");
  created_.push_back(name);
  EnterServerConnection(name, relay.port());
  Click("connectButton");
  Click("createButton");
  ASSERT_TRUE(WaitUntilIdle());
  ASSERT_EQ(boxes.shown().size(), 1u) << Log();
  const wxString lead = boxes.shown()[0].message.BeforeFirst('\n');
  const bool mysql = SameEngine(GetParam().engine, "MySQL");
  EXPECT_TRUE(lead.Contains(name) && lead.Lower().Contains("pusta") != mysql && !lead.Contains("niczego")) << lead;
  EXPECT_EQ(lead.Contains("stawka_vat"), mysql) << lead;
  // Only an empty database is offered to be dropped: the table left may be another's.
  EXPECT_EQ(lead.Contains("DROP DATABASE"), !mysql) << lead;
  EXPECT_EQ(TablesIn(name), mysql ? "stawka_vat" : "") << boxes.shown()[0].message;
  Screenshot(wxString("dbconfig_16_answer_lost_on_") + GetParam().engine);
}

// A server that takes the probe's question and then answers nothing: "Test
// połączenia" gives up within the probe's waits (short ones here, the screens' in
// the program), says so and leaves the window usable; the same server answering is
// probed as before.
TEST_P(DatabaseConfigOnServer, TestingAServerThatStopsAnsweringEndsInTime) {
  veldrix::test::TcpRelay relay(server_.server, server_.port);
  ServerWaits waits;
  waits.connectSeconds = 2;
  waits.answerMs = 2000;
  MessageBoxRecorder boxes(wxID_OK);
  Open([waits](const DbConnectionInfo& info, DatabaseProbeResult* result, wxString* error) {
    return ProbeDatabaseWithin(waits, info, result, error);
  });
  server_.server = "127.0.0.1";
  server_.port = relay.port();
  EnterServerConnection(server_.database);
  Click("connectButton");
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_TRUE(Text("statusLabel").StartsWith("Status bazy: ")) << Text("statusLabel");

  const bool mysql = SameEngine(GetParam().engine, "MySQL");
  relay.HoldOnceSent(veldrix::test::TcpRelay::Sender::Client, mysql ? "INFORMATION_SCHEMA.SCHEMATA" : "pg_database");
  const auto start = std::chrono::steady_clock::now();
  Click("connectButton");
  EXPECT_LT(veldrix::test::SecondsSince(start), (waits.answerMs + CutCancelMs(waits.answerMs)) / 1000.0 + 1.0);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].caption, U8("Test połączenia"));
  EXPECT_FALSE(dialog_->IsBusy());
  EXPECT_TRUE(Enabled("connectButton"));
  Screenshot(wxString("dbconfig_15_silent_server_") + GetParam().engine);
}

// A server that takes "Utwórz"'s CREATE and then answers nothing: once silent for
// the bound the window says so and offers to stop; "Przerwij", and the close box
// alike (each clicked twice), end the wait, and what the run made is dropped on a
// new connection. A clean-up after the stop says what it does on the screen, the
// bar moving.
TEST_P(DatabaseConfigOnServer, ACreateTheServerStopsAnsweringIsStoppedAndTellsWhatItLeft) {
  veldrix::test::TcpRelay relay(server_.server, server_.port);
  MessageBoxRecorder boxes(wxID_OK);
  Open();
  constexpr int kBoundMs = 2000;
  dialog_->SetServerSilenceBoundMs(kBoundMs);
  EnterServerConnection(server_.database, relay.port());
  const bool mysql = SameEngine(GetParam().engine, "MySQL");
  for (const bool closeBox : {false, true}) {
    const wxString name = veldrix::test::UniqueServerName(closeBox ? "zamknieta" : "przerwana");
    created_.push_back(name);
    boxes.Clear();
    relay.DelayAnswers(std::chrono::milliseconds(0));
    relay.HoldOnceSent(veldrix::test::TcpRelay::Sender::Client, "stawka_vat (id_stawki_vat");
    Type("databaseField", name);
    const auto start = std::chrono::steady_clock::now();
    Click("createButton");
    ASSERT_TRUE(WaitFor([&] { return Control<wxButton>("stopButton")->IsShown(); }, 30000)) << Log();
    EXPECT_LT(veldrix::test::SecondsSince(start), kBoundMs / 1000.0 + 8.0);
    EXPECT_TRUE(Text("progressLabel").Contains("nie odpowiada od")) << Text("progressLabel");
    EXPECT_EQ(veldrix::test::LayoutFaults(dialog_.get()).utf8_string(), "");
    EXPECT_TRUE(WaitLineShownBesideStop());
    Screenshot(wxString("dbconfig_16_silent_create_") + GetParam().engine);

    // On MySQL, whose CREATEs commit themselves, the clean-up drops what the run
    // made; over a slow link it takes a while.
    if (mysql) {
      relay.DelayAnswers(std::chrono::milliseconds(100));
      RecordProgress();
    }
    const auto stopped = std::chrono::steady_clock::now();
    if (closeBox) {
      dialog_->Close();
      dialog_->Close();
    } else {
      Click("stopButton");
      Command(kDbConfigStop);  // a second click, after the button went
    }
    wxString cleaning;
    if (mysql) {
      ASSERT_TRUE(WaitFor([&] { return (cleaning = Text("progressLabel")).Contains(U8("zostawiła")); }, 15000));
    }
    const wxImage drawn = mysql ? ProgressLabelDrawing(cleaning) : wxImage();
    ASSERT_TRUE(WaitUntilIdle());
    if (mysql) {
      EXPECT_GE(BarMovesBeside(drawn), 3) << "the clean-up not told on the screen, or the bar still beside it";
    }
    EXPECT_LT(veldrix::test::SecondsSince(stopped), 15.0);
    ASSERT_EQ(boxes.shown().size(), 1u) << Log();
    const wxString told = boxes.shown()[0].message;
    EXPECT_TRUE(told.Contains(U8("przerwano, bo serwer bazy danych nie odpowiadał"))) << told;
    EXPECT_EQ(dialog_->IsShown(), !closeBox);
    EXPECT_EQ(TablesIn(name), "") << told;
  }
}

// An upgrade stopped while the server keeps its third ALTER: on MySQL, where each
// ALTER commits at once, the box names the columns already added, and "Aktualizuj"
// again completes the upgrade; on PostgreSQL the rollback took them back.
TEST_P(DatabaseConfigOnServer, AStoppedUpgradeNamesWhatItAlreadyChanged) {
  const wxString name = veldrix::test::UniqueServerName("starsza");
  created_.push_back(name);
  DatabaseBeforeTheLogo(name);
  veldrix::test::TcpRelay relay(server_.server, server_.port);
  MessageBoxRecorder boxes(wxID_OK);
  Open();
  dialog_->SetServerSilenceBoundMs(2000);
  EnterServerConnection(name, relay.port());
  Click("connectButton");
  ASSERT_EQ(Text("statusLabel"), "Status bazy: Wymagana aktualizacja");
  relay.HoldOnceSent(veldrix::test::TcpRelay::Sender::Client, "ADD COLUMN logo_size");
  Click("upgradeButton");
  ASSERT_TRUE(WaitFor([&] { return Control<wxButton>("stopButton")->IsShown(); }, 30000)) << Log();
  Click("stopButton");
  ASSERT_TRUE(WaitUntilIdle());
  ASSERT_EQ(boxes.shown().size(), 1u) << Log();
  const wxString told = boxes.shown()[0].message.BeforeFirst('\n');
  const bool mysql = SameEngine(GetParam().engine, "MySQL");
  EXPECT_EQ(told.Contains("firma.logo_base64") && told.Contains("firma.logo_format"), mysql) << told;
  EXPECT_EQ(told.Contains(U8("„Aktualizuj”")), mysql) << told;
  // Where nothing stays, the version the database keeps is said.
  EXPECT_EQ(told.Contains("0.9"), !mysql) << told;
  Screenshot(wxString("dbconfig_18_upgrade_stopped_on_") + GetParam().engine);
  relay.HoldOnceSent(veldrix::test::TcpRelay::Sender::Client, "");
  Click("upgradeButton");
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(boxes.shown().size(), 1u) << boxes.shown().back().message;
  EXPECT_EQ(Text("statusLabel"), "Status bazy: Baza poprawna") << Log();
}

// An upgrade whose ALTER waits for another client's open transaction on its table:
// the window names that table beside "Przerwij", which ends the wait while that
// client still holds it; the box names the table and says the user stopped the wait.
TEST_P(DatabaseConfigOnServer, AnUpgradeWaitingForAnotherClientsLockIsStoppedByTheUser) {
  const wxString name = veldrix::test::UniqueServerName("czeka");
  created_.push_back(name);
  const DbConnectionInfo info = DatabaseBeforeTheLogo(name);
  SQLData holder(BuildConnectionString(info));
  ASSERT_TRUE(holder.IniciujBazeDanych()) << holder.lastError;
  holder.StartTransaction();
  ASSERT_FALSE(holder.FrameData("select count(*) from firma").empty()) << holder.lastError;
  MessageBoxRecorder boxes(wxID_OK);
  Open();
  EnterServerConnection(name);
  Click("connectButton");
  ASSERT_EQ(Text("statusLabel"), "Status bazy: Wymagana aktualizacja");
  Click("upgradeButton");
  ASSERT_TRUE(WaitFor([&] { return Control<wxButton>("stopButton")->IsShown(); }, 30000)) << Log();
  EXPECT_TRUE(Text("progressLabel").Contains("firma")) << Text("progressLabel");
  EXPECT_EQ(veldrix::test::LayoutFaults(dialog_.get()).utf8_string(), "");
  // On the screen: the line whole, its holder too, beside the button.
  EXPECT_TRUE(WaitLineShownBesideStop());
  Screenshot(wxString("dbconfig_20_upgrade_waits_for_a_lock_on_") + GetParam().engine);
  Click("stopButton");
  ASSERT_TRUE(WaitUntilIdle());
  holder.RollbackTransaction();
  ASSERT_EQ(boxes.shown().size(), 1u) << Log();
  const wxString told = boxes.shown()[0].message;
  EXPECT_TRUE(told.BeforeFirst('\n').Contains("firma") && told.Contains(U8("przerwano"))) << told;
  EXPECT_FALSE(told.Contains(U8("nie odpowiadał"))) << told;
}

// Another workstation creating or upgrading the database: the test says so,
// naming it as the server knows it, with the version stored now; "Utwórz" and
// "Aktualizuj", pressed after an earlier test found them due, are refused before
// they change anything, and the window then shows the database as it is without
// asking the server again (no connection reaches it from the refusal on). Once the
// other is gone, "Aktualizuj" completes the upgrade.
TEST_P(DatabaseConfigOnServer, AnotherWorkstationsUpgradeIsToldAndRefusedBeforeAnything) {
  const wxString empty = veldrix::test::UniqueServerName("pusta_zajeta");
  const wxString name = veldrix::test::UniqueServerName("zajeta");
  created_.push_back(empty);
  created_.push_back(name);
  RunOnServer("CREATE DATABASE " + empty);
  DatabaseBeforeTheLogo(name);
  veldrix::test::TcpRelay front(server_.server, server_.port);
  veldrix::test::TcpRelay relay(server_.server, server_.port);
  MessageBoxRecorder boxes(wxID_OK);
  Open();
  for (const bool upgrade : {false, true}) {
    const wxString database = upgrade ? name : empty;
    EnterServerConnection(database, front.port());
    Click("connectButton");
    ASSERT_EQ(Text("statusLabel"),
              U8(upgrade ? "Status bazy: Wymagana aktualizacja" : "Status bazy: Brak tabel programu"));
    relay.HoldOnceSent(veldrix::test::TcpRelay::Sender::Client, upgrade ? "ADD COLUMN logo_size" : "stawka_vat (id");
    DbConnectionInfo through = server_;
    through.database = database;
    through.server = "127.0.0.1";
    through.port = relay.port();
    veldrix::test::WorkerEventRecorder other;
    const auto control = std::make_shared<DbWorkerControl>(1000);
    ASSERT_NE(StartDbWorker(&other, upgrade, BuildConnectionString(through), control), nullptr);
    ASSERT_TRUE(WaitFor([&] { return other.last().kind == DbWorkerServerSilent; }, 30000));
    // The connections the window made up to the refusal.
    boxes.Clear();
    int relayed = -1;
    const auto recorder = veldrix::SetMessageBoxHandler(nullptr);
    veldrix::SetMessageBoxHandler([&](const veldrix::MessageBoxLook& box, wxWindow* parent) {
      relayed = front.ConnectionsRelayed();
      return recorder(box, parent);
    });
    Click(upgrade ? "upgradeButton" : "createButton");
    ASSERT_TRUE(WaitFor([&] { return !boxes.shown().empty() && !dialog_->IsBusy(); }, 30000)) << Log();
    EXPECT_EQ(front.ConnectionsRelayed(), relayed) << "the window asked the server again";
    veldrix::SetMessageBoxHandler(recorder);
    ASSERT_EQ(boxes.shown().size(), 1u) << Log();
    EXPECT_TRUE(boxes.shown()[0].message.Contains("127.0.0.1") && !boxes.shown()[0].message.Contains("DROP"))
        << boxes.shown()[0].message;
    EXPECT_EQ(Text("statusLabel"), U8("Status bazy: ") + StructureBusyStatus());
    EXPECT_EQ(Text("versionLabel"), U8(upgrade ? "Wersja bazy: 0.9" : "Wersja bazy: \u2014"));
    if (upgrade) Screenshot(wxString("dbconfig_19_upgrade_refused_on_") + GetParam().engine);
    control->Stop();
    ASSERT_TRUE(other.WaitForEnd());
    workers_.WaitUntilIdle();
  }
  Click("connectButton");
  ASSERT_EQ(Text("statusLabel"), "Status bazy: Wymagana aktualizacja") << Log();
  Click("upgradeButton");
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(boxes.shown().size(), 1u) << boxes.shown().back().message;
  EXPECT_EQ(Text("statusLabel"), "Status bazy: Baza poprawna") << Log();
  EXPECT_EQ(Text("versionLabel"), "Wersja bazy: 1");
}

INSTANTIATE_TEST_SUITE_P(Servers, DatabaseConfigOnServer, ::testing::ValuesIn(veldrix::test::BothTestServers()),
                         veldrix::test::TestServerName);

}  // namespace
