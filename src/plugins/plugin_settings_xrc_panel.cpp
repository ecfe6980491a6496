/*
 * Builds a module settings page from an XRC layout. The constructor loads the layout and fills
 * choice lists for bound fields, reads stored values through LoadValues, and only then binds
 * change, action and save events. Stored values go from ModuleSettingsStore through ShowValues
 * into the controls, ApplyValues lays the module's computed values over them, and snapshot_
 * records what each bound control shows. SaveValues reads the controls back and passes them to the
 * snapshot to store. read_ gates saving and actions, and loading_ keeps updates made by the
 * program from lighting the save button.
 */
#include "plugins/plugin_settings_xrc_panel.h"

#include "app/common/i18n.h"
#include "app/common/message_box.h"
#include "app/common/scoped_flag.h"
#include "pluginmanager/control_value.h"
#include "pluginmanager/module_settings_store.h"
#include "plugins/module_pages.h"
#include "plugins/settings_read_notice.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <vector>

namespace veldrix {
namespace {

// Returns the position of the first choice whose value equals value exactly, or wxNOT_FOUND; for
// example, choices with values "a" and "b" and a value of "b" give 1.
int ChoiceIndex(const PluginSettingsFieldInfo& field, const wxString& value) {
  for (std::size_t i = 0; i < field.choices.size(); ++i) {
    if (field.choices[i].value == value) return static_cast<int>(i);
  }
  return wxNOT_FOUND;
}

}  // namespace

PluginSettingsXrcPanel::PluginSettingsXrcPanel(wxWindow* parent, const wxString& title, const wxString& xrcFile,
                                               const wxString& objectName, const wxString& settingsPath,
                                               const wxString& saveButtonName,
                                               const std::vector<PluginSettingsFieldInfo>& fields,
                                               const PluginTextPairs& controlBindings,
                                               const PluginTextPairs& actionButtons, const ModuleCalls& calls)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      title_(title),
      settingsPath_(settingsPath),
      fields_(fields),
      bindings_(controlBindings),
      calls_(calls) {
  // The runner calls these around a background action: values are applied when it starts, at each
  // poll and when it finishes.
  ModuleActionRunner::Hooks hooks;
  hooks.started = [this] { ApplyValues(); };
  hooks.poll = [this] { PollProgress(); };
  hooks.finished = [this] { ApplyValues(); };
  hooks.layout = [this] { LayoutPage(); };
  runner_ = std::make_unique<ModuleActionRunner>(this, calls_, std::move(hooks));
  SetSizer(new wxBoxSizer(wxVERTICAL));

  // Without a loaded layout the constructor stops here: there is no save button, read notice, load
  // or binding, and Control returns null for every name.
  panel_ = LoadModuleXrcPanel(this, title_, xrcFile, objectName);
  if (!panel_) return;
  if (!saveButtonName.empty()) save_ = dynamic_cast<wxButton*>(Control(saveButtonName));

  // Bound choice fields get their labels in field order, so a list position is also an index into
  // field.choices; SetFieldControlValue and GetFieldControlValue rely on this.
  for (const auto& binding : bindings_) {
    const PluginSettingsFieldInfo* field = FindField(binding.second);
    if (!field || field->kind != 2 || field->choices.empty()) continue;
    wxWindow* control = Control(binding.first);
    wxItemContainer* items = nullptr;
    // On GTK a combo box is also a wxChoice; it is asked first everywhere.
    if (auto* combo = dynamic_cast<wxComboBox*>(control)) {
      items = combo;
    } else if (auto* choice = dynamic_cast<wxChoice*>(control)) {
      items = choice;
    }
    if (!items) continue;
    items->Clear();
    for (const PluginChoice& choice : field->choices) items->Append(choice.label);
  }

  // The notice sits above the layout, and its reread button runs LoadValues again.
  readNotice_ = new SettingsReadNotice(this, [this] { LoadValues(); });
  GetSizer()->Insert(0, readNotice_, 0, wxEXPAND);
  // Values are loaded before the change handlers are bound, so filling the controls here cannot
  // light the save button.
  LoadValues();

  for (const auto& binding : bindings_) {
    wxWindow* control = Control(binding.first);
    if (auto* combo = dynamic_cast<wxComboBox*>(control)) {
      combo->Bind(wxEVT_CHOICE, &PluginSettingsXrcPanel::OnValueChanged, this);
      combo->Bind(wxEVT_COMBOBOX, &PluginSettingsXrcPanel::OnValueChanged, this);
      // Typing a value is a change as much as picking one.
      combo->Bind(wxEVT_TEXT, &PluginSettingsXrcPanel::OnValueChanged, this);
    } else if (auto* text = dynamic_cast<wxTextCtrl*>(control)) {
      text->Bind(wxEVT_TEXT, &PluginSettingsXrcPanel::OnValueChanged, this);
    } else if (auto* choice = dynamic_cast<wxChoice*>(control)) {
      choice->Bind(wxEVT_CHOICE, &PluginSettingsXrcPanel::OnValueChanged, this);
    } else if (auto* check = dynamic_cast<wxCheckBox*>(control)) {
      check->Bind(wxEVT_CHECKBOX, &PluginSettingsXrcPanel::OnValueChanged, this);
    }
  }
  for (const auto& action : actionButtons) {
    wxWindow* button = Control(action.first);
    if (!button) continue;
    // The action text is copied into each button's handler, and every click goes through DoAction,
    // which saves first.
    const wxString text = action.second;
    button->Bind(wxEVT_BUTTON, [this, text](wxCommandEvent&) { DoAction(text); });
  }
  runner_->FindOperationStrip(panel_);
  if (save_) save_->Bind(wxEVT_BUTTON, &PluginSettingsXrcPanel::OnSave, this);
}

// The runner is stopped in the destructor body, before any member is destroyed, because its hooks
// capture this.
PluginSettingsXrcPanel::~PluginSettingsXrcPanel() { runner_->Shutdown(); }

wxWindow* PluginSettingsXrcPanel::Control(const wxString& name) const {
  if (!panel_ || name.empty()) return nullptr;
  // Searches panel_ and its descendants; a name that no window has gives null.
  return wxWindow::FindWindowByName(name, panel_);
}

const PluginSettingsFieldInfo* PluginSettingsXrcPanel::FindField(const wxString& key) const {
  for (const PluginSettingsFieldInfo& field : fields_) {
    if (field.key == key) return &field;
  }
  return nullptr;
}

void PluginSettingsXrcPanel::SetFieldControlValue(wxWindow* control, const PluginSettingsFieldInfo& field,
                                                  const wxString& value) {
  if (!control) return;
  if (field.kind != 2 || field.choices.empty()) {
    SetControlValue(control, value);
    return;
  }
  // A choice list shows the default's choice for a value that matches no choice, and keeps its old
  // selection if the default matches none either. A combo box instead shows the unmatched text.
  const int index = ChoiceIndex(field, value);
  if (auto* combo = dynamic_cast<wxComboBox*>(control)) {
    // A value the user typed shows as typed: the default's choice in its place
    // would be saved over it at the next save.
    if (index != wxNOT_FOUND) {
      combo->SetSelection(index);
    } else {
      combo->ChangeValue(value);
    }
  } else if (auto* choice = dynamic_cast<wxChoice*>(control)) {
    const int shown = index != wxNOT_FOUND ? index : ChoiceIndex(field, field.defaultValue);
    if (shown != wxNOT_FOUND) choice->SetSelection(shown);
  } else {
    SetControlValue(control, value);
  }
}

// A missing control gives the default value.
wxString PluginSettingsXrcPanel::GetFieldControlValue(wxWindow* control, const PluginSettingsFieldInfo& field) {
  if (!control) return field.defaultValue;
  if (field.kind != 2 || field.choices.empty()) return GetControlValue(control);
  // A selection maps to its choice's value. Typed text equal to a label maps to that label's
  // value, so with a choice of value "1" and label "Jeden", typing "Jeden" gives "1". Any other
  // text is returned as typed.
  if (auto* combo = dynamic_cast<wxComboBox*>(control)) {
    const int selection = combo->GetSelection();
    if (selection >= 0 && static_cast<std::size_t>(selection) < field.choices.size()) {
      return field.choices[static_cast<std::size_t>(selection)].value;
    }
    const wxString typed = combo->GetValue();
    for (const PluginChoice& choice : field.choices) {
      if (choice.label == typed) return choice.value;
    }
    return GetControlValue(control);
  }
  if (auto* choice = dynamic_cast<wxChoice*>(control)) {
    const int selection = choice->GetSelection();
    if (selection >= 0 && static_cast<std::size_t>(selection) < field.choices.size()) {
      return field.choices[static_cast<std::size_t>(selection)].value;
    }
    // A choice with no selection gives the field's default.
    return field.defaultValue;
  }
  return GetControlValue(control);
}

const PluginSettingsFieldInfo* PluginSettingsXrcPanel::BoundField(const wxString& controlName) const {
  for (const auto& binding : bindings_) {
    if (binding.first == controlName) return FindField(binding.second);
  }
  return nullptr;
}

void PluginSettingsXrcPanel::LoadValues() {
  RowValues values;
  wxString reason;
  read_ = true;
  // Bindings whose field or control is missing are not read, so they cannot lock the page.
  for (const auto& binding : bindings_) {
    const PluginSettingsFieldInfo* field = FindField(binding.second);
    if (!field || !Control(binding.first)) continue;
    // The first failed read stops the loop, and reason carries the cause to the notice. With read_
    // false, ShowValues puts none of the partial values into the controls.
    if (!ModuleSettingsStore::Read(settingsPath_, field->key, field->defaultValue, &values[field->key], &reason)) {
      read_ = false;
      break;
    }
  }
  ShowValues(values);
  // Unread, the controls keep what the layout gave them and the whole layout is
  // locked, its action buttons too: every action saves first.
  panel_->Enable(read_);
  readNotice_->Report(read_ ? wxString() : reason);
}

void PluginSettingsXrcPanel::ShowValues(const RowValues& values) {
  // loading_ is held for the whole method, so the events raised by these updates do not light the
  // save button.
  const ScopedFlag loading(loading_);
  snapshot_.Clear();
  if (read_) {
    for (const auto& binding : bindings_) {
      const PluginSettingsFieldInfo* field = FindField(binding.second);
      const auto found = field ? values.find(field->key) : values.end();
      if (found != values.end()) SetFieldControlValue(Control(binding.first), *field, found->second);
    }
  }
  // The module's values go in before the snapshot is taken, so the snapshot records what the
  // controls show with both in place.
  ApplyValues();
  if (read_) {
    for (const auto& binding : bindings_) {
      const PluginSettingsFieldInfo* field = FindField(binding.second);
      wxWindow* control = Control(binding.first);
      const auto found = field ? values.find(field->key) : values.end();
      // Each bound key is recorded with the value read and the value its control now shows.
      if (control && found != values.end()) snapshot_.Take(*field, found->second, GetFieldControlValue(control, *field));
    }
  }
  if (save_) save_->Disable();
}

void PluginSettingsXrcPanel::ApplyValues() {
  // Does nothing unless the module exports the values function.
  if (!panel_ || !calls_.Entry().getSettingsXrcValues) return;
  for (const auto& [name, value] : calls_.GetSettingsXrcValues()) {
    wxWindow* control = Control(name);
    if (!control || IsBeingTyped(control)) continue;
    // A value the module puts in a bound control the user left alone is no change of the user's.
    const PluginSettingsFieldInfo* field = BoundField(name);
    // untouched is worked out before the new value is set, and SetShown then moves the snapshot to
    // the new display.
    const bool untouched = field && snapshot_.Shows(field->key, GetFieldControlValue(control, *field));
    SetControlValue(control, value);
    if (untouched) snapshot_.SetShown(field->key, GetFieldControlValue(control, *field));
  }
}

bool PluginSettingsXrcPanel::SaveValues() {
  // What the page did not read it must not write back.
  if (!read_) return false;
  // Only keys whose field and control both exist are gathered; a key bound to two controls takes
  // the later control's value.
  RowValues current;
  for (const auto& binding : bindings_) {
    const PluginSettingsFieldInfo* field = FindField(binding.second);
    wxWindow* control = Control(binding.first);
    if (field && control) current[field->key] = GetFieldControlValue(control, *field);
  }
  RowValues stored;
  if (!snapshot_.Save(this, title_, settingsPath_, current, &stored)) return false;
  // An empty stored map only has the module's values applied again. A non-empty one is shown in
  // full through ShowValues, which takes the snapshot again.
  if (stored.empty()) {
    ApplyValues();
  } else {
    ShowValues(stored);
  }
  // Needed on the ApplyValues path; ShowValues already disables the button on the other path.
  if (save_) save_->Disable();
  return true;
}

void PluginSettingsXrcPanel::DoAction(const wxString& action) {
  // The module reads the settings it acts on from the store.
  if (!SaveValues()) return;
  wxString name;
  // An async action goes to the runner by name, and its hooks refresh the values while it runs.
  if (ModuleActionRunner::IsAsyncAction(action, &name)) {
    runner_->Start(name);
    return;
  }
  wxString text;
  int result = 0;
  if (calls_.HasRunAction()) {
    // The buffer is zero-filled to VELDRIX_ACTION_TEXT characters, and the same size is passed to
    // the module and to BufferText.
    std::vector<wchar_t> buffer(VELDRIX_ACTION_TEXT, L'\0');
    result = calls_.RunAction(action, buffer.data(), VELDRIX_ACTION_TEXT);
    text = BufferText(buffer.data(), buffer.size());
  }
  // No text with a result of 0 gets the generic failure message, which also covers a module
  // without RunAction. No text with a nonzero result shows no box.
  if (text.empty() && result == 0) text = _("Nie udało się wykonać akcji modułu.");
  if (!text.empty()) ShowMessageBox(text, title_, wxICON_INFORMATION, this);
  ApplyValues();
  LayoutPage();
}

void PluginSettingsXrcPanel::OnValueChanged(wxCommandEvent& event) {
  // Skip lets the control handle the event as well. The button lights only for changes the user
  // makes on a page that was read and has a save button.
  event.Skip();
  if (!loading_ && read_ && save_) save_->Enable();
}

void PluginSettingsXrcPanel::OnSave(wxCommandEvent&) { SaveValues(); }

// IsThisEnabled reports the button's own state, so a page locked through panel_ still keeps its
// unsaved changes.
bool PluginSettingsXrcPanel::HasUnsavedChanges() const { return save_ && save_->IsThisEnabled(); }

void PluginSettingsXrcPanel::LayoutPage() {
  Layout();
  if (GetParent()) GetParent()->Layout();
}

void PluginSettingsXrcPanel::PollProgress() {
  ApplyValues();
  // Indeterminate until the module reports a value.
  if (wxGauge* gauge = runner_->Gauge(); gauge && gauge->GetValue() == 0) gauge->Pulse();
}

}  // namespace veldrix
