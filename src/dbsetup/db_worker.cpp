#include "dbsetup/db_worker.h"

#include "app/common/crash_point.h"
#include "app/common/failure_notice.h"
#include "app/common/i18n.h"
#include "app/common/paths.h"
#include "app/common/private_file.h"
#include "app/common/work_files.h"
#include "app/common/worker_registry.h"
#include "dbsetup/append_db_log.h"
#include "dbsetup/baza_skrypt.h"
#include "dbsetup/database_objects.h"
#include "dbsetup/database_probe.h"
#include "dbsetup/db_worker_watch.h"
#include "dbsetup/schema_checks.h"
#include "dbsetup/schema_version.h"
#include "dbsetup/structure_guard.h"
#include "sqldata/save_failure_text.h"
#include "sqldata/sql_data.h"
#include "sqldata/sqlite_lock_wait.h"
#include "sqldata/statement_watch.h"

#include <wx/filename.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

wxString ProgramScriptPath(const wxString& name) { return veldrix::JoinPath(veldrix::ProgramFolder(), name); }

wxString ModulesFolder() { return veldrix::JoinPath(veldrix::ProgramFolder(), "Moduly"); }

// What a failed statement reports: its name, the engine's error and the SQL.
wxString StatementErrorText(const wxString& name, const wxString& error, const wxString& sql) {
  return name + ":\n" + error + "\n\n" + sql;
}

// Why the database file could not be written at `file`, from the system's error
// number, with what to do: the folder to create, the right to give, the room to free.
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

wxString CreateLoadErrorText(int code) {
  return code == ScriptFileMissing ? _("Nie znaleziono pliku skryptu tworzącego bazę danych (baza.json).")
                                   : _("Błąd ładowania skryptu tworzącego bazę danych (baza.json).");
}

