// The create run of the database worker: the structure of the program and of every
// module from the create scripts, brought to the newest version by the upgrade
// steps. Every table, view and column first; then the rows, in one transaction
// with the version row last, so that a run cut anywhere never leaves a version row
// over a structure or rows that are not whole, and a later run completes what a
// cut one left, keeping the rows already there.
#include "app/common/crash_point.h"
#include "app/common/failure_notice.h"
#include "app/common/i18n.h"
#include "app/common/private_file.h"
#include "app/common/work_files.h"
#include "dbsetup/append_db_log.h"
#include "dbsetup/completion_rows.h"
#include "dbsetup/database_objects.h"
#include "dbsetup/database_probe.h"
#include "dbsetup/db_worker.h"
#include "dbsetup/db_worker_run.h"
#include "dbsetup/db_worker_watch.h"
#include "dbsetup/schema_checks.h"
#include "dbsetup/schema_version.h"
#include "dbsetup/script_statements.h"
#include "dbsetup/structure_lock.h"
#include "sqldata/sql_data.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

wxString CreateLoadErrorText(int code) {
  return code == ScriptFileMissing ? _("Nie znaleziono pliku skryptu tworzącego bazę danych (baza.json).")
                                   : _("Błąd ładowania skryptu tworzącego bazę danych (baza.json).");
}

// Removes a SQLite file with the journal files SQLite may have left beside it.
// true when the database file is gone.
bool RemoveSqliteFiles(const wxString& path) {
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const wxString side = path + suffix;
    if (wxFileName::FileExists(side)) wxRemoveFile(side);
  }
  return !wxFileName::FileExists(path) || wxRemoveFile(path);
}

// A create run builds a new SQLite file beside the database under the name of a
// work file (app/common/work_files.h) with this prefix, and moves it into place
// after the commit.
wxString CreationWorkPrefix(const wxString& databaseFile) {
  return wxFileName(databaseFile).GetFullName() + ".tworzenie.";
}

// Reads what the database holds before the create run changes anything. false
// with *error (and a log line) where the read failed, or where an object holds a
// name of the script's tables without being that table: the run would pass over
// it and leave a database that every screen fails on.
bool ReadObjectsBefore(SQLData& db, const BazaSkrypt& script, const AlteredByStepsColumns& altered,
                       DatabaseObjects* objects, wxArrayString* present, wxString* error) {
  wxString failure;
  if (!ReadDatabaseObjects(&db, objects, &failure)) {
    AppendDbLog("Create: cannot read the database's tables and views: " + failure);
    *error = veldrix::FailureText(
        _("Nie udało się odczytać tabel i widoków bazy danych; niczego w niej nie zmieniono."), failure);
    return false;
  }
  const wxArrayString foreign = ForeignProgramObjects(script, altered, *objects, present, true);
  if (foreign.empty()) return true;
  AppendDbLog("Create refused: objects hold program table names without being those tables: " +
              wxJoin(foreign, ',', 0));
  *error = _("Nie utworzono struktury programu i niczego w bazie nie zmieniono. ") + ForeignObjectsText(foreign) +
           " " +
           (foreign.size() == 1
                ? _("Usuń ten obiekt albo zmień jego nazwę (lub wybierz inną bazę) i uruchom „Utwórz” ponownie.")
                : _("Usuń te obiekty albo zmień ich nazwy (lub wybierz inną bazę) i uruchom „Utwórz” ponownie."));
  return false;
}

// One statement of a create run: of the create script (step null) or of a step.
struct Planned {
  const BazaSkrypt* step;
  size_t index;
};

// A step's text changes the structure only where each of its statements does.
bool IsStructure(const BazaSkrypt& script, const Planned& planned, const wxString& engine) {
  if (!planned.step) return script.kinds[planned.index] != ScriptStatementInsert;
  for (const wxString& statement : SplitStatements(planned.step->sql[planned.index], engine)) {
    if (EffectOf(statement) != StatementEffect::Structure) return false;
  }
  return true;
}

