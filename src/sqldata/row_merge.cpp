/*
 * Merges a user's edit of one row with the row read again at save time, one column at a time
 * through MergeValue. It also builds the text naming columns changed elsewhere, lists the columns
 * where two rows differ, and gives the default-flag value read under a row lock.
 */
#include "sqldata/row_merge.h"

#include "app/common/i18n.h"
#include "sqldata/engine_statements.h"
#include "sqldata/sql_data.h"

namespace {

// A column missing from the row reads as empty text, so missing and empty compare equal.
wxString ValueOf(const RowValues& row, const wxString& column) {
  const auto found = row.find(column);
  return found == row.end() ? wxString() : found->second;
}

}  // namespace

const char kNewDefaultRow[] = "+";

ValueMerge MergeValue(const wxString& loaded, const wxString& edited, const wxString& stored) {
  if (edited == loaded) return ValueMerge::Unchanged;
  if (stored == loaded) return ValueMerge::Write;
  // Example: loaded "A" and edited "B" give Conflict if stored is "C", or AlreadyStored if stored
  // is "B".
  return stored == edited ? ValueMerge::AlreadyStored : ValueMerge::Conflict;
}

RowMerge MergeRow(const RowValues& loaded, const RowValues& edited, const RowValues& stored) {
  RowMerge merge;
  merge.merged = stored;
  for (const auto& [column, value] : edited) {
    switch (MergeValue(ValueOf(loaded, column), value, ValueOf(stored, column))) {
      case ValueMerge::Unchanged: merge.merged[column] = ValueOf(stored, column); break;
      case ValueMerge::Write:
        merge.written.Add(column);
        merge.merged[column] = value;
        break;
      case ValueMerge::AlreadyStored: break;
      case ValueMerge::Conflict: merge.conflicts.Add(column); break;
    }
  }
  return merge;
}

wxString ChangedElsewhereText(const wxArrayString& what) {
  wxString named;
  for (const wxString& name : what) named += (named.empty() ? "" : ", ") + name;
  return wxString::Format(_("Na innym stanowisku zmieniono: %s."), named);
}

wxArrayString DifferingColumns(const RowValues& a, const RowValues& b) {
  RowValues columns = a;
  // On duplicate keys, insert keeps a's entries; only the set of keys is used.
  columns.insert(b.begin(), b.end());
  wxArrayString differing;
  for (const auto& column : columns) {
    if (ValueOf(a, column.first) != ValueOf(b, column.first)) differing.Add(column.first);
  }
  return differing;
}

wxString DefaultRowsValue(wxArrayString ids) {
  // Sorting makes the same set of ids give the same value whatever order the rows were read in.
  ids.Sort();
  return wxJoin(ids, ',', '\0');
}

wxString ReadLockedDefaultRows(SQLData& db, const wxString& idColumn, const wxString& table,
                               const wxString& condition) {
  return DefaultRowsValue(db.FrameData(LockedSelectStatement(db.GetEngine(), idColumn, table, condition)));
}
