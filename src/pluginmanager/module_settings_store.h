// Module settings addressed by path and key: the "/KSeF" path per company in the
// program database table ksef_ustawienia, every other path in the configuration
// file. Used by the host's setting callbacks and the module settings pages.
#pragma once

#include "sqldata/row_merge.h"

#include <wx/string.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace veldrix {

// "" -> "/"; a path without a leading "/" gets one.
wxString NormalizeConfigPath(const wxString& path);
// An empty schema path -> "/Plugins/" + module id; then a leading "/" is ensured.
wxString MakeModuleSettingsPath(const wxString& schemaPath, const wxString& moduleId);

// Key and value pairs of one path, in the order they are stored.
using ModuleSettingValues = std::vector<std::pair<wxString, wxString>>;

// A settings page's save: every key the page shows, with its default and what the
// page read of it (the default where none was stored), and the keys its user
// changed, with the values they hold now.
struct ModuleSettingsEdit {
  RowValues defaults;
  RowValues loaded;
  RowValues edited;
  // ModuleSettingsStore::SetStamp() when the page read them.
  std::uint64_t readStamp = 0;
};

// What a settings page's save found besides its outcome.
struct ModuleSettingsSaveResult {
  // After a save: every key of the edit as it is stored now.
  RowValues stored;
  // Keys the user changed that were changed to something else since the page read them.
  wxArrayString conflicts;
  // Those of them that hold what the module of this program stored after the read.
  wxArrayString conflictsByModule;
  // What is stored could not be read to compare the edit with.
  bool readFailed = false;
};

// Every call holds one process-wide lock, so module worker threads and the GUI
// thread are serialised. Read tells a value it could not read (no company, the
// database or the configuration out of reach) from one never stored, which reads as
// the default; Get falls back to the default in both cases. SetValues stores every
// value of a page or none: one write of the configuration file, or one transaction
// of the company table; false, with the reason, when nothing was stored (the
// settings pages say so; the host callback cannot, and logs it). An empty key
// refuses the whole call.
class ModuleSettingsStore {
 public:
  // True with *value = the stored text, or defaultValue when none is stored (or the
  // key is empty); false, *value untouched and the reason in *error, when it could
  // not be read: then no one can tell what is stored, and a default must not stand in.
  static bool Read(const wxString& path, const wxString& key, const wxString& defaultValue, wxString* value,
                   wxString* error = nullptr);
  static wxString Get(const wxString& path, const wxString& key, const wxString& defaultValue);
  static bool SetValues(const wxString& path, const ModuleSettingValues& values, wxString* error = nullptr);
  static bool Set(const wxString& path, const wxString& key, const wxString& value, wxString* error = nullptr);
  // Writes only the edited keys, and only over what the page read: another
  // workstation or the module may have stored a value since. What is stored is read
  // again and compared in the same step as the write (the company table's rows under
  // a row lock in one transaction). False, nothing stored, on a conflict (named in
  // result->conflicts), on a read that failed (result->readFailed) and on a write
  // that failed, the reason in *error.
  static bool SaveEdit(const wxString& path, const ModuleSettingsEdit& edit, ModuleSettingsSaveResult* result,
                       wxString* error = nullptr);
  // Grows with every SetValues that stored something (the module's stores through
  // the host), so that a save can tell what the module stored after its page read.
  // Only this process's are seen: what else wrote a value is not known.
  static std::uint64_t SetStamp();

  // Steps of Get and SetValues, for the lock holder only.
  static void RemoveConfigGroup(const wxString& path);
  // True when read: *value is set only when a row is stored.
  static bool ReadCompanyValue(const wxString& path, const wxString& key, wxString* value, wxString* error);
  static bool WriteCompanyValues(const wxString& path, const ModuleSettingValues& values, wxString* error);
  static bool SaveCompanyEdit(const wxString& path, const ModuleSettingsEdit& edit, ModuleSettingsSaveResult* result,
                              wxString* error);
};

// The line of a refused save that names what was changed since the page read it.
// Who changed it is said only where it is known: byModule holds what the module of
// this program stored, byUnknown the rest.
wxString ChangedSinceReadText(const wxArrayString& byUnknown, const wxArrayString& byModule);

}  // namespace veldrix