wxString UpdateLoadErrorText(int code) {
  return code == ScriptFileMissing
             ? _("Nie znaleziono pliku skryptu aktualizującego bazę danych (baza_aktualizacja.json).")
             : _("Błąd ładowania skryptu aktualizującego bazę danych (baza_aktualizacja.json).");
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

wxString ModuleVersionFailureText(const wxString& module, const wxString& failure) {
  return veldrix::FailureText(
      wxString::Format(_("Nie udało się odczytać wersji modułu %s zapisanej w bazie danych; operację przerwano."),
                       module),
      failure);
}

// The waits of the run's own connection. Its statements may rightly run long and
// wait for other workstations' transactions: its progress shows, no answer bound
// cuts it. A SQLite file another program holds is waited for as long as any screen
// waits for it, and the run then told as not done because of that program.
ServerWaits RunWaits(const wxString& engine) {
  ServerWaits waits;
  if (SameEngine(engine, "SQLite")) waits.rowLockMs = SQLData::ScreenWaits().rowLockMs;
  return waits;
}

// The text of a failed run: a SQLite file held by another program (or copy) for the
// whole lock bound is told as such, whatever statement met it; any other failure
// keeps its own text. Rolling back leaves the failure in db as it was.
wxString RunFailureText(const SQLData& db, bool update, const wxString& error) {
  if (!db.IsSQLite() || !db.LastFailureWasRowLock()) return error;
  return veldrix::FailureText(HeldFileFailureLead(update), db.ErrorReason());
}

// Opens the run's transaction. A run never goes on without one: a failure half-way
// would leave half of the statements applied.
bool BeginRunTransaction(SQLData& db, const wxString& logPrefix, wxString* error) {
  db.StartTransaction();
  if (!db.errorFlag) return true;
  *error = _("Nie udało się rozpocząć transakcji: ") + db.lastError;
  AppendDbLog(logPrefix + "cannot begin the transaction: " + db.lastError);
  return false;
}

// The upgrade steps of the program and of every module folder, in the order in
// which they are applied.
int LoadAllUpdateScripts(const wxString& engine, UpdateScriptList* steps, int* statements) {
  int code = LoadUpdateScript(engine, ProgramScriptPath("baza_aktualizacja.json"), steps, statements);
  if (code == ScriptLoaded) code = LoadModuleUpdateScripts(engine, ModulesFolder(), steps, statements);
  OrderUpdateSteps(steps);
  return code;
}

// What a statement changes, as the user is told it: a column, a table, a view, or
// the statement by its name in the script.
wxString ChangeDescription(const wxString& name, const wxString& sql) {
  wxString table, column;
  if (AddedColumn(sql, &table, &column)) return wxString::Format(_("kolumna %s.%s"), table, column);
  bool view = false;
  const wxString created = CreatedObjectName(sql, &view);
  if (!created.empty()) return wxString::Format(view ? _("widok %s") : _("tabela %s"), created);
  return wxString::Format(_("polecenie „%s”"), name);
}

// The statements of an upgrade run that stay in the database whatever becomes of
// the run: on MySQL a CREATE, ALTER, DROP, RENAME or TRUNCATE commits at once, with
// everything the run did before it; on SQLite the foreign-key switch commits what
// came before it. A self-committing statement whose answer was lost may have done so.
class LastingChanges {
 public:
  explicit LastingChanges(const wxString& engine) : mysql_(SameEngine(engine, "MySQL")) {}

  // changed: the statement changed the database (a CREATE IF NOT EXISTS of a table
  // that is there changes nothing, but commits all the same).
  void Ran(const wxString& name, const wxString& sql, bool changed) {
    if (changed) done_.Add(ChangeDescription(name, sql));
    if (CommitsItself(sql)) stored_ = done_.size();
  }
  void Committed() { stored_ = done_.size(); }
  void Lost(const wxString& name, const wxString& sql) {
    if (!CommitsItself(sql)) return;
    for (size_t i = stored_; i < done_.size(); ++i) maybe_.Add(done_[i]);
    maybe_.Add(ChangeDescription(name, sql));
  }

  // What stays and what to do; empty where nothing does.
  wxString Text() const {
    if (stored_ == 0 && maybe_.empty()) return wxString();
    wxString text;
    if (stored_ > 0) {
      wxArrayString stored(done_.begin(), done_.begin() + static_cast<std::ptrdiff_t>(stored_));
      text = wxString::Format(_("To, co ta próba już zmieniła, zostało w bazie: %s."), JoinNames(stored));
    }
    if (!maybe_.empty()) {
      text += (text.empty() ? "" : " ") +
              wxString::Format(_("Mogło w niej zostać także (serwer nie potwierdził ostatniego polecenia): %s."),
                               JoinNames(maybe_));
    }
    return text + " " + _("„Aktualizuj” uruchomione ponownie pominie to, co już jest w bazie, i dokończy aktualizację.");
  }

 private:
  bool CommitsItself(const wxString& sql) const {
    if (!mysql_) return false;
    size_t at = 0;
    while (at < sql.length() && wxIsspace(sql[at])) ++at;
    size_t end = at;
    while (end < sql.length() && wxIsalpha(sql[end])) ++end;
    const wxString word = sql.Mid(at, end - at).Lower();
    return word == "create" || word == "alter" || word == "drop" || word == "rename" || word == "truncate";
  }

  bool mysql_;
  wxArrayString done_;
  size_t stored_ = 0;  // the first of done_ that stay
  wxArrayString maybe_;
};

// Runs statement i of an upgrade step: placeholders filled, the SQLite
// foreign-key switch run between transactions, an ADD COLUMN of a column that is
// there skipped. false with *error when it failed. errorLog and skipLog begin
// the log lines of a failure and of a skipped column. lasting, where given, learns
// what the statement made.
bool RunUpgradeStatement(SQLData& db, StructureGuard& guard, const BazaSkrypt& step, size_t i, bool* transactionOpen,
                         const wxString& errorLog, const wxString& skipLog, wxString* error,
                         LastingChanges* lasting = nullptr) {
  const wxString& name = step.names[i];
  const wxString text =
      guard.Prepare(FillStatementPlaceholders(name, step.sql[i], ScriptStatementUpdate, step.version, step.module));
  wxString failure;
  bool handled = false;
  if (ExecuteForeignKeysPragma(&db, text, transactionOpen, &handled, &failure) && handled) {
    if (lasting) lasting->Committed();
    return true;
  }
  if (!handled) {
    wxString table, column;
    if (AddColumnAlreadyExists(&db, text, &table, &column)) {
      AppendDbLog(skipLog + table + "." + column + "'");
      return true;
    }
    // Only a CREATE that passes over what is there may change nothing.
    wxString plain;
    const wxString created = lasting ? CreatedObjectName(text, nullptr, nullptr, &plain) : wxString();
    const bool wasThere = !created.empty() && plain != text && TableExists(&db, created);
    const bool sent = guard.BeforeSend(&db, &failure);
    if (sent && db.InsertData(failure, text) >= 0) {
      if (lasting) lasting->Ran(name, text, !wasThere);
      return true;
    }
    if (sent && lasting && db.LastConnectionFailure() != ConnectionFailure::None) lasting->Lost(name, text);
  }
  guard.Failed(db);
  *error = StatementErrorText(name, failure, text);
  AppendDbLog(errorLog + name + "': " + failure);
  return false;
}

// The version an upgrade step is compared with: programVersion for the program's
// own steps, the module's recorded one for a module's. false with *error (and a
// log line) when the module's version could not be read: taken for 0, it would
// run the module's steps again.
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

// Reads what the guard needs before the run changes anything; false with *error
// (and a log line) when it could not.
bool BeginGuard(SQLData& db, StructureGuard& guard, const DatabaseObjects* before, const wxString& logPrefix,
                wxString* error) {
  wxString failure;
  if (guard.Begin(&db, before, &failure)) return true;
  AppendDbLog(logPrefix + "cannot read the database's character set: " + failure);
  *error = veldrix::FailureText(
      _("Nie udało się odczytać domyślnego zestawu znaków bazy danych; niczego w niej nie zmieniono."), failure);
  return false;
}

// Reads what the database holds before the create run changes anything. false
// with *error (and a log line) where the read failed, or where an object holds a
// name of the script's tables without being that table: the run would pass over
// it and leave a database that every screen fails on.
bool ReadObjectsBefore(SQLData& db, const BazaSkrypt& script, DatabaseObjects* objects, wxString* error) {
  wxString failure;
  if (!ReadDatabaseObjects(&db, objects, &failure)) {
    AppendDbLog("Create: cannot read the database's tables and views: " + failure);
    *error = veldrix::FailureText(
        _("Nie udało się odczytać tabel i widoków bazy danych; niczego w niej nie zmieniono."), failure);
    return false;
  }
  const wxArrayString foreign = ForeignProgramObjects(script, *objects);
  if (foreign.empty()) return true;
  AppendDbLog("Create refused: objects hold program table names without being those tables: " +
              wxJoin(foreign, ',', 0));
  *error = _("Nie utworzono struktury programu i niczego w bazie nie zmieniono. ") + ForeignObjectsText(foreign) +
           _(" Usuń te obiekty albo zmień ich nazwy (lub wybierz inną bazę) i uruchom „Utwórz” ponownie.");
  return false;
}

// Commits the run's transaction. A commit that fails (disk full, a file locked by
// another process) is rolled back and reported, never taken for a finished run.
bool Commit(SQLData& db, StructureGuard& guard, const wxString& failureLog, wxString* error) {
  db.errorFlag = false;
  db.CommitTransaction();
  if (!db.errorFlag) return true;
  guard.CommitFailed(db);
  *error = db.lastError;
  AppendDbLog(failureLog + *error);
  db.RollbackTransaction();
  return false;
}

}  // namespace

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

