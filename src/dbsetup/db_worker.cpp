#include "dbsetup/db_worker.h"

#include "app/common/failure_notice.h"
#include "app/common/i18n.h"
#include "app/common/paths.h"
#include "app/common/worker_registry.h"
#include "dbsetup/append_db_log.h"
#include "dbsetup/database_objects.h"
#include "dbsetup/database_probe.h"
#include "dbsetup/db_worker_run.h"
#include "dbsetup/db_worker_watch.h"
#include "dbsetup/lasting_changes.h"
#include "dbsetup/schema_checks.h"
#include "dbsetup/schema_version.h"
#include "dbsetup/script_statements.h"
#include "dbsetup/structure_lock.h"
#include "sqldata/sql_data.h"
#include "sqldata/sqlite_lock_wait.h"
#include "sqldata/statement_watch.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstring>

wxString ProgramScriptPath(const wxString& name) { return veldrix::JoinPath(veldrix::ProgramFolder(), name); }

wxString ModulesFolder() { return veldrix::JoinPath(veldrix::ProgramFolder(), "Moduly"); }

// Example: name "t1", error "no such table", sql "SELECT 1" gives "t1:\nno such table\n\nSELECT
// 1".
wxString StatementErrorText(const wxString& name, const wxString& error, const wxString& sql) {
  return name + ":\n" + error + "\n\n" + sql;
}

// The folder is the file's path without its name, so "/data/x.db" names "/data". Missing folder,
// no write right and no room each get their own advice; any other errno falls back to strerror's
// text.
wxString DatabaseFileFailureText(const wxString& file, int code) {
  const wxString folder = wxFileName(file).GetPath();
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      return wxString::Format(_("Nie udało się utworzyć pliku bazy danych „%s”, bo katalog „%s” nie istnieje. Utwórz "
                                "ten katalog albo wskaż plik w istniejącym katalogu."),
                              file, folder);
    case EACCES:
    case EPERM:
      return wxString::Format(_("Nie udało się utworzyć pliku bazy danych „%s”, bo do katalogu „%s” nie ma prawa "
                                "zapisu. Nadaj prawo zapisu do tego katalogu albo wskaż plik w katalogu z prawem "
                                "zapisu."),
                              file, folder);
    case ENOSPC:
    case EDQUOT:
      return veldrix::NoRoomText(wxString::Format(_("Nie udało się zapisać pliku bazy danych „%s”"), file), folder);
    default:
      return veldrix::FailureText(_("Nie udało się zapisać pliku bazy danych: ") + file,
                                  wxString::FromUTF8(std::strerror(code)));
  }
}

wxString UpdateLoadErrorText(int code) {
  return code == ScriptFileMissing
             ? _("Nie znaleziono pliku skryptu aktualizującego bazę danych (baza_aktualizacja.json).")
             : _("Błąd ładowania skryptu aktualizującego bazę danych (baza_aktualizacja.json).");
}

// Module scripts are loaded only after the program's script loaded. The steps are ordered even
// when a load failed, and the code of the first failing load is returned.
int LoadAllUpdateScripts(const wxString& engine, UpdateScriptList* steps, int* statements) {
  int code = LoadUpdateScript(engine, ProgramScriptPath("baza_aktualizacja.json"), steps, statements);
  if (code == ScriptLoaded) code = LoadModuleUpdateScripts(engine, ModulesFolder(), steps, statements);
  OrderUpdateSteps(steps);
  return code;
}

wxString RunFailureText(const SQLData& db, bool update, const wxString& error) {
  // Only a SQLite row lock replaces the error, leading it with the held-file text; every other
  // failure keeps its own error.
  if (!db.IsSQLite() || !db.LastFailureWasRowLock()) return error;
  return veldrix::FailureText(HeldFileFailureLead(update), db.ErrorReason());
}

namespace {

// A run never goes on without its transaction: a failure half-way would leave
// half of the statements applied.
bool BeginTransaction(SQLData& db, wxString* error) {
  db.StartTransaction();
  if (!db.errorFlag) return true;
  *error = _("Nie udało się rozpocząć transakcji: ") + db.lastError;
  return false;
}

}  // namespace

