// What of a failed upgrade stays in the database: on MySQL a statement that
// changes the structure commits at once, with the run's transaction before it; on
// SQLite the foreign-key switch commits what came before it. The upgrade's box
// names what stays, and says whether "Aktualizuj" run again completes the upgrade
// or what to undo first, since a step run again starts from its beginning.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <set>
#include <vector>

class LastingChanges {
 public:
  static constexpr size_t kBeforeSteps = static_cast<size_t>(-1);

  // The statements that follow belong to step `step` (kBeforeSteps: none).
  void StepBegins(size_t step) { step_ = step; }
  // A statement went through. changed: it changed something; rows: the rows it
  // changed where known (-1). skippable: run again over what it did, it changes
  // nothing (a column or table that is there is passed over).
  void Ran(const wxString& name, const wxString& sql, bool changed, int rows, bool versionStatement, bool skippable);
  // What the run did so far is stored (a commit, or a statement that commits itself).
  void Committed();
  // The answer to a statement that commits itself was lost: it, and what the
  // transaction held, may have been stored.
  void Lost(const wxString& name, const wxString& sql, bool skippable);
  // The answer to a commit was lost: what the transaction held may have been stored.
  void CommitLost();

  // What stays and what to do; empty where nothing does.
  wxString Text() const;

 private:
  enum class State { Pending, Stored, Maybe };
  struct Change {
    wxString what;
    size_t step;
    bool skippable;
    State state;
  };
  void Settle(State state);

  std::vector<Change> changes_;
  size_t step_ = kBeforeSteps;
  std::set<size_t> versioned_;  // steps whose version statement ran, not yet stored
  std::set<size_t> finished_;   // steps whose version is stored
};