MyThread::MyThread(wxEvtHandler* sink, bool update, const wxString& database,
                   std::shared_ptr<DbWorkerControl> control)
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

wxString MyThread::FailureOf(const SQLData& db, const wxString& error, const wxString& lasting) const {
  const wxString text = RunFailureText(db, update_, error);
  const wxString after = lasting.empty() ? wxString() : " " + lasting;
  if (!control_->StopRequested()) {
    return lasting.empty() ? text : veldrix::FailureText(_("Aktualizacji bazy nie dokończono.") + after, text);
  }
  return veldrix::FailureText(
      (update_ ? _("Aktualizację bazy przerwano, bo serwer bazy danych nie odpowiadał.")
               : _("Tworzenie struktury bazy przerwano, bo serwer bazy danych nie odpowiadał.")) + after,
      text);
}

void MyThread::RunCreate() {
  const bool sqlite = SameEngine(engine_, "SQLite");
  wxString file;
  {
    SQLData location(database_);
    file = location.GetServer();
  }
  const bool fileExisted = sqlite && wxFileName::FileExists(file);

  bool resetNeeded = false;
  if (fileExisted || SameEngine(engine_, "SQL Server")) {
    SQLData check(database_);
    if (check.IniciujBazeDanych()) {
      bool hasBase = false;
      bool hasVersion = false;
      wxString probeError;
      // A base table without its row is a create that never finished (every CREATE
      // of a MySQL run stays): completed, the tables that are there kept.
      const bool probed = ProbeTable(&check, "baza", &hasBase, &probeError) &&
                          (!hasBase || CheckedRead(&check, &probeError,
                                                   [&] { hasVersion = check.IsExistsData("select 1 from baza"); }));
      check.ZamknijBazeDanych();
      if (!probed) {
        // Unknown is not "no table": nothing is created over the database or reset in it.
        AppendDbLog("Create: cannot tell whether the database holds the base table: " + probeError);
        Send(DbWorkerProgressEnd,
             FailureOf(check, _("Nie udało się sprawdzić struktury bazy danych:\n") + probeError),
             DbWorkerError);
        return;
      }
      if (hasVersion) {
        AppendDbLog("Create skipped: DB already contains base table.");
        Send(DbWorkerProgressEnd, _("Baza danych już istnieje. Pomijam tworzenie."), DbWorkerInformation);
        return;
      }
      if (sqlite) {
        AppendDbLog("Create: DB file exists without base table; completing schema.");
      } else if (hasBase) {
        // Under a base table nothing is reset: the tables there may hold rows.
        AppendDbLog("Create: SQL Server database has a base table without its row; completing schema.");
      } else {
        AppendDbLog("Create: SQL Server database exists without base table; resetting known Veldrix tables.");
        resetNeeded = true;
      }
    }
  }

  const wxString createPath = ProgramScriptPath("baza.json");
  AppendDbLog("Create: loading script '" + createPath + "'");
  BazaSkrypt script;
  int code = LoadCreateScript(engine_, createPath, &script);
  if (code == ScriptLoaded) code = LoadModuleCreateScripts(engine_, ModulesFolder(), "baza.json", &script);
  if (code != ScriptLoaded) {
    const wxString text = CreateLoadErrorText(code);
    AppendDbLog("Create: script load failed: " + text);
    Send(DbWorkerProgressEnd, text, DbWorkerError);
    return;
  }
  if (script.GetCount() == 0) {
    const wxString text = _("Plik baza.json nie zawiera polecen SQL (GetCount()==0).");
    AppendDbLog("Create: " + text);
    Send(DbWorkerProgressEnd, text, DbWorkerError);
    return;
  }
  // Every table and view before any row, the modules' too: on MySQL each CREATE
  // commits the rows before it, so a run cut among the modules' tables would leave
  // the version row of a structure that is not whole. So a database whose base
  // table holds no row is one a later run completes.
  std::vector<size_t> order(script.GetCount());
  std::iota(order.begin(), order.end(), size_t{0});
  const auto rank = [&script](size_t i) {
    return script.kinds[i] == ScriptStatementTable ? 0 : script.kinds[i] == ScriptStatementView ? 1 : 2;
  };
  std::stable_sort(order.begin(), order.end(), [&rank](size_t a, size_t b) { return rank(a) < rank(b); });

  if (resetNeeded) {
    SQLData resetDb(database_);
    resetDb.SetServerWaits(ServerWaits());
    wxString text;
    bool reset = false;
    if (resetDb.IniciujBazeDanych()) {
      reset = ResetSqlServerPartialSchema(&resetDb, &script, &text);
    }
    if (!reset) {
      if (text.empty()) text = resetDb.lastError;
      if (text.empty()) text = _("Nie udało się wyczyścić niedokończonego schematu SQL Server.");
      AppendDbLog("Create: SQL Server partial schema reset failed: " + text);
      Send(DbWorkerProgressEnd, text, DbWorkerError);
      return;
    }
    resetDb.ZamknijBazeDanych();
    AppendDbLog("Create: SQL Server partial schema reset finished.");
  }

  // A new SQLite file is built under a name of this run's own and moved into place
  // after the commit: a run that is killed half-way leaves no file the program
  // would open as its database, only a leftover that a later run clears, and two
  // runs at once never build in the same file.
  const bool buildAside = sqlite && !fileExisted && !file.empty();
  wxString workFile;
  if (buildAside) {
    const wxString folder = wxFileName(file).GetPath();
    std::vector<wxString> leftovers;
    const int fd = veldrix::CreateWorkFile(folder, CreationWorkPrefix(file), &workFile, &leftovers);
    const int failure = errno;
    for (const wxString& left : leftovers) AppendDbLog("Create: removed the work file of an earlier run: " + left);
    if (fd < 0) {
      AppendDbLog("Create: cannot create a work file beside " + file + ": " + std::strerror(failure));
      Send(DbWorkerProgressEnd, DatabaseFileFailureText(file, failure), DbWorkerError);
      return;
    }
    ::close(fd);
  }

  wxString error;
  bool failed = false;
  {
    SQLData db(buildAside ? workFile : database_);
    db.SetServerWaits(RunWaits(engine_));  // as for an upgrade
    db.IniciujBazeDanych();
    StructureGuard guard;
    DatabaseObjects before;
    bool transactionOpen = ReadObjectsBefore(db, script, &before, &error) &&
                           BeginGuard(db, guard, &before, "Create: ", &error) &&
                           BeginRunTransaction(db, "Create: ", &error);
    failed = !transactionOpen || !guard.NoteSession(&db, &error);

    const int count = static_cast<int>(script.GetCount());
    const int step = DbWorkerProgressEnd / count;
    int acc = 0;
    for (int n = 0; n < count && !failed; ++n) {
      const size_t i = order[static_cast<size_t>(n)];
      if (StopRequested()) {
        AppendDbLog("Create interrupted (shutdown/TestDestroy). Rolling back.");
        error = _("Operacja przerwana.");
        failed = true;
        break;
      }
      acc = (n == count - 1) ? DbWorkerProgressEnd - 1 : acc + step;
      Send(acc, wxString(), DbWorkerStatus);

      const wxString& name = script.names[i];
      const int kind = script.kinds[i];
      if (kind == ScriptStatementTable) {
        bool exists = false;
        wxString probeError;
        if (!ProbeTable(&db, name, &exists, &probeError)) {
          error = StatementErrorText(name, probeError, TableExistsSql(engine_, name));
          AppendDbLog("Create: cannot tell whether table '" + name + "' exists: " + probeError);
          failed = true;
          break;
        }
        if (exists) {
          AppendDbLog("Create: table already exists, skipping '" + name + "'");
          guard.Kept(name);
          continue;
        }
      }
      const wxString text =
          guard.Prepare(FillStatementPlaceholders(name, script.sql[i], kind, script.version, wxString()));
      wxString table, column;
      if (AddColumnAlreadyExists(&db, text, &table, &column)) {
        AppendDbLog("Create: column already exists, skipping '" + table + "." + column + "'");
        continue;
      }
      wxString failure;
      if (!guard.BeforeSend(&db, &failure) || db.InsertData(failure, text) < 0) {
        guard.Failed(db);
        error = StatementErrorText(name, failure, text);
        AppendDbLog("Create: SQL error in '" + name + "': " + failure);
        failed = true;
        break;
      }
      veldrix::CrashPoint("database creation statement");
    }

    if (!failed) {
      AppendDbLog("Create: applying update script '" + ProgramScriptPath("baza_aktualizacja.json") + "'");
      UpdateScriptList steps;
      int statements = 0;
      code = LoadAllUpdateScripts(engine_, &steps, &statements);
      if (code != ScriptLoaded) {
        error = UpdateLoadErrorText(code);
        AppendDbLog("Create: update script load failed: " + error);
        failed = true;
      }
      for (size_t s = 0; s < steps.size() && !failed; ++s) {
        const BazaSkrypt& upgrade = *steps[s];
        double base = 0;
        if (!StepBase(db, upgrade, script.version, "Create: ", &base, &error)) {
          failed = true;
          break;
        }
        if (!VersionAbove(upgrade.version, base)) continue;
        for (size_t i = 0; i < upgrade.GetCount() && !failed; ++i) {
          failed = !RunUpgradeStatement(db, guard, upgrade, i, &transactionOpen, "Create: SQL update error in '",
                                        "Create: update column already exists, skipping '", &error);
        }
      }
    }

    // The statement that hit a full disk is not what the user can mend.
    if (failed && db.LastFailureCause() == FailureCause::DiskFull) error = DatabaseFileFailureText(file, ENOSPC);
    if (failed) {
      if (transactionOpen) db.RollbackTransaction();
    } else if (transactionOpen) {
      failed = !Commit(db, guard, "Create: commit failed: ", &error);
    }
    if (failed) {
      const bool connectionLost = db.LastConnectionFailure() != ConnectionFailure::None;
      error = FailureOf(db, error);
      db.ZamknijBazeDanych();
      // Where each CREATE committed at once the rollback took none of it away, and
      // where an answer was lost only the server knows what it made.
      wxString dropFailure;
      watch_->NoteCleaningUp(true);
      const wxString lead = guard.Undo(database_, connectionLost, &dropFailure);
      watch_->NoteCleaningUp(false);
      if (guard.LeftDatabaseEmpty()) control_->NoteLeftEmpty();
      // The clean-up often meets what failed the run: a failure with the server's
      // text already told (its last paragraph, below any lead) is not told again.
      const size_t server = dropFailure.rfind("\n\n");
      if (!error.Contains(server == wxString::npos ? dropFailure : dropFailure.Mid(server + 2))) {
        error += "\n\n" + dropFailure;
      }
      if (!lead.empty()) error = veldrix::FailureText(lead, error);
    }
    db.ZamknijBazeDanych();
  }

  bool builtElsewhere = false;
  if (!failed && buildAside) {
    wxString moveError;
    if (!veldrix::MoveWithoutReplacing(workFile, file, &builtElsewhere, &moveError)) {
      AppendDbLog("Create: cannot move the new database file into place: " + moveError);
      error = _("Nie udało się zapisać pliku bazy danych: ") + file;
      failed = true;
    }
  }

  if (builtElsewhere) {
    // Another run finished first; its database stays, this run's copy goes.
    RemoveSqliteFiles(workFile);
    AppendDbLog("Create skipped: another run has created the database meanwhile.");
    Send(DbWorkerProgressEnd, _("Baza danych już istnieje. Pomijam tworzenie."), DbWorkerInformation);
    return;
  }
  if (failed) {
    if (buildAside) {
      AppendDbLog(RemoveSqliteFiles(workFile) ? "Create rollback: DB file removed."
                                              : "Create rollback: failed to remove DB file.");
    }
    Send(DbWorkerProgressEnd, error.empty() ? _("Wystąpił błąd podczas tworzenia bazy.") : error, DbWorkerError);
    return;
  }
  AppendDbLog("Create success.");
  Send(DbWorkerProgressEnd, _("Baza danych została utworzona."), DbWorkerInformation);
}

