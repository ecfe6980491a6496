/*
 * Guards one scripted run that builds the program's structure, so that on failure what the run
 * itself made can be dropped and what it did not make is left alone. Begin resets the guard and
 * keeps the objects the database had before. Prepare is called on each statement before it runs,
 * then Succeeded or Failed after it: made_ collects the tables and views the run's own fresh
 * CREATEs made, lost_ those whose outcome a lost connection left unknown. On MySQL, Undo takes the
 * structure lock, drops what the run made (views first, tables only while they hold no rows but
 * the run's), and Lead turns what stayed into the user's message.
 */
#include "dbsetup/structure_guard.h"

#include "app/common/i18n.h"
#include "dbsetup/append_db_log.h"
#include "dbsetup/lock_waits.h"
#include "dbsetup/schema_checks.h"
#include "dbsetup/script_statements.h"
#include "dbsetup/structure_lock.h"
#include "sqldata/sql_data.h"
#include "sqldata/sql_literals.h"

#include <memory>

namespace {

// Compares without regard to case (Index with false), so a name the script wrote in other capitals
// counts as the same object.
bool Holds(const wxArrayString& names, const wxString& name) { return names.Index(name, false) != wxNOT_FOUND; }

}  // namespace

bool StructureGuard::Begin(SQLData* db, const DatabaseObjects* before, wxString* error,
                           const AlteredByStepsColumns& altered) {
  *this = StructureGuard();
  // With no database the reset guard stays inert: mysql_ and fresh_ are false, so Prepare returns
  // every statement as written and Undo reports nothing.
  if (!db) return true;
  altered_ = altered;
  mysql_ = IsMySql(*db);
  // On PostgreSQL too a table another session made since is not taken over.
  fresh_ = before && (mysql_ || SameEngine(db->GetEngine(), "PostgreSQL"));
  // Only MySQL records what the run made for Undo, as there each structure change commits on its
  // own; without a before snapshot nothing is fresh or recorded.
  record_ = before && mysql_;
  if (fresh_) before_ = *before;
  if (!mysql_) return true;
  wxArrayString charset;
  // Asked once per run: the database's default character set decides whether each CREATE TABLE
  // that names none gets a utf8mb4 table option; a failed read fails Begin.
  if (!CheckedRead(db, error, [&] { charset = db->FrameData("select @@character_set_database"); })) return false;
  // Any default but utf8mb4 (latin1, a server's old default, above all) would
  // refuse or mangle Polish letters; a utf8mb4 one keeps its collation.
  if (charset.empty() || charset[0].CmpNoCase("utf8mb4") != 0) tableDefault_ = " DEFAULT CHARSET=utf8mb4";
  return true;
}

wxString StructureGuard::Prepare(const wxString& sql) {
  // Cleared first, so a statement that is no fresh CREATE leaves nothing for Succeeded or Failed
  // to record.
  lastNoted_.clear();
  // Statements change only on MySQL or on a PostgreSQL run with a snapshot; elsewhere every
  // statement runs as written.
  if (!mysql_ && !fresh_) return sql;
  bool view = false;
  const wxString name = CreatedObjectName(sql, &view);
  if (name.empty()) return sql;
  // A plain CREATE of what was not there: one another session made meanwhile fails
  // the run rather than being taken for the run's. Found as written too: a quoted
  // name may keep its capitals.
  const bool fresh = fresh_ && !FindObject(before_, name) && !Holds(made_, name) && !Holds(lost_, name);
  if (fresh) {
    lastNoted_ = name;
    // The CREATE text is kept per name so InTheWay can later tell whether a leftover object is
    // what this statement would make.
    creates_[name] = sql;
    // Held only for the statement in flight; Succeeded reads it to decide whether the rows written
    // need a checksum.
    lastWithRows_ = !view && MadeWithRows(sql);
    if (view) views_.Add(name);
  }
  // A fresh name gets the plain CREATE (no OR REPLACE, no IF NOT EXISTS), so a name taken
  // meanwhile makes the statement fail instead of passing over or replacing it; a name already
  // known keeps its guards.
  return GuardedCreate(sql, fresh, tableDefault_);
}

wxString StructureGuard::Checksum(SQLData& db, const wxString& name) {
  wxArrayString cells;
  if (!CheckedRead(&db, nullptr, [&] { cells = db.FrameData("CHECKSUM TABLE " + QuoteIdentifier(name, "MySQL")); })) {
    return wxString();
  }
  // CHECKSUM TABLE answers with the table name and then its checksum, so the second cell is the
  // value; a failed read or a short answer gives an empty string, which DropOwnTable takes as no
  // checksum to compare.
  return cells.size() >= 2 ? cells[1] : wxString();
}

