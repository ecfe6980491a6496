// What the create and the upgrade runs of the database worker share: the scripts'
// places, the run's connection and transaction, the structure lock, the bounded
// wait for another session's lock, the statements of the steps, the texts of a
// failed statement and of a file that cannot be written. Only the worker's own
// files include it.
#pragma once

#include "db/connection_info.h"
#include "dbsetup/baza_skrypt.h"
#include "dbsetup/database_objects.h"
#include "dbsetup/structure_guard.h"

#include <wx/string.h>

#include <chrono>
#include <functional>

class SQLData;
class LastingChanges;

wxString ProgramScriptPath(const wxString& name);
wxString ModulesFolder();

// What a failed statement reports: its name, the engine's error and the SQL.
wxString StatementErrorText(const wxString& name, const wxString& error, const wxString& sql);

// Why the database file could not be written at `file`, from the system's error
// number, with what to do.
wxString DatabaseFileFailureText(const wxString& file, int code);

wxString UpdateLoadErrorText(int code);

// The upgrade steps of the program and of every module folder, in the order in
// which they are applied.
int LoadAllUpdateScripts(const wxString& engine, UpdateScriptList* steps, int* statements);

// The waits of the run's own connection; the server ends its session, and frees
// the structure lock, once the program has been silent in it for idleSeconds.
ServerWaits RunWaits(const wxString& engine, int idleSeconds);

// The text of a failed run: a SQLite file held by another program (or copy) for
// the whole lock bound is told as such, whatever statement met it.
wxString RunFailureText(const SQLData& db, bool update, const wxString& error);

// Takes the structure lock and opens the run's transaction (on PostgreSQL the lock
// is the transaction's). false with *error where it could not; *busy then says that
// another workstation holds the lock, and *error says so whole.
bool StartRun(SQLData& db, bool update, bool* transactionOpen, bool* busy, wxString* error);

// The version the database has stored, as the user reads it; empty where none
// could be read.
wxString StoredVersion(SQLData& db);

// That the version a module has recorded could not be read: the run is given up.
wxString ModuleVersionFailureText(const wxString& module, const wxString& failure);

// The version an upgrade step is compared with: programVersion for the program's
// own steps, the module's recorded one for a module's. false with *error (and a
// log line) when the module's version could not be read.
bool StepBase(SQLData& db, const BazaSkrypt& step, double programVersion, const wxString& logPrefix, double* base,
              wxString* error);

// Reads what the guard needs before the run changes anything; false with *error
// (and a log line) when it could not. altered: the columns the steps alter.
bool BeginGuard(SQLData& db, StructureGuard& guard, const DatabaseObjects* before,
                const AlteredByStepsColumns& altered, const wxString& logPrefix, wxString* error);

// Commits the run's transaction. A commit that fails (disk full, a file locked by
// another process) is rolled back and reported, never taken for a finished run.
// *unknown: its answer was lost and the server could not tell what became of it.
bool CommitRun(SQLData& db, const wxString& failureLog, wxString* error, bool* unknown);

// On MySQL, after a statement that committed the run's transaction: the next one,
// on the same session (SQLData never replaces one that holds the structure lock),
// which must still hold the lock, since a statement may have let it go. false with
// *failure where it could not begin or the lock is gone.
bool BeginAgain(SQLData& db, bool* transactionOpen, wxString* failure);

// A run's statement that waits for another session's lock of a table (or of its
// definition) gives the wait up after one try (kDbWorkerLockTryMs) and is tried again
// until the run's bound has passed: another client's read queued behind it waits
// one try at most, and a workstation gone meanwhile holds the database no longer.
// Each try is undone alone (SQLData::ChangeUndoable); the user's stop ends them.
class LockWaits {
 public:
  // waiting(text) is told when the tries begin, and with an empty text once the
  // statement went through after all.
  LockWaits(bool update, int boundSeconds, std::function<bool()> stopped,
            std::function<void(const wxString&)> waiting);

  // Runs attempt (whether the statement went through) until it did, it failed
  // otherwise, or the bound passed; sql names the table waited for.
  bool Run(SQLData& db, const wxString& sql, const std::function<bool()>& attempt);
  // After Run gave up waiting: which table, who holds it where the server tells,
  // and to try again once that session is done; empty otherwise.
  const wxString& Told() const { return told_; }

 private:
  // Whether a try that waited out its bound may be tried again: on MySQL a change
  // of rows only where the server undoes the statement alone
  // (innodb_rollback_on_timeout off), not the transaction.
  bool Retries(SQLData& db, const wxString& sql);

  const bool update_;
  const std::chrono::seconds bound_;
  std::function<bool()> stopped_;
  std::function<void(const wxString&)> waiting_;
  int statementAlone_ = -1;  // MySQL's answer, once read
  wxString told_;
};

// Whether a CREATE TABLE (sql) finds its table there as the program's, to be passed
// over: one the database held before the run (in a create; any in an upgrade, before
// null), standing now (a step of the run may have dropped it) with every column the
// CREATE gives but those the steps alter. false with *error where the catalogue
// could not be read.
bool TableThere(SQLData& db, const wxString& sql, const DatabaseObjects* before, const AlteredByStepsColumns& altered,
                bool* there, wxString* error);

// Whether a step's statement records a version: the program's "baza" or a
// module's "baza_modul".
bool IsVersionStatement(const BazaSkrypt& step, size_t i);

// The statements of a run's steps, on its connection and transaction.
struct StepRun {
  SQLData& db;
  StructureGuard& guard;
  LockWaits& locks;
  bool* transactionOpen;
  const AlteredByStepsColumns& altered;
  const DatabaseObjects* before;  // a create's: what the database held before it; null in an upgrade
  const wxString logPrefix;       // "Create: " or "Update: "
  const wxString errorLog;        // begins the log line of a failed statement
};

enum class StepAction {
  Run,       // *text is to run
  Skip,      // what it makes is there: a program table, a column
  Switched,  // the SQLite foreign-key switch, run between two transactions
  Failed,
};

// Statement i of the step as the run has it (*text: placeholders filled, guarded),
// or why it is not to run. Failed with *error.
StepAction PrepareStepStatement(StepRun& run, const BazaSkrypt& step, size_t i, wxString* text, wxString* error);

// Runs statement i of an upgrade's step, recording in lasting what stays of it.
// false with *error when it failed.
bool RunUpgradeStatement(StepRun& run, LastingChanges& lasting, const BazaSkrypt& step, size_t i, wxString* error);

// Ends a statement that failed: the guard told, the text and the log line of it.
void StatementFailed(StepRun& run, const wxString& name, const wxString& failure, const wxString& text,
                     wxString* error);
