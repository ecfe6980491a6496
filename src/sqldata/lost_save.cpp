#include "sqldata/lost_save.h"

#include "app/common/failure_notice.h"
#include "app/common/i18n.h"
#include "app/common/message_box.h"
#include "sqldata/sql_data.h"

LostSaveFate LearnLostSave(SQLData& db, const std::string& key, const std::function<bool(bool* stored)>& findStored) {
  const LostCommitOutcome outcome = db.AskLostCommit(key);
  switch (outcome) {
    case LostCommitOutcome::Stored: return LostSaveFate::Stored;
    case LostCommitOutcome::NotStored: return LostSaveFate::NotStored;
    case LostCommitOutcome::Pending: return LostSaveFate::Unknown;
    case LostCommitOutcome::Final:
    case LostCommitOutcome::Untold: break;
  }
  bool stored = false;
  if (!findStored(&stored)) return LostSaveFate::Unknown;
  // A row by an id its insert got proves the save; a missing one only once the
  // commit can no longer change.
  if (stored) return LostSaveFate::Stored;
  return outcome == LostCommitOutcome::Final ? LostSaveFate::NotStored : LostSaveFate::Untold;
}

namespace {

// The box of a save whose fate is not known yet: it leads with that, says that what
// was typed stays and is checked before it is saved again, the reason below.
void ShowPending(wxWindow* parent, const wxString& caption, const wxString& reason) {
  veldrix::ShowMessageBox(
      veldrix::FailureText(_("Nie wiadomo jeszcze, czy zmiany zostały zapisane: połączenie z serwerem bazy danych "
                             "zostało przerwane w chwili zapisu. Wpisane dane pozostały; program sprawdzi to, zanim "
                             "zapisze je ponownie."),
                           reason),
      caption, wxOK | wxICON_WARNING, parent);
}

bool AskToSaveAnyway(wxWindow* parent, const wxString& caption, const wxString& reason) {
  const wxString question = veldrix::FailureText(
      _("Nie wiadomo, czy poprzedni zapis został wykonany: serwer bazy danych nie potrafi tego powiedzieć, a "
        "przerwany zapis może się jeszcze dokończyć. Lista pokazuje to, co jest teraz zapisane. Jeśli nie ma na niej "
        "tych danych, możesz zapisać je ponownie; jeśli przerwany zapis też się dokończy, zostaną zapisane dwa razy."),
      reason);
  return veldrix::AskWithLabels(question, caption, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, parent,
                                _("Zapisz ponownie"), _("Nie zapisuj"), wxString()) == wxYES;
}

}  // namespace

LostSaveStep SettleLostSave(LostSaveFate fate, bool later, bool saving, const SQLData& db, wxWindow* parent,
                            const wxString& caption, const wxString& reason, const std::function<void()>& showStored) {
  switch (fate) {
    case LostSaveFate::Stored: return LostSaveStep::Stored;
    case LostSaveFate::NotStored:
      if (!later) {
        veldrix::ShowMessageBox(
            veldrix::FailureText(_("Zmiany nie zostały zapisane: połączenie z serwerem bazy danych zostało przerwane, "
                                   "zanim serwer je zapisał. Wpisane dane pozostały; zapisz je ponownie."),
                                 reason),
            caption, wxOK | wxICON_ERROR, parent);
      }
      return LostSaveStep::Forget;
    case LostSaveFate::Untold:
      if (!later) break;
      // Nothing can tell it: only the user, with what is stored in front of them,
      // may have it saved again.
      showStored();
      if (saving && AskToSaveAnyway(parent, caption, reason)) return LostSaveStep::Forget;
      if (saving) return LostSaveStep::Wait;
      break;
    case LostSaveFate::Unknown: break;
  }
  ShowPending(parent, caption, db.errorFlag ? db.ErrorReason() : reason);
  return LostSaveStep::Wait;
}
