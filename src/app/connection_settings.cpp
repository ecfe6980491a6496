/*
 * Keeps the database connection settings in the program's configuration: the active connection in
 * one group and a numbered history of saved connections under another. A connection string is
 * never stored with its password; a remembered password is stored apart, protected. A
 * mutex-guarded cache holds the active connection string and the default database path, so once
 * the string is set GetActiveConnection answers without opening the configuration. Saving reads
 * the stored list and writes the merged one inside a single UpdateConfig call, and refuses with a
 * message on a conflict, a duplicate name or too many entries. Each function that moves the
 * configuration path sets it back to "/" before returning.
 */
#include "app/connection_settings.h"

#include "app/common/config_access.h"
#include "app/common/i18n.h"
#include "app/connection_list_merge.h"
#include "db/driver_registry.h"
#include "dbsetup/connection_form.h"
#include "sqldata/db_log.h"

#include <wx/config.h>

#include <algorithm>

namespace {

const char kActiveGroup[] = "/AppDatabase";
const char kHistoryGroup[] = "/AppDatabase/History";

// History entries are numbered from 0 in the order ReplaceSavedConnections writes them.
wxString HistoryEntryGroup(int index) { return wxString::Format("/AppDatabase/History/%d", index); }

// The info is taken by value, so clearing the password leaves the caller's copy intact; the result
// is both what is stored and what entries are compared by.
wxString WithoutPassword(DbConnectionInfo info) {
  info.password.clear();
  return BuildConnectionString(info);
}

// The active connection's keys exactly as stored; the password stays protected here.
struct StoredActive {
  wxString connection;
  bool rememberPassword = false;
  bool logSqlQueries = false;
  wxString encryptedPassword;
};

// Missing keys read as empty or false.
StoredActive ReadStoredActive(wxConfigBase* config) {
  StoredActive stored;
  config->SetPath(kActiveGroup);
  config->Read("ConnectionString", &stored.connection, wxString());
  config->Read("RememberPassword", &stored.rememberPassword, false);
  config->Read("LogSqlQueries", &stored.logSqlQueries, false);
  config->Read("EncryptedPassword", &stored.encryptedPassword, wxString());
  config->SetPath("/");
  return stored;
}

// Writes a connection's keys into the current group; the password never goes into
// the string, a remembered one goes apart, protected.
void WriteConnectionKeys(wxConfigBase* config, const SavedConnection& entry) {
  config->Write("ConnectionString", WithoutPassword(entry.info));
  config->Write("RememberPassword", entry.rememberPassword);
  config->Write("LogSqlQueries", entry.logSqlQueries);
  if (entry.rememberPassword && !entry.encryptedPassword.empty()) {
    config->Write("EncryptedPassword", entry.encryptedPassword);
  } else {
    config->DeleteEntry("EncryptedPassword", false);
  }
}

void WriteStoredActive(wxConfigBase* config, const SavedConnection& active) {
  config->SetPath(kActiveGroup);
  WriteConnectionKeys(config, active);
  config->SetPath("/");
}

// Whether the active connection's keys already hold the entry as it would write them.
bool IsStoredActive(wxConfigBase* config, const SavedConnection& entry) {
  const StoredActive stored = ReadStoredActive(config);
  // A password that is not remembered counts as empty on both sides, so a leftover
  // EncryptedPassword key does not make the two differ.
  const wxString password = entry.rememberPassword ? entry.encryptedPassword : wxString();
  const wxString storedPassword = stored.rememberPassword ? stored.encryptedPassword : wxString();
  return stored.connection == WithoutPassword(entry.info) && stored.rememberPassword == entry.rememberPassword &&
         stored.logSqlQueries == entry.logSqlQueries && storedPassword == password;
}

// Puts the whole history in place of the stored one, without writing the file.
void ReplaceSavedConnections(wxConfigBase* config, const std::vector<SavedConnection>& list) {
  config->SetPath("/");
  // Deleting the whole group first also drops the groups past the new count, which rewriting Count
  // alone would leave behind.
  config->DeleteGroup(kHistoryGroup);
  // At most kMaxSavedConnections entries are written.
  const int count = static_cast<int>(std::min<std::size_t>(list.size(), kMaxSavedConnections));
  config->SetPath(kHistoryGroup);
  config->Write("Count", static_cast<long>(count));
  for (int index = 0; index < count; ++index) {
    const SavedConnection& entry = list[static_cast<std::size_t>(index)];
    config->SetPath(HistoryEntryGroup(index));
    config->Write("Name", entry.name);
    WriteConnectionKeys(config, entry);
  }
  config->SetPath("/");
}

ConnectionProfile ProfileOf(const SavedConnection& entry) {
  ConnectionProfile profile;
  // An entry stored without a name goes by its description, the same rule GetSavedConnectionNames
  // uses, so the names ActivateSavedConnection compares agree with those shown.
  profile.name = entry.name.empty() ? DescribeConnection(entry.info) : entry.name;
  profile.info = entry.info;
  profile.rememberPassword = entry.rememberPassword;
  profile.logSqlQueries = entry.logSqlQueries;
  return profile;
}

// The entry as it is stored: the name trimmed, else described; the password out of
// the connection and, when remembered, protected apart.
SavedConnection SavedOf(const ConnectionProfile& profile) {
  SavedConnection entry;
  entry.name = profile.name;
  entry.name.Trim(true).Trim(false);
  if (entry.name.empty()) entry.name = DescribeConnection(profile.info);
  entry.info = profile.info;
  entry.info.password.clear();
  entry.logSqlQueries = profile.logSqlQueries;
  // Remembered only when there is a password and protecting it succeeds; if protection fails, the
  // entry is stored as not remembered and the save still goes ahead.
  entry.rememberPassword = profile.rememberPassword && !profile.info.password.empty() &&
                           ProtectDatabasePassword(profile.info.password, &entry.encryptedPassword);
  if (!entry.rememberPassword) entry.encryptedPassword.clear();
  return entry;
}

// A save refused over an entry another copy changed or removed: what that copy
// stored in it, and what the dialog shows for the next step. Typing stays over the
// entry as stored, or as a new one where it is not found (renamed and pointed
// elsewhere, it cannot be told from removed); with nothing typed, and after a
// delete, the list and the entry show as stored.
wxString ConflictText(const ConnectionListMerge& merge, const std::vector<ConnectionProfile>& loaded,
                      const std::vector<ConnectionProfile>& stored) {
  // Where the conflicting entry is in the stored list now, or negative when it is not found there;
  // the two halves below word the message for each case.
  const int found = StoredEntryOf(loaded, merge.conflictPosition, stored);
  const wxString asStored = _("Lista pokazuje teraz połączenia tak, jak są zapisane.");
  if (found < 0) {
    wxString text = wxString::Format(_("Nie zapisano zmian połączeń, bo połączenie „%s” zostało w tym czasie zmienione "
                                       "lub usunięte w innym uruchomionym egzemplarzu programu."),
                                     merge.conflict);
    text << " " << asStored;
    // Only a change leaves typed data to be saved again as a new entry; for a removal or a refused
    // activation the message ends here.
    if (merge.conflictEdit != ConflictEdit::Change) return text;
    return text + " " + _("Wpisane dane zostały w formularzu; „Zapisz” zapisze je jako nowe połączenie.");
  }
  const bool removal = merge.conflictEdit == ConflictEdit::Removal;
  wxString text = wxString::Format(
      removal ? _("Nie usunięto połączenia „%s”, bo zostało ono w tym czasie zmienione w innym uruchomionym "
                  "egzemplarzu programu.")
              : _("Nie zapisano zmian połączeń, bo połączenie „%s” zostało w tym czasie zmienione w innym "
                  "uruchomionym egzemplarzu programu."),
      merge.conflict);
  // The fields the other copy altered, found by comparing what the dialog read with what is stored
  // now; when empty, no sentence is added.
  const wxString changed = ChangedFormFields(loaded[static_cast<std::size_t>(merge.conflictPosition)],
                                             stored[static_cast<std::size_t>(found)]);
  if (!changed.empty()) text << " " << wxString::Format(_("Tamten egzemplarz zapisał w nim: %s."), changed);
  if (removal) {
    return text + " " +
           _("Lista i formularz pokazują je teraz tak, jak jest zapisane; jeśli nadal ma być usunięte, usuń je "
             "ponownie.");
  }
  // None is the case of an entry this copy only made active while another copy altered it, so
  // nothing typed is at stake.
  if (merge.conflictEdit == ConflictEdit::None) return text + " " + asStored;
  return text + " " + _("Wpisane dane zostały w formularzu; „Zapisz” zapisze je w miejsce tamtej zmiany.");
}

}  // namespace

