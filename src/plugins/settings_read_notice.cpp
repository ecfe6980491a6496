/*
 * A hidden panel that a settings page places above its values. Report hides it when the reason is
 * empty; otherwise it shows a fixed lead with the reason and lays the page out again. Its button
 * calls the page's reread function.
 */
#include "plugins/settings_read_notice.h"

#include "app/common/failure_notice.h"
#include "app/common/i18n.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace veldrix {

SettingsReadNotice::SettingsReadNotice(wxWindow* page, std::function<void()> reread)
    : wxPanel(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  text_ = new wxStaticText(this, wxID_ANY, wxString());
  sizer->Add(text_, 0, wxEXPAND | wxALL, 5);
  reread_ = new wxButton(this, wxID_ANY, _("Odśwież"));
  // The function is captured by value, so the button holds its own copy of it.
  reread_->Bind(wxEVT_BUTTON, [reread](wxCommandEvent&) { reread(); });
  sizer->Add(reread_, 0, wxALL, 5);
  SetSizer(sizer);
  Hide();
}

void SettingsReadNotice::Report(const wxString& reason) {
  message_ = reason.empty() ? wxString()
                            : FailureText(_("Nie udało się odczytać ustawień modułu, więc nie można ich teraz "
                                            "zmienić ani zapisać. Spróbuj ponownie przyciskiem „Odśwież”."),
                                          reason);
  // Shown as written: a reason holding "&" marks no mnemonic.
  text_->SetLabelText(message_);
  // The text wraps at 650 pixels. The parent's layout runs after Show, so the notice's space opens
  // or closes.
  text_->Wrap(650);
  Show(!message_.empty());
  if (GetParent()) GetParent()->Layout();
}

}  // namespace veldrix
