// The one text every screen shows when a save (or a delete) through SQLData
// failed, and ReadFailureText for a read it reports in a box: a failure of the
// connection to the server, a record another workstation holds locked while it
// saves (a lock wait given up, a deadlock that came back after the retry), a SQLite
// file another program holds or one that is read-only, a full disk under a SQLite
// file, its folder gone or not writable, the server's own time limit on a statement, a pooler without a free server
// session or none answering it (the pool busy, or the server behind it silent), is told in Polish, with what it means for the user's changes, what to do
// and the server's reason below; any other failure keeps the text the screen had for it.
#pragma once

#include <wx/string.h>

class SQLData;

// error: the screen's own text of the failure (lastError, a store's reason).
wxString SaveFailureText(const SQLData& db, const wxString& error);

// The same for a read that failed: the connection's failure, a SQLite file held by
// another program, the server's time limit, a pooler without a free or answering
// session, in Polish, the reason below; any other failure keeps error.
wxString ReadFailureText(const SQLData& db, const wxString& error);
