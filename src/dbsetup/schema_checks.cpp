#include "dbsetup/schema_checks.h"

#include "db/db_connection.h"
#include "app/common/i18n.h"
#include "dbsetup/baza_skrypt.h"
#include "dbsetup/schema_version.h"
#include "dbsetup/script_statements.h"
#include "sqldata/save_failure_text.h"
#include "sqldata/sql_data.h"
#include "sqldata/sql_literals.h"

#include <wx/tokenzr.h>

#include <set>
#include <vector>

namespace {

// Keyword match ignoring case, so "ALTER" and "alter" both count.
bool SameWord(const wxString& token, const char* word) { return token.CmpNoCase(word) == 0; }

// Line breaks become blanks so the blank and tab delimiters split everything; wxTOKEN_STRTOK drops
// empty tokens, so "alter  table\r\nt" gives alter, table, t. Quotes are not honoured: a quoted
// name holding a blank splits in two.
std::vector<wxString> SplitSqlTokens(const wxString& sql) {
  wxString text = sql;
  text.Replace("\r", " ");
  text.Replace("\n", " ");
  std::vector<wxString> tokens;
  wxStringTokenizer tokenizer(text, " \t", wxTOKEN_STRTOK);
  while (tokenizer.HasMoreTokens()) tokens.push_back(tokenizer.GetNextToken());
  return tokens;
}

}  // namespace

bool SameEngine(const wxString& engine, const wxString& name) { return engine.CmpNoCase(name) == 0; }

bool IsMySql(const SQLData& db) { return SameEngine(db.GetEngine(), "MySQL"); }

// The flag is cleared first so only this read's failure counts. On failure the read's own error is
// left in db and *error is filled. On success the earlier flag and text are put back, so an older
// error is not wiped by a good read.
bool CheckedRead(SQLData* db, wxString* error, const std::function<void()>& read) {
  const bool hadError = db->errorFlag;
  const wxString hadText = db->lastError;
  db->errorFlag = false;
  read();
  if (db->errorFlag) {
    if (error) *error = ReadFailureText(*db, db->lastError);
    return false;
  }
  db->errorFlag = hadError;
  db->lastError = hadText;
  return true;
}

// For key "kpir" and version 1.5 the values part reads "baza_modul(modul,wersja)
// values('kpir',1.5000)".
wxString SetModuleVersionSql(const wxString& engine, const wxString& moduleKey, double version) {
  const wxString values =
      "baza_modul(modul,wersja) values(" + QuoteSqlLiteral(moduleKey) + "," + FormatVersionFixed(version, 4) + ")";
  // SQLData rewrites "insert or replace" for SQL Server only; these two would refuse it.
  if (SameEngine(engine, "PostgreSQL")) {
    // ON CONFLICT (modul) needs a unique constraint on modul, as PostgreSQL requires.
    return "insert into " + values + " on conflict (modul) do update set wersja=excluded.wersja";
  }
  // MySQL's REPLACE deletes the row with the same key and inserts the new one.
  if (SameEngine(engine, "MySQL")) return "replace into " + values;
  return "insert or replace into " + values;
}

wxString VersionColumnSql(const wxString& engine, const wxString& column) {
  // SQLData shows a SQLite REAL cell with two decimals in the UI locale; as text
  // the stored version keeps every digit.
  if (SameEngine(engine, "SQLite")) return "cast(" + column + " as text)";
  return column;
}

bool GetModuleVersion(SQLData* db, const wxString& moduleKey, double* version, wxString* error) {
  *version = 0;
  // *version is zeroed first, so every early return, including an empty key, reports 0.
  if (moduleKey.empty()) return true;
  bool recorded = false;
  if (!ProbeTable(db, "baza_modul", &recorded, error)) return false;
  // No table baza_modul yet counts as version 0, not as an error.
  if (!recorded) return true;
  wxArrayString cells;
  if (!CheckedRead(db, error, [&] {
        cells = db->FrameData("select " + VersionColumnSql(db->GetEngine(), "wersja") +
                              " from baza_modul where modul=" + QuoteSqlLiteral(moduleKey));
      })) {
    return false;
  }
  // No row, or text that does not parse, gives 0 while the read still counts as done.
  if (!cells.empty() && !ParseSchemaVersion(cells[0], version)) *version = 0;
  return true;
}

