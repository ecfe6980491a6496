// What a statement of the database scripts does, read from its text: the table or
// view a CREATE makes and that table's columns, whether it changes the structure,
// rows or nothing, and how the user is told what it changed. The database worker
// orders and guards its runs by these; the schema checks tell the program's
// tables by them.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// How the program's session on an engine reads quoted text and comments: a
// backslash is an ordinary character in a plain '...' on every engine; PostgreSQL
// also has E'...' (backslash escapes) and $tag$...$tag$, MySQL "#" comments, SQL
// Server [...] names.
enum class SqlQuoting { Plain, MySql, PostgreSql, TransactSql };
SqlQuoting QuotingOf(const wxString& engine);

// The statements of a script's text, each as written without the ";" after it,
// split where a ";" outside a quoted text, a comment, parentheses or the body of a
// trigger, routine or block (on SQL Server any BEGIN ... END) ends one. A text of
// one statement comes back whole.
wxArrayString SplitStatements(const wxString& sql, const wxString& engine);

// The name a statement "CREATE [OR REPLACE] ... TABLE|VIEW [IF NOT EXISTS] name"
// creates, with *view telling which, in *columnsEnd the index just past the
// table's column list (npos where it has none) and in *plain the statement without
// OR REPLACE and IF NOT EXISTS. Empty for any other statement, and for a temporary
// table or one of another schema.
wxString CreatedObjectName(const wxString& sql, bool* view = nullptr, size_t* columnsEnd = nullptr,
                           wxString* plain = nullptr);

// Whether a CREATE TABLE fills its table from a query (AS SELECT, or a SELECT after
// its column list) rather than making it empty.
bool MadeWithRows(const wxString& sql);

// Whether a statement only makes an index ("CREATE [UNIQUE] INDEX ... ON table"),
// with its table in *table.
bool MakesIndex(const wxString& sql, wxString* table);

// The name of the index or trigger a "CREATE [UNIQUE] INDEX name ... ON table" or
// "CREATE [DEFINER=...] TRIGGER name ... ON table" makes, *trigger telling which and
// *table its table; empty for any other statement, for one that replaces what is
// there (OR REPLACE), and for an index without a name.
wxString CreatedIndexOrTrigger(const wxString& sql, bool* trigger, wxString* table);

// Whether a statement is a "CREATE OR REPLACE ...", which run again makes its
// object anew over what is there.
bool ReplacesWhatIsThere(const wxString& sql);

// A CREATE as the worker runs it: with fresh, as a plain CREATE (see above); a
// table that names no character set or collation of its own gets tableOption after
// its column list. Any other statement as written.
wxString GuardedCreate(const wxString& sql, bool fresh, const wxString& tableOption);

// The columns a CREATE TABLE statement gives its table, as written there (no
// constraint lines); none for any other statement.
wxArrayString CreatedTableColumns(const wxString& sql);

// The columns an "ALTER TABLE name ..." adds, drops, renames or changes (every
// clause, in lower case), with the table in *table and, in *onlyAdds, whether each
// clause adds something (a column, a key, a constraint) and none takes anything
// away or changes it. False for any other statement.
bool AlteredColumns(const wxString& sql, wxString* table, wxArrayString* columns, bool* onlyAdds = nullptr);

enum class StatementEffect {
  Structure,  // a table, view or column made, changed or dropped: on MySQL it commits at once
  Rows,       // rows written, or anything the text does not tell
  Nothing,    // a read, or a setting of the session
};
StatementEffect EffectOf(const wxString& sql);

// A table's name as a statement writes it, "name" or "schema.name", in its parts as
// written (quotes kept; *schema empty where it names none). false where it has no
// name or more than two parts.
bool TableNameParts(const wxString& written, wxString* schema, wxString* name);

// The table whose rows an INSERT, REPLACE, UPDATE or DELETE changes; empty for any
// other statement. A table named with its schema only with schema given, the
// schema there as written.
wxString ChangedRowsTable(const wxString& sql, wxString* schema = nullptr);

// An "INSERT [IGNORE | OR IGNORE] INTO table [(columns)] VALUES (...), (...)",
// the table maybe named with its schema: *head is its text up to and with VALUES,
// *rows each row's "(...)", *table its table and *columns the columns it names, each
// as written (none where it names none). After the rows nothing but a ";", or, with
// tail given, a clause that acts on each row alone (ON CONFLICT, ON DUPLICATE KEY
// UPDATE, RETURNING) in *tail, to be kept after the rows of every write. false for
// any other statement.
bool InsertedRows(const wxString& sql, wxString* head, wxArrayString* rows, wxString* table,
                  wxArrayString* columns, const wxString& engine = wxString(), wxString* tail = nullptr);

// The values of a row "(a, 'b', f(c))", each as written.
wxArrayString RowValues(const wxString& row, const wxString& engine = wxString());

// The table or view a statement works on: the one it creates, alters, drops,
// indexes or changes rows of; empty where the text does not tell.
wxString WorkedOnTable(const wxString& sql);

// The statement's first word, past the comments before it ("INSERT", "select").
wxString FirstWord(const wxString& sql);

// The one table a statement names, where it names no other (no join, subquery,
// union or reference to another table): the table a wait for its definition is
// for. Empty otherwise.
wxString OnlyTableOf(const wxString& sql, const wxString& engine);

// What the statement changed, as the user is told it: a column, a table, a view,
// rows of a table (rows: how many, where known), or the statement by its name.
wxString ChangeDescription(const wxString& name, const wxString& sql, int rows = -1);
