// The dictionary page on a program database on the PostgreSQL and MariaDB servers,
// whose COMMIT's answer a relay loses on the way back, and the settings tab's pages
// first opened while the relay cuts the line.
#include "../dbsetup/server_program_database.h"
#include "settings/article_custom_fields_panel.h"
#include "settings/lazy_settings_page.h"
#include "settings/module_dictionaries_panel.h"
#include "settings/ustawienia_panel.h"
#include "settings_fixture.h"
#include "sqldata/dv_model.h"
#include "tcp_relay.h"

#include "app/common/message_box.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treebook.h>

#include <thread>

namespace {

using DictionaryPageOnServer = veldrix::test::ProgramDatabaseOnServer;
using veldrix::test::PumpEvents;

void Click(wxWindow* button) {
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->HandleWindowEvent(click);
  PumpEvents(20);
}

// "Nowa wartość" "Detal", "Zapisz": its COMMIT is stored, the answer never comes
// back. The box leads with "not known" and the editors keep "Detal"; the next
// "Zapisz" learns it stored and shows the entry, inserting nothing. So too where the
// user starts "Nowa wartość" again and types the same name.
TEST_P(DictionaryPageOnServer, ANewEntryWhoseCommitAnswerWasLostIsShownStoredNotInsertedAgain) {
  DbConnectionInfo info;
  SQLData observer(CreateProgramDatabase(&info));
  ASSERT_TRUE(observer.IniciujBazeDanych()) << observer.lastError;
  veldrix::test::TcpRelay relay(info.server, info.port);
  info.port = relay.port();
  veldrix::test::FakeSettingsApplication app;
  app.connection = BuildConnectionString(info);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Veldrix", wxDefaultPosition, wxSize(900, 500));
  auto* page = new ModuleDictionariesPanel(frame, "Ceny", {kDictionaryPriceKind}, &app);
  page->EnsureLoaded();
  frame->Show();
  for (const bool typedAgain : {false, true}) {
    const wxString name = typedAgain ? "Hurt" : "Detal";
    Click(page->GetNewButton());
    page->GetNameField()->SetValue(name);
    relay.CutOnceSent("COMMIT", veldrix::test::TcpRelay::AfterMarker::Silence);
    veldrix::MessageBoxRecorder boxes(wxID_OK);
    Click(page->GetSaveButton());
    ASSERT_EQ(boxes.shown().size(), 1u);
    const wxString told = boxes.shown()[0].message;
    EXPECT_NE(told.Left(told.Find("\n\n")).Find("wiadomo"), wxNOT_FOUND) << told;
    EXPECT_EQ(page->GetNameField()->GetValue(), name);
    if (!typedAgain) veldrix::test::SaveScreenshot(frame, "settings_dictionary_unknown_commit");

    relay.SetForwarding(true);
    std::this_thread::sleep_for(SQLData::kReconnectPause);
    if (typedAgain) {
      boxes.AnswerNext(wxNO);  // the typing dropped
      Click(page->GetNewButton());
      page->GetNameField()->SetValue(name);
    }
    Click(page->GetSaveButton());
    EXPECT_EQ(boxes.shown().size(), typedAgain ? 2u : 1u) << boxes.shown().back().message;
    const wxArrayString stored =
        observer.FrameData("select id_cena_rodzaj from artykul_cena_rodzaj where nazwa='" + name + "'");
    ASSERT_EQ(stored.size(), 1u) << name;
    EXPECT_EQ(page->GetCurrentId(), stored[0]);
    EXPECT_EQ(page->GetNameField()->GetValue(), name);
    EXPECT_FALSE(page->GetSaveButton()->IsEnabled());
  }
  frame->Destroy();
  PumpEvents(50);
}

// A page first opened while the line is cut (the relay takes no connection: the open
// waits out its bound) or while each connection is dropped at once (the relay finds
// no server behind it) tells the failure as the connection's, not as tables missing,
// and reads once opened again after the line is back.
TEST_P(DictionaryPageOnServer, APageOpenedDuringACutTellsTheCutAndReadsAtItsNextOpening) {
  DbConnectionInfo info;
  SQLData observer(CreateProgramDatabase(&info));
  ASSERT_TRUE(observer.IniciujBazeDanych()) << observer.lastError;
  for (const char* sql :
       {"insert into pole_dodatkowe_definicja(typ_obiektu,grupa,klucz_pola,nazwa,typ_pola,kolumna,aktywne) values "
        "('kontrahenci','Dodatkowe','opiekun','Opiekun','text','cf_opiekun',1),"
        "('faktury','Dodatkowe','opiekun','Opiekun','text','cf_opiekun',1)",
        "insert into kontrahent_klasyfikacja(nazwa,domyslna,id_firmy) values ('Stali',1,1)"}) {
    ASSERT_GE(observer.InsertData(sql), 0) << observer.lastError;
  }
  veldrix::test::TcpRelay relay(info.server, info.port);
  const int serverPort = info.port;
  info.port = relay.port();
  veldrix::test::FakeSettingsApplication app;
  app.connection = BuildConnectionString(info);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Veldrix", wxDefaultPosition, wxSize(1280, 820));
  auto* tab = new UstawieniaPanel(frame, &app);
  frame->Show();
  PumpEvents(200);
  wxTreebook* tree = tab->GetTree();
  const auto open = [&](const wxString& title, int occurrence) -> LazySettingsPagePanel* {
    size_t index = 0;
    while (index < tree->GetPageCount() && (tree->GetPageText(index) != title || occurrence-- > 0)) ++index;
    if (index == tree->GetPageCount()) return nullptr;
    tree->SetSelection(0);
    tree->SetSelection(index);
    return dynamic_cast<LazySettingsPagePanel*>(tree->GetPage(index));
  };
  // The rows shown by the page's content; -1 for none.
  const auto rows = [](wxWindow* content) {
    if (auto* fields = dynamic_cast<ArticleCustomFieldsPanel*>(content)) return fields->GetList()->GetItemCount();
    auto* dictionary = dynamic_cast<ModuleDictionariesPanel*>(content);
    return dictionary && dictionary->GetModel() ? dictionary->GetModel()->rowCount : -1;
  };
  const struct {
    const char* title;
    int occurrence;
    bool cut;
  } cases[] = {{"Pola dodatkowe", 2, true}, {"Pola dodatkowe", 0, false}, {"Słowniki", 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(wxString::FromUTF8(c.title) + (c.cut ? " cut" : " dropped"));
    if (c.cut) {
      relay.SetAccepting(false);
    } else {
      relay.SetTargetPort(1);  // no server listens there
    }
    veldrix::MessageBoxRecorder boxes(wxID_OK);
    LazySettingsPagePanel* page = open(wxString::FromUTF8(c.title), c.occurrence);
    ASSERT_NE(page, nullptr);
    // The open waits out its bound when cut.
    ASSERT_TRUE(veldrix::test::WaitFor([&] { return !boxes.shown().empty(); }, 60000));
    EXPECT_FALSE(page->IsLoaded());
    const wxString told = boxes.shown()[0].message;
    EXPECT_NE(told.Left(told.Find("\n\n")).Lower().Find(wxString::FromUTF8("połączeni")), wxNOT_FOUND) << told;
    if (auto* fields = dynamic_cast<ArticleCustomFieldsPanel*>(page->GetContent())) {
      const wxString status = fields->GetStatusLine()->GetLabel();
      EXPECT_EQ(status.Lower().Find("aktualizac"), wxNOT_FOUND) << status;
      if (c.cut) veldrix::test::SaveSettledScreenshot(frame, "settings_custom_fields_opened_during_cut");
    }

    relay.SetAccepting(true);
    relay.SetTargetPort(serverPort);
    ASSERT_TRUE(veldrix::test::ServerPauseOver(app.connection));
    page = open(wxString::FromUTF8(c.title), c.occurrence);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(veldrix::test::WaitFor([&] { return page->IsLoaded() && !tab->IsLoadPending(); }));
    EXPECT_EQ(rows(page->GetContent()), 1);
    EXPECT_EQ(boxes.shown().size(), 1u);
  }
  frame->Destroy();
  PumpEvents(50);
}

INSTANTIATE_TEST_SUITE_P(Servers, DictionaryPageOnServer, ::testing::ValuesIn(veldrix::test::BothTestServers()),
                         veldrix::test::TestServerName);

}  // namespace