// The order of a create run: every table and view of the create scripts (the
// modules' too), their rows, the due steps' statements in their order, and the
// version rows last, where nothing of the run is stored until they are. On MySQL,
// where every change of the structure commits at once, the steps' structure goes
// before any row where it makes a new empty table or a view, or adds an index, keys
// or columns to a table no row was written to before it, so that every row lands in
// one transaction with the version rows; otherwise the written order stands.
// A step is due where its version is above the module's recorded version (kept),
// else the version the module's create script registers, else 0; the program's
// above the create script's.
std::vector<Planned> PlanCreate(const BazaSkrypt& script, const UpdateScriptList& steps,
                                const ModuleVersionMap& recorded, const wxString& engine) {
  std::vector<Planned> structure, rows, versions, due;
  for (const int kind : {ScriptStatementTable, ScriptStatementView}) {
    for (size_t i = 0; i < script.GetCount(); ++i) {
      if (script.kinds[i] == kind) structure.push_back({nullptr, i});
    }
  }
  // The tables rows are written to ahead of a statement, in lower case.
  std::set<wxString> written;
  bool anyWritten = false;  // a row statement of a table the text does not tell
  for (size_t i = 0; i < script.GetCount(); ++i) {
    if (script.kinds[i] != ScriptStatementInsert) continue;
    const bool programVersion = script.names[i] == "baza" && script.owners[i].empty();
    const bool registration = script.names[i] == "baza_modul" && !script.owners[i].empty();
    // A completion keeps the version a module has recorded.
    if (registration && recorded.count(script.owners[i]) > 0) continue;
    (programVersion || registration ? versions : rows).push_back({nullptr, i});
    if (!programVersion && !registration) {
      const wxString table = ChangedRowsTable(script.sql[i]);
      anyWritten = anyWritten || table.empty();
      written.insert(table.Lower());
    }
  }
  bool hoist = SameEngine(engine, "MySQL");
  for (const auto& step : steps) {
    double base = script.version;
    if (!step->module.empty()) {
      const auto kept = recorded.find(step->module);
      const auto registered = script.moduleVersions.find(step->module);
      base = kept != recorded.end() ? kept->second : registered != script.moduleVersions.end() ? registered->second : 0;
    }
    if (!VersionAbove(step->version, base)) continue;
    for (size_t i = 0; i < step->GetCount(); ++i) {
      if (IsVersionStatement(*step, i)) {
        versions.push_back({step.get(), i});
        continue;
      }
      due.push_back({step.get(), i});
      bool structure = false, other = false;
      for (const wxString& sql : SplitStatements(step->sql[i], engine)) {
        const StatementEffect effect = EffectOf(sql);
        (effect == StatementEffect::Structure ? structure : other) = true;
        wxString table;
        wxArrayString columns;
        bool onlyAdds = false;
        bool view = false;
        size_t columnsEnd = wxString::npos;
        if (effect == StatementEffect::Rows) {
          // Rows of a table the text does not tell may be any table's.
          table = ChangedRowsTable(sql);
          anyWritten = anyWritten || table.empty();
          written.insert(table.Lower());
        } else if (!CreatedObjectName(sql, &view, &columnsEnd).empty()) {
          hoist = hoist && !MadeWithRows(sql);
        } else {
          // An index, a key or a column may depend on the rows written before it.
          hoist = hoist &&
                  (MakesIndex(sql, &table) || (AlteredColumns(sql, &table, &columns, &onlyAdds) && onlyAdds)) &&
                  !anyWritten && written.count(table.Lower()) == 0;
        }
      }
      // A text that both changes the structure and writes rows keeps its place, and
      // so does the structure after it.
      hoist = hoist && !(structure && other);
    }
  }
  std::vector<Planned> plan = structure;
  if (hoist) {
    for (const Planned& each : due) {
      if (IsStructure(script, each, engine)) plan.push_back(each);
    }
  }
  plan.insert(plan.end(), rows.begin(), rows.end());
  for (const Planned& each : due) {
    if (!hoist || !IsStructure(script, each, engine)) plan.push_back(each);
  }
  plan.insert(plan.end(), versions.begin(), versions.end());
  return plan;
}

