// What state the program database of a connection record is in: reached or not,
// present or not, its structure version against the version the upgrade scripts
// lead to, and one status line for the user. The configuration dialog receives
// ProbeDatabase and EnsureProgramDatabase as its callbacks; start-up asks
// IsDatabaseUpgradeRequired before it lets anybody log in, and ReadUnversionedState
// to tell a database without a version as the probe tells it.
#pragma once

#include "db/connection_info.h"

#include <wx/string.h>

#include <functional>
#include <map>
#include <vector>

class SQLData;

struct DatabaseProbeResult {
  bool reached = false;       // the SQLite file location or the server was examined
  bool exists = false;        // the file exists, or the server reports the database
  wxString databaseVersion;   // baza.wersja as FormatSchemaVersion writes it
  wxString scriptVersion;     // the highest version of the program's own upgrade steps
  wxString status;            // translated status text; empty when the probe failed
  bool resetsTables = false;  // "Utwórz" drops the program's tables there and makes them anew
};

using DatabaseProbeFunction = std::function<bool(const DbConnectionInfo&, DatabaseProbeResult*, wxString*)>;
using EnsureDatabaseFunction = std::function<bool(const DbConnectionInfo&, bool*, wxString*)>;

// One step of an upgrade script as the version checks see it.
struct UpgradeManifestEntry {
  wxString module;  // lower case; empty for the program's own steps
  double version = 0;
};

// Module key (lower case, trimmed) -> version recorded in baza_modul.
using ModuleVersionMap = std::map<wxString, double>;

// false when the result is null, when existence could not be checked, or when an
// existing database could not be connected to; every problem found after that is
// a status with true, and *error then says in full why the database cannot be used
// where the status says it in short (a read refused, a folder that cannot be written).
// The screens ask it on the GUI thread: every connection of the probe waits as
// QuickCheckWaits say, so that a server that does not answer fails it in time.
bool ProbeDatabase(const DbConnectionInfo& info, DatabaseProbeResult* result, wxString* error);
bool ProbeDatabaseWithin(const ServerWaits& waits, const DbConnectionInfo& info, DatabaseProbeResult* result,
                         wxString* error);

// Some upgrade step of the program or of a module is above its base version.
// false with *error when the scripts or the module versions could not be read.
bool IsDatabaseUpgradeRequired(SQLData* db, wxString* error, double bazaVersion);

// The upgrade steps of the program folder's and every module folder's script.
bool LoadUpgradeManifest(std::vector<UpgradeManifestEntry>* entries, wxString* error);
bool LoadUpgradeManifestFile(const wxString& path, std::vector<UpgradeManifestEntry>* entries, wxString* error);

// Empty when the database has no table baza_modul yet; false with *error when
// the read failed.
bool ReadModuleVersions(SQLData* db, ModuleVersionMap* versions, wxString* error = nullptr);
// The version a module's steps are compared with: its baza_modul row, else the
// program's version when the module's marker table exists, else 0. 0 with *error
// when the marker table could not be looked for.
double ModuleBaseVersion(SQLData* db, const wxString& moduleKey, const ModuleVersionMap& versions,
                         double bazaVersion, wxString* error = nullptr);

// What an open database without a version of the program's structure (no table
// baza, or baza without its row) holds under the program's table names: another's
// objects, the program's tables of a create that never finished, or neither.
// *error gets the probe's full text of it (none for NoProgramTables); with resets,
// the create run drops the program's tables there and makes them anew.
enum class UnversionedState { NoProgramTables, Unfinished, ForeignObjects, Unreadable };
UnversionedState ReadUnversionedState(SQLData* db, bool resets, wxString* error);

// Reads baza.wersja of an open database; false when there is no readable value.
// *noRow, where given, says that the read went through and baza holds no row.
bool ReadDatabaseVersion(SQLData* db, double* version, bool* noRow = nullptr);
