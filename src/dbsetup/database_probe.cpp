/*
 * Probes the database that connection info names and fills a DatabaseProbeResult with whether it
 * was reached, whether it exists, its stored and scripted versions, and a short status, with the
 * full reason in *error. ProbeDatabaseWithin goes in this order: existence, a test open, the
 * structure lock, the SprawdzBazeDanych check, the stored version, the upgrade manifests, and
 * finally the objects that sit under program table names. The manifests come from
 * baza_aktualizacja.json in the program folder and in each module folder, and they give the
 * highest step version for the program and for each module. Each path that opens the database with
 * IniciujBazeDanych closes it with ZamknijBazeDanych before it returns.
 */
#include "dbsetup/database_probe.h"

#include "app/common/failure_notice.h"
#include "app/common/i18n.h"
#include "app/common/paths.h"
#include "db/db_connection.h"
#include "dbsetup/baza_skrypt.h"
#include "dbsetup/database_objects.h"
#include "dbsetup/json_document.h"
#include "dbsetup/schema_checks.h"
#include "dbsetup/schema_version.h"
#include "dbsetup/server_database.h"
#include "dbsetup/structure_lock.h"
#include "sqldata/sql_data.h"

#include <wx/filename.h>

#include <algorithm>
#include <memory>

namespace {

// Always returns false, so a caller can return it directly; the catalogue's failure is wrapped
// under the fixed version-read message.
bool Unreadable(const wxString& failure, wxString* error) {
  if (error) {
    *error = veldrix::FailureText(_("Nie udało się odczytać wersji modułów zapisanych w bazie danych."), failure);
  }
  return false;
}

// The objects that hold a name of the program's or a module's tables without being
// that table (with completing, as ForeignProgramObjects tells it for a database a
// create completes), and the program's tables that are there. None where the create
// scripts cannot be read: then nothing tells which tables are the program's. false
// with *error when the catalogue read failed.
bool FindProgramObjects(SQLData* db, bool completing, wxArrayString* foreign, wxArrayString* present,
                        wxString* error) {
  // Cleared first, so every early return leaves both lists empty.
  foreign->clear();
  present->clear();
  const wxString program = veldrix::ProgramFolder();
  const wxString modules = veldrix::JoinPath(program, "Moduly");
  BazaSkrypt script;
  UpdateScriptList steps;
  int statements = 0;
  // When a create script fails to load, the function returns true with nothing found, so
  // ReadUnversionedState then reports NoProgramTables.
  if (LoadCreateScript(db->GetEngine(), veldrix::JoinPath(program, "baza.json"), &script) != ScriptLoaded ||
      LoadModuleCreateScripts(db->GetEngine(), modules, "baza.json", &script) != ScriptLoaded) {
    return true;
  }
  // Unread steps would hold a table to columns a step adds later.
  const int read = LoadUpdateScript(db->GetEngine(), veldrix::JoinPath(program, "baza_aktualizacja.json"), &steps,
                                    &statements);
  // A missing program update file counts as having no steps, but the module update scripts must
  // load.
  if ((read != ScriptLoaded && read != ScriptFileMissing) ||
      LoadModuleUpdateScripts(db->GetEngine(), modules, &steps, &statements) != ScriptLoaded) {
    return true;
  }
  DatabaseObjects objects;
  // Only the catalogue read makes this function fail, and it runs only after every script has
  // loaded.
  if (!ReadDatabaseObjects(db, &objects, error)) return false;
  *foreign = ForeignProgramObjects(script, ColumnsStepsAlter(steps), objects, present, completing);
  return true;
}

wxString ForeignStatus() { return _("Obce obiekty w miejscu tabel programu"); }

wxString ForeignObjectsError(const wxArrayString& foreign) {
  return ForeignObjectsText(foreign) + " " +
         (foreign.size() == 1 ? _("Program nie może pracować na tej bazie: usuń ten obiekt albo wybierz inną bazę.")
                              : _("Program nie może pracować na tej bazie: usuń te obiekty albo wybierz inną bazę."));
}

// Puts the full sentence into *error and returns only the short status.
wxString ForeignObjectsStatus(const wxArrayString& foreign, wxString* error) {
  if (error) *error = ForeignObjectsError(foreign);
  return ForeignStatus();
}

// The status of a database that holds no version of the program's structure, as
// ReadUnversionedState tells it; noneStatus where it holds none of its tables.
wxString StatusWithoutVersion(SQLData* db, const wxString& noneStatus, bool resets, wxString* error) {
  switch (ReadUnversionedState(db, resets, error)) {
    case UnversionedState::Unreadable:
      return _("Nie udało się odczytać tabel programu");
    case UnversionedState::ForeignObjects:
      return ForeignStatus();
    case UnversionedState::NoProgramTables:
      return noneStatus;
    case UnversionedState::Unfinished:
      break;
  }
  // Reached only through the Unfinished case.
  return _("Niedokończona struktura programu");
}

}  // namespace

