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

#include <cerrno>
#include <cstring>

wxString ProgramScriptPath(const wxString& name) { return veldrix::JoinPath(veldrix::ProgramFolder(), name); }

wxString ModulesFolder() { return veldrix::JoinPath(veldrix::ProgramFolder(), "Moduly"); }

wxString StatementErrorText(const wxString& name, const wxString& error, const wxString& sql) {
  return name + ":\n" + error + "\n\n" + sql;
}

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

int LoadAllUpdateScripts(const wxString& engine, UpdateScriptList* steps, int* statements) {
  int code = LoadUpdateScript(engine, ProgramScriptPath("baza_aktualizacja.json"), steps, statements);
  if (code == ScriptLoaded) code = LoadModuleUpdateScripts(engine, ModulesFolder(), steps, statements);
  OrderUpdateSteps(steps);
  return code;
}

// Its statements may rightly run long and wait for other workstations'
// transactions: its progress shows, no answer bound cuts it. A SQLite file another
// program holds is waited for as long as any screen waits for it, and the run then
// told as not done because of that program.
ServerWaits RunWaits(const wxString& engine) {
  ServerWaits waits;
  if (SameEngine(engine, "SQLite")) waits.rowLockMs = SQLData::ScreenWaits().rowLockMs;
  return waits;
}

wxString RunFailureText(const SQLData& db, bool update, const wxString& error) {
  if (!db.IsSQLite() || !db.LastFailureWasRowLock()) return error;
  return veldrix::FailureText(HeldFileFailureLead(update), db.ErrorReason());
}

namespace {

bool IsMySql(const SQLData& db) { return SameEngine(db.GetEngine(), "MySQL"); }

// A run never goes on without its transaction: a failure half-way would leave
// half of the statements applied.
bool BeginTransaction(SQLData& db, wxString* error) {
  db.StartTransaction();
  if (!db.errorFlag) return true;
  *error = _("Nie udało się rozpocząć transakcji: ") + db.lastError;
  return false;
}

}  // namespace

