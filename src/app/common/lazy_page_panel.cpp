/*
 * Turns a placeholder into the page its factory builds. The constructor shows only a header and a
 * note. The first EnsureLoaded replaces them with the factory's window, or with the header and the
 * failure text where none is built, and marks the panel built so the factory runs once. Later
 * calls only ask built content that is itself lazy and not yet loaded to load.
 */
#include "app/common/lazy_page_panel.h"

#include "app/common/i18n.h"
#include "app/common/page_header.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <utility>

namespace veldrix {

LazyPagePanel::LazyPagePanel(wxWindow* parent, const wxString& title, SettingsPageFactory factory,
                             const wxString& failureText)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      title_(title),
      factory_(std::move(factory)),
      failureText_(failureText) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  AddPageHeader(this, sizer, title_);
  auto* note = new wxStaticText(this, wxID_ANY, _("Strona zostanie załadowana po wybraniu."));
  note->SetForegroundColour(wxColour(112, 112, 112));
  sizer->Add(note, 0, wxALL, 8);
  SetSizer(sizer);
}

ILazyLoadablePanel* LazyPagePanel::ContentReading() const { return dynamic_cast<ILazyLoadablePanel*>(content_); }

bool LazyPagePanel::IsLoaded() const {
  const ILazyLoadablePanel* reading = ContentReading();
  return built_ && (!reading || reading->IsLoaded());
}

void LazyPagePanel::EnsureLoaded() {
  if (built_) {
    if (ILazyLoadablePanel* reading = ContentReading(); reading && !reading->IsLoaded()) reading->EnsureLoaded();
    return;
  }
  Freeze();
  // Passing true deletes the placeholder's header and note windows, not just their sizer items.
  GetSizer()->Clear(true);
  content_ = factory_ ? factory_(this) : nullptr;
  if (content_) {
    GetSizer()->Add(content_, 1, wxEXPAND);
  } else {
    AddPageHeader(this, GetSizer(), title_);
    GetSizer()->Add(new wxStaticText(this, wxID_ANY, failureText_), 0, wxALL | wxEXPAND, 8);
  }
  // Set on failure too, so a factory that built nothing is not retried.
  built_ = true;
  Layout();
  // The new content changes this panel's minimum size, so the parent must lay out again.
  if (GetParent()) GetParent()->Layout();
  Thaw();
}

}  // namespace veldrix
