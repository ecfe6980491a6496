// What the create and the upgrade runs of the database worker share: the scripts'
// places, the run's connection and transaction, the structure lock, the statements
// of the steps, the texts of a failed statement and of a file that cannot be
// written. Only the worker's own files include it.
#pragma once

#include "db/connection_info.h"
#include "dbsetup/baza_skrypt.h"
#include "dbsetup/database_objects.h"
#include "dbsetup/lock_waits.h"
#include "dbsetup/structure_guard.h"

#include <wx/string.h>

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

// One statement of a step's text named name, its placeholders filled, as the run
// has it (*text: guarded), or why it is not to run. Failed with *error.
StepAction PrepareStepStatement(StepRun& run, const wxString& name, const wxString& filled, wxString* text,
                                wxString* error);

// Whether a statement, run again, passes over what is there: a column it adds, an
// index or trigger it makes (logged after logPrefix).
bool AlreadyThere(SQLData& db, const wxString& statement, const wxString& logPrefix);

// Runs statement i of an upgrade's step, each statement of its text alone,
// recording in lasting what stays of it. false with *error when it failed.
bool RunUpgradeStatement(StepRun& run, LastingChanges& lasting, const BazaSkrypt& step, size_t i, wxString* error);

// Ends a statement that failed: the guard told, the text and the log line of it.
void StatementFailed(StepRun& run, const wxString& name, const wxString& failure, const wxString& text,
                     wxString* error);
