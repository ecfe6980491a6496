// What the create and the upgrade runs of the database worker share: the scripts'
// places, the run's connection and transaction, the structure lock, the texts of
// a failed statement and of a file that cannot be written. Only the worker's own
// files include it.
#pragma once

#include "db/connection_info.h"
#include "dbsetup/baza_skrypt.h"
#include "dbsetup/structure_guard.h"

#include <wx/string.h>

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

// The waits of the run's own connection.
ServerWaits RunWaits(const wxString& engine);

// The text of a failed run: a SQLite file held by another program (or copy) for
// the whole lock bound is told as such, whatever statement met it.
wxString RunFailureText(const SQLData& db, bool update, const wxString& error);

// Takes the structure lock and opens the run's transaction (on PostgreSQL the lock
// is the transaction's). false with *error where it could not; *busy then says
// that another workstation holds the lock, and *error says so whole.
bool StartRun(SQLData& db, bool update, int idleSeconds, bool* transactionOpen, bool* busy, wxString* error);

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
// (and a log line) when it could not.
bool BeginGuard(SQLData& db, StructureGuard& guard, const DatabaseObjects* before, const wxString& logPrefix,
                wxString* error);

// Commits the run's transaction. A commit that fails (disk full, a file locked by
// another process) is rolled back and reported, never taken for a finished run.
// *unknown: its answer was lost and the server could not tell what became of it.
bool CommitRun(SQLData& db, const wxString& failureLog, wxString* error, bool* unknown);

// On MySQL, after a statement that committed the run's transaction: the next one,
// on the same session (SQLData never replaces one that holds the structure lock),
// which must still hold the lock, since a statement may have let it go. false with
// *failure where it could not begin or the lock is gone.
bool BeginAgain(SQLData& db, bool* transactionOpen, wxString* failure);

// A statement of an upgrade step, or of a create's steps, as it runs.
struct StepStatement {
  SQLData& db;
  StructureGuard& guard;
  bool* transactionOpen;
  // The upgrade's record of what stays, null in a create; with it, on MySQL, what
  // the transaction holds is committed before a statement that commits itself, and
  // a transaction begun again after it, so that what stays is known.
  LastingChanges* lasting;
  // A create's: what the database held before it (a CREATE TABLE of a table made
  // since is not passed over); null in an upgrade.
  const DatabaseObjects* before;
  const wxString logPrefix;  // "Create: " or "Update: "
  const wxString errorLog;   // begins the log line of a failed statement
};

// Runs statement i of the step: placeholders filled, the SQLite foreign-key switch
// run between transactions, an ADD COLUMN of a column that is there, and a CREATE
// TABLE of a program table that is there, skipped. false with *error when it failed.
bool RunStepStatement(StepStatement& run, const BazaSkrypt& step, size_t i, wxString* error);

// A row of a create: where its table was there before the run (a completion), a row
// whose unique key is taken is kept as it is, *present telling it. 0 done, -1
// failed with the reason in *failure.
int InsertKeepingRows(SQLData& db, const DatabaseObjects& before, const wxString& sql, wxString* failure,
                      bool* present);

// Whether a step's statement records a version: the program's "baza" or a
// module's "baza_modul".
bool IsVersionStatement(const BazaSkrypt& step, size_t i);