bool StartRun(SQLData& db, bool update, int idleSeconds, bool* transactionOpen, bool* busy, wxString* error) {
  const wxString prefix = update ? "Update: " : "Create: ";
  *transactionOpen = false;
  *busy = false;
  const bool mysql = IsMySql(db);
  // MySQL's lock is the session's, PostgreSQL's the transaction's.
  wxString holder, failure;
  StructureLockState lock = StructureLockState::Held;
  if (mysql) lock = TakeStructureLock(db, 0, idleSeconds, &holder, &failure);
  if (lock == StructureLockState::Held) {
    *transactionOpen = BeginTransaction(db, error);
    if (!*transactionOpen) {
      AppendDbLog(prefix + "cannot begin the transaction: " + db.lastError);
      return false;
    }
    if (!mysql) lock = TakeStructureLock(db, 0, idleSeconds, &holder, &failure);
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

wxString StoredVersion(SQLData& db) {
  double version = 0;
  return ReadDatabaseVersion(&db, &version) ? FormatSchemaVersion(version) : wxString();
}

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

bool BeginGuard(SQLData& db, StructureGuard& guard, const DatabaseObjects* before, const wxString& logPrefix,
                wxString* error) {
  wxString failure;
  if (guard.Begin(&db, before, &failure)) return true;
  AppendDbLog(logPrefix + "cannot read the database's character set: " + failure);
  *error = veldrix::FailureText(
      _("Nie udało się odczytać domyślnego zestawu znaków bazy danych; niczego w niej nie zmieniono."), failure);
  return false;
}

bool CommitRun(SQLData& db, const wxString& failureLog, wxString* error, bool* unknown) {
  *unknown = false;
  db.errorFlag = false;
  db.CommitTransaction();
  if (!db.errorFlag) return true;
  *error = db.lastError;
  *unknown = db.LastConnectionFailure() == ConnectionFailure::Unknown;
  AppendDbLog(failureLog + *error);
  db.RollbackTransaction();
  return false;
}

int InsertKeepingRows(SQLData& db, const DatabaseObjects& before, const wxString& sql, wxString* failure,
                      bool* present) {
  *present = false;
  const wxString table = ChangedRowsTable(sql);
  const bool kept = !table.empty() && (before.count(table) > 0 || before.count(table.Lower()) > 0);
  return kept ? db.InsertUnlessPresent(*failure, sql, present) : db.InsertData(*failure, sql);
}

bool IsVersionStatement(const BazaSkrypt& step, size_t i) {
  return (step.names[i] == "baza" && step.module.empty()) || step.names[i] == "baza_modul";
}

namespace {

// Whether a CREATE of the statement, run again over what it made, passes over it.
bool Repeatable(const wxString& sql) {
  wxString plain;
  bool view = false;
  const wxString created = CreatedObjectName(sql, &view, nullptr, &plain);
  if (!created.empty()) return !view || plain != sql;
  wxString table, column;
  return AddedColumn(sql, &table, &column);
}

// A plain CREATE TABLE of a table that is there with every column it gives: the
// table a run cut after it made. false with *error when the table could not be read.
bool MadeAlready(SQLData& db, const wxString& sql, const DatabaseObjects* before, bool* made, wxString* error) {
  *made = false;
  wxString plain;
  bool view = false;
  const wxString name = CreatedObjectName(sql, &view, nullptr, &plain);
  if (name.empty() || view || plain != sql) return true;
  // In a create, only one that was there before it: one made since is another's.
  // Read as it stands now: a step of the run may have dropped it.
  if (before && before->count(name) == 0 && before->count(name.Lower()) == 0) return true;
  bool exists = false;
  if (!ProbeTable(&db, name, &exists, error)) return false;
  if (!exists) return true;
  DatabaseObjects objects;
  if (!ReadDatabaseObjects(&db, &objects, error)) return false;
  auto found = objects.find(name);
  if (found == objects.end()) found = objects.find(name.Lower());
  *made = found != objects.end() && found->second.kind == "table" &&
          MissingProgramColumns(found->second, sql, AlteredByStepsColumns()).empty();
  return true;
}

// On MySQL before a statement that commits itself: what the transaction holds is
// committed first, so that what stays is known.
bool CommitBefore(StepStatement& run, wxString* failure) {
  if (!*run.transactionOpen) return true;
  run.db.errorFlag = false;
  run.db.CommitTransaction();
  *run.transactionOpen = false;
  if (!run.db.errorFlag) {
    run.lasting->Committed();
    return true;
  }
  if (run.db.LastConnectionFailure() == ConnectionFailure::Unknown) run.lasting->CommitLost();
  *failure = run.db.ErrorReason();
  return false;
}

}  // namespace

bool BeginAgain(SQLData& db, bool* transactionOpen, wxString* failure) {
  db.StartTransaction();
  *transactionOpen = !db.errorFlag;
  if (db.errorFlag) *failure = db.ErrorReason();
  return *transactionOpen && StillHoldsStructureLock(db, failure);
}

bool RunStepStatement(StepStatement& run, const BazaSkrypt& step, size_t i, wxString* error) {
  SQLData& db = run.db;
  const wxString& name = step.names[i];
  const wxString filled =
      FillStatementPlaceholders(name, step.sql[i], ScriptStatementUpdate, step.version, step.module);
  wxString failure;
  bool made = false;
  if (!MadeAlready(db, filled, run.before, &made, &failure)) {
    *error = StatementErrorText(name, failure, filled);
    AppendDbLog(run.logPrefix + "cannot tell whether the table of '" + name + "' is there: " + failure);
    return false;
  }
  if (made) {
    AppendDbLog(run.logPrefix + "table already made, skipping '" + name + "'");
    return true;
  }
  const wxString text = run.guard.Prepare(filled);
  bool handled = false;
  if (ExecuteForeignKeysPragma(&db, text, run.transactionOpen, &handled, &failure) && handled) {
    if (run.lasting) run.lasting->Committed();
    return true;
  }
  if (!handled) {
    wxString table, column;
    if (AddColumnAlreadyExists(&db, text, &table, &column)) {
      AppendDbLog(run.logPrefix + "column already exists, skipping '" + table + "." + column + "'");
      return true;
    }
    const StatementEffect effect = EffectOf(text);
    // Only a CREATE that passes over what is there may change nothing.
    wxString plain;
    const wxString created = run.lasting ? CreatedObjectName(text, nullptr, nullptr, &plain) : wxString();
    const bool wasThere = !created.empty() && plain != text && TableExists(&db, created);
    const bool commitsItself = run.lasting && effect == StatementEffect::Structure && IsMySql(db);
    bool ok = !commitsItself || CommitBefore(run, &failure);
    int rows = -1;
    bool present = false;
    if (ok && effect == StatementEffect::Rows && run.lasting) {
      rows = db.DeleteData(text);
      ok = rows >= 0;
      if (!ok) failure = db.ErrorReason();
    } else if (ok && effect == StatementEffect::Rows && run.before) {
      ok = InsertKeepingRows(db, *run.before, text, &failure, &present) >= 0;
      if (present) AppendDbLog(run.logPrefix + "row already there, kept: '" + name + "'");
    } else if (ok) {
      ok = db.InsertData(failure, text) >= 0;
      if (!ok && commitsItself && db.LastConnectionFailure() != ConnectionFailure::None) {
        run.lasting->Lost(name, text, Repeatable(text));
      }
    }
    if (ok) {
      run.guard.Succeeded(db);
      if (run.lasting) {
        const bool changed =
            effect == StatementEffect::Structure ? !wasThere : effect == StatementEffect::Rows && rows != 0;
        run.lasting->Ran(name, text, changed, rows, IsVersionStatement(step, i), Repeatable(text));
        if (commitsItself) run.lasting->Committed();
      }
      if (!commitsItself || BeginAgain(db, run.transactionOpen, &failure)) return true;
      *error = failure;
      AppendDbLog(run.logPrefix + "cannot go on after '" + name + "': " + failure);
      return false;
    }
  }
  run.guard.Failed(db);
  *error = StatementErrorText(name, failure, text);
  AppendDbLog(run.errorLog + name + "': " + failure);
  return false;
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
  sink->QueueEvent(event.Clone());
}

MyThread::MyThread(wxEvtHandler* sink, bool update, const wxString& database, std::shared_ptr<DbWorkerControl> control)
    : sink_(sink), database_(database), update_(update), control_(std::move(control)) {
  if (!control_) control_ = std::make_shared<DbWorkerControl>();
  SQLData probe(database_);
  engine_ = probe.GetEngine();
}

wxThread::ExitCode MyThread::Entry() {
  AppendDbLog(wxString::Format("DB worker start. aktualizacja=%d, db='%s'", update_ ? 1 : 0, database_));
  DbWorkerWatch watch(control_, [this](const wxString& text, long kind) { Send(progress_, text, kind); });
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
  return veldrix::Workers().IsShuttingDown() || TestDestroy() || control_->StopRequested();
}

void MyThread::Send(int progress, const wxString& text, long kind) {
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

wxString MyThread::FailureOf(const SQLData& db, const wxString& error, const wxString& lead) const {
  const wxString text = RunFailureText(db, update_, error);
  const wxString after = lead.empty() ? wxString() : " " + lead;
  if (!control_->StopRequested()) return lead.empty() ? text : veldrix::FailureText(lead, text);
  return veldrix::FailureText(
      (update_ ? _("Aktualizację bazy przerwano, bo serwer bazy danych nie odpowiadał.")
               : _("Tworzenie struktury bazy przerwano, bo serwer bazy danych nie odpowiadał.")) +
          after,
      text);
}

MyThread* StartDbWorker(wxEvtHandler* sink, bool update, const wxString& database,
                        std::shared_ptr<DbWorkerControl> control) {
  auto* thread = new MyThread(sink, update, database, std::move(control));
  return veldrix::StartWorker(thread) == wxTHREAD_NO_ERROR ? thread : nullptr;
}