// On MySQL the lock belongs to the session, so it is taken before the transaction and checked
// again inside it. On other engines it is taken inside the transaction, because it ends with the
// transaction. *busy is set only when another session holds the lock; a failed begin returns false
// with *busy false.
bool StartRun(SQLData& db, bool update, bool* transactionOpen, bool* busy, wxString* error) {
  const wxString prefix = update ? "Update: " : "Create: ";
  *transactionOpen = false;
  *busy = false;
  const bool mysql = IsMySql(db);
  // MySQL's lock is the session's, PostgreSQL's the transaction's.
  wxString holder, failure;
  // Starts as Held so that engines other than MySQL enter the branch that opens the transaction
  // and then takes the lock.
  StructureLockState lock = StructureLockState::Held;
  if (mysql) lock = TakeStructureLock(db, 0, &holder, &failure);
  if (lock == StructureLockState::Held) {
    *transactionOpen = BeginTransaction(db, error);
    if (!*transactionOpen) {
      AppendDbLog(prefix + "cannot begin the transaction: " + db.lastError);
      return false;
    }
    if (!mysql) lock = TakeStructureLock(db, 0, &holder, &failure);
    // The transaction's begin may have cost MySQL's session lock, so it is checked again before
    // the run goes on.
    if (mysql && !StillHoldsStructureLock(db, &failure)) lock = StructureLockState::Failed;
  }
  if (lock == StructureLockState::Held) return true;
  *busy = lock == StructureLockState::Busy;
  if (*busy) {
    AppendDbLog(prefix + "refused, another session holds the structure lock: " + holder);
    *error = StructureBusyRefusal(update, StructureBusyText(holder));
  } else {
    AppendDbLog(prefix + "cannot take the structure lock: " + failure);
    *error = veldrix::FailureText(_("Nie udało się sprawdzić, czy inne stanowisko nie zmienia teraz struktury tej "
                                    "bazy, więc niczego w niej nie zmieniono. Spróbuj ponownie za chwilę."),
                                  failure);
  }
  return false;
}

wxString ModuleVersionFailureText(const wxString& module, const wxString& failure) {
  return veldrix::FailureText(
      wxString::Format(_("Nie udało się odczytać wersji modułu %s zapisanej w bazie danych; operację przerwano."),
                       module),
      failure);
}

// Empty when no readable version exists, which lets the refusal say that none could be read.
wxString StoredVersion(SQLData& db) {
  double version = 0;
  return ReadDatabaseVersion(&db, &version) ? FormatSchemaVersion(version) : wxString();
}

// Program steps compare with programVersion; a module step overwrites *base with the module's own
// version, and a failed read ends the run with the module named.
bool StepBase(SQLData& db, const BazaSkrypt& step, double programVersion, const wxString& logPrefix, double* base,
              wxString* error) {
  *base = programVersion;
  if (step.module.empty()) return true;
  wxString failure;
  if (GetModuleVersion(&db, step.module, base, &failure)) return true;
  AppendDbLog(logPrefix + "the version of module '" + step.module + "' could not be read: " + failure);
  *error = ModuleVersionFailureText(step.module, failure);
  return false;
}

bool BeginGuard(SQLData& db, StructureGuard& guard, const DatabaseObjects* before,
                const AlteredByStepsColumns& altered, const wxString& logPrefix, wxString* error) {
  wxString failure;
  if (guard.Begin(&db, before, &failure, altered)) return true;
  AppendDbLog(logPrefix + "cannot read the database's character set: " + failure);
  *error = veldrix::FailureText(
      _("Nie udało się odczytać domyślnego zestawu znaków bazy danych; niczego w niej nie zmieniono."), failure);
  return false;
}

bool CommitRun(SQLData& db, const wxString& failureLog, wxString* error, bool* unknown) {
  *unknown = false;
  // Cleared first, so that an error left from earlier does not read as a failed commit.
  db.errorFlag = false;
  db.CommitTransaction();
  if (!db.errorFlag) return true;
  *error = db.lastError;
  *unknown = db.LastConnectionFailure() == ConnectionFailure::Unknown;
  AppendDbLog(failureLog + *error);
  db.RollbackTransaction();
  return false;
}

// Used after MySQL's implicit commit. True only when a new transaction opened and the session
// still holds the structure lock. *failure comes from the begin or from the lock check.
bool BeginAgain(SQLData& db, bool* transactionOpen, wxString* failure) {
  db.StartTransaction();
  *transactionOpen = !db.errorFlag;
  if (db.errorFlag) *failure = db.ErrorReason();
  return *transactionOpen && StillHoldsStructureLock(db, failure);
}

