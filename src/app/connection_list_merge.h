// The configuration dialog's changes to the saved connections put on top of the
// list as it is stored when they are saved: another copy of the program on the same
// configuration may have added, changed or removed entries since the dialog read
// it. ConnectionSettings::SaveConnectionSettings works it out under the folder lock.
#pragma once

#include "dbsetup/connection_profile.h"

#include <wx/string.h>

#include <vector>

// One entry of the merged list: kept as stored (stored >= 0), or the dialog's
// (edited >= 0; with both, the dialog's copy carries a password not stored).
struct MergedConnection {
  int stored = -1;
  int edited = -1;
};

// What a save refused over an entry another copy changed or removed does to it.
enum class ConflictEdit {
  Change,   // changes it
  Removal,  // removes it
  None,     // keeps it as read, making it active
};

struct ConnectionListMerge {
  std::vector<MergedConnection> entries;
  int active = -1;           // position in entries
  bool listChanged = false;  // something was added, changed or removed
  // The label of an entry this copy changes, removes or makes active that another
  // copy changed or removed meanwhile, and its position in `loaded` (-1 for one
  // added since); the merge is void then.
  wxString conflict;
  int conflictPosition = -1;
  ConflictEdit conflictEdit = ConflictEdit::None;
  // The name, as the other entry has it (theirs or its own), of an entry this copy
  // adds or renames to another's name; the merge is void then.
  wxString duplicate;
};

// `loaded` is the list the dialog read, `edited` what it holds now (storedPosition
// counting in `loaded`), `stored` the list stored at this moment. An entry is
// found in `stored` by what `loaded` held of it; additions go to the end.
ConnectionListMerge MergeConnectionList(const std::vector<ConnectionProfile>& loaded,
                                        const std::vector<ConnectionProfile>& edited, int activeIndex,
                                        const std::vector<ConnectionProfile>& stored);
