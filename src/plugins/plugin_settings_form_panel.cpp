/*
 * Builds one labelled text or choice control per module settings field, fills them from
 * ModuleSettingsStore and saves edits through a ModuleSettingsSnapshot. LoadValues reads every
 * key, then ShowValues fills the controls and retakes the snapshot. A failed read leaves the page
 * locked with a notice that can read again. A change in a control lights "Zapisz", and SaveValues
 * passes the current values to the snapshot. On success it re-shows whatever the store now holds,
 * so the next save compares against fresh values.
 */
#include "plugins/plugin_settings_form_panel.h"

#include "app/common/i18n.h"
#include "app/common/literal_label.h"
#include "app/common/scoped_flag.h"
#include "pluginmanager/module_settings_store.h"
#include "plugins/module_pages.h"
#include "plugins/settings_read_notice.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace veldrix {
namespace {

// A multi-line field is lines times this tall: a field with 4 lines gets 96 pixels.
constexpr int kLineHeight = 24;

// Matches on the stored value, not the label, and returns the first match.
int FindChoice(const std::vector<PluginChoice>& choices, const wxString& value) {
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].value == value) return static_cast<int>(i);
  }
  return wxNOT_FOUND;
}

}  // namespace

PluginSettingsFormPanel::PluginSettingsFormPanel(wxWindow* parent, const wxString& title,
                                                 const wxString& description, const wxString& settingsPath,
                                                 const std::vector<PluginSettingsFieldInfo>& fields)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      title_(title),
      settingsPath_(settingsPath) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  AddModulePageHeading(this, sizer, title, description);
  // The notice's retry runs the whole read again.
  readNotice_ = new SettingsReadNotice(this, [this] { LoadValues(); });
  sizer->Add(readNotice_, 0, wxEXPAND);

  auto* grid = new wxFlexGridSizer(2, 0, 0);
  grid->AddGrowableCol(1);
  for (const PluginSettingsFieldInfo& field : fields) {
    FieldControl control;
    control.field = field;
    grid->Add(new wxStaticText(this, wxID_ANY, LiteralLabel(field.label)), 0, wxALIGN_RIGHT | wxALL, 5);
    // A choice field without choices gets a text control instead.
    if (field.kind == 2 && !field.choices.empty()) {
      control.choice = new wxChoice(this, wxID_ANY);
      for (const PluginChoice& choice : field.choices) control.choice->Append(choice.label);
      control.choice->Bind(wxEVT_CHOICE, &PluginSettingsFormPanel::OnValueChanged, this);
      grid->Add(control.choice, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    } else {
      const bool multiLine = field.kind == 1;
      const long style = multiLine ? (wxTE_MULTILINE | wxHSCROLL) : 0;
      const wxSize size = multiLine ? wxSize(-1, field.lines * kLineHeight) : wxDefaultSize;
      control.text = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, size, style);
      control.text->Bind(wxEVT_TEXT, &PluginSettingsFormPanel::OnValueChanged, this);
      grid->Add(control.text, 1, wxEXPAND | wxALL, 5);
    }
    controls_.push_back(std::move(control));
  }
  sizer->Add(grid, 1, wxEXPAND | wxALL, 5);

  save_ = new wxButton(this, wxID_ANY, _("Zapisz"));
  save_->Disable();
  save_->Bind(wxEVT_BUTTON, &PluginSettingsFormPanel::OnSave, this);
  sizer->Add(save_, 0, wxALIGN_RIGHT | wxALL, 5);
  SetSizer(sizer);

  // Runs after every control exists, since ShowValues touches them all.
  LoadValues();
}

void PluginSettingsFormPanel::LoadValues() {
  RowValues values;
  wxString reason;
  read_ = true;
  for (const FieldControl& control : controls_) {
    const PluginSettingsFieldInfo& field = control.field;
    // Stops at the first unreadable key, leaving values partly filled; ShowValues then shows none
    // of them.
    if (!ModuleSettingsStore::Read(settingsPath_, field.key, field.defaultValue, &values[field.key], &reason)) {
      read_ = false;
      break;
    }
  }
  ShowValues(values);
  readNotice_->Report(read_ ? wxString() : reason);
}

void PluginSettingsFormPanel::ShowValues(const RowValues& values) {
  // Keeps OnValueChanged from lighting "Zapisz" while the fields are filled.
  const ScopedFlag loading(loading_);
  snapshot_.Clear();
  for (FieldControl& control : controls_) {
    const PluginSettingsFieldInfo& field = control.field;
    const auto found = values.find(field.key);
    // Unread, a field shows nothing: a default there would pass for what is stored.
    const bool shown = read_ && found != values.end();
    const wxString value = shown ? found->second : wxString();
    if (control.text) {
      control.text->ChangeValue(value);
      control.text->Enable(read_);
    } else {
      int index = wxNOT_FOUND;
      // A stored value not among the choices falls back to the default's entry, then to the first.
      // With choices {"a","b"}, stored "x" and default "b", entry 1 is selected.
      if (shown) {
        index = FindChoice(field.choices, value);
        if (index == wxNOT_FOUND && !field.defaultValue.empty()) index = FindChoice(field.choices, field.defaultValue);
        if (index == wxNOT_FOUND) index = 0;
      }
      // wxNOT_FOUND clears the selection of an unread field.
      control.choice->SetSelection(index);
      control.choice->Enable(read_);
    }
    // For the "x" example this takes read "x" and shown "b". An untouched field then matches
    // shown, and the value is not overwritten.
    if (shown) snapshot_.Take(field, value, FieldValue(control));
  }
  save_->Disable();
}

wxString PluginSettingsFormPanel::FieldValue(const FieldControl& control) const {
  if (control.text) return control.text->GetValue();
  const std::vector<PluginChoice>& choices = control.field.choices;
  const int selection = control.choice->GetSelection();
  // With no selection the field counts as its default.
  return (selection >= 0 && static_cast<std::size_t>(selection) < choices.size())
             ? choices[static_cast<std::size_t>(selection)].value
             : control.field.defaultValue;
}

bool PluginSettingsFormPanel::SaveValues() {
  // What the page did not read it must not write back.
  if (!read_) return false;
  RowValues current;
  for (const FieldControl& control : controls_) current[control.field.key] = FieldValue(control);
  RowValues stored;
  if (!snapshot_.Save(this, title_, settingsPath_, current, &stored)) return false;
  // The stored values are re-shown so the controls and the snapshot's stamp match the store. They
  // are empty when nothing was changed.
  if (!stored.empty()) ShowValues(stored);
  save_->Disable();
  return true;
}

void PluginSettingsFormPanel::OnValueChanged(wxCommandEvent& event) {
  event.Skip();
  // Edits made while unread or during filling never count as unsaved.
  if (!loading_ && read_) save_->Enable();
}

void PluginSettingsFormPanel::OnSave(wxCommandEvent&) { SaveValues(); }

// The lit button stands for unsaved edits.
bool PluginSettingsFormPanel::HasUnsavedChanges() const { return save_ && save_->IsThisEnabled(); }

}  // namespace veldrix