// *there is true only for a CREATE TABLE whose table exists as a table with every column the
// statement names (less those the steps alter). A view or a statement that creates nothing leaves
// it false.
bool TableThere(SQLData& db, const wxString& sql, const DatabaseObjects* before, const AlteredByStepsColumns& altered,
                bool* there, wxString* error) {
  *there = false;
  bool view = false;
  const wxString name = CreatedObjectName(sql, &view);
  if (name.empty() || view) return true;
  const DatabaseObject* table = before ? FindObject(*before, name) : nullptr;
  // With a snapshot given, a table absent before the run is never counted as there, even when it
  // exists now.
  if (before && !table) return true;
  bool exists = false;
  if (!ProbeTable(&db, name, &exists, error)) return false;
  if (!exists) return true;
  DatabaseObjects now;
  // Without a snapshot, the objects are read now to check the existing table's kind and columns.
  if (!table) {
    if (!ReadDatabaseObjects(&db, &now, error)) return false;
    table = FindObject(now, name);
  }
  *there = table && table->kind == "table" && MissingProgramColumns(*table, sql, altered).empty();
  return true;
}

bool IsVersionStatement(const BazaSkrypt& step, size_t i) {
  // baza counts only for the program's own steps; baza_modul counts for any step.
  return (step.names[i] == "baza" && step.module.empty()) || step.names[i] == "baza_modul";
}

namespace {

// Whether a CREATE of the statement, run again over what it made, passes over it.
bool Repeatable(const wxString& sql) {
  wxString plain;
  bool view = false;
  const wxString created = CreatedObjectName(sql, &view, nullptr, &plain);
  // A created table counts as repeatable. A view counts only where its text differs from the plain
  // form CreatedObjectName gives back.
  if (!created.empty()) return !view || plain != sql;
  wxString table, column;
  bool trigger = false;
  return AddedColumn(sql, &table, &column) || !CreatedIndexOrTrigger(sql, &trigger, &table).empty() ||
         ReplacesWhatIsThere(sql);
}

// On MySQL before a statement that commits itself: what the transaction holds is
// committed first, so that what stays is known.
bool CommitBefore(StepRun& run, LastingChanges& lasting, wxString* failure) {
  // Nothing is open, so nothing needs committing; the statement runs in its own implicit commit.
  if (!*run.transactionOpen) return true;
  run.db.errorFlag = false;
  run.db.CommitTransaction();
  *run.transactionOpen = false;
  if (!run.db.errorFlag) {
    lasting.Committed();
    return true;
  }
  // A lost commit answer is recorded, so the user is told that what the transaction held may or
  // may not have stayed.
  if (run.db.LastConnectionFailure() == ConnectionFailure::Unknown) lasting.CommitLost();
  *failure = run.db.ErrorReason();
  return false;
}

}  // namespace

StepAction PrepareStepStatement(StepRun& run, const wxString& name, const wxString& filled, wxString* text,
                                wxString* error) {
  SQLData& db = run.db;
  wxString failure;
  bool there = false;
  // The check uses the filled text before the guard prepares it, so the table name and columns are
  // those of the script.
  if (!TableThere(db, filled, run.before, run.altered, &there, &failure)) {
    *error = StatementErrorText(name, failure, filled);
    AppendDbLog(run.logPrefix + "cannot tell whether the table of '" + name + "' is there: " + failure);
    return StepAction::Failed;
  }
  if (there) {
    AppendDbLog(run.logPrefix + "table already made, skipping '" + name + "'");
    run.guard.Kept(CreatedObjectName(filled));
    return StepAction::Skip;
  }
  *text = run.guard.Prepare(filled);
  bool handled = false;
  if (!ExecuteForeignKeysPragma(&db, *text, run.transactionOpen, &handled, &failure)) {
    StatementFailed(run, name, failure, *text, error);
    return StepAction::Failed;
  }
  if (handled) return StepAction::Switched;
  return AlreadyThere(db, *text, run.logPrefix) ? StepAction::Skip : StepAction::Run;
}

bool AlreadyThere(SQLData& db, const wxString& statement, const wxString& logPrefix) {
  wxString table, column, name;
  if (AddColumnAlreadyExists(&db, statement, &table, &column)) {
    AppendDbLog(logPrefix + "column already exists, skipping '" + table + "." + column + "'");
    return true;
  }
  if (IndexOrTriggerAlreadyExists(&db, statement, &name)) {
    AppendDbLog(logPrefix + "index or trigger already exists, skipping '" + name + "'");
    return true;
  }
  return false;
}