void StructureGuard::Succeeded(SQLData& db) {
  if (!lastNoted_.empty()) {
    made_.Add(lastNoted_);
    // A table made from a query has its rows checksummed right after the CREATE, so Undo can later
    // tell the run's rows from rows written since.
    if (record_ && lastWithRows_) checksums_[lastNoted_] = Checksum(db, lastNoted_);
  }
  lastNoted_.clear();
}

void StructureGuard::Failed(const SQLData& db) {
  // Only a connection failure leaves it unknown whether the CREATE reached the server; an ordinary
  // error is taken as nothing made, and the name is forgotten.
  if (!lastNoted_.empty() && db.LastConnectionFailure() != ConnectionFailure::None) lost_.Add(lastNoted_);
  lastNoted_.clear();
}

void StructureGuard::Kept(const wxString& table) {
  // Notes a program table the database already had, once each, for the closing message; only where
  // record_ is set.
  if (record_ && !Holds(kept_, table)) kept_.Add(table);
}

// Drops a table the run made unless it holds rows that are not the run's, answering Dropped,
// HoldsRows or NotDropped. Each change goes through locks.Run, which bounds a wait on another
// session.
StructureGuard::Left StructureGuard::DropOwnTable(SQLData& db, LockWaits& locks, const wxString& name,
                                                 wxString* failure) const {
  const wxString table = QuoteIdentifier(name, "MySQL");
  const auto change = [&](const wxString& sql) {
    return locks.Run(db, sql, [&] { return db.InsertData(*failure, sql) >= 0; });
  };
  // Locked, no other session writes a row into it between the look and the drop.
  if (!change("LOCK TABLES " + table + " WRITE")) {
    // exists starts true, so unless the probe says the table is gone it counts as not dropped.
    bool exists = true;
    ProbeTable(&db, name, &exists, nullptr);
    return exists ? Left::NotDropped : Left::Dropped;
  }
  bool rows = false;
  Left outcome = Left::NotDropped;
  // A failed look keeps NotDropped with the server's reason in *failure.
  if (db.IsExistsData("select 1 from " + table + " limit 1", &rows)) {
    // Rows the run's CREATE wrote are the run's while their checksum stands.
    const auto made = checksums_.find(name);
    if (rows && made != checksums_.end() && !made->second.empty()) rows = Checksum(db, name) != made->second;
    // Example: a CREATE ... AS SELECT left checksum A; while the table still sums to A its rows
    // count as the run's and it is dropped, while a row added since changes the sum and the table
    // stays as HoldsRows. A table made empty has no checksum, so any row in it keeps it.
    outcome = rows ? Left::HoldsRows : change("DROP TABLE " + table) ? Left::Dropped : Left::NotDropped;
  } else {
    *failure = db.ErrorReason();
  }
  wxString ignored;
  // Sent on every path after a successful LOCK TABLES, its error ignored, so the write lock is not
  // left on the session.
  db.InsertData(ignored, "UNLOCK TABLES");
  return outcome;
}

