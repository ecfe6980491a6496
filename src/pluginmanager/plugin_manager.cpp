/*
 * Loads module libraries from the subfolders of the modules folder and keeps one PluginModule
 * record for each library, whether it loaded or failed. It checks each module's exports and API
 * version, reads its dependencies and enable flag, and starts modules in passes until every
 * dependency is met. It then reads each module's schemas and publishes the list of active module
 * ids to the shared host table after every change of state. The host table comes from
 * OpenHostSession and is closed only after pages are destroyed and modules shut down. Lookups by
 * id are case-insensitive, and the first record with a given id always decides.
 */
#include "pluginmanager/plugin_manager.h"

#include "app/common/config_access.h"
#include "app/common/i18n.h"
#include "app/common/message_box.h"
#include "app/common/paths.h"
#include "pluginmanager/host_application.h"
#include "pluginmanager/host_session.h"
#include "pluginmanager/module_calls.h"
#include "pluginmanager/module_files.h"
#include "pluginmanager/module_settings_store.h"
#include "pluginmanager/module_staging.h"
#include "pluginmanager/pending_module_changes.h"

#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/config.h>
#include <wx/dir.h>
#include <wx/dynlib.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/window.h>

#include <algorithm>
#include <string>

namespace veldrix {
namespace {

// A module asking for more dependencies than this is broken; the host must not
// allocate whatever a module claims.
constexpr unsigned kMaxDependencies = 256;
// Upper bound on the entries read from one schema array the module owns.
constexpr unsigned kMaxSchemaEntries = 4096;

// Returns a generic module label when the module reports no name, so state and error lines never
// start with an empty name.
wxString DisplayName(const PluginModule& module) {
  const wxString name = module.Name();
  return name.empty() ? _("Moduł") : name;
}

// A call into the module of `module`; an exception leaves its text as the record's
// message and false.
template <typename Call>
bool Guarded(PluginModule& module, const char* entry, Call&& call) {
  // Runs `call` through GuardModuleCall, which logs under the module's log name and `entry`. If
  // the call throws, the caught text becomes the record's message. Callers then treat the module
  // as not waiting, so a non-empty message alone keeps it out of later start passes.
  wxString message;
  if (GuardModuleCall(module.LogName(), entry, &message, std::forward<Call>(call))) return true;
  module.message = message;
  return false;
}

template <typename Fn>
Fn ResolveOptional(wxDynamicLibrary& library, const char* name) {
  // Silences the log for the lookup, because a missing optional export is normal and only leaves
  // the entry point null.
  wxLogNull quiet;
  bool found = false;
  void* symbol = library.GetSymbol(name, &found);
  return found ? reinterpret_cast<Fn>(symbol) : nullptr;
}

// Copies module-owned text pairs, reading at most kMaxSchemaEntries of them. A pair is dropped
// when either side converts to empty text, so the result can be shorter than `count`. A null array
// gives an empty list.
PluginTextPairs CopyPairs(const PluginValuePair* pairs, unsigned count) {
  PluginTextPairs kept;
  if (!pairs) return kept;
  count = std::min(count, kMaxSchemaEntries);
  for (unsigned i = 0; i < count; ++i) {
    const wxString first = ModuleText(pairs[i].first);
    const wxString second = ModuleText(pairs[i].second);
    if (!first.empty() && !second.empty()) kept.emplace_back(first, second);
  }
  return kept;
}

// The image is taken by value, so the mask and rescale change only this copy. An image with
// neither alpha nor a mask gets its top-left pixel colour as the transparent colour. It is
// rescaled with high quality only when its size differs from `size`.
wxBitmap ScaledBitmap(wxImage image, const wxSize& size) {
  if (!image.IsOk()) return wxNullBitmap;
  if (!image.HasAlpha() && !image.HasMask()) {
    image.SetMaskColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
  }
  if (image.GetSize() != size) image.Rescale(size.GetWidth(), size.GetHeight(), wxIMAGE_QUALITY_HIGH);
  return wxBitmap(image);
}

// Decodes image bytes from memory in any format wxImage recognises, with decoder errors silenced.
// Unlike ScaledBitmap, it adds no mask. It returns wxNullBitmap when decoding fails, so the caller
// can choose a fallback.
wxBitmap BitmapFromData(const void* data, std::size_t size, const wxSize& target) {
  wxLogNull quiet;
  wxMemoryInputStream stream(data, size);
  wxImage image(stream, wxBITMAP_TYPE_ANY);
  if (!image.IsOk()) return wxNullBitmap;
  if (image.GetSize() != target) image.Rescale(target.GetWidth(), target.GetHeight(), wxIMAGE_QUALITY_HIGH);
  return wxBitmap(image);
}

}  // namespace

// The host session is opened with this manager, and the window pointers are then copied into the
// table that modules receive.
PluginManager::PluginManager(wxWindow* mainWindow, wxAuiNotebook* notebook, wxAuiToolBar* toolbar)
    : mainWindow_(mainWindow), notebook_(notebook), toolbar_(toolbar), host_(OpenHostSession(this)) {
  host_->mainWindow = mainWindow;
  host_->notebook = notebook;
}

// Teardown order matters: first the toolbar tools, then the module pages, then each module's
// shutdown export, and the host session last.
PluginManager::~PluginManager() {
  // The tool handlers are bound with this object as their sink: wxWidgets drops
  // them when it is destroyed.
  if (toolbar_) {
    toolbar_->ClearTools();
    toolbar_->Realize();
  }
  // Pages first: their workers are joined and no page calls a module after it
  // shut down. Callbacks that arrive later find no host.
  DestroyPages();
  ShutdownModules();
  CloseHostSession(host_);
}

wxString PluginManager::GetModulesDirectory() { return JoinPath(ProgramFolder(), "Moduly"); }

// Calls the shutdown export only for modules that started and export one; a throwing shutdown is
// logged and does not stop the loop. Clearing the records then publishes an empty active list.
void PluginManager::ShutdownModules() {
  for (PluginModule& module : modules_) {
    if (module.initialized && module.entry.shutdown) {
      Guarded(module, "VeldrixPluginShutdown", [&] { module.entry.shutdown(); });
    }
    module.initialized = false;
  }
  modules_.clear();
  PublishActiveModules();
}

// Lower-cases ids and skips any repeat, so a second record with the same id cannot mark that id
// active when the first record is inactive.
void PluginManager::PublishActiveModules() {
  // As FindModule answers: the first record of an id decides.
  std::vector<wxString> seen;
  std::vector<wxString> active;
  for (const PluginModule& module : modules_) {
    const wxString id = module.Id().Lower();
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
    seen.push_back(id);
    if (module.IsActive()) active.push_back(id);
  }
  veldrix::PublishActiveModules(host_, std::move(active));
}

// Returns the active state of the first module owning `toolId`. A tool that belongs to no module
// is always usable.
bool PluginManager::IsToolUsable(int toolId) const {
  for (const PluginModule& module : modules_) {
    if (module.toolId != wxID_NONE && module.toolId == toolId) return module.IsActive();
  }
  return true;
}

// Greys out the module's toolbar tool, if it has one, and republishes the active list so other
// modules stop seeing this one as active.
void PluginManager::MarkFailed(PluginModule& module, const wxString& message) {
  module.failed = true;
  module.message = message;
  if (toolbar_ && module.toolId != wxID_NONE) {
    toolbar_->EnableTool(module.toolId, false);
    toolbar_->Refresh();
  }
  PublishActiveModules();
}

// Only a started module is marked; the first record with the id is the one checked, and an unknown
// id is ignored.
void PluginManager::MarkModuleFailed(const wxString& id, const wxString& message) {
  if (PluginModule* module = FindModule(id)) {
    if (module->initialized) MarkFailed(*module, message);
  }
}

// Stops and drops the records of any earlier load, so calling this again reloads from disk instead
// of appending duplicates.
void PluginManager::LoadModules() {
  // Modules of an earlier load are stopped before their records go.
  ShutdownModules();
  pages_.clear();

  const wxString root = GetModulesDirectory();
  wxString report;
  wxString postponed;
  // Pending store changes are applied before any library is loaded. The warning box appears only
  // when applying reports failure with some text.
  if (!ApplyPendingModuleChanges(root, &report, &postponed) && !report.empty()) {
    const wxString message = wxString::Format(_("Aktualizacje modułów: %s"), report);
    wxLogWarning("%s", message);
    // The user asked for these changes in the store and would not learn otherwise.
    ShowMessageBox(message, wxString(), wxOK | wxICON_WARNING, mainWindow_);
  }
  // Only a logout and login since the update was staged: the store said a restart
  // is needed, so no box at every login.
  if (!postponed.empty()) wxLogMessage("%s", wxString::Format(_("Aktualizacje modułów: %s"), postponed));

  // A missing modules folder leaves the list empty, after the pending changes above have still
  // been tried.
  if (!wxDirExists(root)) return;
  for (const wxString& sub : SortedFolderEntries(root, wxDIR_DIRS, wxString())) {
    const wxString folder = JoinPath(root, sub);
    for (const wxString& file : ModuleLibraryFiles(folder)) {
      LoadModule(folder, JoinPath(folder, file));
    }
  }

  // Modules are started in load order, which is sorted by folder and file name, before the display
  // sort. Their dependencies are therefore resolved independently of the rank order.
  InitializeModules();

  // Records with equal rank keep their load order; in particular, two records with the same id
  // keep their order, so FindModule still finds the one that loaded first.
  std::stable_sort(modules_.begin(), modules_.end(), [](const PluginModule& a, const PluginModule& b) {
    return ModuleSortRank(a.Id()) < ModuleSortRank(b.Id());
  });
}

// Every exit path goes through `keep`, which moves the record into modules_ exactly once, so a
// failed library still shows up with its message. `module` is left moved-from afterwards.
void PluginManager::LoadModule(const wxString& folder, const wxString& libraryPath) {
  PluginModule module;
  module.folder = folder;
  module.libraryPath = libraryPath;
  module.library.reset(new wxDynamicLibrary());

  auto keep = [this, &module]() { modules_.push_back(std::move(module)); };

  // wxDL_NOW resolves all library symbols at load time, so a library with unresolved imports fails
  // here instead of at its first call.
  if (!module.library->Load(libraryPath, wxDL_NOW | wxDL_VERBATIM)) {
    module.message = _("Nie udało się załadować biblioteki modułu.");
    return keep();
  }
  wxDynamicLibrary& library = *module.library;
  // Both exports are required; when both are missing, each absence is logged before the shared
  // message is set.
  auto* getApiVersion = reinterpret_cast<VeldrixPluginGetApiVersionFn>(
      library.HasSymbol("VeldrixPluginGetApiVersion") ? library.GetSymbol("VeldrixPluginGetApiVersion") : nullptr);
  auto* getInfo = reinterpret_cast<VeldrixPluginGetInfoFn>(
      library.HasSymbol("VeldrixPluginGetInfo") ? library.GetSymbol("VeldrixPluginGetInfo") : nullptr);
  if (!getApiVersion || !getInfo) {
    if (!getApiVersion) wxLogError("Module library %s does not export VeldrixPluginGetApiVersion", libraryPath);
    if (!getInfo) wxLogError("Module library %s does not export VeldrixPluginGetInfo", libraryPath);
    module.message = _("Brak wymaganych funkcji eksportowanych.");
    return keep();
  }
  int version = 0;
  if (!Guarded(module, "VeldrixPluginGetApiVersion", [&] { version = getApiVersion(); })) return keep();
  // Only an exact match with the host's API version is accepted; any other value, higher or lower,
  // leaves the module unloaded.
  if (version != VELDRIX_PLUGIN_API_VERSION) {
    module.message = _("Niezgodna wersja API modułu.");
    return keep();
  }
  module.info = PluginInfo{};
  int described = 0;
  // If GetInfo throws, the info struct is reset because the module may have filled it partly.
  if (!Guarded(module, "VeldrixPluginGetInfo", [&] { described = getInfo(&module.info); })) {
    module.info = PluginInfo{};
    return keep();
  }
  // A zero answer, or a missing id or name, rejects the module; Id() and Name() read these fields
  // later.
  if (described == 0 || !module.info.id || !module.info.name) {
    module.message = _("Niepoprawne informacje modułu.");
    return keep();
  }
  // Every look-up by id finds the first record: a second copy of a module (a
  // copied folder) started beside it would share its settings while its tool
  // and pages reached the first one.
  for (const PluginModule& earlier : modules_) {
    // Only earlier records that loaded are compared, ignoring case. A later copy with the same id
    // gets a message naming the folder of the earlier one and stays not loaded.
    if (earlier.loaded && earlier.Id().IsSameAs(module.Id(), false)) {
      module.message = wxString::Format(_("Moduł o tym identyfikatorze jest już załadowany z folderu %s."),
                                        earlier.folder);
      return keep();
    }
  }

  // Every remaining export is optional; a missing one leaves its pointer null, and the features
  // that depend on it stay off.
  PluginEntryPoints& e = module.entry;
  e.initialize = ResolveOptional<VeldrixPluginInitializeFn>(library, "VeldrixPluginInitialize");
  e.getDependencies = ResolveOptional<VeldrixPluginGetDependenciesFn>(library, "VeldrixPluginGetDependencies");
  e.shutdown = ResolveOptional<VeldrixPluginShutdownFn>(library, "VeldrixPluginShutdown");
  e.getSettingsSchema = ResolveOptional<VeldrixPluginGetSettingsSchemaFn>(library, "VeldrixPluginGetSettingsSchema");
  e.getMainPageSchema = ResolveOptional<VeldrixPluginGetMainPageSchemaFn>(library, "VeldrixPluginGetMainPageSchema");
  e.getMainRows = ResolveOptional<VeldrixPluginGetMainRowsFn>(library, "VeldrixPluginGetMainRows");
  e.runAction = ResolveOptional<VeldrixPluginRunActionFn>(library, "VeldrixPluginRunAction");
  e.getImage = ResolveOptional<VeldrixPluginGetImageFn>(library, "VeldrixPluginGetImage");
  e.getSettingsXrcSchema =
      ResolveOptional<VeldrixPluginGetSettingsXrcSchemaFn>(library, "VeldrixPluginGetSettingsXrcSchema");
  e.getSettingsXrcValues =
      ResolveOptional<VeldrixPluginGetSettingsXrcValuesFn>(library, "VeldrixPluginGetSettingsXrcValues");
  e.getMainXrcPageSchema =
      ResolveOptional<VeldrixPluginGetMainXrcPageSchemaFn>(library, "VeldrixPluginGetMainXrcPageSchema");
  e.getMainXrcValues = ResolveOptional<VeldrixPluginGetMainXrcValuesFn>(library, "VeldrixPluginGetMainXrcValues");
  e.getRowsForControl = ResolveOptional<VeldrixPluginGetRowsForControlFn>(library, "VeldrixPluginGetRowsForControl");
  e.getColumnsForControl =
      ResolveOptional<VeldrixPluginGetColumnsForControlFn>(library, "VeldrixPluginGetColumnsForControl");
  e.onCompanyCreated = ResolveOptional<VeldrixPluginOnCompanyCreatedFn>(library, "VeldrixPluginOnCompanyCreated");
  e.createPage = ResolveOptional<VeldrixPluginCreatePageFn>(library, "VeldrixPluginCreatePage");
  e.canClosePage = ResolveOptional<VeldrixPluginCanClosePageFn>(library, "VeldrixPluginCanClosePage");
  // Set before the dependency query, so a module that throws there is switched back to not loaded.
  module.loaded = true;

  const wxString id = module.Id();
  {
    // Reads the Enabled flag under /Plugins/<id>, defaulting to on, and resets the path to "/" so
    // later configuration access starts from the root.
    veldrix::ConfigAccess config;
    if (config && !id.empty()) {
      config->SetPath("/Plugins/" + id);
      module.enabled = config->ReadBool("Enabled", true);
      config->SetPath("/");
    }
  }

  if (e.getDependencies) {
    const bool answered = Guarded(module, "VeldrixPluginGetDependencies", [&] {
      // Two calls: the first, with no buffer, asks for the count, which is capped at
      // kMaxDependencies. The second fills the buffer. For example, a module claiming 300 ids gets
      // a 256-slot buffer, and a fill count above 256 is cut to 256.
      const unsigned wanted = std::min(e.getDependencies(nullptr, 0), kMaxDependencies);
      if (wanted == 0) return;
      std::vector<const wchar_t*> ids(wanted, nullptr);
      const unsigned filled = std::min(e.getDependencies(ids.data(), wanted), wanted);
      for (unsigned i = 0; i < filled; ++i) {
        // Null and empty ids are skipped, and ids are stored in lower case, so later comparisons
        // with lower-cased ids match.
        if (ids[i] && ids[i][0] != L'\0') module.dependencyIds.push_back(wxString(ids[i]).Lower());
      }
    });
    // A throwing dependency query leaves the module not loaded with no dependencies; Guarded has
    // already stored the exception text as its message.
    if (!answered) {
      module.loaded = false;
      module.dependencyIds.clear();
    }
  }
  keep();
}

// Compares ignoring case and returns the first record in list order.
PluginModule* PluginManager::FindModule(const wxString& id) {
  for (PluginModule& module : modules_) {
    if (module.Id().IsSameAs(id, false)) return &module;
  }
  return nullptr;
}

// Reuses the non-const search; the record is not modified here.
const PluginModule* PluginManager::FindModule(const wxString& id) const {
  return const_cast<PluginManager*>(this)->FindModule(id);
}

// Stops at the first unmet dependency. A dependency is unmet when it is missing or not loaded,
// then when it is disabled, then when it has not started, and `message` names that first problem.
bool PluginManager::ResolveDependencies(const PluginModule& module, wxString* message) const {
  for (const wxString& id : module.dependencyIds) {
    const PluginModule* dependency = FindModule(id);
    wxString text;
    if (!dependency || !dependency->loaded) {
      text = _("Brak wymaganego modułu: ") + id;
    } else if (!dependency->enabled) {
      text = _("Wymagany modul jest wyłączony: ") + DisplayName(*dependency);
    } else if (!dependency->initialized) {
      text = _("Wymagany modul jest nieaktywny: ") + DisplayName(*dependency);
    } else {
      continue;
    }
    if (message) *message = text;
    return false;
  }
  return true;
}

void PluginManager::InitializeModules() {
  // A module is waiting while it is loaded, enabled and not started, and has no message. Setting a
  // message therefore removes it from all later passes.
  auto waiting = [](const PluginModule& m) { return m.loaded && m.enabled && !m.initialized && m.message.empty(); };
  bool progress = true;
  // Passes repeat until one changes nothing. For example, if A needs B and A comes first: in pass
  // 1, A is deferred and B starts; in pass 2, A starts; pass 3 changes nothing. When A and B need
  // each other, neither is ever deferred to a message, so the loop ends and the final sweep gives
  // both the unresolved message.
  while (progress) {
    progress = false;
    for (std::size_t i = 0; i < modules_.size(); ++i) {
      PluginModule& module = modules_[i];
      if (!waiting(module)) continue;
      wxString message;
      if (!ResolveDependencies(module, &message)) {
        // A module whose unmet dependency is still waiting is left for a later pass. Only when no
        // dependency can still start does it get the reason and stop waiting.
        bool dependencyPending = false;
        for (const wxString& id : module.dependencyIds) {
          const PluginModule* dependency = FindModule(id);
          if (dependency && waiting(*dependency)) dependencyPending = true;
        }
        if (!dependencyPending) {
          module.message = message;
          progress = true;
        }
        continue;
      }
      // A module that fails is progress too: its dependents, waiting on it in
      // this pass, then say which module failed whatever the load order.
      int started = 1;
      if (module.entry.initialize &&
          !Guarded(module, "VeldrixPluginInitialize", [&] { started = module.entry.initialize(host_); })) {
        progress = true;
        continue;
      }
      // A zero result from initialize is a refusal; the module keeps the generic message and is
      // not started.
      if (started == 0) {
        module.message = _("Inicjalizacja modułu nie powiodła się.");
        progress = true;
        continue;
      }
      module.initialized = true;
      // A module started later in this pass may ask whether this one is active.
      PublishActiveModules();
      // Schemas are read only after a successful start, so a module that never starts shows no
      // settings or pages.
      ReadModuleSchemas(module);
      progress = true;
    }
  }
  // Whatever still waits after the last pass could never be started, for example because of a
  // dependency cycle.
  for (PluginModule& module : modules_) {
    if (waiting(module)) module.message = _("Nie można rozwiązać zależności modułu.");
  }
  PublishActiveModules();
}

// Each call first clears the flags and lists, so reading the schemas again cannot keep entries
// from an earlier read.
void PluginManager::ReadModuleSchemas(PluginModule& module) {
  module.hasSettingsForm = module.hasXrcSettings = module.hasMainPage = module.hasXrcPage = false;
  module.settingsFields.clear();
  module.xrcSettingsBindings.clear();
  module.xrcSettingsActions.clear();
  module.mainPageItems.clear();
  module.xrcPageBindings.clear();
  module.xrcPageColumns.clear();
  const wxString id = module.Id();
  const wxString displayName = module.Name();
  const PluginEntryPoints& e = module.entry;

  // A schema call that throws fails the module; what it described is not used.
  auto ask = [&module](const char* entry, auto&& call) {
    int answer = 0;
    wxString message;
    if (GuardModuleCall(module.LogName(), entry, &message, [&] { answer = call(); })) return answer != 0;
    if (!module.failed) {
      module.failed = true;
      module.message = message;
    }
    return false;
  };

  PluginSettingsSchema settings{};
  if (e.getSettingsSchema && ask("VeldrixPluginGetSettingsSchema", [&] { return e.getSettingsSchema(&settings); })) {
    // The settings title falls back from the schema title to info.settingsTitle and then to the
    // display name.
    module.settingsPath = MakeModuleSettingsPath(ModuleText(settings.path), id);
    module.settingsTitle = ModuleText(settings.title);
    if (module.settingsTitle.empty()) module.settingsTitle = ModuleText(module.info.settingsTitle);
    if (module.settingsTitle.empty()) module.settingsTitle = displayName;
    module.settingsText = ModuleText(settings.text);
    if (settings.fields) {
      const unsigned count = std::min(settings.count, kMaxSchemaEntries);
      for (unsigned i = 0; i < count; ++i) {
        const PluginSettingsField& in = settings.fields[i];
        PluginSettingsFieldInfo field;
        field.key = ModuleText(in.key);
        // Fields without a key are dropped, and the label defaults to the key.
        if (field.key.empty()) continue;
        field.label = ModuleText(in.label);
        if (field.label.empty()) field.label = field.key;
        field.defaultValue = ModuleText(in.defaultValue);
        field.kind = (in.kind >= 0 && in.kind <= 2) ? in.kind : 0;
        field.lines = in.lines < 1 ? 1 : in.lines;
        for (const auto& choice : SplitLines(ModuleText(in.choices))) {
          field.choices.push_back({choice.first, choice.second});
        }
        module.settingsFields.push_back(std::move(field));
      }
    }
    // A settings schema that yields no usable field gives no settings form, even when the call
    // succeeded.
    module.hasSettingsForm = !module.settingsFields.empty();
  }

  PluginXrcSchema xrcSettings{};
  if (e.getSettingsXrcSchema &&
      ask("VeldrixPluginGetSettingsXrcSchema", [&] { return e.getSettingsXrcSchema(&xrcSettings); })) {
    // The fallback title is taken before the title is overwritten, so a plain settings schema read
    // above still supplies it.
    wxString fallbackTitle = module.settingsTitle;
    if (fallbackTitle.empty()) fallbackTitle = ModuleText(module.info.settingsTitle);
    if (fallbackTitle.empty()) fallbackTitle = displayName;
    wxString path = ModuleText(xrcSettings.path);
    // An empty XRC path falls back to the path from the plain settings schema, if there was one.
    if (path.empty()) path = module.settingsPath;
    module.settingsPath = MakeModuleSettingsPath(path, id);
    module.settingsTitle = ModuleText(xrcSettings.title);
    if (module.settingsTitle.empty()) module.settingsTitle = fallbackTitle;
    module.xrcSettingsFile = ResolveModuleFile(module.folder, ModuleText(xrcSettings.xrcFile));
    module.xrcSettingsObject = ModuleText(xrcSettings.objectName);
    module.xrcSettingsSaveButton = ModuleText(xrcSettings.control);
    module.xrcSettingsBindings = CopyPairs(xrcSettings.bindings, xrcSettings.bindingCount);
    module.xrcSettingsActions = CopyPairs(xrcSettings.extra.actions, xrcSettings.extraCount);
    // An XRC settings page needs a file, an object name and at least one binding that survived
    // CopyPairs.
    module.hasXrcSettings = !module.xrcSettingsFile.empty() && !module.xrcSettingsObject.empty() &&
                            !module.xrcSettingsBindings.empty();
  }

  PluginMainPageSchema mainPage{};
  if (e.getMainPageSchema && ask("VeldrixPluginGetMainPageSchema", [&] { return e.getMainPageSchema(&mainPage); })) {
    module.mainPageTitle = ModuleText(mainPage.title);
    if (module.mainPageTitle.empty()) module.mainPageTitle = displayName;
    module.mainPageText = ModuleText(mainPage.text);
    // Items with an empty label are dropped, and an empty value defaults to the label.
    if (mainPage.items) {
      const unsigned count = std::min(mainPage.count, kMaxSchemaEntries);
      for (unsigned i = 0; i < count; ++i) {
        const wxString label = ModuleText(mainPage.items[i].first);
        if (label.empty()) continue;
        wxString value = ModuleText(mainPage.items[i].second);
        if (value.empty()) value = label;
        module.mainPageItems.emplace_back(label, value);
      }
    }
    // A plain main page is usable only when the module also exports GetMainRows.
    module.hasMainPage = e.getMainRows != nullptr;
  }

  PluginXrcSchema xrcPage{};
  if (e.getMainXrcPageSchema &&
      ask("VeldrixPluginGetMainXrcPageSchema", [&] { return e.getMainXrcPageSchema(&xrcPage); })) {
    // The XRC page key defaults to the module id. The XRC page title replaces any title set by the
    // plain main page schema.
    module.xrcPageKey = ModuleText(xrcPage.path);
    if (module.xrcPageKey.empty()) module.xrcPageKey = id;
    module.mainPageTitle = ModuleText(xrcPage.title);
    if (module.mainPageTitle.empty()) module.mainPageTitle = displayName;
    module.xrcPageFile = ResolveModuleFile(module.folder, ModuleText(xrcPage.xrcFile));
    module.xrcPageObject = ModuleText(xrcPage.objectName);
    module.xrcPageMainControl = ModuleText(xrcPage.control);
    module.xrcPageBindings = CopyPairs(xrcPage.bindings, xrcPage.bindingCount);
    if (xrcPage.extra.columns) {
      const unsigned count = std::min(xrcPage.extraCount, kMaxSchemaEntries);
      for (unsigned i = 0; i < count; ++i) {
        const PluginColumn& column = xrcPage.extra.columns[i];
        const wxString title = ModuleText(column.title);
        if (title.empty()) continue;
        module.xrcPageColumns.push_back({title, column.width, column.alignment});
      }
    }
    // A complete XRC page (file and object) makes the module count as having a main page, even
    // without GetMainRows.
    module.hasXrcPage = !module.xrcPageFile.empty() && !module.xrcPageObject.empty();
    if (module.hasXrcPage) module.hasMainPage = true;
  }
}

// Cascades are one level deep: enabling adds only the module's own disabled dependencies, and
// disabling adds only the modules that list this id directly.
bool PluginManager::SetModuleEnabled(std::size_t index, bool enabled, wxString* error) {
  if (index >= modules_.size()) {
    if (error) *error = _("Nie ma takiego modułu.");
    return false;
  }
  PluginModule& module = modules_[index];
  // Switched on, its dependencies come on with it; switched off, the modules that
  // need it go off. All flags reach the file, or none changes.
  std::vector<PluginModule*> changed{&module};
  if (enabled) {
    for (const wxString& id : module.dependencyIds) {
      PluginModule* dependency = FindModule(id);
      if (dependency && !dependency->enabled) changed.push_back(dependency);
    }
  } else {
    const wxString ownId = module.Id().Lower();
    for (PluginModule& other : modules_) {
      if (&other != &module &&
          std::find(other.dependencyIds.begin(), other.dependencyIds.end(), ownId) != other.dependencyIds.end()) {
        changed.push_back(&other);
      }
    }
  }
  {
    veldrix::ConfigAccess config;
    for (const PluginModule* target : changed) {
      if (config && !target->Id().empty()) config->Write("/Plugins/" + target->Id() + "/Enabled", enabled);
    }
    // Flags are written for every affected module before any record changes. If the flush fails,
    // nothing in memory is updated.
    if (!veldrix::FlushConfig(config.get(), error)) return false;
  }
  const IModuleHostWindow* window = HostWindow();
  // Without a host window, tools are treated as on.
  const bool toolsOn = !window || window->AreToolsEnabled();
  for (PluginModule* target : changed) {
    target->enabled = enabled;
    // A dependency switched on keeps its tool as it is until the modules start.
    if (toolbar_ && target->toolId != wxID_NONE && (target == &module || !enabled)) {
      // The module itself and every module switched off get their tool updated. Switched on, a
      // tool lights only while the window's tools are on.
      toolbar_->EnableTool(target->toolId, enabled && toolsOn);
      toolbar_->Refresh();
    }
  }
  // Enabling runs another start pass for any modules now waiting. Disabling does not shut down a
  // running module here; it only republishes the active list.
  if (enabled) InitializeModules();
  PublishActiveModules();
  return true;
}

// A zero or negative company id is rejected before any module is called.
bool PluginManager::NotifyCompanyCreated(int companyId, wxString* error) {
  if (error) error->clear();
  if (companyId <= 0) {
    if (error) *error = _("Nieprawidłowy identyfikator firmy.");
    return false;
  }
  bool ok = true;
  wxString lines;
  // One buffer of VELDRIX_COMPANY_ERROR_TEXT characters is reused for every module.
  std::vector<wchar_t> buffer(VELDRIX_COMPANY_ERROR_TEXT);
  for (PluginModule& module : modules_) {
    if (!module.IsActive() || !module.entry.onCompanyCreated) continue;
    // Zeroed before each call so one module's error text cannot show up as another's.
    std::fill(buffer.begin(), buffer.end(), L'\0');
    int done = 0;
    wxString text;
    wxString thrown;
    // Every active module with the export is asked, even after one refuses, so `error` lists all
    // refusals.
    if (GuardModuleCall(module.LogName(), "VeldrixPluginOnCompanyCreated", &thrown, [&] {
          done = module.entry.onCompanyCreated(companyId, buffer.data(), VELDRIX_COMPANY_ERROR_TEXT);
        })) {
      if (done != 0) continue;
      text = BufferText(buffer.data(), buffer.size());
    } else {
      // A throw marks the module failed, greying its tool, and its exception text is used as the
      // reason.
      MarkFailed(module, thrown);
      text = thrown;
    }
    text.Trim(true).Trim(false);
    // A refusal without text gets a generic line, so each refusing module still appears.
    if (text.empty()) text = _("Inicjalizacja danych firmowych modułu nie powiodła się.");
    if (!lines.empty()) lines += "\n";
    lines += DisplayName(module) + ": " + text;
    ok = false;
  }
  if (error) *error = lines;
  return ok;
}

// The checks run in order of precedence: a load error first, then disabled, then failed with its
// message, then active; otherwise the text is the stored reason or "inactive". An out-of-range
// index gives empty text.
wxString PluginManager::GetModuleStateText(std::size_t index) const {
  if (index >= modules_.size()) return wxString();
  const PluginModule& module = modules_[index];
  if (!module.loaded) return module.message.empty() ? _("błąd") : module.message;
  if (!module.enabled) return _("wyłączony");
  if (module.failed) return module.message;
  if (module.initialized) return _("aktywny");
  return module.message.empty() ? _("nieaktywny") : module.message;
}

wxString PluginManager::GetModuleId(std::size_t index) const {
  return index < modules_.size() ? modules_[index].Id() : wxString();
}

// The sources are tried in a fixed order. Embedded data in info wins; if it exists but does not
// decode, the stock picture is returned without trying the others.
wxBitmap PluginManager::GetModuleBitmap(std::size_t index, const wxSize& size) const {
  if (index >= modules_.size()) return wxNullBitmap;
  const PluginModule& module = modules_[index];
  if (module.info.imageData && module.info.imageDataSize > 0) {
    const wxBitmap bitmap = BitmapFromData(module.info.imageData, module.info.imageDataSize, size);
    if (bitmap.IsOk()) return bitmap;
    return wxArtProvider::GetBitmap(wxART_EXECUTABLE_FILE, wxART_TOOLBAR, size);
  }
  wxString imageName = ModuleText(module.info.imageName);
  if (module.entry.getImage && !module.failed) {
    const void* data = nullptr;
    unsigned dataSize = 0;
    // The module's image name is asked for, or "icon.png" when none is given. A failed module is
    // not called.
    const wxString asked = imageName.empty() ? wxString("icon.png") : imageName;
    if (ModuleCalls(module).GetImage(asked, &data, &dataSize)) {
      const wxBitmap bitmap = BitmapFromData(data, dataSize, size);
      if (bitmap.IsOk()) return bitmap;
      return wxArtProvider::GetBitmap(wxART_EXECUTABLE_FILE, wxART_TOOLBAR, size);
    }
  }
  // The file is looked up relative to the module folder. An image without alpha gets a mask from
  // its top-left pixel.
  if (!imageName.empty()) {
    const wxString file = JoinPath(module.folder, imageName);
    if (wxFileExists(file)) {
      wxLogNull quiet;
      const wxBitmap bitmap = ScaledBitmap(wxImage(file, wxBITMAP_TYPE_ANY), size);
      if (bitmap.IsOk()) return bitmap;
    }
  }
  return wxArtProvider::GetBitmap(wxART_EXECUTABLE_FILE, wxART_TOOLBAR, size);
}

bool PluginManager::IsModuleActive(const wxString& id) const {
  const PluginModule* module = FindModule(id);
  return module && module->IsActive();
}

// The known area ids come first, in a fixed order; every other id gets 1000, so they follow and
// keep their load order.
int PluginManager::ModuleSortRank(const wxString& id) {
  const wxString lower = id.Lower();
  if (lower == "artykuly") return 10;
  if (lower == "kontrahenci") return 20;
  if (lower == "faktury") return 30;
  if (lower == "ksef") return 40;
  if (lower == "kpir") return 50;
  if (lower == "jpk_vat") return 60;
  return 1000;
}

}  // namespace veldrix
