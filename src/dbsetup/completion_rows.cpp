#include "dbsetup/completion_rows.h"

#include "app/common/failure_notice.h"
#include "app/common/i18n.h"
#include "dbsetup/append_db_log.h"
#include "dbsetup/schema_checks.h"
#include "dbsetup/script_statements.h"
#include "sqldata/sql_data.h"
#include "sqldata/sql_literals.h"

namespace {

// The column's value is the one the statement gives, NULL matching NULL. On MySQL a
// text byte for byte in the column's character set, as the column stores it: a
// collation ignores case or trailing blanks, and a number read from a text ('05'
// and 5) is not the same, but a CHAR, ENUM or SET drops the blanks after a value and
// a VARCHAR or TEXT the white space past its length (a longer text is refused, never taken
// for a shorter one). A FLOAT as it reads or as its number; any other value as the
// server compares it with the column's type (2.5 and 2.50); a column the catalogue
// did not tell byte for byte. On PostgreSQL the value cast to the column's type (a
// REAL, a NUMERIC's scale), a VARCHAR's or CHAR's without the blanks past its length.
wxString SameValue(const wxString& engine, const wxString& column, const CompletionRows::Column& kind,
                   const wxString& value) {
  using Kind = CompletionRows::Column::Kind;
  const wxString v = "(" + value + ")";
  const wxString limit = wxString::Format("%ld", kind.limit);
  if (SameEngine(engine, "SQLite")) return column + " IS " + v;
  if (SameEngine(engine, "PostgreSQL")) {
    wxString cast = kind.type.empty() ? v : "CAST(" + v + " AS " + kind.type + ")";
    if (kind.kind == Kind::Text && kind.limit > 0 && !kind.type.empty()) {
      const wxString text = "CAST(" + v + " AS text)";
      cast = "(CASE WHEN char_length(rtrim(" + text + ", ' ')) <= " + limit + " THEN CAST(" + text + " AS " +
             kind.type + ") ELSE " + text + " END)";
    }
    return column + " IS NOT DISTINCT FROM " + cast;
  }
  if (SameEngine(engine, "MySQL")) {
    const wxString bytes = "CAST(" + column + " AS BINARY) <=> ";
    const wxString converted = kind.charset.empty() ? v : "CONVERT(" + v + " USING " + kind.charset + ")";
    // The text as a column of that length stores it: white space past it dropped.
    const auto cut = [&](const wxString& text) {
      if (kind.limit <= 0) return text;
      return "(CASE WHEN SUBSTRING(" + text + ", " + limit + " + 1) RLIKE '^[[:space:]]*$' THEN LEFT(" + text + ", " +
             limit + ") ELSE " + text + " END)";
    };
    switch (kind.kind) {
      case Kind::Unknown:
        return bytes + "CAST(" + v + " AS BINARY)";
      case Kind::Other:
        return column + " <=> " + v;
      case Kind::Float:
        return "(" + column + " <=> " + v + " OR " + bytes + "CAST(" + v + " AS BINARY))";
      case Kind::Char:
        return bytes + "CAST(TRIM(TRAILING ' ' FROM " + converted + ") AS BINARY)";
      case Kind::Text:
        return bytes + "CAST(" + cut(converted) + " AS BINARY)";
      case Kind::LongText:
        return bytes + cut("CAST(" + converted + " AS BINARY)");
    }
  }
  return "(" + column + " = " + v + " OR (" + column + " IS NULL AND " + v + " IS NULL))";
}

// A column (without the table before it) or a schema as the server tells it from
// others: on PostgreSQL a quoted name as it stands, an unquoted one with A to Z in
// lower case; elsewhere in lower case.
wxString NameKey(const wxString& engine, const wxString& column) {
  const wxString text = wxString(column).Trim(true).Trim(false);
  size_t start = 0;
  wxUniChar quote = 0;
  for (size_t i = 0; i < text.length(); ++i) {
    const wxUniChar c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '`') {
      quote = c;
    } else if (c == '[') {
      quote = ']';
    } else if (c == '.') {
      start = i + 1;
    }
  }
  const wxString last = text.Mid(start).Trim(false);
  wxString name = CleanSqlIdentifier(last);
  if (!SameEngine(engine, "PostgreSQL")) return name.Lower();
  if (last.StartsWith("\"")) return name;
  // The server folds only A to Z of an unquoted name.
  for (size_t i = 0; i < name.length(); ++i) {
    if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<wchar_t>(name[i] - 'A' + 'a');
  }
  return name;
}

