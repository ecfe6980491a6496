// The upgrade run of the database worker: every upgrade step above the database's
// recorded versions, in one transaction where the engine keeps changes of the
// structure in one (on MySQL each such change commits at once, and the box of a
// failed run names what stays).
#include "app/common/failure_notice.h"
#include "app/common/i18n.h"
#include "dbsetup/append_db_log.h"
#include "dbsetup/database_probe.h"
#include "dbsetup/db_worker.h"
#include "dbsetup/database_objects.h"
#include "dbsetup/db_worker_run.h"
#include "dbsetup/lasting_changes.h"
#include "dbsetup/schema_checks.h"
#include "dbsetup/schema_version.h"
#include "sqldata/save_failure_text.h"
#include "sqldata/sql_data.h"

#include <wx/filename.h>

#include <cerrno>

namespace {

// A SQLite file the user may not write: named, with what to do.
wxString ReadOnlyFileText(const wxString& file, const wxString& cause) {
  return veldrix::FailureText(
      wxString::Format(_("Nie zaktualizowano bazy, bo plik bazy danych „%s” jest tylko do odczytu; niczego w nim nie "
                         "zmieniono. Nadaj prawo zapisu do tego pliku i do jego katalogu (albo otwórz bazę jako "
                         "użytkownik, który je ma) i uruchom „Aktualizuj” ponownie."),
                       file),
      cause);
}

}  // namespace