// Compares the connection strings built without passwords, so entries that differ only in password
// count as the same.
bool IsSameConnection(const DbConnectionInfo& a, const DbConnectionInfo& b) {
  return WithoutPassword(a) == WithoutPassword(b);
}

bool ReadSavedConnection(wxConfigBase* config, int index, SavedConnection* out, bool decryptPassword) {
  if (!config || !out || index < 0) return false;
  SavedConnection entry;
  wxString connection;
  config->SetPath(HistoryEntryGroup(index));
  config->Read("ConnectionString", &connection, wxString());
  config->Read("Name", &entry.name, wxString());
  config->Read("RememberPassword", &entry.rememberPassword, false);
  config->Read("LogSqlQueries", &entry.logSqlQueries, false);
  config->Read("EncryptedPassword", &entry.encryptedPassword, wxString());
  config->SetPath("/");
  // An entry with no connection string, or one that does not parse, is unreadable: false is
  // returned and *out is left untouched.
  if (connection.empty() || !ParseConnectionInfo(connection, &entry.info, nullptr)) return false;
  if (decryptPassword && entry.rememberPassword && !entry.encryptedPassword.empty()) {
    wxString password;
    // A password that fails to unprotect leaves the entry with none; the read still succeeds.
    if (UnprotectDatabasePassword(entry.encryptedPassword, &password)) entry.info.password = password;
  }
  *out = std::move(entry);
  return true;
}

