// The rows a create writes into a table the database held before it (a
// completion of a structure a cut run left): each row of the scripts once. A row
// counts as there where the table holds a row with the same values in the columns
// its statement names, as many times as the scripts write it, or where its unique
// key is taken; those are kept, the others written, row by row.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <functional>
#include <map>

class SQLData;

class CompletionRows {
 public:
  // write(sql, *present) writes one row's INSERT (or a statement that cannot be
  // told row by row, whole), *present telling that its key was taken.
  using Write = std::function<bool(const wxString& sql, bool* present)>;

  // Writes the rows of the INSERT (sql) that are not there; *kept counts those
  // that are. false where a read or a write failed, the reason in *failure of a
  // read (a write's is write's own to tell).
  bool WriteMissing(SQLData& db, const wxString& sql, const Write& write, int* kept, wxString* failure);

 private:
  // The table's columns in their order, for an INSERT that names none.
  bool TableColumns(SQLData& db, const wxString& table, wxArrayString* columns, wxString* failure);

  // By table, columns and values: how often the scripts have written the row.
  std::map<wxString, int> written_;
};
