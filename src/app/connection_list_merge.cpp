/*
 * Works out the list a save writes. Every stored entry starts kept in its stored place, including
 * those another copy added. Each entry the dialog read is then found again in the stored list,
 * where it takes the dialog's change, is dropped, or becomes a conflict because another copy
 * changed or removed it. The dialog's additions go at the end. The active entry is then located in
 * the result, and a name that an added or renamed entry shares with another entry voids the merge.
 */
#include "app/connection_list_merge.h"

#include <algorithm>
#include <cstddef>

ConnectionListMerge MergeConnectionList(const std::vector<ConnectionProfile>& loaded,
                                        const std::vector<ConnectionProfile>& edited, int activeIndex,
                                        const std::vector<ConnectionProfile>& stored) {
  ConnectionListMerge merge;
  for (std::size_t index = 0; index < stored.size(); ++index) {
    merge.entries.push_back(MergedConnection{static_cast<int>(index), -1});
  }
  // The dialog's entry standing for each loaded one, -1 where it was removed.
  std::vector<int> editedOf(loaded.size(), -1);
  // Only the first dialog entry that claims a loaded position stands for it; a later entry with
  // the same position is handled as an addition further down.
  for (std::size_t index = 0; index < edited.size(); ++index) {
    const int position = edited[index].storedPosition;
    if (position >= 0 && static_cast<std::size_t>(position) < loaded.size() && editedOf[position] < 0) {
      editedOf[position] = static_cast<int>(index);
    }
  }
  // match[i] is the stored index found for loaded entry i, or negative when none is found; the
  // branches below rely only on that.
  const std::vector<int> match = MatchStoredConnections(loaded, stored);
  std::vector<bool> removed(stored.size(), false);
  for (std::size_t index = 0; index < loaded.size(); ++index) {
    const int mine = editedOf[index];
    // `kept` is true when the dialog's entry equals what was read (SameStoredConnection), so the
    // stored version wins, even if another copy changed it.
    const bool kept = mine >= 0 && SameStoredConnection(edited[mine], loaded[index]);
    const int found = match[index];
    if (found < 0) {
      // Changed or removed by another copy: kept here, theirs stays as it is; removed
      // here too, there is nothing to remove.
      if (kept || (mine < 0 && StoredEntryOf(loaded, static_cast<int>(index), stored) < 0)) continue;
      merge.conflict = ConnectionDisplayLabel(loaded[index]);
      merge.conflictPosition = static_cast<int>(index);
      merge.conflictEdit = mine < 0 ? ConflictEdit::Removal : ConflictEdit::Change;
      return merge;
    }
    // Left unchanged by the dialog: the stored record stays and the dialog's copy rides along on
    // the same entry.
    if (kept) {
      merge.entries[found].edited = mine;
    } else if (mine >= 0) {
      merge.entries[found] = MergedConnection{-1, mine};
      merge.listChanged = true;
    } else {
      removed[found] = true;
      merge.listChanged = true;
    }
  }
  std::vector<MergedConnection> entries;
  for (std::size_t index = 0; index < merge.entries.size(); ++index) {
    if (!removed[index]) entries.push_back(merge.entries[index]);
  }
  // For example, loaded [A, B], stored [A, B, C] with C added elsewhere, and edited [A, B', D]
  // with D new give [{0,0}, {-1,1}, {2,-1}, {-1,2}], that is A, B', C, D, with listChanged set.
  for (std::size_t index = 0; index < edited.size(); ++index) {
    const int position = edited[index].storedPosition;
    if (position < 0 || static_cast<std::size_t>(position) >= loaded.size() ||
        editedOf[position] != static_cast<int>(index)) {
      entries.push_back(MergedConnection{-1, static_cast<int>(index)});
      merge.listChanged = true;
    }
  }
  merge.entries = std::move(entries);
  // activeIndex must be a valid index into `edited`, because it is read there when no entry
  // carries it.
  const auto active = std::find_if(merge.entries.begin(), merge.entries.end(),
                                   [&](const MergedConnection& entry) { return entry.edited == activeIndex; });
  if (active == merge.entries.end()) {
    // The entry made active was changed or removed by another copy.
    const int position = edited[static_cast<std::size_t>(activeIndex)].storedPosition;
    const bool read = position >= 0 && static_cast<std::size_t>(position) < loaded.size();
    merge.conflict = ConnectionDisplayLabel(read ? loaded[static_cast<std::size_t>(position)]
                                                 : edited[static_cast<std::size_t>(activeIndex)]);
    merge.conflictPosition = read ? position : -1;
    return merge;
  }
  merge.active = static_cast<int>(active - merge.entries.begin());
  // A name this save gives (an entry added or renamed) must be no other entry's;
  // names two entries already share stay until one of them is renamed.
  const auto profileOf = [&](const MergedConnection& entry) -> const ConnectionProfile& {
    return entry.edited >= 0 ? edited[static_cast<std::size_t>(entry.edited)]
                             : stored[static_cast<std::size_t>(entry.stored)];
  };
  for (const MergedConnection& entry : merge.entries) {
    // Only entries that exist only as the dialog's copy (changed or added) can bring a new name;
    // kept ones are skipped.
    if (entry.edited < 0 || entry.stored >= 0) continue;
    const ConnectionProfile& mine = edited[static_cast<std::size_t>(entry.edited)];
    const int position = mine.storedPosition;
    // A changed entry that still has the name it was read with is not a rename, so a name it
    // already shared is left alone.
    if (position >= 0 && static_cast<std::size_t>(position) < loaded.size() && editedOf[position] == entry.edited &&
        SameConnectionName(mine, loaded[static_cast<std::size_t>(position)])) {
      continue;
    }
    for (const MergedConnection& other : merge.entries) {
      if (&other != &entry && SameConnectionName(profileOf(other), mine)) {
        merge.duplicate = ConnectionDisplayLabel(profileOf(other));
        return merge;
      }
    }
  }
  return merge;
}
