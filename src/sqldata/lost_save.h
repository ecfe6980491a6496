// A save that failed with its commit's fate unknown, as every screen that adds rows
// learns it before its next save: from the server where it can tell, else from the
// rows the save inserted, and never by guessing that it was not stored. Used by the
// company editor, the dictionaries and the custom-field definitions.
#pragma once

#include <wx/string.h>

#include <functional>
#include <string>

class SQLData;
class wxWindow;

// What is known of such a save.
enum class LostSaveFate {
  Unknown,    // not yet: the commit may still change, or a read failed (the error state set)
  Stored,     // the server says so, or a row the save inserted is there
  NotStored,  // the server says so, or its session is gone and its rows are not there
  // Nothing on the server can tell it (no commit key) and none of its rows is there
  // yet: the old session may still commit, so its absence proves nothing.
  Untold,
};

// key: the failure's SQLData::LostCommitKey. findStored reads whether the save's
// rows are there (by the ids its inserts got); false when that read failed.
LostSaveFate LearnLostSave(SQLData& db, const std::string& key, const std::function<bool(bool* stored)>& findStored);

// What a screen does next with such a save, once SettleLostSave has shown the boxes
// of its fate.
enum class LostSaveStep {
  Wait,    // nothing more now: the typing and the save stay, asked about again later
  Forget,  // not stored, or the user has it saved anyway: the next save is the first
  Stored,  // the screen shows what the save stored
};

// The one handling of a learnt fate (db: the screen's, whose failure is told where
// the learning failed; reason: the save's failure). Right after the failure (later
// false) a fate not known is told as such and one proven not stored says so; later,
// before a save or a refresh, where nothing can tell it, showStored lists what is
// stored (the typing kept) and, for a save (saving), the user is asked whether to
// save anyway.
LostSaveStep SettleLostSave(LostSaveFate fate, bool later, bool saving, const SQLData& db, wxWindow* parent,
                            const wxString& caption, const wxString& reason, const std::function<void()>& showStored);
