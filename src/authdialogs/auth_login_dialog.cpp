// The login dialog: user name and password, the choice of saved program databases,
// the database button, and the end of the program after five failed attempts.
#include "app/common/config_access.h"
#include "app/common/delayed_loading_bar.h"
#include "app/common/i18n.h"
#include "app/common/message_box.h"
#include "auth/auth_service.h"
#include "authdialogs/auth_dialogs.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

namespace {

// The configuration entry that holds the last user name that logged in. It is read to prefill the
// dialog and written after each successful login.
const char kLastLoginKey[] = "/Security/Login/LastUsername";

// Everything one call of ShowAuthLoginDialog shares with its handlers; it lives on
// that call's stack, which outlives the dialog.
struct LoginState {
  wxDialog* dialog = nullptr;
  AuthService* service = nullptr;
  wxComboBox* selector = nullptr;
  wxTextCtrl* username = nullptr;
  wxTextCtrl* password = nullptr;
  wxStaticText* errorLabel = nullptr;
  veldrix::DelayedLoadingBar* loadingBar = nullptr;
  ConnectionSwitchCallback onSwitch;
  LoginAllowedCallback onAllowed;
  // Failed password checks across every ShowModal of one dialog. Refusals by onAllowed are not
  // counted.
  int attempts = 0;
  // Set to kAuthLoginDone by a successful submit, or to kAuthLoginConfiguration by the database
  // button. The caller gets it back.
  int result = kAuthLoginNone;
  // The selector index of the connection in use. A failed switch reconnects to it and selects it
  // again.
  int previousIndex = 0;
};

// After any failed or refused login, the password is emptied and focused, so the user types it
// again. The user name is kept.
void ShowErrorAndRetypePassword(LoginState& state, const wxString& text) {
  SetAuthErrorText(state.errorLabel, text);
  state.password->Clear();
  state.password->SetFocus();
  state.dialog->Layout();
}

// Handles OK without ending the dialog unless the login succeeds or the attempts run out, so the
// same dialog stays up for the next try.
void OnLoginSubmit(LoginState& state) {
  SetAuthErrorText(state.errorLabel, wxString());
  state.dialog->Layout();
  // Started only when idle, so a click during a running attempt does not restart the bar.
  if (!state.loadingBar->IsBusy()) state.loadingBar->Start();

  wxString error;
  const bool loggedIn = state.service && state.service->Login(state.username->GetValue(), state.password->GetValue(),
                                                              &error);
  state.loadingBar->Stop();
  if (!loggedIn) {
    // With no service, Login was never called, so error is still empty and gets this text instead.
    if (!state.service) error = _("Brak połączenia z bazą danych.");
    ++state.attempts;
    ShowErrorAndRetypePassword(state, error);
    // When the fifth failure is reached (kAuthMaxLoginAttempts), the dialog ends with wxID_CANCEL.
    // The loop in ShowAuthLoginDialog then stops, with result still kAuthLoginNone.
    if (state.attempts >= kAuthMaxLoginAttempts) {
      veldrix::ShowMessageBox(_("Przekroczono liczbę prób logowania. Program zostanie zamknięty."), _("Logowanie"),
                              wxOK | wxICON_ERROR, state.dialog);
      state.dialog->EndModal(wxID_CANCEL);
    }
    return;
  }

  wxString message;
  if (state.onAllowed && !state.onAllowed(state.dialog, &message)) {
    // A refusal after a correct password is no failed attempt.
    ShowErrorAndRetypePassword(state, message);
    return;
  }
  // The name as the database stores it, not as typed. Not remembering it costs
  // the user only typing it next time, which the box tells.
  if (!WriteLastLoginName(state.service->currentUser.username, &error)) {
    veldrix::ShowConfigFailureOnce(error, state.dialog);
  }
  // Set before EndModal, so the loop that called ShowModal sees a finished login and does not show
  // the dialog again.
  state.result = kAuthLoginDone;
  state.dialog->EndModal(wxID_OK);
}

// Switches to the chosen database, checks it, and requires a user in it, creating the first
// administrator through the setup dialog if there is none. On any failure it reconnects to
// previousIndex and puts the selector back.
void OnLoginDatabaseChanged(LoginState& state) {
  const int selection = state.selector->GetSelection();
  if (selection == wxNOT_FOUND || selection == state.previousIndex) return;

  state.loadingBar->Start();
  SetAuthErrorText(state.errorLabel, wxString());
  state.dialog->Layout();
  // Lets pending events, such as the cleared error label, be handled before the switch blocks.
  wxYieldIfNeeded();

  wxString error;
  bool switched = false;
  // Each step runs only if the one before succeeded; the first failure leaves its text in error.
  if (state.onSwitch && state.onSwitch(selection, &error) && state.service && state.service->CheckDatabase(&error)) {
    wxString usersError;
    if (state.service->HasUsers(&usersError)) {
      switched = true;
    } else if (!usersError.empty()) {
      error = usersError;
    } else if (ShowAuthSetupDialog(state.dialog, state.service)) {
      switched = true;
    } else {
      error = _("Nie zmieniono bazy, ponieważ nie utworzono administratora.");
    }
  }

  if (switched) {
    state.previousIndex = selection;
    state.password->Clear();
    state.password->SetFocus();
    SetAuthErrorText(state.errorLabel, wxString());
  } else {
    wxString restoreError;
    // The restore can itself fail. A callback that fails without text still gets a message, so the
    // restore failure is not lost.
    if (state.onSwitch && !state.onSwitch(state.previousIndex, &restoreError) && restoreError.empty()) {
      restoreError = _("Nie udało się przełączyć bazy programu.");
    }
    state.selector->SetSelection(state.previousIndex);
    if (!restoreError.empty()) {
      error += "\n" + _("Nie udało się przywrócić poprzedniego połączenia: ") + restoreError;
    }
    // A switch callback that is missing or failed silently still leaves the user a message.
    if (error.empty()) error = _("Nie udało się przełączyć bazy programu.");
    SetAuthErrorText(state.errorLabel, error);
  }
  state.loadingBar->Stop();
  state.dialog->Layout();
}

}  // namespace

