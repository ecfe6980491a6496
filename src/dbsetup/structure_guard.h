// What the database worker needs on MySQL/MariaDB to build the structure whole:
// each table it creates in utf8mb4, whatever the database's default, and a record
// of what it made, since every CREATE there commits at once, out of the run's
// rollback. On the other engines a guard lets every statement through as written.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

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

class StructureGuard {
 public:
  // Reads the database's default character set and, with record, the tables and
  // views it holds now. false with *error when a read failed: the run must not
  // start then, for it could neither build in the right character set nor tell
  // what it made from what was there.
  bool Begin(SQLData* db, bool record, wxString* error);

  // The statement as it is to run: a CREATE TABLE gets utf8mb4 as its default
  // where the database's default is another and the statement names neither a
  // character set nor a collation. With record, an object it creates that was not
  // there at Begin is noted, and it runs as a plain CREATE, never taking over one
  // that another session made since.
  wxString Prepare(const wxString& sql);

  // The statement last prepared failed (db tells how): the object noted for it is
  // forgotten unless its answer was lost, for then it may have been made.
  void Failed(const SQLData& db);

  // Notes a table of the script that the run left alone because it was there.
  void Kept(const wxString& table);

  // Drops every table and view noted by Prepare, views first, the newest first
  // (a table another still references goes in a later pass), and returns the
  // sentence that leads the run's failure: that nothing of the run is left, or what
  // is left and what to do. Empty where nothing was noted. *dropFailure gets the
  // server's reason where a drop failed.
  wxString Undo(SQLData* db, wxString* dropFailure);

 private:
  bool active_ = false;
  bool record_ = false;
  wxString tableDefault_;  // the table option added to a CREATE TABLE, or empty
  wxArrayString before_;   // the tables and views at Begin
  wxArrayString made_;     // noted by Prepare, in the order made
  wxArrayString views_;    // those of made_ that are views
  wxArrayString kept_;
  wxString lastNoted_;     // noted by the last Prepare, or empty
};
