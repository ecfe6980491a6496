#include "pluginmanager/module_settings_store.h"

#include "app/common/config_access.h"
#include "app/common/i18n.h"
#include "pluginmanager/host_application.h"
#include "sqldata/engine_statements.h"
#include "sqldata/save_failure_text.h"
#include "sqldata/sql_data.h"
#include "sqldata/sql_literals.h"

#include <wx/config.h>

#include <atomic>
#include <map>
#include <mutex>

namespace veldrix {
namespace {

// Created at first use and never destroyed: module threads may still call in
// while static objects are torn down at exit.
std::mutex& StoreLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

std::atomic<std::uint64_t> setStamp{0};

struct HostSet {
  std::uint64_t stamp;
  wxString value;
};

// What SetValues stored last of each path and key (joined by a line break), under
// the store's lock; never destroyed, like the lock.
std::map<wxString, HostSet>& HostSets() {
  static auto* sets = new std::map<wxString, HostSet>();
  return *sets;
}

wxString HostSetKey(const wxString& path, const wxString& key) { return path + "\n" + key; }

bool IsCompanyPath(const wxString& normalized) { return normalized.IsSameAs("/KSeF", false); }

bool Refuse(wxString* error, const wxString& reason) {
  if (error) *error = reason;
  return false;
}

wxString CompanyKeyCondition(long company, const wxString& path, const wxString& key) {
  return wxString::Format("id_firmy=%ld", company) + " AND sciezka=" + QuoteSqlLiteral(path) +
         " AND klucz=" + QuoteSqlLiteral(key);
}

// One key's row replaced by the value, inside the caller's transaction.
bool WriteCompanyRow(SQLData& db, long company, const wxString& path, const wxString& key, const wxString& value) {
  if (db.DeleteData("DELETE FROM ksef_ustawienia WHERE " + CompanyKeyCondition(company, path, key)) < 0) return false;
  const wxString insert =
      wxString::Format("INSERT INTO ksef_ustawienia(id_firmy, sciezka, klucz, wartosc, updated_at) VALUES(%ld,",
                       company) +
      QuoteSqlLiteral(path) + "," + QuoteSqlLiteral(key) + "," + QuoteSqlLiteral(value) + ",CURRENT_TIMESTAMP)";
  return db.DeleteData(insert) >= 0;
}

// Refuses a save whose merge found a conflict. A conflicting value is the module's
// when it is what the module of this program stored after the page read.
bool RefuseConflict(const wxString& path, const ModuleSettingsEdit& edit, const RowMerge& merge,
                    ModuleSettingsSaveResult* result, wxString* error) {
  result->conflicts = merge.conflicts;
  wxArrayString byUnknown;
  for (const wxString& key : merge.conflicts) {
    const auto set = HostSets().find(HostSetKey(path, key));
    const auto stored = merge.merged.find(key);
    const bool byModule = set != HostSets().end() && set->second.stamp > edit.readStamp &&
                          stored != merge.merged.end() && stored->second == set->second.value;
    (byModule ? result->conflictsByModule : byUnknown).Add(key);
  }
  return Refuse(error, ChangedSinceReadText(byUnknown, result->conflictsByModule));
}

wxString JoinedNames(const wxArrayString& names) {
  wxString joined;
  for (const wxString& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

}  // namespace

wxString ChangedSinceReadText(const wxArrayString& byUnknown, const wxArrayString& byModule) {
  wxString text;
  if (!byUnknown.empty()) text = wxString::Format(_("Od odczytu strony zmieniono: %s."), JoinedNames(byUnknown));
  if (!byModule.empty()) {
    text += (text.empty() ? "" : " ") +
            wxString::Format(_("Od odczytu strony moduł zmienił: %s."), JoinedNames(byModule));
  }
  return text;
}

wxString NormalizeConfigPath(const wxString& path) {
  if (path.empty()) return "/";
  if (!path.StartsWith("/")) return "/" + path;
  return path;
}

wxString MakeModuleSettingsPath(const wxString& schemaPath, const wxString& moduleId) {
  wxString path = schemaPath.empty() ? "/Plugins/" + moduleId : schemaPath;
  if (!path.StartsWith("/")) path = "/" + path;
  return path;
}

bool ModuleSettingsStore::Read(const wxString& path, const wxString& key, const wxString& defaultValue,
                               wxString* value, wxString* error) {
  std::lock_guard<std::mutex> guard(StoreLock());
  const wxString p = NormalizeConfigPath(path);
  wxString read = defaultValue;
  if (IsCompanyPath(p)) {
    RemoveConfigGroup(p);
    if (!key.empty() && !ReadCompanyValue(p, key, &read, error)) return false;
  } else {
    veldrix::ConfigAccess access;
    wxConfigBase* config = access.get();
    if (!config) return Refuse(error, _("Brak konfiguracji programu."));
    if (!key.empty()) {
      config->SetPath(p);
      config->Read(key, &read);
      config->SetPath("/");
    }
  }
  if (value) *value = read;
  return true;
}

wxString ModuleSettingsStore::Get(const wxString& path, const wxString& key, const wxString& defaultValue) {
  wxString value = defaultValue;
  Read(path, key, defaultValue, &value);
  return value;
}

bool ModuleSettingsStore::SetValues(const wxString& path, const ModuleSettingValues& values, wxString* error) {
  for (const auto& entry : values) {
    if (entry.first.empty()) return Refuse(error, _("Ustawienie modułu nie ma nazwy."));
  }
  if (values.empty()) return true;
  std::lock_guard<std::mutex> guard(StoreLock());
  const wxString p = NormalizeConfigPath(path);
  bool stored = false;
  if (IsCompanyPath(p)) {
    RemoveConfigGroup(p);
    stored = WriteCompanyValues(p, values, error);
  } else {
    veldrix::ConfigAccess access;
    wxConfigBase* config = access.get();
    if (config) {
      config->SetPath(p);
      for (const auto& [key, value] : values) config->Write(key, value);
      config->SetPath("/");
    }
    // A value only in memory is gone at the next start; a failed flush drops them all.
    stored = FlushConfig(config, error);
  }
  if (stored) {
    const std::uint64_t stamp = ++setStamp;
    for (const auto& [key, value] : values) HostSets()[HostSetKey(p, key)] = HostSet{stamp, value};
  }
  return stored;
}

std::uint64_t ModuleSettingsStore::SetStamp() { return setStamp.load(); }

bool ModuleSettingsStore::SaveEdit(const wxString& path, const ModuleSettingsEdit& edit,
                                   ModuleSettingsSaveResult* result, wxString* error) {
  ModuleSettingsSaveResult unused;
  ModuleSettingsSaveResult& found = result ? *result : unused;
  found = ModuleSettingsSaveResult();
  for (const auto& entry : edit.defaults) {
    if (entry.first.empty()) return Refuse(error, _("Ustawienie modułu nie ma nazwy."));
  }
  std::lock_guard<std::mutex> guard(StoreLock());
  const wxString p = NormalizeConfigPath(path);
  if (IsCompanyPath(p)) {
    RemoveConfigGroup(p);
    return SaveCompanyEdit(p, edit, &found, error);
  }
  // One access from the read to the flush: what other copies of the program wrote
  // is taken in once, before the comparison.
  veldrix::ConfigAccess access;
  wxConfigBase* config = access.get();
  if (!config) {
    found.readFailed = true;
    return Refuse(error, _("Brak konfiguracji programu."));
  }
  RowValues stored;
  config->SetPath(p);
  for (const auto& [key, defaultValue] : edit.defaults) stored[key] = config->Read(key, defaultValue);
  const RowMerge merge = MergeRow(edit.loaded, edit.edited, stored);
  if (!merge.HasConflict()) {
    for (const wxString& key : merge.written) config->Write(key, merge.merged.at(key));
  }
  config->SetPath("/");
  if (merge.HasConflict()) return RefuseConflict(p, edit, merge, &found, error);
  // Flushed even when everything edited is in place already: it may be in memory only.
  if (!FlushConfig(config, error)) return false;
  found.stored = merge.merged;
  return true;
}

bool ModuleSettingsStore::Set(const wxString& path, const wxString& key, const wxString& value, wxString* error) {
  return SetValues(path, {{key, value}}, error);
}

void ModuleSettingsStore::RemoveConfigGroup(const wxString& path) {
  veldrix::ConfigAccess access;
  wxConfigBase* config = access.get();
  if (!config) return;
  const wxString group = NormalizeConfigPath(path).Mid(1);
  if (group.empty()) return;
  config->SetPath("/");
  // Only tidying: a group the file keeps is removed again next time.
  if (config->HasGroup(group)) {
    config->DeleteGroup(group);
    FlushConfig(config);
  }
  config->SetPath("/");
}

bool ModuleSettingsStore::ReadCompanyValue(const wxString& path, const wxString& key, wxString* value,
                                           wxString* error) {
  const long company = WorkingCompanyId();
  if (company <= 0) return Refuse(error, _("Nie wybrano firmy, której ustawienia odczytać."));
  IHostApplication* app = HostApplication();
  if (!app) return Refuse(error, _("Brak połączenia z bazą danych programu."));
  SQLData db(app->GetActiveConnection());
  const bool opened = db.IniciujBazeDanych();
  const wxArrayString cells =
      opened ? db.FrameData("SELECT coalesce(wartosc,'') FROM ksef_ustawienia WHERE " +
                            CompanyKeyCondition(company, path, key) + " LIMIT 1")
             : wxArrayString();
  // A read that failed is no answer: "no row" is only what a read that worked found.
  if (!opened || db.errorFlag) return Refuse(error, ReadFailureText(db, db.ErrorReason()));
  if (!cells.empty() && value) *value = cells[0];
  return true;
}

bool ModuleSettingsStore::WriteCompanyValues(const wxString& path, const ModuleSettingValues& values,
                                              wxString* error) {
  const long company = WorkingCompanyId();
  if (company <= 0) return Refuse(error, _("Nie wybrano firmy, dla której zapisać ustawienia."));
  IHostApplication* app = HostApplication();
  if (!app) return Refuse(error, _("Brak połączenia z bazą danych programu."));
  SQLData db(app->GetActiveConnection());
  // Every delete and insert is one unit: a failed insert must leave neither its
  // value gone nor the page's earlier values stored.
  const bool stored = db.IniciujBazeDanych() && db.RunTransaction([&] {
    for (const auto& [key, value] : values) {
      if (!WriteCompanyRow(db, company, path, key, value)) return false;
    }
    return true;
  });
  if (!stored && error) *error = SaveFailureText(db, db.ErrorReason());
  return stored;
}

bool ModuleSettingsStore::SaveCompanyEdit(const wxString& path, const ModuleSettingsEdit& edit,
                                          ModuleSettingsSaveResult* result, wxString* error) {
  const long company = WorkingCompanyId();
  IHostApplication* app = HostApplication();
  if (company <= 0 || !app) {
    result->readFailed = true;
    return Refuse(error, company <= 0 ? _("Nie wybrano firmy, dla której zapisać ustawienia.")
                                      : _("Brak połączenia z bazą danych programu."));
  }
  SQLData db(app->GetActiveConnection());
  if (!db.IniciujBazeDanych()) {
    result->readFailed = true;
    return Refuse(error, ReadFailureText(db, db.ErrorReason()));
  }
  RowMerge merge;
  bool readFailed = false;
  bool newRowFailed = false;
  const auto save = [&] {
    merge = RowMerge();
    readFailed = newRowFailed = false;
    RowValues stored;
    wxArrayString withoutRow;
    // Each row is locked until the save ends, so that no other workstation writes it
    // between this comparison and the write. A key no row holds locks nothing on
    // PostgreSQL (MariaDB's gap lock makes the other save wait): of two that insert
    // it, the table's unique key stops the second.
    for (const auto& [key, defaultValue] : edit.defaults) {
      const wxArrayString cells = db.FrameData(LockedSelectStatement(
          db.GetEngine(), "coalesce(wartosc,'')", "ksef_ustawienia", CompanyKeyCondition(company, path, key)));
      if (db.errorFlag) {
        readFailed = true;
        return false;
      }
      stored[key] = cells.empty() ? defaultValue : cells[0];
      if (cells.empty()) withoutRow.Add(key);
    }
    merge = MergeRow(edit.loaded, edit.edited, stored);
    if (merge.HasConflict()) return false;
    for (const wxString& key : merge.written) {
      if (!WriteCompanyRow(db, company, path, key, merge.merged.at(key))) {
        newRowFailed = withoutRow.Index(key) != wxNOT_FOUND;
        return false;
      }
    }
    return true;
  };
  bool saved = db.RunTransaction(save);
  // Stopped by the unique key, the save runs once more: the row the other save
  // committed is then read and compared like any other. Not after a lock wait or a
  // lost connection, which would only wait as long again.
  if (!saved && newRowFailed && !db.LastFailureWasRowLock() && !db.LastFailureWasDeadlock() &&
      db.LastConnectionFailure() == ConnectionFailure::None) {
    saved = db.RunTransaction(save);
  }
  if (saved) {
    result->stored = merge.merged;
    return true;
  }
  if (merge.HasConflict()) return RefuseConflict(path, edit, merge, result, error);
  // A row another workstation holds while it saves is that, not an unreadable value.
  result->readFailed = readFailed && !db.LastFailureWasRowLock() && !db.LastFailureWasDeadlock();
  return Refuse(error, result->readFailed ? ReadFailureText(db, db.ErrorReason())
                                          : SaveFailureText(db, db.ErrorReason()));
}

}  // namespace veldrix
