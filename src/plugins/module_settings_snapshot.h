// What a module settings page read of each key it shows and what its control showed
// then, so that a save writes only the values its user changed, and none over what
// another workstation or the module stored since the read. Used by the settings
// form and the XRC settings page.
#pragma once

#include "pluginmanager/plugin_module.h"
#include "sqldata/row_merge.h"

#include <cstdint>
#include <map>

class wxWindow;

namespace veldrix {

class ModuleSettingsSnapshot {
 public:
  // Forgets every key: the page holds nothing it read, and reads them now.
  void Clear();
  // The field's value as read (the default where none was stored) and as its control shows it.
  void Take(const PluginSettingsFieldInfo& field, const wxString& read, const wxString& shown);
  // Whether the key's control still shows what it showed at the read.
  bool Shows(const wxString& key, const wxString& value) const;
  // What the key's control shows now that the module, not the user, put a value there.
  void SetShown(const wxString& key, const wxString& shown);

  // Stores the keys whose value in `current` differs from what their controls
  // showed. False, nothing stored, with the user told over the page why: a value
  // the user changed too was changed since the read (named by its label; the module
  // named only where it is known to have stored it), what is stored could not be
  // read, or the write failed. True with *stored = every key as stored now, or
  // empty when nothing was changed.
  bool Save(wxWindow* page, const wxString& title, const wxString& path, const RowValues& current,
            RowValues* stored) const;

 private:
  struct Key {
    wxString label;
    wxString defaultValue;
    wxString read;
    wxString shown;
  };
  std::map<wxString, Key> keys_;
  std::uint64_t readStamp_ = 0;
};

}  // namespace veldrix