// No configuration gives an empty name, so the dialog then starts on the user name field.
wxString ReadLastLoginName() {
  veldrix::ConfigAccess config;
  return config ? config->Read(kLastLoginKey, wxString()) : wxString();
}

// The name is stored trimmed. An empty name writes nothing and counts as success.
bool WriteLastLoginName(const wxString& username, wxString* error) {
  const wxString name = wxString(username).Trim(true).Trim(false);
  veldrix::ConfigAccess config;
  // The same name again changes nothing in the file.
  if (name.empty() || (config && config->Read(kLastLoginKey, wxString()) == name)) return true;
  if (config) config->Write(kLastLoginKey, name);
  // Only the flush can report a failure; its text goes to error.
  return veldrix::FlushConfig(config.get(), error);
}

AuthLoginResult ShowAuthLoginDialog(wxWindow* parent, AuthService* service, const wxArrayString& savedConnectionNames,
                                    int activeIndex, LoginDatabaseRequest* request,
                                    ConnectionSwitchCallback onSwitch, LoginAllowedCallback onAllowed) {
  // Reset up front, so every return, including a dialog that failed to load, leaves the caller no
  // database request.
  if (request) *request = LoginDatabaseRequest{};

  LoginState state;
  state.dialog = LoadAuthDialog(parent, "auth_login.xrc", "AuthLoginDialog");
  if (state.dialog) {
    state.username = dynamic_cast<wxTextCtrl*>(state.dialog->FindWindow(XRCID("AuthLoginUsername")));
    state.password = dynamic_cast<wxTextCtrl*>(state.dialog->FindWindow(XRCID("AuthLoginPassword")));
  }
  // The two text fields are what the dialog is for; without them it is as good as missing.
  if (!state.username || !state.password) {
    if (state.dialog) state.dialog->Destroy();
    veldrix::ShowMessageBox(_("Nie można załadować okna logowania."), _("Błąd zabezpieczeń"), wxOK | wxICON_ERROR,
                            parent);
    return kAuthLoginNone;
  }
  wxDialog* dialog = state.dialog;
  state.service = service;
  state.selector = dynamic_cast<wxComboBox*>(dialog->FindWindow(XRCID("AuthLoginDatabaseChoice")));
  auto* databaseButton = dynamic_cast<wxButton*>(dialog->FindWindow(XRCID("AuthLoginDatabaseButton")));
  state.errorLabel = dynamic_cast<wxStaticText*>(dialog->FindWindow(XRCID("AuthLoginError")));
  state.onSwitch = std::move(onSwitch);
  state.onAllowed = std::move(onAllowed);
  SetAuthErrorText(state.errorLabel, wxString());
  state.loadingBar = new veldrix::DelayedLoadingBar(dialog);

  // With no saved connections, one placeholder entry stands for the current database. An
  // activeIndex outside 0..count-1 falls back to entry 0; for example, index 3 with two names
  // selects 0.
  const int count = static_cast<int>(savedConnectionNames.size());
  const bool activeValid = activeIndex >= 0 && activeIndex < count;
  if (state.selector) {
    state.selector->Clear();
    if (count == 0) {
      state.selector->Append(_("Bieżąca baza programu"));
      state.selector->SetSelection(0);
    } else {
      for (const wxString& name : savedConnectionNames) state.selector->Append(name);
      state.selector->SetSelection(activeValid ? activeIndex : 0);
    }
  }
  // Matches the initial selection, so choosing that same entry again is ignored by
  // OnLoginDatabaseChanged.
  state.previousIndex = activeValid ? activeIndex : 0;

  const wxString lastName = ReadLastLoginName();
  wxTextCtrl* focusTarget = state.username;
  if (!lastName.empty()) {
    state.username->ChangeValue(lastName);
    focusTarget = state.password;
  }
  // Focus set now would be lost when the dialog is shown.
  dialog->CallAfter([focusTarget] { focusTarget->SetFocus(); });

  // None of the handlers skips its event: the dialog's own OK handling would end it.
  dialog->Bind(wxEVT_BUTTON, [&state](wxCommandEvent&) { OnLoginSubmit(state); }, wxID_OK);
  if (state.selector) {
    state.selector->Bind(wxEVT_COMBOBOX, [&state](wxCommandEvent&) { OnLoginDatabaseChanged(state); });
  }
  if (databaseButton) {
    // Ends the modal loop with its own code, which the loop below turns into a configuration
    // request.
    databaseButton->Bind(wxEVT_BUTTON, [dialog](wxCommandEvent&) { dialog->EndModal(kAuthLoginDatabaseButtonCode); });
  }

  // Shown again only when ShowModal returns wxID_OK without a finished login. Cancel, the attempt
  // limit, a success and the database button all leave the loop.
  while (state.attempts < kAuthMaxLoginAttempts) {
    const int code = dialog->ShowModal();
    if (code == kAuthLoginDatabaseButtonCode) {
      if (request) {
        request->openConfiguration = true;
        request->index = -1;
      }
      state.result = kAuthLoginConfiguration;
      break;
    }
    if (code != wxID_OK || state.result == kAuthLoginDone) break;
  }
  dialog->Destroy();
  // Without a success or a database request, this is kAuthLoginNone; for example, after cancelling
  // or after too many attempts.
  return static_cast<AuthLoginResult>(state.result);
}