std::vector<SavedConnection> ReadSavedConnections(wxConfigBase* config, bool decryptPassword) {
  std::vector<SavedConnection> list;
  if (!config) return list;
  long count = 0;
  config->SetPath(kHistoryGroup);
  config->Read("Count", &count, 0L);
  config->SetPath("/");
  // Count is clamped to 0..kMaxSavedConnections: a stored -3 reads no entries, and a stored 500
  // reads kMaxSavedConnections. Because unreadable entries are skipped, list positions can fall
  // behind the stored group numbers.
  const int limit = static_cast<int>(std::min<long>(std::max<long>(count, 0), kMaxSavedConnections));
  for (int index = 0; index < limit; ++index) {
    SavedConnection entry;
    if (ReadSavedConnection(config, index, &entry, decryptPassword)) list.push_back(std::move(entry));
  }
  return list;
}

bool WriteSavedConnections(wxConfigBase* config, const std::vector<SavedConnection>& list, wxString* error) {
  if (config) ReplaceSavedConnections(config, list);
  return veldrix::FlushConfig(config, error);
}

wxString ConnectionSettings::GetDefaultDatabasePath() const {
  // lock_ guards only the two cached strings; reads of the configuration are not under it.
  std::lock_guard<std::mutex> guard(lock_);
  return defaultDatabasePath_;
}

void ConnectionSettings::SetDefaultDatabasePath(const wxString& path) {
  std::lock_guard<std::mutex> guard(lock_);
  defaultDatabasePath_ = path;
}