// What the database holds that no create script or step makes, "tabela x".
wxArrayString NotTheProgramsObjects(const BazaSkrypt& script, const UpdateScriptList& steps,
                                    const DatabaseObjects& objects) {
  std::set<wxString> made;  // in lower case
  const auto note = [&made](const wxString& sql) {
    for (const wxString& statement : SplitStatements(sql, wxString())) made.insert(CreatedObjectName(statement).Lower());
  };
  for (size_t i = 0; i < script.GetCount(); ++i) note(script.sql[i]);
  for (const auto& step : steps) {
    for (size_t i = 0; i < step->GetCount(); ++i) note(step->sql[i]);
  }
  wxArrayString named;
  for (const auto& [key, object] : objects) {
    // Indexes and sequences go with their tables; SQLite's own tables are no one's.
    if ((object.kind != "table" && object.kind != "view") || object.name.Lower().StartsWith("sqlite_") ||
        made.count(object.name.Lower()) > 0) {
      continue;
    }
    named.Add(wxString::Format(object.kind == "view" ? _("widok %s") : _("tabela %s"), object.name));
  }
  return named;
}

enum class Outcome { Stored, NotStored, Unknown };

// A create whose commit's answer was lost: once the structure lock can be had, the
// run's transaction is over, and the version row, which it wrote last, tells
// whether it was stored.
Outcome SettleLostCommit(LockWaits& locks) {
  const std::unique_ptr<SQLData> own = locks.OpenBeside(false);
  SQLData& db = *own;
  if (!db.IsOpen()) return Outcome::Unknown;
  const bool pg = SameEngine(db.GetEngine(), "PostgreSQL");
  if (pg) db.StartTransaction();
  wxString holder, failure;
  StructureLockState lock = StructureLockState::Failed;
  const int seconds = locks.WaitSeconds();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    lock = TakeStructureLock(db, pg ? 0 : seconds, &holder, &failure);
    if (lock != StructureLockState::Busy || !pg || std::chrono::steady_clock::now() > deadline || locks.Over()) break;
    wxMilliSleep(250);
  }
  bool has = false;
  const bool read = lock == StructureLockState::Held && HasVersionRow(db, &has, &failure);
  if (pg) db.RollbackTransaction();
  db.ZamknijBazeDanych();
  if (!read) {
    AppendDbLog("Create: what became of the lost commit cannot be told: " +
                (lock == StructureLockState::Busy ? "the structure lock is held by " + holder : failure));
    return Outcome::Unknown;
  }
  AppendDbLog(has ? "Create: the lost commit was stored." : "Create: the lost commit was not stored.");
  return has ? Outcome::Stored : Outcome::NotStored;
}

}  // namespace

// What a create works with, and what came of it.
struct CreateRun {
  wxString file;            // a SQLite database's file
  bool buildAside = false;  // a new SQLite file, built under workFile
  wxString workFile;
  BazaSkrypt script;
  UpdateScriptList steps;
  // What the database held before the run, and the columns the steps alter.
  DatabaseObjects before;
  AlteredByStepsColumns altered;
  StructureGuard guard;
  // What came of it: failed with error (at a statement, or at its commit, whose
  // answer may be lost), or found completed by another run meanwhile; completed:
  // the database held the program's tables before.
  bool failed = false;
  bool statementFailed = false;
  bool commitFailed = false;
  bool commitUnknown = false;
  bool finishedElsewhere = false;
  bool completed = false;
  wxArrayString others;  // what the database held before that is not the program's ("tabela x")
  wxString error;
};

namespace {

// How the run's statements go: a table or view, or rows, of the create scripts or
// of the due steps; on the run's connection, in its transaction, under LockWaits;
// each statement of a script's text alone, so that a try given up never sends
// again one that ran. On MySQL, where a change of the structure commits at once,
// the rows after it get a transaction again.
class CreateStatements {
 public:
  CreateStatements(StepRun& scripts, StepRun& steps) : scripts_(scripts), steps_(steps), mysql_(IsMySql(scripts.db)) {}

  // A table or view of the create scripts: one that is there as the program's, or
  // that an earlier script of the run made, is passed over.
  bool Structure(const wxString& name, const wxString& sql, wxString* error) {
    for (const wxString& statement : SplitStatements(sql, scripts_.db.GetEngine())) {
      if (!Before(scripts_, statement, error)) return false;
      bool there = false;
      wxString failure;
      const wxString table = CreatedObjectName(statement).Lower();
      if (!TableThere(scripts_.db, statement, scripts_.before, scripts_.altered, &there, &failure)) {
        StatementFailed(scripts_, name, failure, statement, error);
        return false;
      }
      if (there || made_.count(table) > 0) {
        AppendDbLog("Create: table already exists, skipping '" + name + "'");
        if (there) scripts_.guard.Kept(CreatedObjectName(statement));
        continue;
      }
      if (table.empty() && AlreadyThere(scripts_.db, statement, "Create: ")) continue;
      if (!Guarded(scripts_, name, scripts_.guard.Prepare(statement), error)) return false;
      if (!table.empty()) made_.insert(table);
    }
    return true;
  }

