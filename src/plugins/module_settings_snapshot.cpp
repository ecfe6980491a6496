/*
 * Keeps, per settings key, the value read from the store and what its control showed, plus a store
 * stamp taken at Clear. A page calls Clear, then Take for each field it shows, SetShown where the
 * module refills a control, and Save when the user saves. Save sends only keys whose current value
 * differs from the shown one, as a ModuleSettingsEdit, to ModuleSettingsStore::SaveEdit. On
 * failure it tells the user over the page which of three causes stopped it.
 */
#include "plugins/module_settings_snapshot.h"

#include "app/common/failure_notice.h"
#include "app/common/i18n.h"
#include "app/common/message_box.h"
#include "pluginmanager/module_settings_store.h"
#include "plugins/module_pages.h"

#include <wx/window.h>

namespace veldrix {

void ModuleSettingsSnapshot::Clear() {
  keys_.clear();
  // Save passes this stamp as edit.readStamp, so the store can find values written after this
  // read.
  readStamp_ = ModuleSettingsStore::SetStamp();
}

void ModuleSettingsSnapshot::Take(const PluginSettingsFieldInfo& field, const wxString& read, const wxString& shown) {
  keys_[field.key] = Key{field.label, field.defaultValue, read, shown};
}

bool ModuleSettingsSnapshot::Shows(const wxString& key, const wxString& value) const {
  const auto found = keys_.find(key);
  return found != keys_.end() && found->second.shown == value;
}

void ModuleSettingsSnapshot::SetShown(const wxString& key, const wxString& shown) {
  const auto found = keys_.find(key);
  if (found != keys_.end()) found->second.shown = shown;
}

bool ModuleSettingsSnapshot::Save(wxWindow* page, const wxString& title, const wxString& path,
                                  const RowValues& current, RowValues* stored) const {
  stored->clear();
  ModuleSettingsEdit edit;
  edit.readStamp = readStamp_;
  for (const auto& [key, held] : keys_) {
    edit.defaults[key] = held.defaultValue;
    edit.loaded[key] = held.read;
    const auto now = current.find(key);
    // Only a difference from what was shown counts. A field shown as "10", typed to "12" and back
    // to "10", is not written, and a key absent from current is left out.
    if (now != current.end() && now->second != held.shown) edit.edited[key] = now->second;
  }
  // Nothing is written, and *stored stays empty.
  if (edit.edited.empty()) return true;
  ModuleSettingsSaveResult result;
  wxString reason;
  if (ModuleSettingsStore::SaveEdit(path, edit, &result, &reason)) {
    *stored = result.stored;
    return true;
  }
  const wxString caption = title.empty() ? _("Moduł") : title;
  if (!result.conflicts.empty()) {
    wxArrayString byUnknown;
    wxArrayString byModule;
    // keys_.at requires each conflicting key to be one the snapshot took. Keys the store lists in
    // conflictsByModule go to byModule, and the rest go to byUnknown.
    for (const wxString& key : result.conflicts) {
      (result.conflictsByModule.Index(key) == wxNOT_FOUND ? byUnknown : byModule).Add(keys_.at(key).label);
    }
    ShowMessageBox(_("Te ustawienia zostały zmienione, odkąd strona je odczytała. Zamknij kartę „Ustawienia”, "
                     "otwórz ją ponownie i spróbuj jeszcze raz.") +
                       "\n" + ChangedSinceReadText(byUnknown, byModule),
                   caption, wxOK | wxICON_WARNING, page);
  } else if (result.readFailed) {
    ShowMessageBox(FailureText(_("Nie udało się odczytać zapisanych ustawień modułu, więc zmiany nie zostały "
                                 "zapisane. Spróbuj ponownie za chwilę."),
                               reason),
                   caption, wxOK | wxICON_ERROR, page);
  } else {
    ReportUnsavedModuleSettings(page, title, reason);
  }
  return false;
}

}  // namespace veldrix
