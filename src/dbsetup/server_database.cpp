/*
 * Answers whether the program database a connection record names is on its server, and creates it
 * when missing, engine by engine. SQL Server is asked through sys.databases over a connection to
 * master (or to no database). MySQL and PostgreSQL are asked through their catalogs over a
 * connection that names no program database. SQLite is judged by whether its file exists, and any
 * other engine by opening the database itself. Each question opens its own connection and closes
 * it on every path once the connect succeeded. EnsureProgramDatabase asks first, creates only what
 * is missing, and after a failed create asks again, so a database made meanwhile elsewhere counts
 * as there.
 */
#include "dbsetup/server_database.h"

#include "app/common/i18n.h"
#include "db/db_connection.h"
#include "dbsetup/connection_profile.h"
#include "dbsetup/schema_checks.h"
#include "sqldata/sql_data.h"
#include "sqldata/sql_literals.h"

#include <wx/filename.h>

#include <memory>

namespace {

// True only when the first result set has at least one row; the existence queries select a
// constant per matching database, so one row means the name was found and no result set at all
// counts as absent.
bool HasRow(const DbQueryResult& result) { return !result.resultSets.empty() && result.resultSets[0].rowCount > 0; }

// Connects to the server's "master" database, or with no database at all when
// the login may not open "master".
bool ConnectToSqlServer(const DbConnectionInfo& info, const ServerWaits& waits,
                        std::shared_ptr<IDbConnection>* connection, wxString* error) {
  DbConnectionInfo server = info;
  server.database = "master";
  // The first attempt names master; when it fails, the same record with no database is tried and
  // the first error is cleared, so *error holds only the second attempt's reason.
  if (OpenConnection(BuildConnectionString(server), connection, nullptr, error, waits)) return true;
  server.database.clear();
  error->clear();
  return OpenConnection(BuildConnectionString(server), connection, nullptr, error, waits);
}

// MySQL and PostgreSQL: a connection to the server itself (no database, or the
// "postgres" maintenance database), for questions about the record's database.
bool ConnectWithoutDatabase(const DbConnectionInfo& info, const ServerWaits& waits,
                            std::shared_ptr<IDbConnection>* connection, wxString* error) {
  DbConnectionInfo server = info;
  // MySQL accepts a connection with no database, so the name is cleared; every other engine gets
  // the postgres maintenance database instead.
  server.database = SameEngine(ServerTypeOf(info), "MySQL") ? wxString() : wxString("postgres");
  return OpenConnection(BuildConnectionString(server), connection, nullptr, error, waits);
}

wxString WithDetail(const wxString& text, const wxString& detail) {
  // The server's reason goes on its own line under the message; with no reason the message stands
  // alone.
  return detail.empty() ? text : text + "\n" + detail;
}

}  // namespace

ServerWaits QuickCheckWaits() { return SQLData::ScreenWaits(); }

wxString SqlServerDatabaseExistsSql(const wxString& name) {
  return "SELECT 1 FROM sys.databases WHERE name=" + QuoteSqlNLiteral(name);
}

wxString CreateSqlServerDatabaseSql(const wxString& name) {
  return "CREATE DATABASE " + QuoteIdentifier(name, "SQL Server");
}

wxString CreateServerDatabaseSql(const wxString& engine, const wxString& name) {
  // MariaDB's server default may still be latin1, which would mangle Polish text.
  if (SameEngine(engine, "MySQL")) return "CREATE DATABASE " + QuoteIdentifier(name, engine) + " CHARACTER SET utf8mb4";
  return "CREATE DATABASE " + QuoteIdentifier(name, engine);
}

bool CreateServerDatabase(const DbConnectionInfo& info, wxString* error, const ServerWaits& waits) {
  const wxString engine = ServerTypeOf(info);
  const wxString name = TrimmedText(info.database);
  // The trimmed name is checked before any connection is opened, so an empty name never reaches
  // the server.
  if (name.empty()) {
    if (error) *error = _("Podaj nazwę bazy programu.");
    return false;
  }
  std::shared_ptr<IDbConnection> connection;
  wxString failure;
  if (!ConnectWithoutDatabase(info, waits, &connection, &failure)) {
    if (error) *error = WithDetail(_("Nie udało się połączyć z serwerem w celu utworzenia bazy programu."), failure);
    return false;
  }
  DbQueryResult result;
  const bool created = connection->execute(CreateServerDatabaseSql(engine, name), &result, &failure);
  // Closed right after the CREATE whether or not it succeeded, before the outcome is reported.
  connection->close();
  if (!created) {
    if (error) *error = WithDetail(_("Nie udało się utworzyć bazy programu na serwerze."), failure);
    return false;
  }
  return true;
}

bool SqlServerDatabaseExists(const DbConnectionInfo& info, bool* exists, wxString* error, const ServerWaits& waits) {
  // *exists is cleared first and set only after the query ran, so a false return leaves it false,
  // which is no answer about the database.
  if (exists) *exists = false;
  std::shared_ptr<IDbConnection> connection;
  wxString failure;
  if (!ConnectToSqlServer(info, waits, &connection, &failure)) {
    if (error) *error = _("Nie udało się połączyć z serwerem SQL Server: ") + failure;
    return false;
  }
  DbQueryResult result;
  if (!connection->execute(SqlServerDatabaseExistsSql(info.database), &result, &failure)) {
    connection->close();
    if (error) *error = _("Nie udało się sprawdzić istnienia bazy na SQL Server: ") + failure;
    return false;
  }
  if (exists) *exists = HasRow(result);
  connection->close();
  return true;
}

