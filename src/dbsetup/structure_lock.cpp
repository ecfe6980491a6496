/*
 * Takes, checks and reports the lock that lets one structure run work on a database at a time. On
 * MySQL it is a named session lock built from the current database's md5, so each database has its
 * own. On PostgreSQL it is a transaction-level advisory lock on a fixed key pair. When
 * TakeStructureLock is refused, it asks ReadStructureLockHolder who holds the lock, and
 * SessionName turns the server's host and login into the name the Polish messages at the end show.
 */
#include "dbsetup/structure_lock.h"

#include "app/common/i18n.h"
#include "dbsetup/schema_checks.h"
#include "sqldata/sql_data.h"
#include "sqldata/sql_literals.h"

namespace {

// MySQL's lock names are the server's, not a database's: the name carries the
// database, hashed to stay within MySQL's 64 characters.
const char* const kMySqlName = "concat('veldrix-struktura-', md5(database()))";
// PostgreSQL's advisory locks are the database's own: one key serves every database.
const char* const kPgKey = "1447382084, 1";
// Matches the two-key advisory form of kPgKey (classid and objid are its two parts, objsubid 2) in
// the current database, leaving out this backend's own lock.
const char* const kPgHeld =
    "from pg_locks l join pg_stat_activity a on a.pid=l.pid where l.locktype='advisory' and l.granted and "
    "l.database=(select oid from pg_database where datname=current_database()) and l.classid=1447382084 and "
    "l.objid=1 and l.objsubid=2 and l.pid<>pg_backend_pid()";

bool ReadCells(SQLData& db, const wxString& sql, wxArrayString* cells, wxString* error) {
  return CheckedRead(&db, error, [&] { *cells = db.FrameData(sql); });
}

}  // namespace

bool HasStructureLock(const wxString& engine) {
  return SameEngine(engine, "MySQL") || SameEngine(engine, "PostgreSQL");
}

StructureLockState TakeStructureLock(SQLData& db, int waitSeconds, wxString* holder, wxString* error) {
  holder->clear();
  if (!HasStructureLock(db.GetEngine())) return StructureLockState::Held;
  wxArrayString cells;
  wxString failure;
  // On MySQL a session that already holds the lock answers 1 without a second get_lock. get_lock
  // gives 1 when granted, 0 after waitSeconds and NULL on error. PostgreSQL's try form answers at
  // once.
  const bool read =
      IsMySql(db) ? ReadCells(db,
                              wxString::Format("select if(is_used_lock(%s)=connection_id(), 1, get_lock(%s, %d))",
                                               kMySqlName, kMySqlName, waitSeconds),
                              &cells, &failure)
                  : ReadCells(db, wxString::Format("select case when pg_try_advisory_xact_lock(%s) then 1 else 0 end",
                                                   kPgKey),
                              &cells, &failure);
  if (read && !cells.empty() && cells[0] == "1") {
    if (IsMySql(db)) db.NoteSessionLock();
    return StructureLockState::Held;
  }
  // A refusal is Busy even when the holder cannot be read: that failure is dropped and *holder
  // stays empty.
  if (read && !cells.empty() && cells[0] == "0") {
    bool busy = false;
    wxString ignored;
    ReadStructureLockHolder(db, &busy, holder, &ignored);
    return StructureLockState::Busy;
  }
  // A read that worked but answered neither 1 nor 0 (a NULL from get_lock, or no row) still fails,
  // with a reason of its own.
  if (error) *error = read ? wxString("The server did not grant the structure lock.") : failure;
  return StructureLockState::Failed;
}

bool StillHoldsStructureLock(SQLData& db, wxString* error) {
  if (!IsMySql(db)) return true;
  wxArrayString cells;
  // coalesce turns the NULL of a free lock into 0, so a lock no session holds counts as lost.
  if (!ReadCells(db, wxString::Format("select coalesce(is_used_lock(%s)=connection_id(), 0)", kMySqlName), &cells,
                 error)) {
    return false;
  }
  if (!cells.empty() && cells[0] == "1") return true;
  if (error) *error = "The session no longer holds the structure lock.";
  return false;
}

bool ReadStructureLockHolder(SQLData& db, bool* busy, wxString* holder, wxString* error) {
  *busy = false;
  holder->clear();
  if (!HasStructureLock(db.GetEngine())) return true;
  wxArrayString cells;
  // The join onto (select 1) always yields one row on MySQL, even with no processlist entry. The
  // PostgreSQL query yields no row when no other session holds the lock, which leaves busy false.
  const wxString sql = IsMySql(db)
                           ? wxString::Format(
                                 "select coalesce(is_used_lock(%s)<>connection_id(), 0), p.host, p.user from "
                                 "(select 1) o left join information_schema.processlist p on "
                                 "p.id=is_used_lock(%s)",
                                 kMySqlName, kMySqlName)
                           : wxString("select 1, coalesce(host(a.client_addr), ''), a.usename ") + kPgHeld + " limit 1";
  if (!ReadCells(db, sql, &cells, error)) return false;
  *busy = cells.size() >= 3 && cells[0] == "1";
  if (*busy) *holder = SessionName(cells[1], cells[2]);
  return true;
}

wxString SessionName(wxString host, const wxString& user, const wxString& program) {
  // Only a single colon is cut, so "host:51234" becomes "host" while an address with several
  // colons stays whole.
  if (host.Freq(':') == 1) host = host.BeforeLast(':');
  wxString name = host;
  const auto add = [&name](const wxString& part) { name += (name.empty() ? "" : ", ") + part; };
  if (!user.empty()) add(wxString::Format(_("użytkownik %s"), user));
  if (!program.empty()) add(wxString::Format(_("program %s"), program));
  return name;
}

wxString StructureBusyText(const wxString& holder) {
  // An empty holder adds no parentheses to the sentence.
  const wxString who = holder.empty() ? wxString() : " (" + holder + ")";
  return wxString::Format(_("Inne stanowisko%s tworzy lub aktualizuje teraz strukturę tej bazy danych. Poczekaj, aż "
                            "skończy, i kliknij „Połącz”, aby sprawdzić bazę."),
                          who);
}

wxString StructureBusyStatus() { return _("Inne stanowisko zmienia strukturę bazy"); }

wxString StructureBusyRefusal(bool update, const wxString& busyText) {
  return (update ? _("Nie uruchomiono aktualizacji bazy i niczego w niej nie zmieniono. ")
                 : _("Nie uruchomiono tworzenia struktury bazy i niczego w niej nie zmieniono. ")) +
         busyText;
}