  // Rows of the create scripts.
  bool Rows(const wxString& name, const wxString& sql, wxString* error) {
    for (const wxString& statement : SplitStatements(sql, scripts_.db.GetEngine())) {
      if (!Before(scripts_, statement, error) || !Run(scripts_, name, statement, error)) return false;
    }
    return true;
  }

  // Statement i of a due step.
  bool Step(const BazaSkrypt& step, size_t i, wxString* error) {
    const wxString filled =
        FillStatementPlaceholders(step.names[i], step.sql[i], ScriptStatementUpdate, step.version, step.module);
    for (const wxString& statement : SplitStatements(filled, steps_.db.GetEngine())) {
      wxString text;
      if (!Before(steps_, statement, error)) return false;
      switch (PrepareStepStatement(steps_, step.names[i], statement, &text, error)) {
        case StepAction::Run:
          if (!Run(steps_, step.names[i], text, error)) return false;
          break;
        case StepAction::Failed:
          return false;
        default:
          break;
      }
    }
    return true;
  }

 private:
  // Before each statement: on MySQL the rows after a change of the structure get a
  // transaction again, and a change of the structure stores the rows before it.
  bool Before(StepRun& run, const wxString& statement, wxString* error) {
    const bool structure = EffectOf(statement) == StatementEffect::Structure;
    if (mysql_ && structureBefore_ && !structure && !BeginAgain(run.db, run.transactionOpen, error)) return false;
    if (structure && rowsWritten_) run.guard.NoteRowsStored();
    structureBefore_ = structure;
    rowsWritten_ = rowsWritten_ || !structure;
    return true;
  }

  bool Run(StepRun& run, const wxString& name, const wxString& text, wxString* error) {
    return EffectOf(text) == StatementEffect::Rows ? Write(run, name, text, error) : Guarded(run, name, text, error);
  }

  // A statement as prepared, told to the guard.
  static bool Guarded(StepRun& run, const wxString& name, const wxString& text, wxString* error) {
    wxString failure;
    if (!run.locks.Run(run.db, text, [&] { return run.db.ChangeUndoable(text, &failure) >= 0; })) {
      StatementFailed(run, name, failure, text, error);
      return false;
    }
    run.guard.Succeeded(run.db);
    return true;
  }

  // Rows: of a table the database held before the run, only those not there.
  bool Write(StepRun& run, const wxString& name, const wxString& text, wxString* error) {
    SQLData& db = run.db;
    wxString failure;
    bool held = false;
    bool ok = rows_.HeldBefore(db, *run.before, text, &held, &failure);
    if (ok && !held) {
      ok = run.locks.Run(db, text, [&] { return db.ChangeUndoable(text, &failure) >= 0; });
    } else if (ok) {
      int kept = 0;
      const auto write = [&](const wxString& rows, bool* present) {
        return run.locks.Run(db, rows, [&] {
          return (present ? db.InsertUnlessPresent(failure, rows, present) : db.ChangeUndoable(rows, &failure)) >= 0;
        });
      };
      const auto count = [&](const wxString& read, long* there) {
        wxArrayString cells;
        if (run.locks.Run(db, read, [&] { return db.ReadUndoable(read, &cells, &failure); })) {
          if (!cells.empty()) cells[0].ToLong(there);
          return CompletionRows::Count::Counted;
        }
        // Values another type than their columns leave the row to its key, as a
        // whole statement did; a connection, a lock or the user's stop fail the run.
        const bool incomparable = run.locks.Told().empty() && db.LastConnectionFailure() == ConnectionFailure::None &&
                                  !db.LastFailureWasRowLock();
        if (incomparable) AppendDbLog("Create: a row of '" + name + "' cannot be compared, its key tells: " + failure);
        return incomparable ? CompletionRows::Count::Incomparable : CompletionRows::Count::Failed;
      };
      ok = rows_.WriteMissing(db, name, text, write, count, &kept, &failure);
      if (ok && kept > 0) AppendDbLog(wxString::Format("Create: %d row(s) already there, kept: '%s'", kept, name));
    }
    if (!ok) StatementFailed(run, name, failure, text, error);
    return ok;
  }