wxString ConnectionSettings::CachedConnection() const {
  std::lock_guard<std::mutex> guard(lock_);
  return activeConnectionCache_;
}

void ConnectionSettings::SetCachedConnection(const wxString& connection) {
  std::lock_guard<std::mutex> guard(lock_);
  activeConnectionCache_ = connection;
}

// Drivers are registered before parsing; the text is normalised by parsing and building it again,
// or returned as written when it does not parse.
wxString ConnectionSettings::DefaultSqliteConnection() const {
  RegisterBuiltinDrivers();
  const wxString text = "Data Source=" + GetDefaultDatabasePath() + ";Version=3;";
  DbConnectionInfo info;
  if (ParseConnectionInfo(text, &info, nullptr)) return BuildConnectionString(info);
  return text;
}

wxString ConnectionSettings::GetActiveConnection() const {
  // A cached string wins over the configuration, so a connection set for this run is used without
  // reading the file.
  const wxString cached = CachedConnection();
  if (!cached.empty()) return cached;
  const wxString fallback = DefaultSqliteConnection();
  StoredActive stored;
  {
    veldrix::ConfigAccess config;
    if (!config) return fallback;
    stored = ReadStoredActive(config.get());
  }
  // The SQL trace flag follows the stored active entry on every read of the configuration,
  // including when the default is returned because no string is stored.
  SqlTraceEnabled.store(stored.logSqlQueries);
  if (stored.connection.empty()) return fallback;
  DbConnectionInfo info;
  // A stored string that does not parse is returned as it is, without any remembered password.
  if (!ParseConnectionInfo(stored.connection, &info, nullptr)) return stored.connection;
  wxString password;
  if (stored.rememberPassword && !stored.encryptedPassword.empty() &&
      UnprotectDatabasePassword(stored.encryptedPassword, &password)) {
    info.password = password;
  }
  return BuildConnectionString(info);
}

DbConnectionInfo ConnectionSettings::GetActiveConnectionInfo() const {
  DbConnectionInfo info;
  ParseConnectionInfo(GetActiveConnection(), &info, nullptr);
  return info;
}

bool ConnectionSettings::SetActiveConnection(const wxString& connection, wxString* error) {
  // A non-empty string only goes into this run's cache and nothing is written. An empty one clears
  // the cache and deletes the stored active keys, so later reads fall back to the default SQLite
  // connection.
  if (!connection.empty()) {
    SetCachedConnection(connection);
    return true;
  }
  SetCachedConnection(wxString());
  SqlTraceEnabled.store(false);
  veldrix::ConfigAccess config;
  if (config) {
    config->SetPath(kActiveGroup);
    config->DeleteEntry("ConnectionString", false);
    config->DeleteEntry("RememberPassword", false);
    config->DeleteEntry("LogSqlQueries", false);
    config->DeleteEntry("EncryptedPassword", false);
    config->SetPath("/");
  }
  return veldrix::FlushConfig(config.get(), error);
}

// With a configuration, *history receives the stored entries with their passwords unprotected, so
// `history` must be non-null then. When none are stored, one profile is built from the active
// connection with its stored flags, so the list is never empty. Each profile's storedPosition is
// its index here, which is how MergeConnectionList finds it in `loaded`.
std::vector<ConnectionProfile> ConnectionSettings::ProfilesIn(wxConfigBase* config,
                                                              std::vector<SavedConnection>* history) const {
  std::vector<ConnectionProfile> profiles;
  StoredActive stored;
  if (config) {
    *history = ReadSavedConnections(config, true);
    if (history->empty()) stored = ReadStoredActive(config);
  }
  for (const SavedConnection& entry : *history) profiles.push_back(ProfileOf(entry));
  if (profiles.empty()) {
    ConnectionProfile profile;
    ParseConnectionInfo(GetActiveConnection(), &profile.info, nullptr);
    profile.name = DescribeConnection(profile.info);
    // Without a configuration the flags stay off.
    profile.rememberPassword = config && stored.rememberPassword;
    profile.logSqlQueries = config && stored.logSqlQueries;
    profiles.push_back(std::move(profile));
  }
  for (std::size_t index = 0; index < profiles.size(); ++index) {
    profiles[index].storedPosition = static_cast<int>(index);
  }
  return profiles;
}

