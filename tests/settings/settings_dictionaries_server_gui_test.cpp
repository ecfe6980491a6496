// The dictionary page on a program database on the PostgreSQL and MariaDB servers,
// whose COMMIT's answer a relay loses on the way back.
#include "../dbsetup/server_program_database.h"
#include "settings/module_dictionaries_panel.h"
#include "settings_fixture.h"
#include "tcp_relay.h"

#include "app/common/message_box.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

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

INSTANTIATE_TEST_SUITE_P(Servers, DictionaryPageOnServer, ::testing::ValuesIn(veldrix::test::BothTestServers()),
                         veldrix::test::TestServerName);

}  // namespace
