// The settings page the host generates for a module that describes its settings
// as a list of fields: one labelled control per field, loaded from the module
// settings store and written back by "Zapisz". The module is not called. While the
// values cannot be read, the page says so and saves nothing.
#pragma once

#include "app/common/unsaved_changes.h"
#include "pluginmanager/plugin_module.h"
#include "plugins/module_settings_snapshot.h"

#include <wx/panel.h>

#include <vector>

class wxButton;
class wxChoice;
class wxTextCtrl;

namespace veldrix {

class SettingsReadNotice;

class PluginSettingsFormPanel : public wxPanel, public IUnsavedChangesPage {
 public:
  PluginSettingsFormPanel(wxWindow* parent, const wxString& title, const wxString& description,
                          const wxString& settingsPath, const std::vector<PluginSettingsFieldInfo>& fields);

  // Reads every field; when one cannot be read, the fields stay empty and locked,
  // and the page says why and offers to read again.
  void LoadValues();
  // Writes the fields the user changed, unless another workstation or the module
  // changed one of them since the read; then the page shows what is stored. False
  // (and the user told) when nothing was stored, or when the values were not read.
  bool SaveValues();

  wxButton* GetSaveButton() const { return save_; }
  const SettingsReadNotice* GetReadNotice() const { return readNotice_; }

  // "Zapisz" is lit by a change and put out by a save.
  bool HasUnsavedChanges() const override;
  bool SaveChanges() override { return SaveValues(); }

 private:
  struct FieldControl {
    PluginSettingsFieldInfo field;
    wxTextCtrl* text = nullptr;
    wxChoice* choice = nullptr;
  };

  // Puts the values into the fields (empty and locked while unread) and takes
  // them as the page's snapshot.
  void ShowValues(const RowValues& values);
  wxString FieldValue(const FieldControl& control) const;
  void OnValueChanged(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);

  wxString title_;
  wxString settingsPath_;
  std::vector<FieldControl> controls_;
  wxButton* save_ = nullptr;
  SettingsReadNotice* readNotice_ = nullptr;
  ModuleSettingsSnapshot snapshot_;
  bool loading_ = false;
  bool read_ = false;
};

}  // namespace veldrix
