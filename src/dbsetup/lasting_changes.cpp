/*
 * Each statement an upgrade runs becomes a pending change tagged with its step. A commit settles
 * the pending ones as stored, and a lost answer settles them as maybe stored. A version statement
 * marks its step instead, and that step counts as finished only once its version is stored. Text
 * sorts the settled changes and says whether "Aktualizuj" run again finishes the upgrade or which
 * changes to undo first.
 */
#include "dbsetup/lasting_changes.h"

#include "app/common/i18n.h"
#include "dbsetup/database_objects.h"
#include "dbsetup/script_statements.h"

void LastingChanges::Ran(const wxString& name, const wxString& sql, bool changed, int rows, bool versionStatement,
                         bool skippable) {
  // The version record is told by the version the database then has, not as a change.
  if (versionStatement) {
    versioned_.insert(step_);
    return;
  }
  if (changed) changes_.push_back({ChangeDescription(name, sql, rows), step_, skippable, State::Pending});
}

void LastingChanges::Settle(State state) {
  for (Change& change : changes_) {
    if (change.state == State::Pending) change.state = state;
  }
  // A lost answer drops versioned_ without finishing its steps, so their changes stay among those
  // to undo.
  if (state == State::Stored) finished_.insert(versioned_.begin(), versioned_.end());
  versioned_.clear();
}

void LastingChanges::Committed() { Settle(State::Stored); }

void LastingChanges::Lost(const wxString& name, const wxString& sql, bool skippable) {
  changes_.push_back({ChangeDescription(name, sql), step_, skippable, State::Pending});
  Settle(State::Maybe);
}

void LastingChanges::CommitLost() { Settle(State::Maybe); }

wxString LastingChanges::Text() const {
  wxArrayString stored, maybe, toUndo;
  for (const Change& change : changes_) {
    // Pending changes were in the transaction that was rolled back, so nothing of them stays.
    if (change.state == State::Pending) continue;
    (change.state == State::Stored ? stored : maybe).Add(change.what);
    // A step whose version is not stored runs again from its start.
    if (!change.skippable && change.step != kBeforeSteps && finished_.count(change.step) == 0) {
      toUndo.Add(change.what);
    }
  }
  if (stored.empty() && maybe.empty()) return wxString();
  wxString text;
  if (!stored.empty()) {
    text = wxString::Format(_("To, co ta próba już zmieniła, zostało w bazie: %s."), JoinNames(stored));
  }
  if (!maybe.empty()) {
    text += (text.empty() ? "" : " ") +
            wxString::Format(_("Mogło w niej zostać także (serwer nie potwierdził polecenia): %s."), JoinNames(maybe));
  }
  // One stored, skippable added column of an unfinished step gives only the sentence that a rerun
  // passes over what is there.
  if (toUndo.empty()) {
    return text + " " +
           _("„Aktualizuj” uruchomione ponownie pominie to, co już jest w bazie, i dokończy aktualizację.");
  }
  return text + " " +
         wxString::Format(_("Zanim uruchomisz „Aktualizuj” ponownie, cofnij te zmiany (%s) albo odtwórz bazę z "
                            "archiwum: niedokończony krok aktualizacji wykonałby je jeszcze raz."),
                          JoinNames(toUndo));
}
