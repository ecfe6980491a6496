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

// The box of a save whose fate is not known yet: it leads with that, says that what
// was typed stays and is checked before it is saved again, the reason below.
wxString LostSavePendingText(const wxString& reason);

// The box of a save the server proves not stored: the typing stays, to be saved again.
wxString LostSaveNotStoredText(const wxString& reason);

// Where the fate is Untold, the screen shows what is stored and asks whether to save
// anyway, the old save possibly stored too. True for "save".
bool AskToSaveAnyway(wxWindow* parent, const wxString& caption, const wxString& reason);