  StepRun& scripts_;
  StepRun& steps_;
  const bool mysql_;
  bool structureBefore_ = false;  // the last statement changed the structure
  bool rowsWritten_ = false;
  CompletionRows rows_;
  std::set<wxString> made_;  // by the run's create scripts, in lower case
};

// After a failed create on an engine that took the run's changes back whole: what
// the database holds now, as the server shows it, beside what it held before the
// run; read on the run's connection where it lives, else on a new one that waits
// little. *empty: it holds no table or view at all.
wxString HeldAfterRollback(SQLData& run, LockWaits& locks, const CreateRun& create, const wxString& cause,
                           bool* empty) {
  *empty = false;
  std::unique_ptr<SQLData> own;
  SQLData* db = &run;
  if (run.LastConnectionFailure() != ConnectionFailure::None) {
    own = locks.OpenBeside(true);
    db = own.get();
  }
  bool versionWritten = false;
  DatabaseObjects now;
  wxString failure;
  db->ClearError();
  if (!db->IsOpen() || !HasVersionRow(*db, &versionWritten, &failure) || !ReadDatabaseObjects(db, &now, &failure)) {
    AppendDbLog("Create rollback: cannot read what the database holds: " +
                (failure.empty() ? db->ErrorReason() : failure));
    return NothingOfTheRunLeftText(cause, create.completed) + " " +
           _("Nie udało się jednak sprawdzić, co baza zawiera teraz; kliknij za chwilę „Połącz”, aby to sprawdzić.");
  }
  if (versionWritten) return VersionWrittenText(false);
  *empty = now.empty();
  DatabaseObjects others;
  wxArrayString named;
  for (const auto& [key, object] : now) {
    if (create.before.count(key) > 0) continue;
    others[key] = object;
    named.Add(wxString::Format(object.kind == "view" ? _("widok %s") : _("tabela %s"), object.name));
  }
  const wxString untouched = create.others.empty() ? wxString() : " " + OthersUntouchedText(create.others);
  if (named.empty()) return NothingOfTheRunLeftText(cause, create.completed) + untouched;
  AppendDbLog("Create rollback: the database holds what another client made meanwhile: " + JoinNames(named));
  wxString lead = NotBuiltText(create.completed) + " " + _("Zmiany tej próby zostały cofnięte.") + " " +
                  wxString::Format(_("W bazie jest %s: nie utworzyła tego ta próba, więc zostało bez zmian; mógł to "
                                     "utworzyć inny program lub inne stanowisko."),
                                   JoinNames(named));
  const wxArrayString refused = ForeignProgramObjects(create.script, create.altered, others, nullptr, true);
  if (!refused.empty()) lead += " " + RemoveFirstText(refused, wxString());
  return lead + " " + (cause.empty() ? _("Usuń przyczynę błędu opisaną niżej i uruchom „Utwórz” ponownie.") : cause) +
         untouched;
}

}  // namespace

LockWaits MyThread::Locks() {
  return LockWaits(update_, engine_, database_, control_->Waits(), [this] { return StopRequested(); },
                   [this](const wxString& text) {
                     // A wait of the clean-up over, the clean-up goes on being told.
                     if (text.empty() && watch_ && watch_->CleaningUp()) {
                       Send(progress_, DbWorkerWatch::CleaningUpText(), DbWorkerWaiting);
                     } else {
                       Send(progress_, text, text.empty() ? DbWorkerStatus : DbWorkerLockWait);
                     }
                   });
}

void MyThread::RunCreate() {
  CreateRun run;
  {
    SQLData location(database_);
    run.file = location.GetServer();
  }
  const bool sqlite = SameEngine(engine_, "SQLite");
  const bool fileExisted = sqlite && wxFileName::FileExists(run.file);
  bool resetNeeded = false;
  if (!CheckExistingDatabase(fileExisted, &resetNeeded) || !LoadCreateScripts(run)) return;
  if (resetNeeded && !ResetPartialSchema(run.script)) return;
  // A new SQLite file is built under a name of this run's own and moved into place
  // after the commit: a run that is killed half-way leaves no file the program
  // would open as its database, only a leftover that a later run clears, and two
  // runs at once never build in the same file.
  run.buildAside = sqlite && !fileExisted && !run.file.empty();
  if (run.buildAside && !MakeWorkFile(run)) return;
  BuildStructure(run);
  FinishCreate(run);
}