void MyThread::RunUpdate() {
  const bool sqlite = SameEngine(engine_, "SQLite");
  wxString file;
  {
    SQLData location(database_);
    file = location.GetServer();
    if (sqlite && !wxFileName::FileExists(file)) {
      EndFailed("Update: ", _("Nie znaleziono pliku bazy danych do aktualizacji."));
      return;
    }
  }

  AppendDbLog("Update: loading script '" + ProgramScriptPath("baza_aktualizacja.json") + "'");
  UpdateScriptList steps;
  int statements = 0;
  const int code = LoadAllUpdateScripts(engine_, &steps, &statements);
  if (code != ScriptLoaded) {
    EndFailed("Update: script load failed: ", UpdateLoadErrorText(code));
    return;
  }
  if (statements == 0) {
    AppendDbLog(wxString::FromUTF8("Update: no statements to execute (iAktIlość==0)."));
    Send(DbWorkerProgressEnd, wxString(), DbWorkerEndedQuietly);
    return;
  }

  LockWaits locks = Locks();
  SQLData db(database_);
  db.SetServerWaits(locks.RunConnection());
  wxString error;
  if (!db.IniciujBazeDanych() && sqlite) {
    // The open's own text names what keeps the file from being written.
    AppendDbLog("Update: cannot open the database: " + db.lastError);
    Send(DbWorkerProgressEnd,
         veldrix::FailureText(_("Nie udało się otworzyć bazy danych do aktualizacji; niczego w niej nie zmieniono."),
                              db.ErrorReason()),
         DbWorkerError);
    return;
  }
  StructureGuard guard;
  LastingChanges lasting;
  bool transactionOpen = false;
  bool busy = false;
  bool statementFailed = false;
  // The version is read under the structure lock, in the run's transaction: read
  // before another run's commit, it would run that run's steps once more.
  bool failed = !StartRun(db, true, &transactionOpen, &busy, &error) ||
                !BeginGuard(db, guard, nullptr, AlteredByStepsColumns(), "Update: ", &error);
  if (busy) control_->NoteRefusedBusy(StoredVersion(db));
  if (!failed) locks.Follow(db);
  const AlteredByStepsColumns altered = ColumnsStepsAlter(steps);
  StepRun run{db, guard, locks, &transactionOpen, altered, nullptr, "Update: ", "Update: SQL error in '"};
  // An older database gets the table of the modules' versions; asked for where it
  // is there, a login that may not create tables would be refused.
  bool moduleVersions = false;
  wxString probeFailure;
  if (!failed && !ProbeTable(&db, "baza_modul", &moduleVersions, &probeFailure)) {
    error = veldrix::FailureText(_("Nie udało się odczytać tabel bazy danych; niczego w niej nie zmieniono."),
                                 probeFailure);
    failed = true;
  }
  if (!failed && !moduleVersions) {
    BazaSkrypt modules;
    modules.Add("baza_modul_tabela",
                "CREATE TABLE IF NOT EXISTS baza_modul (modul VARCHAR(100) PRIMARY KEY, wersja REAL NOT NULL DEFAULT 0)",
                ScriptStatementUpdate);
    statementFailed = failed = !RunUpgradeStatement(run, lasting, modules, 0, &error);
  }
  double dbVersion = 0;
  bool versionRead = false;
  if (!failed) {
    db.ClearError();
    ReadDatabaseVersion(&db, &dbVersion);
    if (db.errorFlag) {
      // Read as 0, every step would look due again.
      AppendDbLog("Update: the database version could not be read: " + db.lastError);
      error = ReadFailureText(db, _("Wystąpił błąd podczas aktualizacji bazy."));
      failed = true;
    } else {
      versionRead = true;
      AppendDbLog("Update: current database version " + FormatVersionFixed(dbVersion, 4));
    }
  }
  for (size_t s = 0; s < steps.size() && !failed; ++s) {
    wxString failure;
    if (!AdoptExistingModuleSchema(&db, steps[s]->module, dbVersion, &failure)) {
      AppendDbLog("Update: module '" + steps[s]->module + "' could not be adopted: " + failure);
      error = ModuleVersionFailureText(steps[s]->module, failure);
      failed = true;
    }
  }
  int pending = 0;
  for (size_t s = 0; s < steps.size() && !failed; ++s) {
    double base = 0;
    failed = !StepBase(db, *steps[s], dbVersion, "Update: ", &base, &error);
    if (!failed && VersionAbove(steps[s]->version, base)) pending += static_cast<int>(steps[s]->GetCount());
  }

  const int step = DbWorkerProgressEnd / std::max(pending, 1);
  int done = 0;
  int acc = 0;
  for (size_t s = 0; s < steps.size() && !failed && pending > 0; ++s) {
    const BazaSkrypt& upgrade = *steps[s];
    double base = 0;
    if (!StepBase(db, upgrade, dbVersion, "Update: ", &base, &error)) {
      failed = true;
      break;
    }
    if (!VersionAbove(upgrade.version, base)) continue;
    lasting.StepBegins(s);
    const wxString progressText = _("Aktualizacja bazy do wersji: ") + FormatVersionFixed(upgrade.version, 2);
    for (size_t i = 0; i < upgrade.GetCount() && !failed; ++i) {
      ++done;
      if (StopRequested()) {
        AppendDbLog("Update interrupted (shutdown/TestDestroy). Rolling back.");
        error = _("Operacja przerwana.");
        statementFailed = failed = true;
        break;
      }
      acc = (done >= pending) ? DbWorkerProgressEnd - 1 : acc + step;
      Send(acc, progressText, DbWorkerStatus);
      statementFailed = failed = !RunUpgradeStatement(run, lasting, upgrade, i, &error);
    }
  }
  bool commitUnknown = false;
  if (!failed && transactionOpen) {
    failed = !CommitRun(db, "Update: commit failed: ", &error, &commitUnknown);
    transactionOpen = false;
    if (commitUnknown) lasting.CommitLost();
  }
  // What failed is read before the rollback, which may fail on its own.
  const wxString heldFile = failed ? RunFailureText(db, true, wxString()) : wxString();
  const bool diskFull = sqlite && db.LastFailureCause() == FailureCause::DiskFull;
  if (failed && transactionOpen) db.RollbackTransaction();

  if (!failed && pending == 0) {
    db.ZamknijBazeDanych();
    Send(DbWorkerProgressEnd, wxString(), DbWorkerEndedQuietly);
    return;
  }
  if (failed) {
    const wxString cause = error.empty() ? _("Wystąpił błąd podczas aktualizacji bazy.") : error;
    wxString text;
    if (busy) {
      text = cause;
    } else if (sqlite && db.IsReadOnlyFile()) {
      text = ReadOnlyFileText(file, db.ErrorReason());
    } else if (diskFull) {
      text = DatabaseFileFailureText(file, ENOSPC);
    } else if (!heldFile.empty()) {
      text = heldFile;
    } else {
      const wxString stays = lasting.Text();
      const bool stopped = control_->StopRequested();
      // What keeps the run from going on, and what to do about it.
      const wxString then = !locks.Told().empty() ? locks.Told()
                            : stopped             ? wxString()
                                                  : _("Usuń przyczynę błędu opisaną niżej i uruchom „Aktualizuj” "
                                                      "ponownie.");
      wxString lead;
      if (!stays.empty()) {
        lead = (stopped ? stays : _("Aktualizacji bazy nie dokończono.") + " " + stays) +
               (locks.Told().empty() ? wxString() : " " + locks.Told());
      } else if (stopped || statementFailed) {
        // The run's transaction went whole: the database is as it was.
        const wxString same = versionRead ? " " + wxString::Format(_("Baza ma nadal wersję %s."),
                                                                   FormatSchemaVersion(dbVersion))
                                          : wxString();
        lead = (stopped ? _("Niczego w bazie nie zmieniono.")
                        : _("Aktualizacji bazy nie dokończono i niczego w niej nie zmieniono.")) +
               same + (then.empty() ? wxString() : " " + then);
      }
      text = FailureOf(db, cause, lead, locks.StoppedAWait());
    }
    db.ZamknijBazeDanych();
    Send(DbWorkerProgressEnd, text, DbWorkerError);
    return;
  }
  db.ZamknijBazeDanych();
  AppendDbLog("Update success.");
  Send(DbWorkerProgressEnd, _("Aktualizacja zakończona pomyślnie."), DbWorkerInformation);
}
