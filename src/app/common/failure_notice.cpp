#include "app/common/failure_notice.h"

#include "app/common/message_box.h"

#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace veldrix {

wxString FailureText(const wxString& lead, const wxString& detail) {
  return detail.empty() ? lead : lead + "\n\n" + detail;
}

FailureNotice::FailureNotice(wxWindow* owner, const wxString& caption)
    : owner_(owner), caption_(caption), boxes_([this](const MessageBoxLook& look, wxWindow* parent) {
        if (!pending_.empty() && (look.style & wxICON_ERROR) && owner_ && owner_->IsDescendant(parent)) {
          toldSince_ = true;
        }
      }) {}

void FailureNotice::Note(const wxString& message, const wxString& detail) {
  if (!pending_.empty() || showing_ || !owner_) return;
  pending_ = FailureText(message, detail);
  notedOnScreen_ = owner_->IsShownOnScreen();
  toldSince_ = false;
  owner_->CallAfter([this] { Show(); });
}

void FailureNotice::Show() {
  if (pending_.empty()) return;
  if (MessageBoxOpen()) {
    // Not over another box: after it, once the event that closed it is handled.
    WhenNoMessageBox([this, alive = std::weak_ptr<bool>(alive_)] {
      if (alive.lock()) owner_->CallAfter([this] { Show(); });
    });
    return;
  }
  wxString message;
  message.swap(pending_);
  if (toldSince_) return;
  // A window on its way out (its tab or the main window closed in the same event)
  // says nothing more, nor one the user has left for another page.
  wxWindow* top = wxGetTopLevelParent(owner_);
  if (owner_->IsBeingDeleted() || (wxTheApp && top && wxTheApp->IsScheduledForDestruction(top))) return;
  if (notedOnScreen_ && !owner_->IsShownOnScreen()) return;
  // The box runs a loop of its own, in which the owner (and this notice) may go.
  const std::weak_ptr<bool> alive = alive_;
  showing_ = true;
  ShowMessageBox(message, caption_, wxOK | wxICON_ERROR, owner_);
  if (alive.lock()) showing_ = false;
}

}  // namespace veldrix
