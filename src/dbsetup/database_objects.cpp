#include "dbsetup/database_objects.h"

#include "app/common/i18n.h"
#include "dbsetup/baza_skrypt.h"
#include "dbsetup/connection_profile.h"
#include "dbsetup/schema_checks.h"
#include "dbsetup/script_statements.h"
#include "sqldata/sql_data.h"

namespace {

// The engine's two catalogue reads: each object's name and kind, then each
// table's columns. false where the program knows no catalogue of the engine.
bool CatalogueSql(const wxString& engine, wxString* objects, wxString* columns) {
  if (SameEngine(engine, "SQLite")) {
    *objects = "select name, type from sqlite_master where type in ('table','view')";
    *columns = "select m.name, p.name from sqlite_master m join pragma_table_info(m.name) p where m.type='table'";
    return true;
  }
  if (SameEngine(engine, "PostgreSQL")) {
    // A CREATE TABLE IF NOT EXISTS passes over any relation of its name, an index,
    // a sequence or a materialized view (which the standard catalogue leaves out) too.
    *objects = "select c.relname, case when c.relkind in ('r','p') then 'table' when c.relkind in ('v','m') then "
               "'view' else 'other' end from pg_class c join pg_namespace n on n.oid=c.relnamespace where "
               "n.nspname=current_schema()";
    *columns = "select table_name, column_name from information_schema.columns where table_schema=current_schema()";
    return true;
  }
  wxString schema;
  if (SameEngine(engine, "MySQL")) {
    schema = "database()";
  } else if (SameEngine(engine, "SQL Server")) {
    schema = "'dbo'";
  } else {
    return false;
  }
  *objects = "select table_name, case when table_type in ('BASE TABLE','SYSTEM VERSIONED') then 'table' when "
             "table_type='VIEW' then 'view' else 'other' end from information_schema.tables where table_schema=" +
             schema;
  *columns = "select table_name, column_name from information_schema.columns where table_schema=" + schema;
  return true;
}

}  // namespace

const DatabaseObject* FindObject(const DatabaseObjects& objects, const wxString& name) {
  auto found = objects.find(name);
  if (found == objects.end()) found = objects.find(name.Lower());
  return found == objects.end() ? nullptr : &found->second;
}

bool ReadDatabaseObjects(SQLData* db, DatabaseObjects* objects, wxString* error) {
  objects->clear();
  wxString objectSql, columnSql;
  if (!db || !CatalogueSql(db->GetEngine(), &objectSql, &columnSql)) return true;
  wxArrayString named, columns;
  if (!CheckedRead(db, error, [&] { named = db->FrameData(objectSql); }) ||
      !CheckedRead(db, error, [&] { columns = db->FrameData(columnSql); })) {
    return false;
  }
  // PostgreSQL and MySQL tell "Firma" from firma, whose unquoted name the program
  // creates in lower case: another program's table so named is not in its way.
  const bool exact = SameEngine(db->GetEngine(), "PostgreSQL") || SameEngine(db->GetEngine(), "MySQL");
  const auto key = [exact](const wxString& name) { return exact ? name : name.Lower(); };
  for (size_t i = 0; i + 1 < named.size(); i += 2) {
    DatabaseObject& object = (*objects)[key(named[i])];
    object.name = named[i];
    object.kind = named[i + 1];
  }
  for (size_t i = 0; i + 1 < columns.size(); i += 2) {
    const auto found = objects->find(key(columns[i]));
    if (found != objects->end()) found->second.columns.Add(columns[i + 1].Lower());
  }
  return true;
}

AlteredByStepsColumns ColumnsStepsAlter(const UpdateScriptList& steps) {
  AlteredByStepsColumns altered;
  for (const auto& step : steps) {
    for (size_t i = 0; i < step->GetCount(); ++i) {
      for (const wxString& statement : SplitStatements(step->sql[i], wxString())) {
        wxString table;
        wxArrayString columns;
        if (!AlteredColumns(statement, &table, &columns)) continue;
        wxArrayString& each = altered[table.Lower()];
        for (const wxString& column : columns) each.Add(column);
      }
    }
  }
  return altered;
}

wxArrayString MissingProgramColumns(const DatabaseObject& table, const wxString& createSql,
                                    const AlteredByStepsColumns& altered) {
  wxArrayString missing;
  const auto later = altered.find(TrimmedText(CreatedObjectName(createSql)).Lower());
  for (const wxString& column : CreatedTableColumns(createSql)) {
    const wxString name = column.Lower();
    if (table.columns.Index(name) != wxNOT_FOUND) continue;
    if (later != altered.end() && later->second.Index(name) != wxNOT_FOUND) continue;
    missing.Add(column);
  }
  return missing;
}

wxArrayString ForeignProgramObjects(const BazaSkrypt& script, const AlteredByStepsColumns& altered,
                                    const DatabaseObjects& objects, wxArrayString* present, bool completing) {
  wxArrayString foreign;
  if (present) present->clear();
  for (size_t i = 0; i < script.GetCount(); ++i) {
    const bool view = script.kinds[i] == ScriptStatementView;
    if (script.kinds[i] != ScriptStatementTable && (!view || !completing)) continue;
    // The object the statement makes, whatever its label.
    wxString plain;
    const DatabaseObject* found = FindObject(objects, CreatedObjectName(script.sql[i], nullptr, nullptr, &plain));
    if (!found) continue;
    const DatabaseObject& object = *found;
    wxString what;
    if (view) {
      // A completion runs the view's CREATE again: one that replaces a view or passes
      // over it takes it for the program's; a plain one would fail on it, and nothing
      // tells the program's view from another's.
      if (object.kind == "view" && plain != script.sql[i]) continue;
      what = object.kind == "view" ? _("widok o nazwie widoku programu, który mogło zostawić przerwane „Utwórz” "
                                       "albo utworzyć inny program")
                                   : _("obiekt o nazwie widoku programu");
    } else if (object.kind == "view") {
      what = _("widok");
    } else if (object.kind != "table") {
      what = _("obiekt innego rodzaju niż tabela");
    } else {
      // Every screen reads the columns the program gave its table: one without them
      // is another program's, whatever name or columns it shares.
      wxArrayString missing = MissingProgramColumns(object, script.sql[i], altered);
      if (missing.empty()) {
        if (present && present->Index(object.name) == wxNOT_FOUND) present->Add(object.name);
        continue;
      }
      if (missing.size() > 4) {
        missing.resize(4);
        missing.Add(L"\u2026");
      }
      what = wxString::Format(_("tabela bez kolumn tej tabeli programu: %s"), JoinNames(missing));
    }
    const wxString item = object.name + " (" + what + ")";
    if (foreign.Index(item) == wxNOT_FOUND) foreign.Add(item);
  }
  return foreign;
}

wxString JoinNames(const wxArrayString& names) {
  wxString text;
  for (const wxString& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

wxString ForeignObjectsText(const wxArrayString& foreign) {
  return wxString::Format(foreign.size() == 1 ? _("W bazie jest obiekt o nazwie tabeli lub widoku programu, którego "
                                                  "program nie może uznać za swój: %s.")
                                              : _("W bazie są obiekty o nazwach tabel lub widoków programu, których "
                                                  "program nie może uznać za swoje: %s."),
                          JoinNames(foreign));
}
