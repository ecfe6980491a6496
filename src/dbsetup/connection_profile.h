// One saved database connection as the database configuration dialog edits it, the
// names the dialog shows for it, and the store the application keeps the list in
// (the dialog sits below the application and reaches it only through that store).
#pragma once

#include "db/connection_info.h"

#include <wx/string.h>

#include <vector>

struct ConnectionProfile {
  wxString name;
  DbConnectionInfo info;  // password included when known
  bool rememberPassword = false;
  bool logSqlQueries = false;
  // Its position in the list as the store gave it; -1 for an entry added since. An
  // edit keeps it, a copy does not.
  int storedPosition = -1;
};

// The server types the connection form offers, in the order it shows them.
const std::vector<wxString>& ServerTypeChoices();

wxString TrimmedText(const wxString& text);

// ServerTypeOf and ServerInputOf joined by " - ", or the one that is not empty.
wxString DescribeConnection(const DbConnectionInfo& info);

// The entry's name trimmed, else DescribeConnection of its connection.
wxString ConnectionDisplayLabel(const ConnectionProfile& profile);

// Whether the name is one the program gave the connection rather than one typed:
// DescribeConnection of it, or the name UniqueConnectionName made for a copy of a
// connection so named (a copy's copy included).
bool IsAutomaticConnectionName(const wxString& name, const DbConnectionInfo& info);

// The name of an entry whose connection goes from `before` to `after`: one the
// program made for `before` (IsAutomaticConnectionName) names `after` as
// DescribeConnection does; a typed name stays, and so does any name where that
// description does not change.
wxString FollowingConnectionName(const wxString& name, const DbConnectionInfo& before,
                                 const DbConnectionInfo& after);

// Whether the two would be stored alike: the same label, connection without its
// password and flags, and the same password where one is remembered.
bool SameStoredConnection(const ConnectionProfile& a, const ConnectionProfile& b);

// Whether the two go by one name: their labels alike, ignoring case. No two saved
// connections may, since the login switches to an entry by its name.
bool SameConnectionName(const ConnectionProfile& a, const ConnectionProfile& b);

// Where each entry of `loaded` is in `stored`: the first entry stored alike that no
// earlier one took; -1 where another copy of the program changed or removed it.
std::vector<int> MatchStoredConnections(const std::vector<ConnectionProfile>& loaded,
                                        const std::vector<ConnectionProfile>& stored);

// The entry of `stored` that stands for loaded[position]: the one stored alike, else,
// where another copy changed it, the one of its name, else of its connection
// (password left out), that no entry of `loaded` accounts for; -1 where it is gone.
int StoredEntryOf(const std::vector<ConnectionProfile>& loaded, int position,
                  const std::vector<ConnectionProfile>& stored);

// "<base> kopia", then "<base> kopia 2", 3 ... until no entry's label equals it
// ignoring case; an empty base counts as "Połączenie".
wxString UniqueConnectionName(const std::vector<ConnectionProfile>& profiles, const wxString& base);

// The first usable registered driver whose name contains the server type; "" when
// none does (the engine is missing from this build).
wxString DriverNameForChoice(const wxString& serverType);

// The port the form proposes for a server type; 0 (an empty port field) for SQLite
// and unknown types. Unlike DefaultPortForServerType, which reads connection strings.
int DefaultPortForChoice(const wxString& serverType);

// Where the saved connections live: the application implements it over its
// configuration file.
class IConnectionProfileStore {
 public:
  virtual ~IConnectionProfileStore() = default;
  // The saved connections in stored order, passwords put back; never empty.
  virtual std::vector<ConnectionProfile> ReadConnectionProfiles() const = 0;
  // The position of the saved connection that is the active one; 0 when none is.
  virtual int FindActiveSavedConnection() const = 0;
  // Stores what the dialog changed since it read `loaded` (each entry's
  // storedPosition counts in it): entries added, changed and removed, and entry
  // *activeIndex of *profiles as the active connection. The changes go on top of the
  // list as it is stored at that moment, so what another copy of the program stored
  // meanwhile stays; where that copy changed or removed an entry this one changes
  // or makes active, or where an entry added or renamed would share another's
  // name, nothing is stored and *error says so. On success *profiles and
  // *activeIndex become the list as stored, with the active entry's position.
  virtual bool SaveConnectionSettings(const std::vector<ConnectionProfile>& loaded,
                                      std::vector<ConnectionProfile>* profiles, int* activeIndex,
                                      wxString* error) = 0;
};