wxString StructureGuard::Undo(SQLData& run, bool runLost, LockWaits& locks, wxString* dropFailure,
                             const wxString& cause) {
  // leftEmpty_ and heldBy_ describe only this call's outcome, so they are reset first.
  leftEmpty_ = false;
  heldBy_.clear();
  // Returns an empty message where nothing was made, lost or kept, or where the run was not
  // recorded.
  if (!record_ || (made_.empty() && lost_.empty() && kept_.empty())) return wxString();
  // maybe starts as every lost name; once the database is read it narrows to the lost names
  // actually there.
  wxArrayString stays, holding, maybe = lost_;
  Stayed stayed = Stayed::Failed;
  bool final = false;
  bool versionWritten = false;
  if (!made_.empty() || !lost_.empty()) {
    // The run's session, where it lives, still holds the lock; a lost one frees it
    // once the server has ended it, and with it whatever it still ran. Nothing to
    // drop, only a look: not worth a long wait for a server that may be out of
    // reach, as the run's lost connection suggests.
    std::unique_ptr<SQLData> own;
    SQLData* db = &run;
    if (runLost) {
      // A connection of its own replaces the run's lost one; where it cannot open, the lock below
      // counts as Failed.
      own = locks.OpenBeside(made_.empty());
      db = own.get();
      if (db->IsOpen()) {
        locks.Follow(*db);
      } else {
        AppendDbLog("Create rollback: cannot connect to look at what the run made: " + db->lastError);
      }
    }
    wxString holder, failure;
    // final marks that the structure lock was held and the version row could be read; nothing is
    // dropped without both.
    const StructureLockState lock = db->IsOpen() ? TakeStructureLock(*db, locks.WaitSeconds(), &holder, &failure)
                                                 : StructureLockState::Failed;
    if (lock == StructureLockState::Held) {
      final = locks.Run(*db, "select from baza", [&] { return HasVersionRow(*db, &versionWritten, &failure); });
    }
    if (!final) {
      AppendDbLog("Create rollback: nothing dropped, the structure lock or the database could not be had: " +
                  (lock == StructureLockState::Busy ? "held by " + holder : failure));
      // A busy lock is no database failure, so only a failed one passes the server's reason on,
      // and only when the run made something.
      if (dropFailure && !made_.empty() && lock != StructureLockState::Busy) *dropFailure = db->ErrorReason();
      stayed = lock == StructureLockState::Busy ? Stayed::Busy : Stayed::Failed;
    }
    wxArrayString left;
    if (final && !versionWritten) {
      // Views first, the newest first: a table another still references goes in a later pass.
      for (size_t i = made_.size(); i-- > 0;) {
        if (Holds(views_, made_[i])) left.Add(made_[i]);
      }
      for (size_t i = made_.size(); i-- > 0;) {
        if (!Holds(views_, made_[i])) left.Add(made_[i]);
      }
    } else {
      // Without the lock, or with the version written, everything the run made is reported as
      // staying.
      stays = made_;
    }
    // Once a drop has waited out what is left of the run's bound for another
    // session, the others stay untried.
    bool heldOut = false;
    // Passes repeat while one drops something; a pass with no progress ends the loop. Example:
    // left [x, y] where x fails while y still needs it, y drops: progress, so pass two retries
    // [x]; if x fails again with nothing else dropped, x stays.
    for (bool progress = true; progress && !left.empty();) {
      progress = false;
      wxArrayString still;
      for (const wxString& name : left) {
        wxString why;
        Left outcome = Left::NotDropped;
        if (heldOut) {
          still.Add(name);
          continue;
        }
        if (!Holds(views_, name)) {
          outcome = DropOwnTable(*db, locks, name, &why);
        } else {
          const wxString drop = "DROP VIEW IF EXISTS " + QuoteIdentifier(name, "MySQL");
          if (locks.Run(*db, drop, [&] { return db->InsertData(why, drop) >= 0; })) outcome = Left::Dropped;
        }
        if (outcome == Left::NotDropped) {
          // A failed drop after a wait on another session (WaitedFor not empty) marks Held and
          // stops further tries; otherwise it is Failed and its reason goes to the caller.
          heldOut = !locks.WaitedFor().empty();
          stayed = heldOut ? Stayed::Held : Stayed::Failed;
          if (heldOut) heldBy_ = locks.WaitedFor();
          still.Add(name);
          if (dropFailure && !heldOut) *dropFailure = why;
          AppendDbLog("Create rollback: cannot drop '" + name + "': " + why);
          continue;
        }
        progress = true;
        // HoldsRows counts as progress though the table stays: it is reported apart in holding,
        // not in stays.
        if (outcome == Left::HoldsRows) {
          holding.Add(name);
          AppendDbLog("Create rollback: left '" + name + "', which holds rows the run did not write");
        } else {
          AppendDbLog("Create rollback: dropped '" + name + "'");
        }
      }
      left = still;
    }
    for (const wxString& name : left) stays.Add(name);
    DatabaseObjects now;
    // With the database read, lost names no longer there leave maybe, and leftEmpty_ tells whether
    // the database holds no objects at all.
    if (final && ReadDatabaseObjects(db, &now, &failure)) {
      maybe.clear();
      for (const wxString& name : lost_) {
        if (FindObject(now, name)) maybe.Add(name);
      }
      leftEmpty_ = now.empty();
    } else if (final) {
      // A failed read withdraws final, so Lead speaks of possibilities, not facts, and InTheWay
      // gets no snapshot.
      final = false;
      AppendDbLog("Create rollback: cannot read what the database holds: " + failure);
    }
    // Only the side connection is closed; the run's own is left to the caller.
    if (own) own->ZamknijBazeDanych();
    // InTheWay judges everything that may still be there: stays, tables kept for their rows, and
    // lost names.
    wxArrayString remaining = stays;
    for (const wxString& name : holding) remaining.Add(name);
    for (const wxString& name : maybe) remaining.Add(name);
    return Lead(stays, stayed, holding, maybe, InTheWay(remaining, final ? &now : nullptr), final, versionWritten,
                cause);
  }
  // Only kept_ was recorded: nothing to drop, and the message names just the kept tables.
  return Lead(stays, stayed, holding, maybe, wxArrayString(), final, versionWritten, cause);
}