void StatementFailed(StepRun& run, const wxString& name, const wxString& failure, const wxString& text,
                     wxString* error) {
  // The guard hears of the failure before the text is built; errorLog ends in an opening quote,
  // and the line closes it after the name.
  run.guard.Failed(run.db);
  *error = StatementErrorText(name, failure, text);
  AppendDbLog(run.errorLog + name + "': " + failure);
}

namespace {

// One statement of a step's text, alone: what stays of it recorded in lasting.
bool RunUpgradeStatementAlone(StepRun& run, LastingChanges& lasting, const wxString& name, const wxString& statement,
                              bool versionStatement, wxString* error) {
  wxString text;
  switch (PrepareStepStatement(run, name, statement, &text, error)) {
    case StepAction::Run:
      break;
    case StepAction::Switched:
      lasting.Committed();
      return true;
    case StepAction::Skip:
      return true;
    case StepAction::Failed:
      return false;
  }
  SQLData& db = run.db;
  const StatementEffect effect = EffectOf(text);
  // Only a CREATE that passes over what is there may change nothing.
  wxString plain;
  const wxString created = CreatedObjectName(text, nullptr, nullptr, &plain);
  // Only a CREATE that passes over what is there, which is a text differing from its plain form,
  // may have changed nothing; its table is looked for before it runs.
  const bool wasThere = !created.empty() && plain != text && TableExists(&db, created);
  // On MySQL a change of the structure commits at once, so what the transaction holds is committed
  // before it.
  const bool commitsItself = effect == StatementEffect::Structure && IsMySql(db);
  wxString failure;
  // -1 stays when the statement never ran; ChangeUndoable gives a negative value on failure.
  int rows = -1;
  const bool committed = !commitsItself || CommitBefore(run, lasting, &failure);
  const bool ok =
      committed && run.locks.Run(db, text, [&] { return (rows = db.ChangeUndoable(text, &failure)) >= 0; });
  if (!ok) {
    // A self-committing statement whose connection failed after the earlier commit went through
    // may or may not have stayed, so it is recorded as lost together with whether it can be run
    // again.
    if (committed && commitsItself && db.LastConnectionFailure() != ConnectionFailure::None) {
      lasting.Lost(name, text, Repeatable(text));
    }
    StatementFailed(run, name, failure, text, error);
    return false;
  }
  run.guard.Succeeded(db);
  // Example: an UPDATE touching 0 rows counts as unchanged, and a CREATE over an existing table
  // counts as unchanged.
  const bool changed = effect == StatementEffect::Structure ? !wasThere : effect == StatementEffect::Rows && rows != 0;
  lasting.Ran(name, text, changed, effect == StatementEffect::Rows ? rows : -1, versionStatement, Repeatable(text));
  if (!commitsItself) return true;
  lasting.Committed();
  // After the implicit commit the rest of the step needs a transaction and the lock again.
  if (BeginAgain(db, run.transactionOpen, &failure)) return true;
  *error = failure;
  AppendDbLog(run.logPrefix + "cannot go on after '" + name + "': " + failure);
  return false;
}

}  // namespace

bool RunUpgradeStatement(StepRun& run, LastingChanges& lasting, const BazaSkrypt& step, size_t i, wxString* error) {
  const wxString filled =
      FillStatementPlaceholders(step.names[i], step.sql[i], ScriptStatementUpdate, step.version, step.module);
  // Each statement of the text alone: a try given up never sends again one that ran.
  for (const wxString& statement : SplitStatements(filled, run.db.GetEngine())) {
    if (!RunUpgradeStatementAlone(run, lasting, step.names[i], statement, IsVersionStatement(step, i), error)) {
      return false;
    }
  }
  return true;
}

wxString HeldFileFailureLead(bool update) {
  return update ? _("Baza danych nie została zaktualizowana, bo jej plik jest używany przez inny program lub "
                    "stanowisko; nic w niej nie zmieniono. Spróbuj ponownie za chwilę.")
                : _("Struktura bazy nie została utworzona, bo plik bazy danych jest używany przez inny program lub "
                    "stanowisko; nic w nim nie zmieniono. Spróbuj ponownie za chwilę.");
}

wxString FileHeldElsewhereWaitingText() {
  return _("Plik bazy danych jest używany przez inny program lub stanowisko. Oczekiwanie...");
}