wxString TableExistsSql(const wxString& engine, const wxString& table) {
  const wxString name = QuoteSqlLiteral(table);
  if (SameEngine(engine, "SQLite")) return "select 1 from sqlite_master where type='table' and name=" + name;
  if (SameEngine(engine, "MySQL")) {
    return "select 1 from INFORMATION_SCHEMA.TABLES where TABLE_SCHEMA=DATABASE() and TABLE_NAME=" + name;
  }
  if (SameEngine(engine, "PostgreSQL")) {
    return "select 1 from INFORMATION_SCHEMA.TABLES where TABLE_SCHEMA=current_schema() and TABLE_NAME=" + name;
  }
  // Oracle keeps unquoted names in capitals.
  if (SameEngine(engine, "Oracle")) return "select 1 from user_tables where table_name=UPPER(" + name + ")";
  // Every engine not named above, SQL Server among them, is probed in schema dbo.
  return "select 1 from INFORMATION_SCHEMA.TABLES where TABLE_SCHEMA='dbo' and TABLE_NAME=" + name;
}

bool ProbeTable(SQLData* db, const wxString& table, bool* exists, wxString* error) {
  *exists = false;
  // *exists is already false, so a caller that ignores the result still sees no table.
  if (!db || !db->IsOpen()) {
    if (error) *error = _("Brak połączenia z bazą danych.");
    return false;
  }
  // An empty name is answered "absent" without any query.
  if (table.empty()) return true;
  return CheckedRead(db, error, [&] { *exists = db->IsExistsData(TableExistsSql(db->GetEngine(), table)); });
}

bool TableExists(SQLData* db, const wxString& table) {
  bool exists = false;
  return ProbeTable(db, table, &exists, nullptr) && exists;
}

bool HasVersionRow(SQLData& db, bool* has, wxString* error, bool* base) {
  *has = false;
  bool baza = false;
  // Rows of baza are read only where the table exists; a missing table gives *has false and true.
  const bool read = ProbeTable(&db, "baza", &baza, error) &&
                    (!baza || CheckedRead(&db, error, [&] { *has = db.IsExistsData("select 1 from baza"); }));
  // *base is set even when the probe or read failed, holding whatever the probe reached.
  if (base) *base = baza;
  return read;
}

// "`kpir_zapis`;" loses its trailing ";" and then one pair of backticks, giving kpir_zapis. A
// qualified name such as dbo.[x] keeps its brackets because its first character is not a quote.
wxString CleanSqlIdentifier(const wxString& token) {
  wxString text = token;
  text.Trim(true).Trim(false);
  while (!text.empty() && (text.Last() == ';' || text.Last() == ',')) text.RemoveLast();
  if (text.length() >= 2) {
    const wxUniChar first = text[0];
    const wxUniChar last = text.Last();
    if ((first == '"' && last == '"') || (first == '`' && last == '`') || (first == '[' && last == ']')) {
      text = text.Mid(1, text.length() - 2);
    }
  }
  return text;
}

// "alter table t add c int" gives table t at token 2, add at 3 and column c at 4. With IF EXISTS,
// as in "alter table if exists t add column c int", the table moves to token 4 and "column" is
// skipped, giving c at token 7.
bool AddedColumn(const wxString& sql, wxString* table, wxString* column) {
  const std::vector<wxString> tokens = SplitSqlTokens(sql);
  if (tokens.size() < 5) return false;
  if (!SameWord(tokens[0], "alter") || !SameWord(tokens[1], "table")) return false;
  size_t tableIndex = 2;
  if (SameWord(tokens[2], "if") && tokens.size() >= 8) {
    if (!SameWord(tokens[3], "exists")) return false;
    tableIndex = 4;
  }
  const size_t addIndex = tableIndex + 1;
  // Requires at least one token after ADD, so the column index below starts in range.
  if (addIndex + 1 >= tokens.size() || !SameWord(tokens[addIndex], "add")) return false;
  size_t columnIndex = addIndex + 1;
  if (SameWord(tokens[columnIndex], "column")) ++columnIndex;
  // Skipping COLUMN may run past the end, as in "alter table t add column".
  if (columnIndex >= tokens.size()) return false;
  *table = CleanSqlIdentifier(tokens[tableIndex]);
  *column = CleanSqlIdentifier(tokens[columnIndex]);
  return !table->empty() && !column->empty();
}

bool AddColumnAlreadyExists(SQLData* db, const wxString& sql, wxString* table, wxString* column) {
  wxString tableName, columnName;
  // The out-parameters are written only when the column really exists.
  if (!db || !AddedColumn(sql, &tableName, &columnName) || !db->ColumnExists(tableName, columnName)) return false;
  if (table) *table = tableName;
  if (column) *column = columnName;
  return true;
}