bool MyThread::CheckExistingDatabase(bool fileExisted, bool* resetNeeded) {
  *resetNeeded = false;
  if (!fileExisted && !SameEngine(engine_, "SQL Server")) return true;
  SQLData check(database_);
  if (!check.IniciujBazeDanych()) return true;
  bool hasBase = false;
  bool hasVersion = false;
  wxString probeError;
  // A base table without its row is a create that never finished: completed, the
  // tables that are there kept.
  const bool probed = HasVersionRow(check, &hasVersion, &probeError, &hasBase);
  check.ZamknijBazeDanych();
  if (!probed) {
    // Unknown is not "no table": nothing is created over the database or reset in it.
    AppendDbLog("Create: cannot tell whether the database holds the base table: " + probeError);
    Send(DbWorkerProgressEnd, FailureOf(check, _("Nie udało się sprawdzić struktury bazy danych:\n") + probeError),
         DbWorkerError);
    return false;
  }
  if (hasVersion) {
    AppendDbLog("Create skipped: DB already contains base table.");
    Send(DbWorkerProgressEnd, _("Baza danych już istnieje. Pomijam tworzenie."), DbWorkerInformation);
    return false;
  }
  if (fileExisted) {
    AppendDbLog("Create: DB file exists without base table; completing schema.");
  } else if (hasBase) {
    // Under a base table nothing is reset: the tables there may hold rows.
    AppendDbLog("Create: SQL Server database has a base table without its row; completing schema.");
  } else {
    AppendDbLog("Create: SQL Server database exists without base table; resetting known Veldrix tables.");
    *resetNeeded = true;
  }
  return true;
}

bool MyThread::LoadCreateScripts(CreateRun& run) {
  const wxString createPath = ProgramScriptPath("baza.json");
  AppendDbLog("Create: loading script '" + createPath + "'");
  int code = LoadCreateScript(engine_, createPath, &run.script);
  if (code == ScriptLoaded) code = LoadModuleCreateScripts(engine_, ModulesFolder(), "baza.json", &run.script);
  if (code != ScriptLoaded) {
    EndFailed("Create: script load failed: ", CreateLoadErrorText(code));
    return false;
  }
  if (run.script.GetCount() == 0) {
    EndFailed("Create: ", _("Plik baza.json nie zawiera polecen SQL (GetCount()==0)."));
    return false;
  }
  // The steps too, before anything is touched: a create applies them.
  AppendDbLog("Create: applying update script '" + ProgramScriptPath("baza_aktualizacja.json") + "'");
  int stepStatements = 0;
  code = LoadAllUpdateScripts(engine_, &run.steps, &stepStatements);
  if (code != ScriptLoaded) {
    EndFailed("Create: update script load failed: ", UpdateLoadErrorText(code));
    return false;
  }
  return true;
}

bool MyThread::ResetPartialSchema(const BazaSkrypt& script) {
  SQLData resetDb(database_);
  resetDb.SetServerWaits(ServerWaits());
  wxString text;
  bool reset = false;
  if (resetDb.IniciujBazeDanych()) reset = ResetSqlServerPartialSchema(&resetDb, &script, &text);
  if (!reset) {
    if (text.empty()) text = resetDb.lastError;
    if (text.empty()) text = _("Nie udało się wyczyścić niedokończonego schematu SQL Server.");
    EndFailed("Create: SQL Server partial schema reset failed: ", text);
    return false;
  }
  resetDb.ZamknijBazeDanych();
  AppendDbLog("Create: SQL Server partial schema reset finished.");
  return true;
}

bool MyThread::MakeWorkFile(CreateRun& run) {
  const wxString folder = wxFileName(run.file).GetPath();
  std::vector<wxString> leftovers;
  const int fd = veldrix::CreateWorkFile(folder, CreationWorkPrefix(run.file), &run.workFile, &leftovers);
  const int failure = errno;
  for (const wxString& left : leftovers) AppendDbLog("Create: removed the work file of an earlier run: " + left);
  if (fd < 0) {
    AppendDbLog("Create: cannot create a work file beside " + run.file + ": " + std::strerror(failure));
    Send(DbWorkerProgressEnd, DatabaseFileFailureText(run.file, failure), DbWorkerError);
    return false;
  }
  ::close(fd);
  return true;
}