// Checks in a fixed order: a failed read, then foreign objects, then no program tables, then an
// unfinished structure. With completing set, views also count toward foreign objects.
UnversionedState ReadUnversionedState(SQLData* db, bool resets, wxString* error) {
  wxArrayString foreign, present;
  wxString failure;
  if (!FindProgramObjects(db, true, &foreign, &present, &failure)) {
    if (error) *error = failure;
    return UnversionedState::Unreadable;
  }
  if (!foreign.empty()) {
    if (error) *error = ForeignObjectsError(foreign);
    return UnversionedState::ForeignObjects;
  }
  // No error text here; the caller's noneStatus says enough.
  if (present.empty()) return UnversionedState::NoProgramTables;
  // With resets, the text warns that Create drops the tables that are there; otherwise it tells
  // how to complete the structure, and for SQLite it asks for the Baza field to be left empty.
  if (error && resets) {
    *error = wxString::Format(_("W bazie są tabele programu (%s), ale nie ma w niej tabeli wersji bazy: tworzenie "
                                "struktury programu nie zostało dokończone. „Utwórz” z nazwą tej bazy w polu „Baza:” "
                                "usunie te tabele razem z ich danymi i utworzy strukturę programu od nowa; jeśli te "
                                "dane są potrzebne, najpierw je zabezpiecz."),
                              JoinNames(present));
  } else if (error) {
    // A SQLite file is completed where it is: "Baza:" names only a new file.
    *error = wxString::Format(SameEngine(db->GetEngine(), "SQLite")
                                  ? _("W bazie są tabele programu (%s), ale nie ma w niej zapisanej wersji bazy: "
                                      "tworzenie struktury programu nie zostało dokończone (na przykład przerwane w "
                                      "połowie). Aby je dokończyć, kliknij „Utwórz”, zostawiając puste pole „Baza:”; "
                                      "tabele, które już są, zostaną bez zmian.")
                                  : _("W bazie są tabele programu (%s), ale nie ma w niej zapisanej wersji bazy: "
                                      "tworzenie struktury programu nie zostało dokończone (na przykład przerwane w "
                                      "połowie). Aby je dokończyć, kliknij „Utwórz” z nazwą tej bazy w polu „Baza:”; "
                                      "tabele, które już są, zostaną bez zmian."),
                              JoinNames(present));
  }
  return UnversionedState::Unfinished;
}