bool IndexOrTriggerAlreadyExists(SQLData* db, const wxString& sql, wxString* name) {
  bool trigger = false;
  wxString table;
  const wxString made = CreatedIndexOrTrigger(sql, &trigger, &table);
  if (!db || made.empty()) return false;
  const wxString engine = db->GetEngine();
  // Both names are lower-cased here and compared with lower() in SQL, so the match ignores case on
  // every engine.
  const wxString named = QuoteSqlLiteral(made.Lower());
  const wxString on = QuoteSqlLiteral(table.Lower());
  wxString read;
  if (SameEngine(engine, "SQLite")) {
    read = "select count(*) from sqlite_master where type='" + wxString(trigger ? "trigger" : "index") +
           "' and lower(name)=" + named + " and lower(tbl_name)=" + on;
  } else if (SameEngine(engine, "PostgreSQL")) {
    // Ties the relation to the named table in the current schema, as TableExistsSql does for
    // PostgreSQL.
    const auto ofTable = [&on](const char* relation) {
      return wxString(" join pg_class t on t.oid=") + relation +
             " join pg_namespace n on n.oid=t.relnamespace where n.nspname=current_schema() and lower(t.relname)=" +
             on;
    };
    // Internal triggers, which PostgreSQL makes for constraints, are not counted.
    read = trigger ? "select count(*) from pg_trigger g" + ofTable("g.tgrelid") +
                         " and not g.tgisinternal and lower(g.tgname)=" + named
                   : "select count(*) from pg_index i join pg_class c on c.oid=i.indexrelid" + ofTable("i.indrelid") +
                         " and lower(c.relname)=" + named;
  } else if (SameEngine(engine, "MySQL")) {
    read = trigger ? "select count(*) from information_schema.triggers where trigger_schema=database() and "
                     "lower(trigger_name)=" + named + " and lower(event_object_table)=" + on
                   : "select count(*) from information_schema.statistics where table_schema=database() and "
                     "lower(index_name)=" + named + " and lower(table_name)=" + on;
  } else if (SameEngine(engine, "SQL Server")) {
    // object_id resolves the table name as written; an unknown table yields NULL, so the count is
    // 0.
    read = trigger ? "select count(*) from sys.triggers where lower(name)=" + named + " and parent_id=object_id(" +
                         QuoteSqlLiteral(table) + ")"
                   : "select count(*) from sys.indexes where lower(name)=" + named + " and object_id=object_id(" +
                         QuoteSqlLiteral(table) + ")";
  } else {
    // Other engines, Oracle among them, have no check here: the statement simply runs.
    return false;
  }
  wxArrayString cells;
  // A failed read, no row or a count of "0" all answer "not there", so the statement runs.
  if (!CheckedRead(db, nullptr, [&] { cells = db->FrameData(read); }) || cells.empty() || cells[0] == "0") return false;
  if (name) *name = made;
  return true;
}

wxString NormalizeSqlForCompare(const wxString& sql) {
  wxString text = sql;
  text.Trim(true).Trim(false);
  text.MakeLower();
  wxString squeezed;
  squeezed.reserve(text.length());
  for (const wxUniChar c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';') continue;
    squeezed += c;
  }
  return squeezed;
}

bool ExecuteForeignKeysPragma(SQLData* db, const wxString& sql, bool* transactionOpen, bool* handled,
                              wxString* error) {
  if (handled) *handled = false;
  // Outside SQLite, or with no transaction flag to keep, the statement is left to the caller,
  // *handled false.
  if (!db || !transactionOpen || !SameEngine(db->GetEngine(), "SQLite")) return true;
  const wxString normalized = NormalizeSqlForCompare(sql);
  if (normalized != "pragmaforeign_keys=off" && normalized != "pragmaforeign_keys=on") return true;

  if (handled) *handled = true;
  // The open transaction is committed first; if that fails *transactionOpen stays true.
  if (*transactionOpen) {
    db->errorFlag = false;
    db->CommitTransaction();
    if (db->errorFlag) {
      if (error) *error = db->lastError;
      return false;
    }
    *transactionOpen = false;
  }
  wxString failure;
  // A negative count from InsertData marks failure; by now no transaction is open.
  if (db->InsertData(failure, sql) < 0) {
    if (error) *error = failure;
    return false;
  }
  // A new transaction begins, so the statements that follow run in one again.
  db->StartTransaction();
  if (db->errorFlag) {
    if (error) *error = db->lastError;
    return false;
  }
  *transactionOpen = true;
  return true;
}

wxString ScriptTableNameList(const BazaSkrypt& script) {
  std::set<wxString> taken;
  wxString list;
  for (size_t i = 0; i < script.GetCount(); ++i) {
    if (script.kinds[i] != ScriptStatementTable) continue;
    // The table the statement makes, whatever its label: no other is dropped.
    const wxString name = CreatedObjectName(script.sql[i]);
    // The first spelling is kept: creates of "Kpir" and "kpir" list N'Kpir' once.
    if (name.empty() || !taken.insert(name.Lower()).second) continue;
    if (!list.empty()) list += ",";
    list += QuoteSqlNLiteral(name);
  }
  return list;
}

