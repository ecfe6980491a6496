#include "dbsetup/completion_rows.h"

#include "dbsetup/schema_checks.h"
#include "dbsetup/script_statements.h"
#include "sqldata/sql_data.h"
#include "sqldata/sql_literals.h"

namespace {

// The column's value is the one the statement gives, NULL matching NULL; on MySQL a
// text byte for byte (in one character set), which neither a collation that ignores
// case nor a number read from a text ('05' and 5) takes for the same, and any other
// value as the server compares it with the column's type (2.5 and 2.50).
wxString SameValue(const wxString& engine, const wxString& column, bool text, const wxString& value) {
  if (SameEngine(engine, "SQLite")) return column + " IS " + value;
  if (SameEngine(engine, "PostgreSQL")) return column + " IS NOT DISTINCT FROM " + value;
  if (SameEngine(engine, "MySQL")) {
    if (!text) return column + " <=> " + value;
    return "CONVERT(" + column + " USING utf8mb4) COLLATE utf8mb4_bin <=> CONVERT(" + value +
           " USING utf8mb4) COLLATE utf8mb4_bin";
  }
  return "(" + column + " = " + value + " OR (" + column + " IS NULL AND " + value + " IS NULL))";
}

// A value the statement leaves to the column's default.
bool IsDefault(const wxString& value) { return value.CmpNoCase("default") == 0; }

}  // namespace

bool CompletionRows::ReadTable(SQLData& db, const wxString& table, Table* read, wxString* failure) {
  const wxString engine = db.GetEngine();
  const wxString name = QuoteSqlLiteral(CleanSqlIdentifier(table));
  wxString sql;
  if (SameEngine(engine, "SQLite")) {
    sql = "select name, '' from pragma_table_info(" + name + ") order by cid";
  } else if (SameEngine(engine, "PostgreSQL")) {
    // The table as the statement names it, an unquoted name folded as the server folds it.
    sql = "select attname, '' from pg_attribute where attrelid=to_regclass(" + QuoteSqlLiteral(table) +
          ") and attnum>0 and not attisdropped order by attnum";
  } else {
    sql = "select column_name, case when data_type in ('char','varchar','tinytext','text','mediumtext','longtext',"
          "'enum','set','nchar','nvarchar','ntext') then 'text' else '' end from information_schema.columns where "
          "table_schema=" +
          wxString(SameEngine(engine, "MySQL") ? "database()" : "'dbo'") + " and table_name=" + name +
          " order by ordinal_position";
  }
  wxArrayString cells;
  if (!CheckedRead(&db, failure, [&] { cells = db.FrameData(sql); })) return false;
  for (size_t i = 0; i + 1 < cells.size(); i += 2) {
    read->columns.Add(QuoteIdentifier(cells[i], engine));
    if (cells[i + 1] == "text") read->text.insert(cells[i].Lower());
  }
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
  Table read;
  if (!ReadTable(db, table, &read, failure)) return false;
  if (columns.empty()) columns = read.columns;
  // Whether the row is there as often as the scripts wrote it: Incomparable where
  // its values cannot tell.
  struct Row {
    wxString text;
    wxString where;  // empty where the values cannot be compared
    int times;
  };
  const auto isThere = [&](const Row& row, bool* there) {
    long found = 0;
    const Count counted =
        row.where.empty() ? Count::Incomparable : count("select count(*) from " + table + " where " + row.where, &found);
    *there = counted == Count::Counted && found >= row.times;
    return counted != Count::Failed;
  };
  std::vector<Row> missing;
  for (const wxString& text : rows) {
    const wxArrayString values = RowValues(text);
    Row row{text, wxString(),
            ++written_[CleanSqlIdentifier(table).Lower() + "\n" + wxJoin(columns, '\n', '\0') + "\n" +
                       wxJoin(values, '\n', '\0')]};
    bool comparable = values.size() == columns.size();
    for (size_t i = 0; comparable && i < values.size(); ++i) {
      comparable = !IsDefault(values[i]);
      const bool textColumn = read.text.count(CleanSqlIdentifier(columns[i]).Lower()) > 0;
      row.where += (i == 0 ? "" : " AND ") + SameValue(db.GetEngine(), columns[i], textColumn, values[i]);
    }
    if (!comparable) row.where.clear();
    bool there = false;
    if (!isThere(row, &there)) return false;
    if (there) {
      ++*kept;
    } else {
      missing.push_back(row);
    }
  }
  if (missing.empty()) return true;
  // Together, as the script wrote them: a key between them holds as it did there.
  wxString together = head;
  for (size_t i = 0; i < missing.size(); ++i) together += (i == 0 ? " " : ", ") + missing[i].text;
  if (!write(together, &present)) return false;
  if (!present) return true;
  // A key of one of them was taken: each on its own, one whose key is taken kept,
  // and one the failed statement left written (a table that keeps what a failed
  // statement wrote before the key it met) not written again.
  for (const Row& row : missing) {
    bool there = false;
    if (!isThere(row, &there)) return false;
    if (!there && !write(head + " " + row.text, &present)) return false;
    if (there || present) ++*kept;
  }
  return true;
}
