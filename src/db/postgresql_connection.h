// The PostgreSQL engine on libpq loaded at run time: the connection text it builds
// from a DbConnectionInfo, the type texts of its columns, and its connections.
#pragma once

#include "db/db_connection.h"

#include <memory>
#include <vector>

struct LibpqApi;

// One conninfo value between single quotes, with "\" and "'" escaped by "\".
wxString QuotePgConnValue(const wxString& value);

// A setting every session of the program works under, as the server's GUC name and
// the value in its own text form.
struct PgSessionSetting {
  wxString name;
  wxString value;
};
// The one list of them, in the order they are applied. The first, the program's
// application_name, is also the sign that they arrived: the server reports it.
std::vector<PgSessionSetting> PgSessionSettings(const ServerWaits& waits);

// Whether the start-up packet carries libpq's `options` (the administrator's
// PGOPTIONS, then the session settings) or, for a pooler that refuses it, leaves it
// out and sends application_name by itself.
enum class PgStartup { WithOptions, WithoutOptions };
// host, port, dbname, user, password, sslmode, the waits, client_encoding and the
// start-up settings; the options of the record are not used.
wxString BuildPgConnInfo(const DbConnectionInfo& info, PgStartup startup = PgStartup::WithOptions);
// The `-c name=value` settings of PGOPTIONS text ("-c a=b", "-ca=b" or "--a=b", a
// backslash keeping the next character), other switches left out.
std::vector<PgSessionSetting> PgOptionsSettings(const wxString& options);
// The server's error for a statement sent after a line of the program's own: the
// line its position names counted within the statement, as the user wrote it, and
// libpq's caret under that line moved with the width of the line's number.
wxString WithoutLeadingLine(const wxString& error);
// The type text of a column type OID ("integer", "varchar", else "oid:<n>").
wxString PgTypeName(unsigned int oid);

// A connection on the given libpq (tests pass one that cannot load); the driver's
// connections use ProcessLibpq(). The api must outlive the connection.
std::shared_ptr<IDbConnection> MakePostgreSqlConnection(LibpqApi* api);