// A file that does not exist adds nothing and is no error. Entries are appended to *entries, never
// cleared, so several files add up. The module key is the lower-cased "module" string, and it
// stays empty when the file has none.
bool LoadUpgradeManifestFile(const wxString& path, std::vector<UpgradeManifestEntry>* entries, wxString* error) {
  if (!wxFileName::FileExists(path)) return true;
  nlohmann::json root;
  wxString failure;
  if (!ReadJsonFile(path, &root, &failure)) {
    if (error) *error = wxString::Format(_("Błąd ładowania skryptu aktualizacji bazy: %s"), failure);
    return false;
  }
  const auto updates = root.is_object() ? root.find("updates") : root.end();
  // The root must be an object holding an "updates" array; anything else fails as a format error.
  if (!root.is_object() || updates == root.end() || !updates->is_array()) {
    if (error) *error = _("Błąd formatu skryptu aktualizacji bazy.");
    return false;
  }
  wxString moduleKey;
  if (const auto module = FindJsonString(root, "module")) moduleKey = wxString::FromUTF8(*module).Lower();
  for (const nlohmann::json& step : *updates) {
    const auto version = FindJsonString(step, "version");
    if (!version) {
      if (error) *error = _("Błąd formatu wersji w skrypcie aktualizacji bazy.");
      return false;
    }
    UpgradeManifestEntry entry;
    entry.module = moduleKey;
    // A version that does not parse is kept as 0, so the step stays in the list but never raises
    // its module's highest version.
    if (!ParseSchemaVersion(wxString::FromUTF8(*version), &entry.version)) entry.version = 0;
    entries->push_back(entry);
  }
  return true;
}

// Reads the program file first, then each module folder's file. The first failure stops the loop
// and leaves the entries read so far in *entries.
bool LoadUpgradeManifest(std::vector<UpgradeManifestEntry>* entries, wxString* error) {
  const wxString program = veldrix::ProgramFolder();
  if (!LoadUpgradeManifestFile(veldrix::JoinPath(program, "baza_aktualizacja.json"), entries, error)) return false;
  const wxString modules = veldrix::JoinPath(program, "Moduly");
  for (const wxString& folder : ModuleFolderNames(modules)) {
    if (!LoadUpgradeManifestFile(veldrix::JoinPath(modules, folder, "baza_aktualizacja.json"), entries, error)) {
      return false;
    }
  }
  return true;
}

bool ReadModuleVersions(SQLData* db, ModuleVersionMap* versions, wxString* error) {
  versions->clear();
  // With no database, or no baza_modul table, the map stays empty and the call still succeeds.
  if (!db) return true;
  bool recorded = false;
  if (!ProbeTable(db, "baza_modul", &recorded, error)) return false;
  if (!recorded) return true;
  wxArrayString cells;
  if (!CheckedRead(db, error, [&] {
        cells = db->FrameData("select modul, " + VersionColumnSql(db->GetEngine(), "wersja") + " from baza_modul");
      })) {
    return false;
  }
  // Cells come in (modul, wersja) pairs. Keys are lower-cased and trimmed, and blank ones are
  // skipped. For rows " Abc" at a and "abc" at b, one key abc keeps the larger of a and b.
  for (size_t i = 0; i + 1 < cells.size(); i += 2) {
    wxString key = cells[i].Lower();
    key.Trim(true).Trim(false);
    if (key.empty()) continue;
    double version = 0;
    if (!ParseSchemaVersion(cells[i + 1], &version)) version = 0;
    double& stored = (*versions)[key];
    stored = std::max(stored, version);
  }
  return true;
}

// Returns the module's recorded version when it is above 0. Otherwise, when the module's marker
// table exists, the module counts as installed at bazaVersion. Else it returns 0.
double ModuleBaseVersion(SQLData* db, const wxString& moduleKey, const ModuleVersionMap& versions,
                         double bazaVersion, wxString* error) {
  if (!db || moduleKey.empty()) return 0;
  wxString key = moduleKey.Lower();
  key.Trim(true).Trim(false);
  const auto found = versions.find(key);
  if (found != versions.end() && found->second > 0) return found->second;
  const wxString marker = ModuleMarkerTable(key);
  bool present = false;
  // A failed probe also ends in 0, but ProbeTable leaves the reason in *error, which the caller
  // checks.
  if (!marker.empty() && ProbeTable(db, marker, &present, error) && present) return bazaVersion;
  return 0;
}

