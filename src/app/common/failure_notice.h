// One error box for the failures a screen meets while it handles one event. A
// refresh of a screen whose database went away fails at every read; the user is
// told once, when the event has been handled, with the first failure noted. The
// screens note failures that would otherwise pass unseen (a list that cannot be
// read and would look empty); failures of their own operations they show at once.
// FailureText is the one form of every such box: a Polish lead, the cause below.
#pragma once

#include "app/common/message_box.h"

#include <wx/string.h>

#include <memory>

class wxWindow;

namespace veldrix {

// A failure as the user is shown it: the lead (a Polish sentence saying what did
// not happen and what to do), then, after an empty line, the database's or the
// service's own text, when there is one.
wxString FailureText(const wxString& lead, const wxString& detail);

// GUI thread only, like the screens that own one.
class FailureNotice {
 public:
  // owner parents the box and runs the deferred call: the notice lives in it (a
  // member of the owner or of one of its parts), so the call dies with the owner.
  FailureNotice(wxWindow* owner, const wxString& caption);
  FailureNotice(const FailureNotice&) = delete;
  FailureNotice& operator=(const FailureNotice&) = delete;

  // Notes a failure: the message with the detail below it (FailureText). Once a box
  // is due, later failures add nothing to it, nor while its box is open. The box
  // shows over the owner once no other box is open; when the owner was on screen at
  // the failure and is no longer (its page was left or closed meanwhile), it says
  // nothing over the page the user went to. Nor does it once an error box has shown
  // over the owner since the failure: the action that met it (a save after the read,
  // a step the user took while the screen waited) has told it in its own box, and one
  // action shows one box. A box about anything else, a warning or another window's,
  // does not stand for it.
  void Note(const wxString& message, const wxString& detail = wxString());

 private:
  void Show();

  wxWindow* owner_;
  wxString caption_;
  wxString pending_;
  bool notedOnScreen_ = false;
  bool showing_ = false;
  // An error box over the owner since the pending failure was noted.
  bool toldSince_ = false;
  MessageBoxWatch boxes_;
  // Lets a wait for an open box outlive the notice harmlessly.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace veldrix