void MyThread::BuildStructure(CreateRun& run) {
  const BazaSkrypt& script = run.script;
  wxString& error = run.error;
  bool& failed = run.failed;
  LockWaits locks = Locks();
  SQLData db(run.buildAside ? run.workFile : database_);
  db.SetServerWaits(locks.RunConnection());
  db.IniciujBazeDanych();
  StructureGuard& guard = run.guard;
  const DatabaseObjects& before = run.before;
  ModuleVersionMap recorded;
  run.altered = ColumnsStepsAlter(run.steps);
  const AlteredByStepsColumns& altered = run.altered;
  bool transactionOpen = false, busy = false;
  failed = !StartRun(db, false, &transactionOpen, &busy, &error);
  if (busy) control_->NoteRefusedBusy(StoredVersion(db));
  if (!failed) locks.Follow(db);
  wxString failure;
  if (!failed && !HasVersionRow(db, &run.finishedElsewhere, &failure)) {
    error = veldrix::FailureText(_("Nie udało się sprawdzić struktury bazy danych; niczego w niej nie zmieniono."),
                                 failure);
    failed = true;
  }
  wxArrayString present;
  if (!failed && !run.finishedElsewhere) {
    failed = !ReadObjectsBefore(db, script, altered, &run.before, &present, &error) ||
             !BeginGuard(db, guard, &before, altered, "Create: ", &error);
    run.completed = !present.empty();
    run.others = NotTheProgramsObjects(script, run.steps, run.before);
    guard.NoteBefore(run.completed, run.others);
  }
  // Only modules have versions of their own to keep.
  bool modules = !script.moduleVersions.empty();
  for (const auto& each : run.steps) modules = modules || !each->module.empty();
  if (!failed && !run.finishedElsewhere && modules && !ReadModuleVersions(&db, &recorded, &failure)) {
    error = veldrix::FailureText(_("Nie udało się odczytać wersji modułów zapisanych w bazie danych; niczego w niej "
                                   "nie zmieniono."),
                                 failure);
    failed = true;
  }
  const std::vector<Planned> plan = PlanCreate(script, run.steps, recorded, engine_);
  StepRun scriptRun{db, guard, locks, &transactionOpen, altered, &before, "Create: ", "Create: SQL error in '"};
  StepRun stepRun{db, guard, locks, &transactionOpen, altered, &before, "Create: ", "Create: SQL update error in '"};
  CreateStatements statements(scriptRun, stepRun);
  const int count = static_cast<int>(plan.size());
  const int step = DbWorkerProgressEnd / std::max(count, 1);
  for (size_t n = 0; n < plan.size() && !failed && !run.finishedElsewhere; ++n) {
    const Planned& planned = plan[n];
    if (StopRequested()) {
      AppendDbLog("Create interrupted (shutdown/TestDestroy). Rolling back.");
      error = _("Operacja przerwana.");
      run.statementFailed = failed = true;
      break;
    }
    Send(n + 1 == plan.size() ? DbWorkerProgressEnd - 1 : static_cast<int>(n + 1) * step, wxString(), DbWorkerStatus);
    const size_t i = planned.index;
    if (planned.step) {
      failed = !statements.Step(*planned.step, i, &error);
    } else {
      const wxString text =
          FillStatementPlaceholders(script.names[i], script.sql[i], script.kinds[i], script.version, wxString());
      failed = IsStructure(script, planned, engine_) ? !statements.Structure(script.names[i], text, &error)
                                            : !statements.Rows(script.names[i], text, &error);
    }
    run.statementFailed = failed;
    veldrix::CrashPoint("database creation statement");
  }

  if (run.finishedElsewhere) {
    db.RollbackTransaction();
  } else if (!failed && transactionOpen) {
    failed = !CommitRun(db, "Create: commit failed: ", &error, &run.commitUnknown);
    run.commitFailed = failed;
  } else if (failed && transactionOpen) {
    db.RollbackTransaction();
  }
  Outcome lostCommit = Outcome::NotStored;
  if (failed && run.commitUnknown && HasStructureLock(engine_)) {
    lostCommit = SettleLostCommit(locks);
    failed = lostCommit != Outcome::Stored;
  }
  if (failed && !busy) TellCreateFailure(db, run, locks, lostCommit == Outcome::Unknown);
  db.ZamknijBazeDanych();
}