// Returns false both for "no upgrade" and for a failure, so callers tell the two apart by *error.
// For example, entries for the program at 3 and 5 and for module x at 2 give the highs {"":5,
// x:2}; with bazaVersion 4, the program's 5 is above 4, so the result is true.
bool IsDatabaseUpgradeRequired(SQLData* db, wxString* error, double bazaVersion) {
  std::vector<UpgradeManifestEntry> entries;
  if (!LoadUpgradeManifest(&entries, error)) return false;
  std::map<wxString, double> highest;
  for (const UpgradeManifestEntry& entry : entries) {
    double& top = highest[entry.module];
    top = std::max(top, entry.version);
  }
  // A version that could not be read is no answer: taken for 0, it would ask for
  // an upgrade that may run a module's steps again.
  wxString failure;
  ModuleVersionMap versions;
  if (!ReadModuleVersions(db, &versions, &failure)) return Unreadable(failure, error);
  for (const auto& [key, version] : highest) {
    // The empty key holds the program's own steps and is measured against the baza version. One
    // failure string is shared by every module's check.
    const double base = key.empty() ? bazaVersion : ModuleBaseVersion(db, key, versions, bazaVersion, &failure);
    if (!failure.empty()) return Unreadable(failure, error);
    if (VersionAbove(version, base)) return true;
  }
  return false;
}

// *noRow is true only when the select succeeded yet returned no rows. A failed select leaves it
// false. Only the first cell is parsed.
bool ReadDatabaseVersion(SQLData* db, double* version, bool* noRow) {
  if (noRow) *noRow = false;
  if (!db) return false;
  wxArrayString cells;
  const bool read = CheckedRead(
      db, nullptr, [&] { cells = db->FrameData("select " + VersionColumnSql(db->GetEngine(), "wersja") + " from baza"); });
  if (noRow) *noRow = read && cells.empty();
  return !cells.empty() && ParseSchemaVersion(cells[0], version);
}

bool ProbeDatabase(const DbConnectionInfo& info, DatabaseProbeResult* result, wxString* error) {
  return ProbeDatabaseWithin(QuickCheckWaits(), info, result, error);
}

