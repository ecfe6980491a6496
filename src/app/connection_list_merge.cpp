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
  for (std::size_t index = 0; index < edited.size(); ++index) {
    const int position = edited[index].storedPosition;
    if (position >= 0 && static_cast<std::size_t>(position) < loaded.size() && editedOf[position] < 0) {
      editedOf[position] = static_cast<int>(index);
    }
  }
  std::vector<bool> taken(stored.size(), false);
  std::vector<bool> removed(stored.size(), false);
  for (std::size_t index = 0; index < loaded.size(); ++index) {
    const int mine = editedOf[index];
    const bool kept = mine >= 0 && SameStoredConnection(edited[mine], loaded[index]);
    // Identical entries are told apart by order: each loaded one takes the first free.
    std::size_t found = 0;
    while (found < stored.size() && (taken[found] || !SameStoredConnection(stored[found], loaded[index]))) ++found;
    if (found == stored.size()) {
      // Changed or removed by another copy: kept here, theirs stays as it is.
      if (kept) continue;
      merge.conflict = ConnectionDisplayLabel(loaded[index]);
      return merge;
    }
    taken[found] = true;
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
  for (std::size_t index = 0; index < edited.size(); ++index) {
    const int position = edited[index].storedPosition;
    if (position < 0 || static_cast<std::size_t>(position) >= loaded.size() ||
        editedOf[position] != static_cast<int>(index)) {
      entries.push_back(MergedConnection{-1, static_cast<int>(index)});
      merge.listChanged = true;
    }
  }
  merge.entries = std::move(entries);
  const auto active = std::find_if(merge.entries.begin(), merge.entries.end(),
                                   [&](const MergedConnection& entry) { return entry.edited == activeIndex; });
  if (active == merge.entries.end()) {
    // The entry made active was changed or removed by another copy.
    const int position = edited[static_cast<std::size_t>(activeIndex)].storedPosition;
    merge.conflict = ConnectionDisplayLabel(position >= 0 && static_cast<std::size_t>(position) < loaded.size()
                                                ? loaded[static_cast<std::size_t>(position)]
                                                : edited[static_cast<std::size_t>(activeIndex)]);
    return merge;
  }
  merge.active = static_cast<int>(active - merge.entries.begin());
  return merge;
}