// Collects the leftovers that a rerun's CREATE could not take for the program's own.
wxArrayString StructureGuard::InTheWay(const wxArrayString& left, const DatabaseObjects* now) const {
  wxArrayString refused;
  for (const wxString& name : left) {
    const auto create = creates_.find(name);
    const bool known = create != creates_.end();
    bool inTheWay = false;
    if (Holds(views_, name)) {
      // A view's CREATE run again passes over or replaces it only where it says so.
      wxString plain;
      // Example: CREATE OR REPLACE VIEW v differs from its plain form, so v is not in the way; a
      // plain CREATE VIEW v equals it, so v is.
      inTheWay = !known || (!CreatedObjectName(create->second, nullptr, nullptr, &plain).empty() &&
                            plain == create->second);
    } else if (const DatabaseObject* table = now ? FindObject(*now, name) : nullptr) {
      // A table is in the way when it is not a table, its CREATE is unknown, or it lacks program
      // columns per MissingProgramColumns; a table not found, or with no snapshot, is not.
      inTheWay = table->kind != "table" || !known || !MissingProgramColumns(*table, create->second, altered_).empty();
    }
    if (inTheWay) refused.Add(name);
  }
  return refused;
}

// Builds the message in a fixed order: the lead sentence, tables kept for their rows, uncertain
// lost objects, what blocks a rerun or how a rerun finishes, the cause, then the kept tables.
wxString StructureGuard::Lead(const wxArrayString& stays, Stayed why, const wxArrayString& holding,
                              const wxArrayString& maybe, const wxArrayString& inTheWay, bool final,
                              bool versionWritten, const wxString& cause) const {
  wxString lead;
  // A written version row overrides the rest: nothing was dropped, and the rerun hints and cause
  // are left out.
  if (versionWritten) {
    lead = VersionWrittenText(true);
  } else if (!stays.empty()) {
    const wxString made =
        wxString::Format(_("Tabele i widoki, które utworzyła ta próba, zostały w bazie: %s."), JoinNames(stays));
    lead = NotBuiltText(completing_) + " " + made + " " +
           (why == Stayed::Held   ? _("Nie usunięto ich, bo ta próba nie mogła dłużej czekać na inną sesję bazy "
                                      "danych:") + " " + heldBy_
            : why == Stayed::Busy ? _("Nie usunięto ich, bo serwer nie zakończył jeszcze sesji tej próby (jej "
                                      "połączenie zostało zerwane) albo strukturę tej bazy zmienia teraz inne "
                                      "stanowisko.")
                                  : _("Nie udało się ich usunąć (przyczyna niżej)."));
  } else if ((!made_.empty() || !lost_.empty()) && maybe.empty() && holding.empty() && final) {
    // Chosen only when the run made or lost something and, by a read of the database, none of it
    // is left or uncertain; it returns early with the cause inside that text.
    return NothingOfTheRunLeftText(cause, completing_) + KeptText();
  } else {
    lead = NotBuiltText(completing_);
  }
  if (!holding.empty()) {
    lead += " " + wxString::Format(_("Tabele, które utworzyła ta próba, zostały w bazie, bo są w nich wiersze, "
                                     "których nie można uznać za zapisane przez tę próbę (utrwaliła je późniejsza "
                                     "zmiana struktury albo zapisał je ktoś inny): %s."),
                                   JoinNames(holding));
  }
  if (!maybe.empty()) {
    wxArrayString named;
    for (const wxString& name : maybe) {
      named.Add(wxString::Format(Holds(views_, name) ? _("widok %s") : _("tabela %s"), name));
    }
    lead +=
        " " + wxString::Format(final ? _("W bazie jest %s: mogła to utworzyć ta próba albo inny klient bazy (serwer "
                                         "nie potwierdził polecenia), więc zostało bez zmian.")
                                     : _("W bazie może zostać albo jeszcze się pojawić %s: mogła to utworzyć ta "
                                         "próba (serwer nie potwierdził polecenia) albo inny klient bazy."),
                               JoinNames(named));
  }
  if (!versionWritten && !inTheWay.empty()) {
    // The completion refuses what it cannot take for the program's own.
    wxArrayString named;
    bool views = false, tables = false;
    for (const wxString& name : inTheWay) {
      const bool view = Holds(views_, name);
      (view ? views : tables) = true;
      named.Add(wxString::Format(view ? _("widok %s") : _("tabela %s"), name));
    }
    // The DROP words name only the kinds present: both, views only or tables only.
    lead += " " + RemoveFirstText(named, views && tables ? wxString("DROP VIEW, DROP TABLE")
                                         : views         ? wxString("DROP VIEW")
                                                         : wxString("DROP TABLE")) +
            " " + _("„Utwórz” nie dokończy struktury programu, dopóki w miejscu tabel i widoków programu są obiekty, "
                    "których nie może uznać za swoje.");
  } else if (!versionWritten && (!stays.empty() || !holding.empty() || !maybe.empty())) {
    lead += " " + _("„Utwórz” uruchomione ponownie dokończy przy tych tabelach strukturę programu; tabele, które są "
                    "zbędne, możesz wcześniej usunąć (DROP TABLE).");
  }
  if (!cause.empty() && !versionWritten) lead += " " + cause;
  return lead + KeptText();
}

