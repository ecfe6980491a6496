// A module library with pages for the host tests, in C++ against the public header.
// Compile definitions choose what it describes:
//   MODULE_ID, MODULE_NAME  identifiers turned into its texts
//   WITH_TOOL               asks for a toolbar tool
//   WITH_MAIN_PAGE          a main page with rows and two actions
//   WITH_SETTINGS_FORM      a settings schema (the form page)
//   WITH_XRC_SETTINGS       an XRC settings page from "ustawienia.xrc" in its folder
//   WITH_CREATE_PAGE        builds its own pages ("<id>.lista" and others)
//   MAIN_ROWS               how many main rows it claims (default 3)
//   MARKED_TEXTS            its main page title, rows after the first and first
//                           action label hold "&" and a tab, to be shown as written
//   THROW_IN_INIT           lets an exception out of VeldrixPluginInitialize
//   SETTINGS_PATH           its settings path (default "/TestModules/<id>")
// Actions: "recount", "fail-silently", "fail-with-text", "boom" (throws), "status",
// "close-me" (asks the host to close its last page), "slow" and "quick" (meant to
// run as "async:"), "cancel-operation". At shutdown it writes to its settings
// whether an action was still running.
#include "pluginmanager/veldrix_plugin_api.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <thread>

// Two levels so that the macro argument is expanded before it is turned into a string and given
// the L prefix. With MODULE_ID defined as kpir, WSTR(MODULE_ID) gives L"kpir"; a single level
// would give L"MODULE_ID".
#define WIDEN2(x) L##x
#define WIDEN(x) WIDEN2(x)
#define STR2(x) #x
#define STR(x) STR2(x)
#define WSTR(x) WIDEN(STR(x))

#ifndef MODULE_NAME
// Without a name of its own, the module shows its id.
#define MODULE_NAME MODULE_ID
#endif
#ifndef MAIN_ROWS
#define MAIN_ROWS 3
#endif
#ifdef MARKED_TEXTS
#define MAIN_PAGE_TITLE L"Koszty & Zyski"
#define OTHER_ROW_LABEL L"Odbiorca & Syn"
#define OTHER_ROW_VALUE L"Kowalski & Syn\tCtrl+Q"
#define RECOUNT_LABEL L"Przelicz & zapisz"
#else
// Adjacent wide literals join into one, for example L"Strona " followed by L"kpir".
#define MAIN_PAGE_TITLE L"Strona " WSTR(MODULE_NAME)
#define OTHER_ROW_LABEL L"Wiersz"
#define OTHER_ROW_VALUE L"wartość"
#define RECOUNT_LABEL L"Przelicz"
#endif