bool ProbeDatabaseWithin(const ServerWaits& waits, const DbConnectionInfo& info, DatabaseProbeResult* result,
                         wxString* error) {
  // Reset first, so no field from an earlier probe survives an early return.
  if (!result) return false;
  *result = DatabaseProbeResult();
  const wxString engine = ServerTypeOf(info);
  // For SQLite, info.server holds the file's path and is checked on disk. It counts as reached
  // without any connection.
  if (SameEngine(engine, "SQLite")) {
    result->reached = true;
    if (!wxFileName::FileExists(info.server)) {
      result->status = _("Baza nie istnieje");
      return true;
    }
    result->exists = true;
  } else {
    bool exists = false;
    // A server that cannot be asked fails the probe with the reason from ServerDatabaseExists.
    if (!ServerDatabaseExists(info, &exists, error, waits)) return false;
    result->reached = true;
    result->exists = exists;
    if (!exists) {
      result->status = _("Baza nie istnieje");
      return true;
    }
  }

  const wxString connectionString = BuildConnectionString(info);
  {
    // A test open that is closed before SQLData opens its own connection. Failing here means the
    // database exists but cannot be opened.
    std::shared_ptr<IDbConnection> connection;
    wxString failure;
    if (!OpenConnection(connectionString, &connection, nullptr, &failure, waits)) {
      if (error) *error = _("Baza istnieje, ale nie udało się jej otworzyć: ") + failure;
      return false;
    }
    connection->close();
  }

  SQLData db(connectionString);
  db.SetServerWaits(waits);
  // While another workstation changes the structure, what the tables say is half
  // of its work.
  if (HasStructureLock(engine) && db.IniciujBazeDanych()) {
    bool busy = false;
    wxString holder, failure;
    if (ReadStructureLockHolder(db, &busy, &holder, &failure) && busy) {
      result->status = StructureBusyStatus();
      if (error) *error = StructureBusyText(holder);
      // The version stored now, where there is one: the other run's is not yet.
      double version = 0;
      if (ReadDatabaseVersion(&db, &version)) result->databaseVersion = FormatSchemaVersion(version);
      db.ZamknijBazeDanych();
      return true;
    }
  }
  wxString message;
  DatabaseCheck check = DatabaseCheck::Usable;
  if (!db.SprawdzBazeDanych(message, &check)) {
    // A connection that failed on the way, or a file that is no database, says
    // nothing of the program's tables: the test fails, and nothing is offered to
    // be created over it.
    if (check == DatabaseCheck::ConnectionFailed || check == DatabaseCheck::NotADatabase) {
      if (error) *error = veldrix::FailureText(message, db.ErrorReason());
      return false;
    }
    // A database the login may not read, or cannot work on, exists: the status
    // says why in short, the error text in full, and nothing is offered to be created.
    switch (check) {
      case DatabaseCheck::StructureMissing:
        // Reopened so that ReadUnversionedState can read the catalogue. The probe returns true
        // because the status itself tells what is missing.
        db.IniciujBazeDanych();
        // Without its base table a SQL Server database is reset by the create run.
        result->resetsTables = SameEngine(engine, "SQL Server");
        result->status = StatusWithoutVersion(&db, _("Brak tabel programu"), result->resetsTables, error);
        db.ZamknijBazeDanych();
        return true;
      case DatabaseCheck::ReadRefused:
        result->status = _("Brak uprawnień do odczytu tabel programu");
        break;
      case DatabaseCheck::FolderReadOnly:
        result->status = _("Brak prawa zapisu do katalogu bazy");
        break;
      case DatabaseCheck::InUse:
        result->status = _("Plik bazy używany przez inny program");
        break;
      // Any other check result only says that the version could not be read.
      default:
        result->status = _("Nie udało się odczytać wersji");
        break;
    }
    if (error) *error = veldrix::FailureText(message, db.ErrorReason());
    // Returns true because the probe itself worked; the status and *error describe the database.
    return true;
  }
  db.IniciujBazeDanych();
  double databaseVersion = 0;
  bool noRow = false;
  // noRow means a baza table with no row, which may be a create that stopped partway, so the
  // unversioned state is read instead of a bare failure.
  if (!ReadDatabaseVersion(&db, &databaseVersion, &noRow)) {
    result->status = noRow ? StatusWithoutVersion(&db, _("Nie udało się odczytać wersji"), false, error)
                           : _("Nie udało się odczytać wersji");
    db.ZamknijBazeDanych();
    return true;
  }
  result->databaseVersion = FormatSchemaVersion(databaseVersion);

  std::vector<UpgradeManifestEntry> entries;
  wxString manifestError;
  if (!LoadUpgradeManifest(&entries, &manifestError)) {
    result->status = _("Nie udało się odczytać wersji");
    if (error) *error = manifestError;
    db.ZamknijBazeDanych();
    return true;
  }
  double scriptVersion = 0;
  // Only the program's own entries, those with an empty module key, set the script version.
  for (const UpgradeManifestEntry& entry : entries) {
    if (entry.module.empty()) scriptVersion = std::max(scriptVersion, entry.version);
  }
  result->scriptVersion = FormatSchemaVersion(scriptVersion);

  wxString upgradeError;
  // Worked out before the foreign check, but the status ranks results in this order: a
  // version-read failure, then a catalogue failure, then foreign objects, then a database newer
  // than the program, then an upgrade.
  const bool upgrade = IsDatabaseUpgradeRequired(&db, &upgradeError, databaseVersion);
  wxArrayString foreign, present;
  wxString objectsError;
  if (!upgradeError.empty()) {
    result->status = _("Nie udało się odczytać wersji");
  } else if (!FindProgramObjects(&db, false, &foreign, &present, &objectsError)) {
    result->status = _("Nie udało się odczytać tabel programu");
    if (error) *error = objectsError;
  } else if (!foreign.empty()) {
    // Every screen would fail on such an object, whatever the version says.
    result->status = ForeignObjectsStatus(foreign, error);
  } else if (scriptVersion > 0 && VersionAbove(databaseVersion, scriptVersion)) {
    result->status = _("Baza jest nowsza niż program");
  } else if (upgrade) {
    result->status = _("Wymagana aktualizacja");
  } else {
    result->status = _("Baza poprawna");
  }
  db.ZamknijBazeDanych();
  return true;
}