// A character set's name as the catalogue gives it, fit to stand in a statement.
bool IsCharsetName(const wxString& name) {
  if (name.empty()) return false;
  for (const wxUniChar c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// A value the statement leaves to the column's default.
bool IsDefault(const wxString& value) { return value.CmpNoCase("default") == 0; }

}  // namespace

bool CompletionRows::HeldBefore(SQLData& db, const DatabaseObjects& before, const wxString& sql, bool* held,
                                wxString* failure) {
  wxString schema;
  const wxString table = ChangedRowsTable(sql, &schema);
  *held = !table.empty() && FindObject(before, table);
  if (!*held || schema.empty()) return true;
  // before holds the objects of the session's own schema only.
  const wxString engine = db.GetEngine();
  const bool pg = SameEngine(engine, "PostgreSQL");
  if (ownSchema_.empty() && (pg || SameEngine(engine, "MySQL"))) {
    wxArrayString cells;
    const wxString read = pg ? "select current_schema()" : "select database()";
    if (!CheckedRead(&db, failure, [&] { cells = db.FrameData(read); })) return false;
    if (!cells.empty()) ownSchema_ = cells[0];
  } else if (ownSchema_.empty()) {
    ownSchema_ = SameEngine(engine, "SQLite") ? "main" : "dbo";
  }
  *held = NameKey(engine, schema) == (pg ? ownSchema_ : ownSchema_.Lower());
  return true;
}

bool CompletionRows::ReadTable(SQLData& db, const wxString& table, Table* read, wxString* failure) {
  const wxString engine = db.GetEngine();
  wxString schema, bare;
  TableNameParts(table, &schema, &bare);
  const wxString name = QuoteSqlLiteral(CleanSqlIdentifier(bare));
  schema = CleanSqlIdentifier(schema);
  wxString sql;
  if (SameEngine(engine, "SQLite")) {
    const wxString in = schema.empty() ? wxString() : ", " + QuoteSqlLiteral(schema);
    sql = "select name, '', '', 0 from pragma_table_info(" + name + in + ") order by cid";
  } else if (SameEngine(engine, "PostgreSQL")) {
    // The table as the statement names it, an unquoted name folded as the server folds
    // it. A cast that would pad or cut the value where the INSERT refuses it (a BIT's,
    // an array's or a domain's of a length) is left out: such a value is compared as
    // given.
    const wxString sized = "atttypid in ('varchar'::regtype, 'bpchar'::regtype) and atttypmod > 4";
    sql = "select attname, case when " + sized + " then 'text' else '' end, case when atttypid in ('bit'::regtype, "
          "'varbit'::regtype) or exists (select 1 from pg_type t where t.oid=atttypid and (t.typcategory='A' or "
          "t.typtype='d')) then '' else format_type(atttypid, atttypmod) end, case when " + sized +
          " then atttypmod - 4 else 0 end from pg_attribute where attrelid=to_regclass(" + QuoteSqlLiteral(table) +
          ") and attnum>0 and not attisdropped order by attnum";
  } else {
    sql = "select column_name, case when data_type in ('char','enum','set','nchar') then 'char' when data_type in "
          "('varchar','nvarchar') then 'text' when data_type in ('tinytext','text','mediumtext','longtext','ntext') "
          "then 'longtext' when data_type='float' then 'float' else '' end, coalesce(character_set_name, ''), "
          "coalesce(case when data_type in ('varchar','nvarchar') then character_maximum_length else "
          "character_octet_length end, 0) from information_schema.columns where table_schema=" +
          (!schema.empty() ? QuoteSqlLiteral(schema) : wxString(SameEngine(engine, "MySQL") ? "database()" : "'dbo'")) +
          " and table_name=" + name +
          " order by ordinal_position";
  }
  wxArrayString cells;
  if (!CheckedRead(&db, failure, [&] { cells = db.FrameData(sql); })) return false;
  for (size_t i = 0; i + 3 < cells.size(); i += 4) {
    read->columns.Add(QuoteIdentifier(cells[i], engine));
    Column& column = read->kinds[NameKey(engine, read->columns.Last())];
    const wxString& kind = cells[i + 1];
    column.kind = kind == "text"       ? Column::Kind::Text
                  : kind == "longtext" ? Column::Kind::LongText
                  : kind == "char"     ? Column::Kind::Char
                  : kind == "float"    ? Column::Kind::Float
                                       : Column::Kind::Other;
    if (SameEngine(engine, "PostgreSQL")) {
      column.type = cells[i + 2];
    } else if (IsCharsetName(cells[i + 2])) {
      column.charset = cells[i + 2];
    }
    if (!cells[i + 3].ToLong(&column.limit) || column.limit < 0) column.limit = 0;
  }
  return true;
}

bool CompletionRows::WriteMissing(SQLData& db, const wxString& name, const wxString& sql, const Write& write,
                                  const CountRows& count, int* kept, wxString* failure) {
  *kept = 0;
  const wxString engine = db.GetEngine();
  wxString head, table, tail;
  wxArrayString rows, columns;
  bool present = false;
  if (!InsertedRows(sql, &head, &rows, &table, &columns, engine, &tail)) {
    // Nothing tells which of its rows are there, and none of them may go missing
    // unseen because one key is taken.
    if (write(sql, nullptr)) return true;
    if (db.LastFailureWasDuplicateKey()) {
      wxString schema;
      const wxString changed = ChangedRowsTable(sql, &schema);
      const wxString shown = schema.empty() ? changed : CleanSqlIdentifier(schema) + "." + changed;
      AppendDbLog("Create: '" + name + "' cannot be told row by row and meets a key already taken in " + shown);
      *failure = veldrix::FailureText(
          wxString::Format(_("Polecenie „%s” zapisuje w tabeli %s wiersz, którego klucz jest w niej już zajęty, a "
                             "tego polecenia nie da się rozdzielić na wiersze, by zapisać tylko te, których w tabeli "
                             "brak. Usuń z tabeli %s wiersze o kluczach, które ono zapisuje, albo zmień je w skrypcie "
                             "tak, by pomijało zajęte klucze."),
                           name, shown, shown),
          db.ErrorReason());
    }
    return false;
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
  wxString schema, bare;
  TableNameParts(table, &schema, &bare);
  for (const wxString& text : rows) {
    const wxArrayString values = RowValues(text, engine);
    Row row{text, wxString(),
            ++written_[CleanSqlIdentifier(bare).Lower() + "\n" + wxJoin(columns, '\n', '\0') + "\n" +
                       wxJoin(values, '\n', '\0')]};
    bool comparable = values.size() == columns.size();
    for (size_t i = 0; comparable && i < values.size(); ++i) {
      comparable = !IsDefault(values[i]);
      const auto kind = read.kinds.find(NameKey(engine, columns[i]));
      row.where += (i == 0 ? "" : " AND ") +
                   SameValue(engine, columns[i], kind == read.kinds.end() ? Column() : kind->second, values[i]);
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
  if (!write(together + tail, &present)) return false;
  if (!present) return true;
  // A key of one of them was taken: each on its own, one whose key is taken kept,
  // and one the failed statement left written (a table that keeps what a failed
  // statement wrote before the key it met) not written again.
  for (const Row& row : missing) {
    bool there = false;
    if (!isThere(row, &there)) return false;
    if (!there && !write(head + " " + row.text + tail, &present)) return false;
    if (there || present) ++*kept;
  }
  return true;
}
