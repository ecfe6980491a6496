// The tables and views a database holds in its own schema, with the columns of its
// tables. A create run reads them before it changes anything, so that it never
// builds over an object that holds a program table's name without being that
// table; the probe reads them before it calls a database sound.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <map>

#include "dbsetup/baza_skrypt.h"

class SQLData;

struct DatabaseObject {
  wxString name;          // as the catalogue holds it
  wxString kind;          // "table", "view" or "other" (a sequence, an index, ...)
  wxArrayString columns;  // a table's, lower case
};

// Keyed by the name as the engine matches a program table's name (lower case) to
// it: as held on PostgreSQL and MySQL, which tell names apart by case, else in
// lower case.
using DatabaseObjects = std::map<wxString, DatabaseObject>;

// The object standing under a name as a statement writes it (found as written or,
// as an unquoted name is made, in lower case); null where none does.
const DatabaseObject* FindObject(const DatabaseObjects& objects, const wxString& name);

// Reads them from the catalogue of an open database (SQLite, PostgreSQL, MySQL,
// SQL Server; none elsewhere). false with *error when a read failed.
bool ReadDatabaseObjects(SQLData* db, DatabaseObjects* objects, wxString* error);

// By a table's name in lower case, the columns that upgrade steps add, drop, rename
// or change (ALTER TABLE): a table made before or after such a step may lack them
// and is the program's all the same.
using AlteredByStepsColumns = std::map<wxString, wxArrayString>;
AlteredByStepsColumns ColumnsStepsAlter(const UpdateScriptList& steps);

// The columns of a program table's CREATE that the table lacks, but those an
// upgrade step alters: none where the table is the program's.
wxArrayString MissingProgramColumns(const DatabaseObject& table, const wxString& createSql,
                                    const AlteredByStepsColumns& altered);

// The objects that stand under the name of a table the script makes (as its SQL
// names it) without being the program's: a view or any other kind, or a table
// without every column the script gives it (MissingProgramColumns). With completing
// (a database without its version, which a create completes), also those under the
// name of a view the script makes where its CREATE would not take them: any but a
// view, and a view where the CREATE neither replaces nor passes over one, for
// nothing tells the program's view from another's. Each as its name with what it
// is. *present, where given, gets the script's tables that are there and are the
// program's.
wxArrayString ForeignProgramObjects(const BazaSkrypt& script, const AlteredByStepsColumns& altered,
                                    const DatabaseObjects& objects, wxArrayString* present = nullptr,
                                    bool completing = false);

// Names as a list to read: "a, b, c".
wxString JoinNames(const wxArrayString& names);

// The sentence that names them.
wxString ForeignObjectsText(const wxArrayString& foreign);