std::vector<ConnectionProfile> ConnectionSettings::ReadConnectionProfiles() const {
  veldrix::ConfigAccess config;
  std::vector<SavedConnection> history;
  return ProfilesIn(config.get(), &history);
}

bool ConnectionSettings::SaveConnectionSettings(const std::vector<ConnectionProfile>& loaded,
                                                std::vector<ConnectionProfile>* profiles, int* activeIndex,
                                                wxString* error) {
  // The active index must point into a non-empty list before the configuration is opened.
  if (!profiles || !activeIndex || profiles->empty() || *activeIndex < 0 ||
      static_cast<std::size_t>(*activeIndex) >= profiles->size()) {
    if (error) *error = _("Wybierz co najmniej jedno połączenie do zapisania.");
    return false;
  }
  veldrix::ConfigAccess config;
  if (!config) {
    if (error) *error = _("Nie można otworzyć konfiguracji programu.");
    return false;
  }
  const std::vector<ConnectionProfile>& edited = *profiles;
  std::vector<ConnectionProfile> result;
  int resultActive = -1;
  // The list is read under the same hold of the folder lock as it is written, so no
  // other copy's save falls in between and none is undone.
  const auto change = [&](wxConfigBase* file, wxString* refusal) {
    std::vector<SavedConnection> history;
    // The stored list is read again here, inside the lock; history is empty when that list was
    // built from the active connection alone.
    const std::vector<ConnectionProfile> stored = ProfilesIn(file, &history);
    const ConnectionListMerge merge = MergeConnectionList(loaded, edited, *activeIndex, stored);
    if (!merge.conflict.empty()) {
      *refusal = ConflictText(merge, loaded, stored);
      return false;
    }
    if (!merge.duplicate.empty()) {
      *refusal = wxString::Format(_("Nie zapisano połączenia, bo zapisane jest już połączenie o nazwie „%s”. Nadaj "
                                    "połączeniu inną nazwę i zapisz ponownie."),
                                  merge.duplicate);
      return false;
    }
    // An unchanged list is no longer than the stored one, which reading already capped, so only a
    // changed list can go over the limit.
    if (merge.listChanged && merge.entries.size() > static_cast<std::size_t>(kMaxSavedConnections)) {
      *refusal = wxString::Format(_("Nie zapisano połączenia, bo zapisanych połączeń może być najwyżej %d. Usuń "
                                    "zbędne połączenie i zapisz ponownie."),
                                  kMaxSavedConnections);
      return false;
    }
    std::vector<SavedConnection> list;
    for (const MergedConnection& entry : merge.entries) {
      // An entry kept keeps its stored record; only the dialog's are converted.
      if (entry.stored >= 0 && !history.empty()) {
        list.push_back(history[static_cast<std::size_t>(entry.stored)]);
      } else {
        list.push_back(SavedOf(entry.edited >= 0 ? edited[static_cast<std::size_t>(entry.edited)]
                                                 : stored[static_cast<std::size_t>(entry.stored)]));
      }
      result.push_back(entry.edited >= 0 ? edited[static_cast<std::size_t>(entry.edited)]
                                         : stored[static_cast<std::size_t>(entry.stored)]);
      // Positions are renumbered so the profiles handed back count in the list as it is now
      // written.
      result.back().storedPosition = static_cast<int>(result.size()) - 1;
    }
    // The active keys are always written; the history only when the list changed or none was
    // stored, so switching the active entry leaves the numbered groups alone.
    WriteStoredActive(file, list[static_cast<std::size_t>(merge.active)]);
    if (merge.listChanged || history.empty()) ReplaceSavedConnections(file, list);
    resultActive = merge.active;
    return true;
  };
  // When this fails, nothing below runs and *profiles and *activeIndex stay as they were passed.
  if (!veldrix::UpdateConfig(config.get(), change, error)) return false;
  const ConnectionProfile& active = result[static_cast<std::size_t>(resultActive)];
  SqlTraceEnabled.store(active.logSqlQueries);
  // The running program connects with the password typed in, remembered or not.
  SetCachedConnection(BuildConnectionString(active.info));
  *profiles = std::move(result);
  *activeIndex = resultActive;
  if (error) error->clear();
  return true;
}