void MyThread::TellCreateFailure(SQLData& db, CreateRun& run, LockWaits& locks, bool commitUntold) {
  wxString& error = run.error;
  // The clean-up waits through the same bound: what the run waited for is told before it.
  const wxString waited = locks.Told();
  // The statement that hit a full disk is not what the user can mend.
  const bool diskFull = db.LastFailureCause() == FailureCause::DiskFull;
  if (diskFull) error = DatabaseFileFailureText(run.file, ENOSPC);
  const bool connectionLost = db.LastConnectionFailure() != ConnectionFailure::None;
  const bool heldFile = db.IsSQLite() && db.LastFailureWasRowLock();
  const bool told = (run.statementFailed || run.commitFailed) && !heldFile && !diskFull;
  error = FailureOf(db, error, wxString(), locks.StoppedAWait());
  wxString lead;
  if (commitUntold) {
    lead =
        _("Nie wiadomo, czy struktura programu została zapisana: serwer nie potwierdził zapisu, a nie udało się "
          "tego sprawdzić. Kliknij za chwilę „Połącz”: test połączenia pokaże, w jakim stanie jest baza.");
  } else if (SameEngine(engine_, "MySQL")) {
    // Every CREATE committed at once: the rollback took none of it away.
    wxString dropFailure;
    watch_->NoteCleaningUp(true);
    lead = run.guard.Undo(db, connectionLost || run.commitUnknown, locks, &dropFailure, waited);
    watch_->NoteCleaningUp(false);
    if (lead.empty() && !waited.empty()) lead = NothingOfTheRunLeftText(waited, run.completed);
    if (run.guard.LeftDatabaseEmpty()) control_->NoteLeftEmpty();
    // The clean-up often meets what failed the run: a failure with the server's
    // text already told (its last paragraph, below any lead) is not told again.
    const size_t server = dropFailure.rfind("\n\n");
    if (!error.Contains(server == wxString::npos ? dropFailure : dropFailure.Mid(server + 2))) {
      error += "\n\n" + dropFailure;
    }
  } else if (told && !run.buildAside) {
    // The run's one transaction went: the database holds what it held before, and
    // what others made meanwhile.
    bool empty = false;
    lead = HeldAfterRollback(db, locks, run, waited, &empty);
    if (empty) control_->NoteLeftEmpty();
  } else if (told) {
    lead = NothingOfTheRunLeftText(waited, run.completed);
  }
  if (!lead.empty()) error = veldrix::FailureText(lead, error);
}

void MyThread::FinishCreate(CreateRun& run) {
  if (run.finishedElsewhere) {
    if (run.buildAside) RemoveSqliteFiles(run.workFile);
    AppendDbLog("Create skipped: another run has completed the database meanwhile.");
    Send(DbWorkerProgressEnd, _("Baza danych już istnieje. Pomijam tworzenie."), DbWorkerInformation);
    return;
  }
  bool builtElsewhere = false;
  if (!run.failed && run.buildAside) {
    wxString moveError;
    if (!veldrix::MoveWithoutReplacing(run.workFile, run.file, &builtElsewhere, &moveError)) {
      AppendDbLog("Create: cannot move the new database file into place: " + moveError);
      run.error = _("Nie udało się zapisać pliku bazy danych: ") + run.file;
      run.failed = true;
    }
  }
  if (builtElsewhere) {
    // Another run finished first; its database stays, this run's copy goes.
    RemoveSqliteFiles(run.workFile);
    AppendDbLog("Create skipped: another run has created the database meanwhile.");
    Send(DbWorkerProgressEnd, _("Baza danych już istnieje. Pomijam tworzenie."), DbWorkerInformation);
    return;
  }
  if (run.failed) {
    if (run.buildAside) {
      AppendDbLog(RemoveSqliteFiles(run.workFile) ? "Create rollback: DB file removed."
                                                  : "Create rollback: failed to remove DB file.");
    }
    Send(DbWorkerProgressEnd, run.error.empty() ? _("Wystąpił błąd podczas tworzenia bazy.") : run.error,
         DbWorkerError);
    return;
  }
  AppendDbLog("Create success.");
  Send(DbWorkerProgressEnd,
       run.completed ? _("Struktura bazy danych została dokończona.") : _("Baza danych została utworzona."),
       DbWorkerInformation);
}
