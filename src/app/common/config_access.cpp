/*
 * Serialises all use of the process configuration behind one recursive lock. ConfigAccess is the
 * scoped holder of that lock, and the outermost holder refreshes a SharedConfigFile from disk.
 * FlushConfig and UpdateConfig write changes. On failure they pass to FlushFailure, which drops
 * the unsaved changes of a SharedConfigFile and builds the user's message. That message names an
 * unwritable folder first, then a full disk, and otherwise gives a general failure with its
 * reason. ShowConfigFailureOnce shows each distinct message text once per run.
 */
#include "app/common/config_access.h"

#include "app/common/i18n.h"
#include "app/common/message_box.h"
#include "app/common/shared_config_file.h"

#include <wx/config.h>
#include <wx/filename.h>

#include <set>

namespace veldrix {
namespace {

// Accesses held at once, all on the thread holding the lock.
int g_depth = 0;

// The folder of the file, or the nearest one above it that exists, when it cannot
// be written; empty otherwise.
wxString UnwritableFolderOf(const wxString& file) {
  // Climbs from the file's folder to the nearest ancestor that exists, so a folder not yet created
  // is judged by the one it would be made in; the climb stops at the root, where the dir count is
  // 0.
  wxFileName folder = wxFileName::DirName(wxFileName(file).GetPath());
  while (!folder.DirExists() && folder.GetDirCount() > 0) folder.RemoveLastDir();
  const wxString path = folder.GetPath();
  // Empty both when no ancestor exists and when the folder is writable, so callers only test for
  // emptiness.
  return folder.DirExists() && !wxFileName::IsDirWritable(path) ? path : wxString();
}

// The failure of a flush of config (null when there is none) that did not take.
bool FlushFailure(wxConfigBase* config, wxString* error) {
  wxString reason;
  wxString folder;
  wxString fullDiskFolder;
  if (!config) {
    reason = _("Brak konfiguracji programu.");
  } else if (auto* shared = dynamic_cast<SharedConfigFile*>(config)) {
    reason = shared->FlushError();
    folder = UnwritableFolderOf(shared->Path());
    if (shared->FlushFoundNoSpace()) fullDiskFolder = wxFileName(shared->Path()).GetPath();
    // The reason, folder and disk state are read first; the changes are dropped even when the
    // caller passes no error string.
    shared->DiscardChanges();
  }
  // Every path returns false; the value exists so callers can write return FlushFailure(...).
  if (!error) return false;
  if (!folder.empty()) {
    *error = wxString::Format(_("Nie udało się zapisać ustawień programu, bo do katalogu „%s” nie ma prawa zapisu. "
                                "Nadaj swojemu kontu prawo zapisu do tego katalogu. Do tego czasu program działa, ale "
                                "nie zapamiętuje zmian ustawień."),
                              folder);
    return false;
  }
  if (!fullDiskFolder.empty()) {
    *error = wxString::Format(_("Nie udało się zapisać ustawień programu, bo na dysku z katalogiem „%s” nie ma wolnego "
                                "miejsca. Zwolnij miejsce na tym dysku (usuń lub przenieś zbędne pliki). Do tego czasu "
                                "program działa, ale nie zapamiętuje zmian ustawień."),
                              fullDiskFolder);
    // The underlying reason follows after an empty line, below the advice.
    if (!reason.empty()) *error += "\n\n" + reason;
    return false;
  }
  *error = _("Nie udało się zapisać ustawień programu.");
  if (!reason.empty()) *error += "\n" + reason;
  return false;
}

}  // namespace

std::recursive_mutex& ConfigLock() {
  // Function-local static: built on first use, so no other static's initialisation can see it
  // unconstructed.
  static std::recursive_mutex lock;
  return lock;
}

// guard_ is declared before config_, so the lock is held before the installed object is read;
// Get(false) never creates one.
ConfigAccess::ConfigAccess() : guard_(ConfigLock()), config_(wxConfigBase::Get(false)) {
  // Only the outermost: an enclosing access may be in the middle of reading.
  if (g_depth++ == 0) {
    if (auto* shared = dynamic_cast<SharedConfigFile*>(config_)) shared->Refresh();
  }
}

// The body runs before guard_ is destroyed, so the count changes while the lock is still held.
ConfigAccess::~ConfigAccess() { --g_depth; }

wxConfigBase* InstallConfig(wxConfigBase* config) {
  std::lock_guard<std::recursive_mutex> guard(ConfigLock());
  wxConfigBase::DontCreateOnDemand();
  return wxConfigBase::Set(config);
}

bool FlushConfig(wxConfigBase* config, wxString* error) {
  // A null config never reaches Flush; FlushFailure then reports the missing configuration.
  if (config && config->Flush()) return true;
  return FlushFailure(config, error);
}

bool UpdateConfig(wxConfigBase* config, const ConfigChange& change, wxString* error) {
  auto* shared = dynamic_cast<SharedConfigFile*>(config);
  if (!shared) {
    // No other copy writes such a configuration.
    if (config && !change(config, error)) return false;
    return FlushConfig(config, error);
  }
  wxString refusal;
  bool refused = false;
  const bool updated = shared->Update([&](wxConfigBase* current) {
    // The refusal is recorded separately, because Update returns false both for a refusal and for
    // a failed write.
    refused = !change(current, &refusal);
    return !refused;
  });
  if (updated) return true;
  // Not refused, so Update failed while writing: reported as a flush failure, with the changes
  // dropped.
  if (!refused) return FlushFailure(config, error);
  if (error) *error = refusal;
  return false;
}

void ShowConfigFailureOnce(const wxString& failure, wxWindow* parent) {
  static std::set<wxString> shown;
  // insert gives second == false when the same text was already shown, so the box is skipped.
  if (!shown.insert(failure).second) return;
  ShowMessageBox(failure, _("Ustawienia programu"), wxOK | wxICON_ERROR, parent);
}

}  // namespace veldrix
