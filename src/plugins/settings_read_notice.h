// What a module settings page shows in place of its values while they cannot be
// read: the page saves nothing until a read succeeds, since a value it did not read
// would be saved over the stored one. Used by the settings form and the XRC page.
#pragma once

#include <wx/panel.h>

#include <functional>

class wxButton;
class wxStaticText;

namespace veldrix {

class SettingsReadNotice : public wxPanel {
 public:
  // `reread` runs on "Odśwież". Hidden until Report.
  SettingsReadNotice(wxWindow* page, std::function<void()> reread);

  // Shows a Polish lead with the reason below it; an empty reason hides the notice.
  void Report(const wxString& reason);

  // What the notice says; empty while hidden.
  const wxString& GetMessage() const { return message_; }
  wxButton* GetRereadButton() const { return reread_; }

 private:
  wxString message_;
  wxStaticText* text_ = nullptr;
  wxButton* reread_ = nullptr;
};

}  // namespace veldrix