wxString StructureGuard::KeptText() const {
  // Each part starts with a space so it follows a sentence directly; with nothing kept, only
  // others_ is named.
  const wxString others = others_.empty() ? wxString() : " " + OthersUntouchedText(others_);
  if (kept_.empty()) return others;
  // rowsStored_ picks the variant saying the run may have written rows that a later structure
  // change committed.
  return " " + wxString::Format(rowsStored_ ? _("Tabele programu, które baza miała przed tą próbą (%s), zostały; "
                                                "ta próba mogła zapisać w nich wiersze, które utrwaliła późniejsza "
                                                "zmiana struktury. „Utwórz” uruchomione ponownie dokończy przy nich "
                                                "strukturę programu.")
                                            : _("Tabele programu, które baza miała przed tą próbą (%s), zostały bez "
                                                "zmian; „Utwórz” uruchomione ponownie dokończy przy nich strukturę "
                                                "programu."),
                                JoinNames(kept_)) +
         others;
}

wxString NotBuiltText(bool completing) {
  return completing ? _("Nie dokończono struktury programu.") : _("Nie utworzono struktury programu.");
}

wxString NothingOfTheRunLeftText(const wxString& cause, bool completing) {
  // A given cause replaces the general advice to remove the error's cause.
  return NotBuiltText(completing) + " " + _("W bazie nie została żadna tabela ani widok z tej próby.") + " " +
         (cause.empty() ? _("Usuń przyczynę błędu opisaną niżej i uruchom „Utwórz” ponownie.") : cause);
}

wxString OthersUntouchedText(const wxArrayString& others) {
  if (others.empty()) return wxString();
  return wxString::Format(_("To, co baza miała przed tą próbą, a nie jest częścią programu (%s), zostało bez "
                            "zmian."),
                          JoinNames(others));
}

wxString RemoveFirstText(const wxArrayString& named, const wxString& dropWords) {
  // The DROP words appear in parentheses only when given; one object and several take different
  // sentences.
  const wxString how = dropWords.empty() ? wxString() : " (" + dropWords + ")";
  return named.size() == 1
             ? wxString::Format(_("Zanim uruchomisz „Utwórz” ponownie, usuń ten obiekt%s albo zmień jego nazwę: %s."),
                                how, named[0])
             : wxString::Format(_("Zanim uruchomisz „Utwórz” ponownie, usuń te obiekty%s albo zmień ich nazwy: %s."),
                                how, JoinNames(named));
}

wxString VersionWrittenText(bool maybeThisRun) {
  // maybeThisRun adds that this run's own write may have reached the server unconfirmed; Lead
  // passes true.
  return maybeThisRun ? _("Nie dokończono tej próby, ale baza ma już zapisaną wersję struktury programu: dokończyło "
                          "ją inne stanowisko albo zapis tej próby doszedł do serwera, choć ten go nie potwierdził. "
                          "Niczego w bazie nie usunięto; kliknij „Połącz”, aby sprawdzić bazę.")
                      : _("Nie dokończono tej próby, ale baza ma już zapisaną wersję struktury programu: dokończyło "
                          "ją inne stanowisko. Niczego w bazie nie usunięto; kliknij „Połącz”, aby sprawdzić bazę.");
}