wxString SqlServerResetBatch(const wxString& tableList) {
  wxString batch;
  // Foreign keys on the listed tables and those pointing at them are dropped first, since SQL
  // Server refuses to drop a table a foreign key references. Each phase gathers one statement per
  // row into @sql and runs it only when something was gathered.
  batch << "DECLARE @sql NVARCHAR(MAX)=N''; "
        << "SELECT @sql=@sql+N'ALTER TABLE '+QUOTENAME(SCHEMA_NAME(pt.schema_id))+N'.'+QUOTENAME(pt.name)+N' DROP "
           "CONSTRAINT '+QUOTENAME(fk.name)+N';' "
        << "FROM sys.foreign_keys fk "
        << "JOIN sys.tables pt ON pt.object_id=fk.parent_object_id "
        << "JOIN sys.tables rt ON rt.object_id=fk.referenced_object_id "
        << "WHERE (pt.schema_id=SCHEMA_ID(N'dbo') AND pt.name IN (" << tableList << ")) "
        << "OR (rt.schema_id=SCHEMA_ID(N'dbo') AND rt.name IN (" << tableList << ")); "
        << "IF LEN(@sql)>0 EXEC sp_executesql @sql; "
        << "SET @sql=N''; "
        << "SELECT @sql=@sql+N'DROP TABLE '+QUOTENAME(SCHEMA_NAME(t.schema_id))+N'.'+QUOTENAME(t.name)+N';' "
        << "FROM sys.tables t WHERE t.schema_id=SCHEMA_ID(N'dbo') AND t.name IN (" << tableList << "); "
        << "IF LEN(@sql)>0 EXEC sp_executesql @sql;";
  return batch;
}

bool ResetSqlServerPartialSchema(SQLData* db, const BazaSkrypt* createScript, wxString* error) {
  if (!db || !createScript || !SameEngine(db->GetEngine(), "SQL Server")) return true;
  const wxString tables = ScriptTableNameList(*createScript);
  // A script without table creates has nothing to remove.
  if (tables.empty()) return true;
  bool found = false;
  // A cheap existence check first, so a clean database opens no second connection.
  if (!db->IsExistsData("select 1 from sys.tables t where t.schema_id=SCHEMA_ID(N'dbo') and t.name in (" + tables + ")",
                        &found)) {
    if (error) *error = db->lastError;
    return false;
  }
  if (!found) return true;
  // The batch is T-SQL already: it goes to the engine as it is, past SQLData's
  // rewriting of the SQLite dialect, on a connection of its own.
  std::shared_ptr<IDbConnection> connection;
  wxString failure;
  // A fresh connection from db's own connection string carries the batch.
  if (!OpenConnection(db->GetConnectionString(), &connection, nullptr, &failure) || !connection ||
      !connection->isConnected()) {
    if (error) *error = _("Brak połączenia z bazą danych SQL Server.");
    return false;
  }
  DbQueryResult result;
  const bool ran = connection->execute(SqlServerResetBatch(tables), &result, &failure);
  // Closed whether or not the batch ran.
  connection->close();
  if (!ran) {
    // The failure is copied into db's error state, so callers reading db see it too.
    db->errorFlag = true;
    db->lastError = failure;
    if (error) *error = failure;
    return false;
  }
  return true;
}

wxString ModuleMarkerTable(const wxString& moduleKey) {
  static const struct {
    const char* key;
    const char* table;
  } markers[] = {{"artykuly", "artykul"}, {"kontrahenci", "kontrahent"}, {"faktury", "dokument_handlowy"},
                 {"kpir", "kpir_zapis"},  {"jpk_vat", "jpk_vat"},        {"ksef", "ksef_faktury"}};
  for (const auto& marker : markers) {
    // Keys match exactly, with case; an unknown key gives empty, and no adoption follows.
    if (moduleKey == marker.key) return marker.table;
  }
  return wxString();
}

bool AdoptExistingModuleSchema(SQLData* db, const wxString& moduleKey, double bazaVersion, wxString* error) {
  // !(bazaVersion > 0) skips zero, negative and NaN versions alike.
  if (!db || moduleKey.empty() || !(bazaVersion > 0)) return true;
  double recorded = 0;
  if (!GetModuleVersion(db, moduleKey, &recorded, error)) return false;
  if (recorded > 0) return true;
  const wxString marker = ModuleMarkerTable(moduleKey);
  if (marker.empty()) return true;
  bool present = false;
  if (!ProbeTable(db, marker, &present, error)) return false;
  if (!present) return true;
  wxString failure;
  // Key "kpir", no baza_modul row, table kpir_zapis present and version 2.1 writes kpir at 2.1000.
  if (db->InsertData(failure, SetModuleVersionSql(db->GetEngine(), moduleKey, bazaVersion)) < 0) {
    // A failed write is described with SaveFailureText, where failed reads use ReadFailureText.
    if (error) *error = SaveFailureText(*db, failure);
    return false;
  }
  return true;
}
