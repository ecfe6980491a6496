// The failure notice shows its one box over the page that met the failure, and none
// once the user has left that page for another before the box was due.
#include "app/common/failure_notice.h"
#include "app/common/message_box.h"
#include "gui_support.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <vector>

namespace {

TEST(FailureNotice, ShowsOverItsPageAndNotOverThePageTheUserWentTo) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Veldrix", wxDefaultPosition, wxSize(600, 400));
  auto* page = new wxPanel(frame);
  auto* other = new wxFrame(frame, wxID_ANY, "Sklep");
  frame->Show();
  veldrix::test::PumpEvents(100);
  std::vector<wxWindow*> parents;
  int open = 0;
  bool overAnother = false;
  veldrix::FailureNotice notice(page, "Dane firmy");
  const veldrix::MessageBoxHandler previous =
      veldrix::SetMessageBoxHandler([&](const veldrix::MessageBoxLook&, wxWindow* parent) {
        parents.push_back(parent);
        overAnother = overAnother || open++ > 0;
        // Noted while a box is open: its own, or a question.
        if (parents.size() < 3) notice.Note(wxString::FromUTF8("Nie udało się odczytać listy."), "timeout");
        veldrix::test::PumpEvents(50);  // the box's own loop
        return --open, wxID_OK;
      });
  {
    notice.Note(wxString::FromUTF8("Nie udało się odczytać listy."), "no such table: firma");
    veldrix::test::PumpEvents(100);
    EXPECT_EQ(parents, std::vector<wxWindow*>{page});

    // The user goes to another page in the same event.
    notice.Note(wxString::FromUTF8("Nie udało się odczytać listy."), "no such table: firma");
    page->Hide();
    veldrix::test::PumpEvents(100);
    EXPECT_EQ(parents, std::vector<wxWindow*>{page});
    // The failure noted while a question is open is told after it.
    parents.clear();
    page->Show();
    veldrix::ShowMessageBox(wxString::FromUTF8("Czy zapisać zmiany?"), "Pytanie", wxYES_NO, page);
    veldrix::test::PumpEvents(100);
    EXPECT_EQ(parents, (std::vector<wxWindow*>{page, page}));
    EXPECT_FALSE(overAnother);
    // Another window's box, due first, tells no failure.
    other->CallAfter([other] { veldrix::ShowMessageBox("Katalog jest aktualny.", "Sklep", wxOK, other); });
    notice.Note(wxString::FromUTF8("Nie udało się odczytać listy."), "timeout");
    veldrix::test::PumpEvents(100);
    EXPECT_EQ(parents, (std::vector<wxWindow*>{page, page, other, page}));
  }
  veldrix::SetMessageBoxHandler(previous);
  frame->Destroy();
  veldrix::test::PumpEvents(50);
}

}  // namespace
