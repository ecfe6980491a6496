// What the database worker needs on a server to build the structure whole: on
// MySQL/MariaDB each table it creates in utf8mb4, whatever the database's default;
// on MySQL/MariaDB and PostgreSQL a record of what a create run made, so that a
// run that failed, its answers lost or its connection given up included, leaves
// nothing of itself (every CREATE on MySQL commits at once, out of the run's
// rollback, and a lost answer leaves open what the server did). On the other
// engines a guard lets every statement through as written.
#pragma once

#include "dbsetup/database_objects.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <map>

class SQLData;

// The name a statement "CREATE [OR REPLACE] ... TABLE|VIEW [IF NOT EXISTS] name"
// creates, with *view telling which, in *columnsEnd the index just past the
// table's column list (npos where it has none) and in *plain the statement without
// OR REPLACE and IF NOT EXISTS. Empty for any other statement, and for a temporary
// table or one of another schema.
wxString CreatedObjectName(const wxString& sql, bool* view = nullptr, size_t* columnsEnd = nullptr,
                           wxString* plain = nullptr);

// A CREATE as the guard runs it: with fresh, as a plain CREATE (see above); a table
// that names no character set or collation of its own gets tableOption after its
// column list. Any other statement as written.
wxString GuardedCreate(const wxString& sql, bool fresh, const wxString& tableOption);

// The columns a CREATE TABLE statement gives its table, as written there (no
// constraint lines); none for any other statement.
wxArrayString CreatedTableColumns(const wxString& sql);

class StructureGuard {
 public:
  // Reads the database's default character set (MySQL) and, with before (what the
  // database held when the create run began), records what the run makes. false
  // with *error when the read failed: the run must not start then, for it could
  // not build in the right character set.
  bool Begin(SQLData* db, const DatabaseObjects* before, wxString* error);

  // While recording, reads the id of the run's session inside the run's
  // transaction, where every statement of the run goes, so that Undo can wait for
  // it to finish what it still runs. false with *error when the read failed.
  bool NoteSession(SQLData* db, wxString* error);

  // The statement as it is to run: on MySQL a CREATE TABLE gets utf8mb4 as its
  // default where the database's default is another and the statement names
  // neither a character set nor a collation. While recording, an object it creates
  // that was not there at Begin is noted, and it runs as a plain CREATE, never
  // taking over one that another session made since. A column an ALTER TABLE adds
  // to a table the run made is noted as one that table may have.
  wxString Prepare(const wxString& sql);

  // Just before the statement last prepared goes to the server, on MySQL where it
  // creates an object: reads the id of the run's session's last query, so that Undo
  // can tell that the statement never started. false with *error when the read
  // lost the connection; the statement is not to be sent then.
  bool BeforeSend(SQLData* db, wxString* error);

  // The statement last prepared failed (db tells how): the object noted for it is
  // forgotten where the server refused it, and kept where its answer was lost, for
  // then it may have been made.
  void Failed(const SQLData& db);

  // Notes a table of the script that the run left alone because it was there.
  void Kept(const wxString& table);

  // The run's commit failed (db tells how, before any rollback): what the run made
  // may be stored only where the commit's answer was lost. On PostgreSQL, whose
  // CREATEs are the run's transaction's, a run that failed otherwise left nothing.
  void CommitFailed(const SQLData& db);

  // After a failed run, on a new connection to database (the run's own may be gone,
  // or given up), waits for the run's session to finish what it still runs (a
  // statement whose answer was lost may not even have started), drops every table
  // and view noted by Prepare that may be there (on PostgreSQL only after a commit
  // whose answer was lost), views first, the newest first (a table
  // another still references goes in a later pass), and returns the sentence that
  // leads the run's failure: that no table of the run is in the database, or what is
  // or may be left and what to do. Empty where nothing was noted. *dropFailure gets
  // the server's reason where a drop or the connection failed.
  // A table that may not be the run's (its CREATE's answer lost, or on PostgreSQL
  // its commit's) is dropped only where it has exactly the columns the run gave it:
  // one of its name that another session made is left and named, as is anything of
  // the name of a statement whose answer was lost where the run's session shows that
  // it never started, and a view of that name. Where nothing can be left, the
  // database is only looked at, and after runConnectionLost (the run's own failure
  // lost its connection) not waited for long.
  wxString Undo(const wxString& database, bool runConnectionLost, wxString* dropFailure);

  // After Undo: the database was found holding no table or view at all.
  bool LeftDatabaseEmpty() const { return leftEmpty_; }

 private:
  bool mysql_ = false;
  bool record_ = false;
  wxString engine_;
  wxString tableDefault_;  // the table option added to a CREATE TABLE, or empty
  DatabaseObjects before_;
  wxArrayString made_;     // noted by Prepare, in the order made
  wxArrayString views_;    // those of made_ that are views
  wxArrayString kept_;
  wxString lastNoted_;     // noted by the last Prepare, or empty
  wxString lost_;          // noted for the statement whose answer was lost, or empty
  wxString sentAfter_;     // MySQL: the session's last query id before lastNoted_'s statement
  bool withoutQueryIds_ = false;
  // By a table's name in lower case: the columns its CREATE gives it, and those an
  // ALTER of the run may have added, in lower case.
  std::map<wxString, wxArrayString> columns_;
  std::map<wxString, wxArrayString> added_;
  bool leftEmpty_ = false;
  bool commitLost_ = false;
  wxString session_;       // the run's session id, digits, or empty
  wxString schema_;        // PostgreSQL: the schema the run creates in, or empty

  // *neverStarted: the session is idle at the query read by BeforeSend.
  bool SessionSettled(SQLData& db, bool* neverStarted) const;
  void Forget(const wxString& name);
  enum class Drop { Gone, Dropped, Foreign, Failed };
  // Drops the table where it has the columns the run gave it, checked and dropped
  // under a lock of it where the server grants one.
  Drop DropOwnTable(SQLData& db, const wxString& schema, const wxString& name, wxString* failure) const;
};
