#include "dbsetup/completion_rows.h"

#include "dbsetup/schema_checks.h"
#include "dbsetup/script_statements.h"
#include "sqldata/sql_data.h"
#include "sqldata/sql_literals.h"

namespace {

// The column's value is the one the statement gives, NULL matching NULL; on MySQL
// byte for byte, which neither a collation that ignores case nor a number read from
// a text ('05' and 5) takes for the same.
wxString SameValue(const wxString& engine, const wxString& column, const wxString& value) {
  if (SameEngine(engine, "SQLite")) return column + " IS " + value;
  if (SameEngine(engine, "PostgreSQL")) return column + " IS NOT DISTINCT FROM " + value;
  if (SameEngine(engine, "MySQL")) return "CAST(" + column + " AS BINARY) <=> CAST(" + value + " AS BINARY)";
  return "(" + column + " = " + value + " OR (" + column + " IS NULL AND " + value + " IS NULL))";
}

// A value the statement leaves to the column's default.
bool IsDefault(const wxString& value) { return value.CmpNoCase("default") == 0; }

}  // namespace

bool CompletionRows::TableColumns(SQLData& db, const wxString& table, wxArrayString* columns, wxString* failure) {
  const wxString engine = db.GetEngine();
  const wxString name = QuoteSqlLiteral(CleanSqlIdentifier(table));
  wxString sql;
  if (SameEngine(engine, "SQLite")) {
    sql = "select name from pragma_table_info(" + name + ") order by cid";
  } else if (SameEngine(engine, "PostgreSQL")) {
    // The table as the statement names it, an unquoted name folded as the server folds it.
    sql = "select attname from pg_attribute where attrelid=to_regclass(" + QuoteSqlLiteral(table) +
          ") and attnum>0 and not attisdropped order by attnum";
  } else {
    sql = "select column_name from information_schema.columns where table_schema=" +
          wxString(SameEngine(engine, "MySQL") ? "database()" : "'dbo'") + " and table_name=" + name +
          " order by ordinal_position";
  }
  wxArrayString names;
  if (!CheckedRead(&db, failure, [&] { names = db.FrameData(sql); })) return false;
  columns->clear();
  for (const wxString& column : names) columns->Add(QuoteIdentifier(column, engine));
  return true;
}

bool CompletionRows::WriteMissing(SQLData& db, const wxString& sql, const Write& write, const CountRows& count,
                                  int* kept, wxString* failure) {
  *kept = 0;
  wxString head, table;
  wxArrayString rows, columns;
  bool present = false;
  if (!InsertedRows(sql, &head, &rows, &table, &columns)) {
    if (!write(sql, &present)) return false;
    *kept = present ? 1 : 0;
    return true;
  }
  if (columns.empty() && !TableColumns(db, table, &columns, failure)) return false;
  wxArrayString missing;
  for (const wxString& row : rows) {
    const wxArrayString values = RowValues(row);
    const int times = ++written_[CleanSqlIdentifier(table).Lower() + "\n" + wxJoin(columns, '\n', '\0') + "\n" +
                                 wxJoin(values, '\n', '\0')];
    bool comparable = values.size() == columns.size();
    wxString where;
    for (size_t i = 0; comparable && i < values.size(); ++i) {
      comparable = !IsDefault(values[i]);
      where += (i == 0 ? "" : " AND ") + SameValue(db.GetEngine(), columns[i], values[i]);
    }
    long there = 0;
    const Count counted = comparable ? count("select count(*) from " + table + " where " + where, &there)
                                     : Count::Incomparable;
    if (counted == Count::Failed) return false;
    if (counted == Count::Counted && there >= times) {
      ++*kept;
    } else {
      missing.Add(row);
    }
  }
  if (missing.empty()) return true;
  // Together, as the script wrote them: a key between them holds as it did there.
  wxString together = head;
  for (size_t i = 0; i < missing.size(); ++i) together += (i == 0 ? " " : ", ") + missing[i];
  if (!write(together, &present)) return false;
  if (!present) return true;
  // A key of one of them was taken: each on its own, one whose key is taken kept.
  for (const wxString& row : missing) {
    if (!write(head + " " + row, &present)) return false;
    if (present) ++*kept;
  }
  return true;
}
