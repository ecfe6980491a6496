// The rows a create writes into a table the database held before it (a
// completion of a structure a cut run left): each row of the scripts once. A row
// counts as there where the table holds a row with the same values in the columns
// its statement names, as many times as the scripts write it, or where its unique
// key is taken; those are kept, the others written, together as the script wrote
// them where they can be. A statement that cannot be told row by row runs as
// written: one that keeps a row whose key is taken by itself (ON CONFLICT DO
// NOTHING, INSERT IGNORE) writes the rest, any other fails there.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <functional>
#include <map>

#include "dbsetup/database_objects.h"

class SQLData;

class CompletionRows {
 public:
  // write(sql, *present) writes an INSERT of rows, *present telling that a key it
  // writes was taken, in which case nothing of it was written; write(sql, nullptr)
  // runs a statement as written, a taken key failing it.
  using Write = std::function<bool(const wxString& sql, bool* present)>;
  // count(sql, *count) reads how many rows match. Incomparable: the values cannot
  // be compared with the columns (another type, DEFAULT); only the key then tells.
  enum class Count { Counted, Incomparable, Failed };
  using CountRows = std::function<Count(const wxString& sql, long* count)>;

  // Whether the statement (sql) writes rows of a table in before (what the database's
  // own schema held before the run), its name carrying that schema or none. false
  // with *failure where the session's schema could not be read.
  bool HeldBefore(SQLData& db, const DatabaseObjects& before, const wxString& sql, bool* held, wxString* failure);

  // Writes the rows of the INSERT (sql, the script's statement name) that are not
  // there; *kept counts those that are. false where a read or a write failed, the
  // reason in *failure of the columns' read, and of a statement that cannot be told
  // row by row meeting a taken key (a write's or a count's other failure is theirs
  // to tell).
  bool WriteMissing(SQLData& db, const wxString& name, const wxString& sql, const Write& write,
                    const CountRows& count, int* kept, wxString* failure);

  // How a column's value is compared with a statement's.
  struct Column {
    // Char: CHAR, ENUM, SET; Text: VARCHAR (on PostgreSQL a CHAR too); LongText:
    // the TEXT types; Unknown: one the catalogue did not tell.
    enum class Kind { Unknown, Other, Text, LongText, Char, Float } kind = Kind::Unknown;
    wxString charset;  // of a text, where the catalogue tells it
    long limit = 0;    // a Text's length in characters, a LongText's in bytes
    wxString type;     // PostgreSQL: the column's type, as the catalogue spells it
  };

 private:
  struct Table {
    wxArrayString columns;                // in their order, quoted, for an INSERT that names none
    std::map<wxString, Column> kinds;     // by name, as the server tells them apart
  };
  // The table's columns as the catalogue has them now (a step may have added one);
  // a table named with its schema, that schema's.
  bool ReadTable(SQLData& db, const wxString& table, Table* read, wxString* failure);

  // By table, columns and values: how often the scripts have written the row.
  std::map<wxString, int> written_;
  wxString ownSchema_;  // as the server names the session's schema, once read
};