DbWorkerControl::DbWorkerControl() : silentAfterMs_(SQLData::ScreenWaits().answerMs) {}

void PostDbWorkerEvent(wxEvtHandler* sink, int progress, const wxString& text, long kind) {
  if (!sink) return;
  wxThreadEvent event(wxEVT_THREAD, DbWorkerEventId);
  event.SetInt(progress);
  event.SetString(text);
  event.SetExtraLong(kind);
  // QueueEvent takes ownership of a heap event, so a clone is queued and the stack copy stays
  // here.
  sink->QueueEvent(event.Clone());
}

MyThread::MyThread(wxEvtHandler* sink, bool update, const wxString& database, std::shared_ptr<DbWorkerControl> control)
    : sink_(sink), database_(database), update_(update), control_(std::move(control)) {
  if (!control_) control_ = std::make_shared<DbWorkerControl>();
  // This connection object is made only to learn the engine; the run opens its own.
  SQLData probe(database_);
  engine_ = probe.GetEngine();
}

wxThread::ExitCode MyThread::Entry() {
  AppendDbLog(wxString::Format("DB worker start. aktualizacja=%d, db='%s'", update_ ? 1 : 0, database_));
  DbWorkerWatch watch(control_, [this](const wxString& text, long kind) { Send(progress_, text, kind); });
  // The watch lives on Entry's stack; watch_ points at it only until Entry returns, so Send after
  // the final event finds null.
  watch_ = &watch;
  // Only these engines can give up a statement that waits; the others keep waiting.
  const bool stoppable = SameEngine(engine_, "PostgreSQL") || SameEngine(engine_, "MySQL");
  StatementWatch::Scope statements(stoppable ? &watch.statements() : nullptr);
  LockWaitObserver files([&watch] { watch.NoteFileHeld(); });
  if (update_) {
    RunUpdate();
  } else {
    RunCreate();
  }
  watch_ = nullptr;
  return nullptr;
}

bool MyThread::StopRequested() {
  // A stop comes from application shutdown, from the thread being destroyed, or from the starter's
  // control.
  return veldrix::Workers().IsShuttingDown() || TestDestroy() || control_->StopRequested();
}

void MyThread::Send(int progress, const wxString& text, long kind) {
  // Example: 9999 is stored as the last progress, while 10000 is not stored and finishes the
  // watch, so no watch event follows the final one.
  if (progress < DbWorkerProgressEnd) {
    progress_ = progress;
  } else if (watch_) {
    // Nothing of the watch may follow the final event.
    watch_->Finish();
  }
  PostDbWorkerEvent(sink_, progress, text, kind);
}

void MyThread::EndFailed(const wxString& logPrefix, const wxString& text) {
  AppendDbLog(logPrefix + text);
  Send(DbWorkerProgressEnd, text, DbWorkerError);
}

wxString MyThread::FailureOf(const SQLData& db, const wxString& error, const wxString& lead,
                             bool lockWaitStopped) const {
  const wxString text = RunFailureText(db, update_, error);
  const wxString after = lead.empty() ? wxString() : " " + lead;
  // Without a user's stop, the text is only led by lead. With one, it says whether the stop ended
  // a lock wait or a wait on a silent server, with lead following that sentence.
  if (!control_->StopRequested()) return lead.empty() ? text : veldrix::FailureText(lead, text);
  if (lockWaitStopped) {
    return veldrix::FailureText(
        (update_ ? _("Aktualizację bazy przerwano podczas oczekiwania na blokadę innej sesji bazy danych.")
                 : _("Tworzenie struktury bazy przerwano podczas oczekiwania na blokadę innej sesji bazy danych.")) +
            after,
        text);
  }
  return veldrix::FailureText(
      (update_ ? _("Aktualizację bazy przerwano, bo serwer bazy danych nie odpowiadał.")
               : _("Tworzenie struktury bazy przerwano, bo serwer bazy danych nie odpowiadał.")) +
          after,
      text);
}

MyThread* StartDbWorker(wxEvtHandler* sink, bool update, const wxString& database,
                        std::shared_ptr<DbWorkerControl> control) {
  auto* thread = new MyThread(sink, update, database, std::move(control));
  // Null when the registry could not start the thread; otherwise the caller holds a pointer it
  // must not delete.
  return veldrix::StartWorker(thread) == wxTHREAD_NO_ERROR ? thread : nullptr;
}