wxArrayString ConnectionSettings::GetSavedConnectionNames() const {
  wxArrayString names;
  std::vector<SavedConnection> history;
  {
    veldrix::ConfigAccess config;
    history = ReadSavedConnections(config.get(), false);
  }
  for (const SavedConnection& entry : history) {
    names.Add(entry.name.empty() ? DescribeConnection(entry.info) : entry.name);
  }
  // With no readable history the only name is the active connection's, which
  // ActivateSavedConnection accepts as index 0.
  if (names.empty()) names.Add(DescribeConnection(GetActiveConnectionInfo()));
  return names;
}

int ConnectionSettings::FindActiveSavedConnection() const {
  std::vector<SavedConnection> history;
  {
    veldrix::ConfigAccess config;
    history = ReadSavedConnections(config.get(), false);
  }
  // Index 0 is also returned when no saved entry matches the active connection; matching ignores
  // passwords.
  if (history.empty()) return 0;
  const DbConnectionInfo active = GetActiveConnectionInfo();
  for (std::size_t index = 0; index < history.size(); ++index) {
    if (IsSameConnection(history[index].info, active)) return static_cast<int>(index);
  }
  return 0;
}

bool ConnectionSettings::ActivateSavedConnection(int index, wxString* error, const wxString& shownName) {
  veldrix::ConfigAccess config;
  if (!config) {
    if (error) *error = _("Nie można otworzyć konfiguracji programu.");
    return false;
  }
  // The index counts in the list GetSavedConnectionNames showed, which leaves out
  // unreadable entries; counting stored entries instead would open another database.
  const std::vector<SavedConnection> history = ReadSavedConnections(config.get(), true);
  if (history.empty() && index == 0) return true;  // the one name shown is the active connection
  const auto shown = [&](const SavedConnection& entry) { return ProfileOf(entry).name == shownName; };
  // When the entry at the index no longer has the name shown, the list changed after it was shown,
  // and the first entry with that name is used instead. For example, shown [A, B, C] with A then
  // removed elsewhere gives history [B, C]; picking B at index 1 finds C there, so the lookup
  // gives index 0.
  if (!shownName.empty() && index >= 0 && static_cast<std::size_t>(index) < history.size() &&
      !shown(history[static_cast<std::size_t>(index)])) {
    const auto named = std::find_if(history.begin(), history.end(), shown);
    index = named == history.end() ? -1 : static_cast<int>(named - history.begin());
  }
  if (index < 0 || static_cast<std::size_t>(index) >= history.size()) {
    if (error) *error = _("Nie znaleziono wybranego połączenia w konfiguracji programu.");
    return false;
  }
  const SavedConnection& entry = history[static_cast<std::size_t>(index)];
  // Going back to the stored active connection writes nothing, so it works even
  // while the file cannot be written.
  if (!IsStoredActive(config.get(), entry)) {
    WriteStoredActive(config.get(), entry);
    if (!veldrix::FlushConfig(config.get(), error)) return false;
  }
  // As after a save, the SQL trace flag and this run's cached connection, with its unprotected
  // password, follow the activated entry.
  SqlTraceEnabled.store(entry.logSqlQueries);
  SetCachedConnection(BuildConnectionString(entry.info));
  return true;
}