bool ServerDatabaseExists(const DbConnectionInfo& info, bool* exists, wxString* error, const ServerWaits& waits) {
  if (exists) *exists = false;
  const wxString engine = ServerTypeOf(info);
  if (SameEngine(engine, "SQL Server")) return SqlServerDatabaseExists(info, exists, error, waits);
  // Opening a SQLite file that is not there would create it.
  if (SameEngine(engine, "SQLite")) {
    // For SQLite info.server holds the file's path; no connection is opened.
    if (exists) *exists = wxFileName::FileExists(info.server);
    return true;
  }

  std::shared_ptr<IDbConnection> connection;
  wxString failure;
  const bool mysql = SameEngine(engine, "MySQL");
  if (mysql || SameEngine(engine, "PostgreSQL")) {
    if (!ConnectWithoutDatabase(info, waits, &connection, &failure)) {
      if (error) *error = _("Nie udało się połączyć z serwerem: ") + failure;
      return false;
    }
    // Each catalog has one row per database, so a row back means the name is there.
    const wxString sql = (mysql ? "SELECT 1 FROM INFORMATION_SCHEMA.SCHEMATA WHERE SCHEMA_NAME="
                                : "SELECT 1 FROM pg_database WHERE datname=") +
                         QuoteSqlLiteral(info.database);
    DbQueryResult result;
    if (!connection->execute(sql, &result, &failure)) {
      connection->close();
      if (error) *error = _("Nie udało się sprawdzić istnienia bazy: ") + failure;
      return false;
    }
    if (exists) *exists = HasRow(result);
    connection->close();
    return true;
  }

  // Any other engine has no catalog question here: a connection that opens to the record's
  // database counts as the database existing, and one that fails is reported as an error, not as
  // absent.
  if (!OpenConnection(BuildConnectionString(info), &connection, nullptr, &failure, waits)) {
    if (error) *error = _("Nie udało się połączyć z bazą: ") + failure;
    return false;
  }
  connection->close();
  if (exists) *exists = true;
  return true;
}

bool CreateSqlServerDatabase(const DbConnectionInfo& info, wxString* error, const ServerWaits& waits) {
  // Other engines return true untouched, so callers may call this for any record.
  if (!SameEngine(ServerTypeOf(info), "SQL Server")) return true;
  wxString name = info.database;
  name.Trim(true).Trim(false);
  if (name.empty()) {
    if (error) *error = _("Podaj nazwę bazy programu dla SQL Server.");
    return false;
  }
  std::shared_ptr<IDbConnection> connection;
  wxString failure;
  if (!ConnectToSqlServer(info, waits, &connection, &failure)) {
    if (error) *error = WithDetail(_("Nie udało się połączyć z serwerem SQL w celu sprawdzenia bazy programu."), failure);
    return false;
  }
  DbQueryResult result;
  if (!connection->execute(SqlServerDatabaseExistsSql(name), &result, &failure)) {
    if (error) *error = WithDetail(_("Nie udało się sprawdzić, czy baza programu istnieje na SQL Server."), failure);
    connection->close();
    return false;
  }
  // Creates only when the existence query found no row; an existing database is left as it is and
  // counts as success.
  if (!HasRow(result)) {
    DbQueryResult created;
    if (!connection->execute(CreateSqlServerDatabaseSql(name), &created, &failure)) {
      if (error) *error = WithDetail(_("Nie udało się utworzyć bazy programu na SQL Server."), failure);
      connection->close();
      return false;
    }
  }
  connection->close();
  return true;
}

bool EnsureProgramDatabase(const DbConnectionInfo& info, bool* existed, wxString* error) {
  // *existed is cleared at entry and stays false on every failure.
  if (existed) *existed = false;
  const wxString engine = ServerTypeOf(info);
  if (SameEngine(engine, "SQLite")) {
    if (existed) *existed = wxFileName::FileExists(info.server);
    return true;
  }
  const bool sqlServer = SameEngine(engine, "SQL Server");
  if (sqlServer || SameEngine(engine, "MySQL") || SameEngine(engine, "PostgreSQL")) {
    bool exists = false;
    if (!ServerDatabaseExists(info, &exists, error)) return false;
    if (existed) *existed = exists;
    if (exists) return true;
    // Only SQL Server goes through CreateSqlServerDatabase, which asks again before creating;
    // MySQL and PostgreSQL run their CREATE straight away.
    if (sqlServer ? CreateSqlServerDatabase(info, error) : CreateServerDatabase(info, error)) return true;
    // Another workstation made it meanwhile: it is there, and the caller goes on as
    // with any database that is (where that workstation is creating its structure
    // now, the structure lock tells).
    wxString ignored;
    // The re-check's own error is discarded, so where it finds nothing *error keeps the create's
    // failure.
    if (ServerDatabaseExists(info, &exists, &ignored) && exists) {
      if (existed) *existed = true;
      if (error) error->clear();
      return true;
    }
    return false;
  }
  // Any engine but SQLite, SQL Server, MySQL and PostgreSQL gets a message naming the engine, and
  // false.
  if (error) {
    *error = wxString::Format(_("Tworzenie struktury Veldrix dla silnika %s nie jest jeszcze obsługiwane przez "
                                "dostarczone skrypty. Interfejs połączeń jest przygotowany na dodanie tego silnika."),
                              engine);
  }
  return false;
}