void MyThread::RunUpdate() {
  {
    SQLData location(database_);
    if (SameEngine(engine_, "SQLite") && !wxFileName::FileExists(location.GetServer())) {
      const wxString text = _("Nie znaleziono pliku bazy danych do aktualizacji.");
      AppendDbLog("Update: " + text);
      Send(DbWorkerProgressEnd, text, DbWorkerError);
      return;
    }
  }

  AppendDbLog("Update: loading script '" + ProgramScriptPath("baza_aktualizacja.json") + "'");
  UpdateScriptList steps;
  int statements = 0;
  const int code = LoadAllUpdateScripts(engine_, &steps, &statements);
  if (code != ScriptLoaded) {
    const wxString text = UpdateLoadErrorText(code);
    AppendDbLog("Update: script load failed: " + text);
    Send(DbWorkerProgressEnd, text, DbWorkerError);
    return;
  }
  if (statements == 0) {
    AppendDbLog(wxString::FromUTF8("Update: no statements to execute (iAktIlość==0)."));
    Send(DbWorkerProgressEnd, wxString(), DbWorkerEndedQuietly);
    return;
  }

  SQLData db(database_);
  db.SetServerWaits(RunWaits(engine_));
  db.IniciujBazeDanych();
  StructureGuard guard;
  wxString error;
  if (!BeginGuard(db, guard, nullptr, "Update: ", &error)) {
    db.ZamknijBazeDanych();
    Send(DbWorkerProgressEnd, error, DbWorkerError);
    return;
  }
  db.InsertData(guard.Prepare(
      "CREATE TABLE IF NOT EXISTS baza_modul (modul VARCHAR(100) PRIMARY KEY, wersja REAL NOT NULL DEFAULT 0)"));
  double dbVersion = 0;
  db.ClearError();
  ReadDatabaseVersion(&db, &dbVersion);
  if (db.errorFlag) {
    // Read as 0, every step would look due again.
    AppendDbLog("Update: the database version could not be read: " + db.lastError);
    const wxString text = ReadFailureText(db, _("Wystąpił błąd podczas aktualizacji bazy."));
    Send(DbWorkerProgressEnd, FailureOf(db, text), DbWorkerError);
    return;
  }
  AppendDbLog("Update: current database version " + FormatVersionFixed(dbVersion, 4));

  auto stop = [&] {
    db.ZamknijBazeDanych();
    Send(DbWorkerProgressEnd, FailureOf(db, error), DbWorkerError);
  };
  for (const auto& upgrade : steps) {
    wxString failure;
    if (!AdoptExistingModuleSchema(&db, upgrade->module, dbVersion, &failure)) {
      AppendDbLog("Update: module '" + upgrade->module + "' could not be adopted: " + failure);
      error = ModuleVersionFailureText(upgrade->module, failure);
      stop();
      return;
    }
  }
  int pending = 0;
  for (const auto& upgrade : steps) {
    double base = 0;
    if (!StepBase(db, *upgrade, dbVersion, "Update: ", &base, &error)) {
      stop();
      return;
    }
    if (VersionAbove(upgrade->version, base)) pending += static_cast<int>(upgrade->GetCount());
  }
  if (pending == 0) {
    db.ZamknijBazeDanych();
    Send(DbWorkerProgressEnd, wxString(), DbWorkerEndedQuietly);
    return;
  }

  bool transactionOpen = BeginRunTransaction(db, "Update: ", &error);
  bool failed = !transactionOpen;
  LastingChanges lasting(engine_);
  const int step = DbWorkerProgressEnd / pending;
  int done = 0;
  int acc = 0;
  for (size_t s = 0; s < steps.size() && !failed; ++s) {
    const BazaSkrypt& upgrade = *steps[s];
    double base = 0;
    if (!StepBase(db, upgrade, dbVersion, "Update: ", &base, &error)) {
      if (transactionOpen) db.RollbackTransaction();
      transactionOpen = false;
      failed = true;
      break;
    }
    if (!VersionAbove(upgrade.version, base)) continue;
    const wxString progressText = _("Aktualizacja bazy do wersji: ") + FormatVersionFixed(upgrade.version, 2);
    for (size_t i = 0; i < upgrade.GetCount(); ++i) {
      ++done;
      if (StopRequested()) {
        AppendDbLog("Update interrupted (shutdown/TestDestroy). Rolling back.");
        if (transactionOpen) db.RollbackTransaction();
        transactionOpen = false;
        error = _("Operacja przerwana.");
        failed = true;
        break;
      }
      acc = (done >= pending) ? DbWorkerProgressEnd - 1 : acc + step;
      Send(acc, progressText, DbWorkerStatus);

      if (!RunUpgradeStatement(db, guard, upgrade, i, &transactionOpen, "Update: SQL error in '",
                               "Update: column already exists, skipping '", &error, &lasting)) {
        // A failed foreign-key switch has left no transaction to roll back.
        if (transactionOpen) db.RollbackTransaction();
        transactionOpen = false;
        failed = true;
        break;
      }
    }
  }
  if (!failed && transactionOpen) failed = !Commit(db, guard, "Update: commit failed: ", &error);
  db.ZamknijBazeDanych();

  if (failed) {
    if (error.empty()) error = _("Wystąpił błąd podczas aktualizacji bazy.");
    Send(DbWorkerProgressEnd, FailureOf(db, error, lasting.Text()), DbWorkerError);
    return;
  }
  AppendDbLog("Update success.");
  Send(DbWorkerProgressEnd, _("Aktualizacja zakończona pomyślnie."), DbWorkerInformation);
}

MyThread* StartDbWorker(wxEvtHandler* sink, bool update, const wxString& database,
                        std::shared_ptr<DbWorkerControl> control) {
  auto* thread = new MyThread(sink, update, database, std::move(control));
  return veldrix::StartWorker(thread) == wxTHREAD_NO_ERROR ? thread : nullptr;
}
