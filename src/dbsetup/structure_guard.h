// How the database worker makes each table and view of a create: on MySQL/MariaDB
// each table in utf8mb4, whatever the database's default, and, on MySQL and
// PostgreSQL, a CREATE of what was not there as a plain CREATE, so that an object
// another session made meanwhile fails the run rather than being taken for the
// run's. On MySQL it also records what the run made, so that a run that failed
// leaves nothing it can prove its own (every CREATE there commits at once, out of
// the run's rollback). SQLite and SQL Server run every statement as written.
#pragma once

#include "dbsetup/database_objects.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <map>

class LockWaits;
class SQLData;

class StructureGuard {
 public:
  // Reads the database's default character set (MySQL) and, with before (what the
  // database held when the create run began), records what the run makes. false
  // with *error when the read failed: the run must not start then, for it could
  // not build in the right character set.
  // altered: the columns the steps alter, which a table the completion takes as
  // the program's may lack.
  bool Begin(SQLData* db, const DatabaseObjects* before, wxString* error,
             const AlteredByStepsColumns& altered = AlteredByStepsColumns());

  // The statement as it is to run: on MySQL a CREATE TABLE gets utf8mb4 as its
  // default where the database's default is another and the statement names
  // neither a character set nor a collation. While recording, an object it creates
  // that was not there at Begin is noted, and it runs as a plain CREATE, never
  // taking over one that another session made since.
  wxString Prepare(const wxString& sql);

  // The statement last prepared went through on db: what it created is the run's.
  // A table made with rows of its own (CREATE ... AS SELECT) has their checksum
  // read, which tells them from rows another writes later.
  void Succeeded(SQLData& db);
  // It failed (db tells how): what it was to create is the run's only if the
  // server refused it, which made nothing; with its answer lost, it may have been
  // made by it or by another client, which nothing tells apart.
  void Failed(const SQLData& db);

  // On MySQL, before a change of the structure that stores the rows the run wrote
  // before it (even where the change then fails).
  void NoteRowsStored() { rowsStored_ = record_; }

  // The run completes a structure whose program tables the database held before it;
  // others: what else it held then ("tabela x"), which the run leaves alone.
  void NoteBefore(bool completing, const wxArrayString& others) {
    completing_ = completing;
    others_ = others;
  }

  // Notes a table of the script that the run left alone because it was there.
  void Kept(const wxString& table);

  // After a failed run: drops what the run proves its own, holding the structure
  // lock (so that no run of another workstation works on the database meanwhile)
  // on the run's own connection where it still lives (runLost false), else on one
  // beside it; every wait for another session within what is left of the run's
  // bound (locks). Only a table or view the server said the run created goes,
  // and a table only while it holds no row (the run's rows went with its rollback);
  // nothing goes once the database holds its version row, which a completion by
  // another workstation writes last. Returns the sentence that leads the run's
  // failure: that nothing of the run is left, or what is or may be left, and what
  // to do; cause, where given, says why the run failed and what to do about it.
  // Empty where nothing was noted. *dropFailure gets the server's reason where a
  // drop or the connection failed.
  wxString Undo(SQLData& run, bool runLost, LockWaits& locks, wxString* dropFailure,
                const wxString& cause = wxString());

  // After Undo: the database was found holding no table or view at all.
  bool LeftDatabaseEmpty() const { return leftEmpty_; }

 private:
  enum class Left { Dropped, HoldsRows, NotDropped };
  // Why the run's own tables stay: the structure lock was another session's,
  // another session held them past the run's bound, or a connection or a drop
  // failed.
  enum class Stayed { Busy, Held, Failed };
  // Drops the table the run made where it holds no row, under a lock of it.
  Left DropOwnTable(SQLData& db, LockWaits& locks, const wxString& name, wxString* failure) const;
  static wxString Checksum(SQLData& db, const wxString& name);
  // The lead of Undo, from what stays: stays (the run's own), holding (those with
  // rows), maybe (made by the run or another client), inTheWay (those of them the
  // completion would not take as the program's) and whether the clean-up could tell
  // what stands (final) and held the lock.
  wxString Lead(const wxArrayString& stays, Stayed why, const wxArrayString& holding, const wxArrayString& maybe,
                const wxArrayString& inTheWay, bool final, bool versionWritten, const wxString& cause) const;
  // Of the names left, those a completion would refuse: a view, or (read in now) a
  // table without the program's columns.
  wxArrayString InTheWay(const wxArrayString& left, const DatabaseObjects* now) const;
  // What the lead says of the program's tables that were there before the run.
  wxString KeptText() const;

  bool mysql_ = false;
  bool fresh_ = false;     // a CREATE of what was not there runs plain
  bool record_ = false;    // what the run makes is recorded for Undo
  wxString tableDefault_;  // the table option added to a CREATE TABLE, or empty
  DatabaseObjects before_;
  wxArrayString made_;   // created by the run, the server said so, in the order made
  wxArrayString views_;  // those of made_ and lost_ that are views
  wxArrayString lost_;   // the statement's answer was lost: the run's or another's
  wxArrayString kept_;
  std::map<wxString, wxString> checksums_;  // of the tables made with rows, by name
  std::map<wxString, wxString> creates_;    // the CREATE of each noted name
  AlteredByStepsColumns altered_;
  wxString lastNoted_;                      // noted by the last Prepare, or empty
  bool lastWithRows_ = false;               // the last noted is made with rows of its own
  bool leftEmpty_ = false;
  bool rowsStored_ = false;
  wxString heldBy_;  // what held the run's tables past its bound
  bool completing_ = false;
  wxArrayString others_;
};

// The sentence that opens a failed create's lead: the program's structure not made,
// or, completing one the database held a part of, not completed.
wxString NotBuiltText(bool completing);

// What a failed create says of what the database held before it that is not the
// program's (others, "tabela x"): left as it was. Empty where there is none.
wxString OthersUntouchedText(const wxArrayString& others);

// To remove or rename, before "Utwórz" again, the objects named ("widok x",
// "tabela y"); dropWords: how (DROP VIEW, DROP TABLE), or empty.
wxString RemoveFirstText(const wxArrayString& named, const wxString& dropWords);

// The lead of a failed create that left nothing of its own in the database; cause,
// where given, says why and what to do, else the user is sent to the failure told
// below it.
wxString NothingOfTheRunLeftText(const wxString& cause, bool completing = false);

// The lead of a failed create whose database holds its version row now: another
// workstation completed it (or, maybeThisRun, this run's own commit got there).
wxString VersionWrittenText(bool maybeThisRun);
