// The lock that lets one create, completion or upgrade of a database's structure
// run at a time, whichever workstation starts it. The server holds it for the
// run's session and frees it with that session: on MySQL/MariaDB a named lock
// (GET_LOCK) of the session, on PostgreSQL an advisory lock of the run's
// transaction, so that a pooler that hands server sessions from client to client
// never keeps it for another. A workstation killed frees it at once; one cut off
// within the idle bound of the session's waits (ServerWaits::idleSessionMs). SQLite
// needs none: a run's transaction holds the file's write lock.
#pragma once

#include <wx/string.h>

class SQLData;

// Engines whose runs take the lock.
bool HasStructureLock(const wxString& engine);

enum class StructureLockState { Held, Busy, Failed };

// Takes the lock for the run on db, waiting up to waitSeconds for another session
// to free it (PostgreSQL takes it at once or not at all, inside db's open
// transaction). Busy: *holder names the session that holds it (empty where the
// server does not say); Failed: *error says why.
StructureLockState TakeStructureLock(SQLData& db, int waitSeconds, wxString* holder, wxString* error);

// MySQL: whether db's session still holds the lock (a statement of the run may have
// let it go). true on other engines.
bool StillHoldsStructureLock(SQLData& db, wxString* error);

// Whether another session holds the lock of db's database now, and who: the probe
// asks it. false with *error when the server could not be asked.
bool ReadStructureLockHolder(SQLData& db, bool* busy, wxString* holder, wxString* error);

// A session as the server tells it: its address (without the port MySQL adds), its
// login and, where given, its program; empty where nothing is told.
wxString SessionName(wxString host, const wxString& user, const wxString& program = wxString());

// The sentence that says another workstation (holder, as the server knows it, or
// empty) is changing the database's structure now, and to wait and press "Test".
wxString StructureBusyText(const wxString& holder);

// The probe's status of such a database.
wxString StructureBusyStatus();

// The box of a create (update false) or an upgrade refused for it, busyText being
// StructureBusyText's sentence.
wxString StructureBusyRefusal(bool update, const wxString& busyText);