namespace {

// Set by Initialize and cleared by Shutdown. Each use below checks it for null first.
const HostApi* host = nullptr;
#ifdef SETTINGS_PATH
// Taken whole from the definition, with no id appended.
const wchar_t* const kSettingsPath = WSTR(SETTINGS_PATH);
#else
const wchar_t* const kSettingsPath = L"/TestModules/" WSTR(MODULE_ID);
#endif
// Atomic because "slow" may run as an "async:" action while "status", "cancel-operation" and the
// XRC values read these counters and flags.
std::atomic<int> recounts{0};
std::atomic<int> runs{0};
std::atomic<int> cancels{0};
std::atomic<int> finished{0};
std::atomic<int> progress{0};
std::atomic<bool> running{false};
std::atomic<bool> cancelRequested{false};
// The newest page CreatePage built, which "close-me" asks the host to close.
wxWindow* lastPage = nullptr;
#ifdef WITH_XRC_SETTINGS
// Static because the value pairs returned from GetSettingsXrcValues point into these buffers after
// the call ends.
wchar_t progressText[64];
wchar_t progressValue[16];
wchar_t infoText[128];
#endif
const wxString kDisplayName = WSTR(MODULE_NAME);

// Copies at most capacity - 1 wide characters and always terminates. With capacity 4,
// "Przeliczono" becomes "Prz". A null buffer or zero capacity writes nothing.
void Write(wchar_t* out, unsigned capacity, const wchar_t* text) {
  if (!out || capacity == 0) return;
  std::wcsncpy(out, text, capacity - 1);
  out[capacity - 1] = L'\0';
}

void Remember(const wchar_t* key, const wchar_t* value) {
  // Does nothing before Initialize or after Shutdown.
  if (host) host->setSetting(host->context, kSettingsPath, key, value);
}

// 500 steps of 20 ms take about 10 s. progress runs from 0 to 100 (step 5 gives 1, step 500 gives
// 100). A cancel requested before the run starts is lost, because the flag is cleared here.
int SlowAction(wchar_t* out, unsigned capacity) {
  running = true;
  ++runs;
  cancelRequested = false;
  for (int step = 1; step <= 500 && !cancelRequested; ++step) {
    progress = step / 5;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Read once so that the returned text and the return code agree.
  const bool cancelled = cancelRequested;
  ++finished;
  running = false;
  Write(out, capacity, cancelled ? L"Przerwano" : L"Zakończono");
  return cancelled ? 0 : 1;
}

}  // namespace

extern "C" {

VELDRIX_PLUGIN_EXPORT int VELDRIX_CALL VeldrixPluginGetApiVersion(void) { return VELDRIX_PLUGIN_API_VERSION; }

VELDRIX_PLUGIN_EXPORT int VELDRIX_CALL VeldrixPluginGetInfo(PluginInfo* info) {
  // Static so the marker pointers stay valid after the call returns; both the settings and tool
  // markers point at it.
  static int marker = 0;
  info->id = WSTR(MODULE_ID);
  info->name = WSTR(MODULE_NAME);
  info->version = L"2.0";
  info->settingsTitle = L"Ustawienia " WSTR(MODULE_NAME);
#ifdef WITH_TOOL
  info->toolMarker = &marker;
  info->toolMarker2 = &marker;
#endif
  info->settingsMarker = &marker;
  return 1;
}

VELDRIX_PLUGIN_EXPORT int VELDRIX_CALL VeldrixPluginInitialize(const HostApi* table) {
#ifdef THROW_IN_INIT
  // When defined, the code below never runs, so host stays null and later calls through it do
  // nothing.
  throw std::runtime_error("brak pliku licencji");
#endif
  host = table;
  return 1;
}

VELDRIX_PLUGIN_EXPORT void VELDRIX_CALL VeldrixPluginShutdown(void) {
  // Written before host is cleared, while Remember can still reach the settings.
  Remember(L"shutdown", running ? L"running" : L"idle");
  host = nullptr;
}

#ifdef WITH_MAIN_PAGE
VELDRIX_PLUGIN_EXPORT int VELDRIX_CALL VeldrixPluginGetMainPageSchema(PluginMainPageSchema* out) {
  // Static so the pointers remain valid after the call. The count of 3 includes the entry with the
  // empty id.
  static const PluginValuePair actions[] = {
      {L"recount", RECOUNT_LABEL}, {L"fail-silently", L"Nie działa"}, {L"", L"skipped"}};
  out->title = MAIN_PAGE_TITLE;
  out->text = L"Stan modułu testowego.";
  out->items = actions;
  out->count = 3;
  return 1;
}

// Fills every slot up to capacity, but always returns MAIN_ROWS whatever the capacity. Row 0
// carries the number of recounts as its key.
VELDRIX_PLUGIN_EXPORT unsigned VELDRIX_CALL VeldrixPluginGetMainRows(PluginRow* rows, unsigned capacity) {
  // Static because the row points into it. Each call rewrites it, so pointers handed out earlier
  // see the newer number.
  static wchar_t counted[32];
  std::swprintf(counted, 32, L"%d", recounts.load());
  for (unsigned i = 0; i < capacity; ++i) {
    rows[i].text = i == 0 ? L"Przeliczenia" : OTHER_ROW_LABEL;
    rows[i].key = i == 0 ? counted : OTHER_ROW_VALUE;
  }
  return MAIN_ROWS;
}
#endif

VELDRIX_PLUGIN_EXPORT int VELDRIX_CALL VeldrixPluginRunAction(const wchar_t* action, wchar_t* out,
                                                              unsigned capacity) {
  // A null action becomes the empty name, which matches nothing and returns 0.
  const std::wstring name = action ? action : L"";
  if (name == L"recount") {
    ++recounts;
    Write(out, capacity, L"Przeliczono");
    return 1;
  }
  if (name == L"fail-silently") return 0;
  if (name == L"fail-with-text") {
    Write(out, capacity, L"Brak danych do przeliczenia");
    return 0;
  }
  if (name == L"boom") throw std::runtime_error("uszkodzony stan");
  if (name == L"status") {
    wchar_t text[128];
    std::swprintf(text, 128, L"runs=%d cancels=%d finished=%d running=%d", runs.load(), cancels.load(),
                  finished.load(), running ? 1 : 0);
    Write(out, capacity, text);
    return 1;
  }
  if (name == L"close-me") {
    // Returns 1 even when there is no host or no page to close.
    if (host && lastPage) host->closePage(host->context, lastPage);
    return 1;
  }
  if (name == L"slow") return SlowAction(out, capacity);
  if (name == L"quick") return 1;
  if (name == L"cancel-operation") {
    ++cancels;
    // The slow loop sees the flag at its next step, so stopping takes up to one 20 ms sleep.
    cancelRequested = true;
    Write(out, capacity, L"Anulowanie...");
    return 1;
  }
  return 0;
}

#if defined(WITH_SETTINGS_FORM) || defined(WITH_XRC_SETTINGS)
VELDRIX_PLUGIN_EXPORT int VELDRIX_CALL VeldrixPluginGetSettingsSchema(PluginSettingsSchema* out) {
  // Static so the field pointers outlive the call. The count below must match the six entries.
  static const PluginSettingsField fields[] = {
      {L"server", L"Serwer", L"localhost", nullptr, 0, 1},
      {L"notes", L"Uwagi", nullptr, nullptr, 1, 3},
      {L"mode", L"Tryb", L"fast", L"Szybki=fast\nDokładny=exact", 2, 1},
      {L"kind", L"Rodzaj", L"a", L"A=a\nB=b", 2, 1},
      {L"active", L"Aktywny", L"1", nullptr, 0, 1},
      {L"token", L"Token", L"brak", nullptr, 0, 1},
  };
  out->path = kSettingsPath;
  out->title = L"Ustawienia " WSTR(MODULE_NAME);
  out->text = L"Opis ustawień modułu testowego.";
  out->fields = fields;
  out->count = 6;
  return 1;
}
#endif

#ifdef WITH_XRC_SETTINGS
VELDRIX_PLUGIN_EXPORT int VELDRIX_CALL VeldrixPluginGetSettingsXrcSchema(PluginXrcSchema* out) {
  // Static for the same reason. bindingCount and extraCount must match these arrays, which have 6
  // and 4 entries.
  static const PluginValuePair bindings[] = {{L"txtServer", L"server"}, {L"chMode", L"mode"},
                                             {L"cbKind", L"kind"},      {L"chkActive", L"active"},
                                             {L"txtGone", L"token"},    {L"lblInfo", L""}};
  static const PluginValuePair actions[] = {{L"btnCheck", L"recount"},
                                            {L"btnFail", L"fail-with-text"},
                                            {L"btnSync", L"async:slow"},
                                            {L"btnQuick", L"async:quick"}};
  out->xrcFile = L"ustawienia.xrc";
  out->objectName = L"pnlUstawienia";
  out->control = L"btnSave";
  out->bindings = bindings;
  out->bindingCount = 6;
  out->extra.actions = actions;
  out->extraCount = 4;
  return 1;
}

VELDRIX_PLUGIN_EXPORT unsigned VELDRIX_CALL VeldrixPluginGetSettingsXrcValues(PluginValuePair* values,
                                                                             unsigned capacity) {
  unsigned count = 0;
  if (host) {
    wchar_t server[64];
    host->getSetting(host->context, kSettingsPath, L"server", L"?", server, 64);
    // The saved server is read with "?" as its default, so an unset value shows as "Zapisany
    // serwer: ?".
    std::swprintf(infoText, 128, L"Zapisany serwer: %ls", server);
    values[count++] = {L"lblInfo", infoText};
  }
  // Progress pairs are added only while "slow" runs and only if two slots remain. "%%" prints a
  // literal percent sign: progress 40 gives "Postęp 40%".
  if (running && count + 2 <= capacity) {
    std::swprintf(progressText, 64, L"Postęp %d%%", progress.load());
    std::swprintf(progressValue, 16, L"%d", progress.load());
    values[count++] = {L"lblKsefOperationStatus", progressText};
    values[count++] = {L"gaugeKsefOperation", progressValue};
  }
  return count;
}
#endif

#ifdef WITH_CREATE_PAGE
VELDRIX_PLUGIN_EXPORT wxWindow* VELDRIX_CALL VeldrixPluginCreatePage(wxWindow* parent, const wchar_t* pageKey,
                                                                    const wchar_t* argument, void* context) {
  const std::wstring key = pageKey ? pageKey : L"";
  // The key "brak" yields no page, so the host's handling of a refused page can be tested.
  if (key == L"brak") return nullptr;
  auto* page = new wxPanel(parent);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // Shows the name, key and argument. For example, module kpir with key "lista" and argument "x"
  // shows "kpir: lista [x]".
  sizer->Add(new wxStaticText(page, wxID_ANY, kDisplayName + ": " + wxString(key) + " [" + wxString(argument) + "]"),
             0, wxALL, 10);
  page->SetSizer(sizer);
  lastPage = page;
  return page;
}
#endif

}  // extern "C"
