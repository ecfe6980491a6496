/*
 * Shows the module store catalogue as a filterable list of cards in a scrolled window, and starts
 * installs and uninstalls from those cards. RefreshCatalogue fills entries_ from the store and
 * then calls ApplyFilter, which deletes and rebuilds every card from entries_ using the search
 * text and the filter choice. Each card's look comes from DescribeModuleCard, fed with the
 * installed version, the program version and the pending staging flags. Card buttons keep the
 * entry's index into entries_. Installs and uninstalls are only staged in the modules folder for
 * the next start, and the cards are then rebuilt.
 */
#include "store/module_store_panel.h"

#include "app/common/failure_notice.h"
#include "app/common/i18n.h"
#include "app/common/images.h"
#include "app/common/literal_label.h"
#include "app/common/message_box.h"
#include "app/common/min_width.h"
#include "app/common/text_folding.h"
#include "app/common/text_wrap.h"
#include "app/common/web_browser.h"
#include "app/common/window_placement.h"
#include "pluginmanager/module_staging.h"
#include "pluginmanager/plugin_manager.h"
#include "store/module_card_state.h"
#include "store/store_client.h"
#include "store/store_package.h"
#include "store/store_versions.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/progdlg.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/srchctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veldrix {

namespace {

const wxColour kPageBackground(246, 249, 252);
const wxColour kDescriptionColour(45, 54, 64);
const wxColour kDetailColour(98, 108, 119);
const wxSize kIconSize(42, 42);
// Pixel width of the text column that WrappedText wraps to.
constexpr int kTextWrap = 520;
// Total card height including its border; the border is subtracted where this is applied to the
// row sizer.
constexpr int kCardMinHeight = 104;
constexpr int kPrimaryButtonWidth = 220;
// How long a catalogue request may run before its cancel dialog shows.
constexpr long kQuietWaitMs = 700;

// Bold, `larger` points above the default size.
wxStaticText* BoldText(wxWindow* parent, const wxString& text, int larger, long style = 0) {
  auto* label = new wxStaticText(parent, wxID_ANY, LiteralLabel(text), wxDefaultPosition, wxDefaultSize, style);
  wxFont font = label->GetFont();
  // Relative to the label's own default font, so the title (+5) and the card names (+2) follow the
  // system font size.
  font.SetPointSize(font.GetPointSize() + larger);
  font.SetWeight(wxFONTWEIGHT_BOLD);
  label->SetFont(font);
  return label;
}

wxStaticText* ColouredText(wxWindow* parent, const wxString& text, const wxColour& colour) {
  auto* label = new wxStaticText(parent, wxID_ANY, LiteralLabel(text));
  label->SetForegroundColour(colour);
  return label;
}

// Wrapped within the text column: a word wider than the column is broken too,
// which GTK would leave whole and cut at the label's edge.
wxSizer* WrappedText(wxWindow* parent, const wxString& text, const wxColour& colour) {
  // A client DC carrying the parent's font measures text as the labels will draw it, so
  // WrapToWidth splits at kTextWrap pixels.
  wxClientDC dc(parent);
  dc.SetFont(parent->GetFont());
  return LinesOnLabels(WrapToWidth(dc, text, kTextWrap),
                       [&](const wxString& lines) { return ColouredText(parent, lines, colour); });
}

// An application-modal progress dialog whose "Anuluj" ends the wait. It shows itself
// as Create ends, so it is made in two steps to be shown where it is placed.
std::unique_ptr<wxGenericProgressDialog> ShowProgressDialog(wxWindow* parent, const wxString& title,
                                                            const wxString& message, int maximum) {
  auto dialog = std::make_unique<wxGenericProgressDialog>();
  KeepPositionOnFirstShow(dialog.get());
  // wxPD_CAN_ABORT gives the cancel button, whose press makes Update or Pulse return false;
  // wxPD_AUTO_HIDE hides the dialog once it reaches its maximum.
  dialog->Create(title, message, maximum, parent, wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE);
  return dialog;
}

}  // namespace

// Builds the header row, the scrolled card list and the status line. Nothing is fetched here, so
// the list stays empty until RefreshCatalogue runs.
ModuleStorePanel::ModuleStorePanel(wxWindow* parent, PluginManager* plugins, const wxString& programVersion)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      plugins_(plugins),
      baseUrl_(ConfiguredStoreBaseUrl()),
      programVersion_(programVersion) {
  SetBackgroundColour(kPageBackground);
  auto* main = new wxBoxSizer(wxVERTICAL);

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  auto* title = BoldText(this, _("Moduły i dodatki"), 5);
  top->Add(title, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 18);

  filter_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(150, -1));
  filter_->Append(_("Wszystkie"));
  filter_->Append(_("Zainstalowane"));
  filter_->Append(_("Aktualizacje"));
  // Selection indices 0, 1 and 2 are the values ApplyFilter passes to PassesStoreFilter.
  filter_->SetSelection(0);
  top->Add(filter_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);

  search_ = new wxSearchCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(210, -1));
  search_->SetDescriptiveText(_("Szukaj dodatku"));
  top->Add(search_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);

  refresh_ = new wxButton(this, wxID_REFRESH, _("Odśwież"));
  top->Add(refresh_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  main->Add(top, 0, wxALL | wxEXPAND, 18);

  cardList_ = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxNO_BORDER);
  cardList_->SetBackgroundColour(kPageBackground);
  // Vertical scrolling only, 16 pixels per step; the scrolled extent is set by FitInside after
  // each rebuild.
  cardList_->SetScrollRate(0, 16);
  cardSizer_ = new wxBoxSizer(wxVERTICAL);
  cardList_->SetSizer(cardSizer_);
  main->Add(cardList_, 1, wxEXPAND | wxLEFT | wxRIGHT, 18);

  status_ = new wxStaticText(this, wxID_ANY, _("Katalog nie został jeszcze pobrany."));
  main->Add(status_, 0, wxALL | wxEXPAND, 18);
  SetSizer(main);

  // Search and filter changes rebuild the cards at once from the catalogue already held; only the
  // refresh button goes to the store.
  refresh_->Bind(wxEVT_BUTTON, &ModuleStorePanel::OnRefresh, this);
  search_->Bind(wxEVT_TEXT, &ModuleStorePanel::OnFilterChanged, this);
  filter_->Bind(wxEVT_CHOICE, &ModuleStorePanel::OnFilterChanged, this);
}

ModuleStorePanel::~ModuleStorePanel() = default;

wxString ModuleStorePanel::ModulesFolder() const { return PluginManager::GetModulesDirectory(); }

void ModuleStorePanel::RefreshCatalogue(bool showErrors) {
  wxBusyCursor busy;
  status_->SetLabel(_("Pobieranie aktualnego katalogu..."));
  // Lets the status text paint before the fetch blocks this thread.
  wxYieldIfNeeded();
  wxString error;
  bool cancelled = false;
  bool ok = false;
  {
    // A store slow to answer gets an application-modal dialog whose "Anuluj" ends
    // the wait; a quick answer shows none.
    std::unique_ptr<wxGenericProgressDialog> waiting;
    const wxStopWatch watch;
    // The cards are rebuilt only on success, so after a failure the list keeps what it showed
    // before.
    ok = FetchCatalogue(baseUrl_, kStorePlatform, kStoreArchitecture, &entries_, &error,
                        [&](std::uint64_t, std::uint64_t) {
                          // Callbacks before kQuietWaitMs do nothing. For example, a fetch that
                          // reports at 300 ms and ends at 500 ms never shows a dialog; one still
                          // reporting at 800 ms creates the dialog then and pulses it on every
                          // later report.
                          if (!waiting && watch.Time() < kQuietWaitMs) return true;
                          if (!waiting) {
                            waiting = ShowProgressDialog(this, _("Sklep modułów"),
                                                         _("Pobieranie aktualnego katalogu..."), 100);
                          }
                          // Pulse returns false once cancel was pressed, and returning false asks
                          // FetchCatalogue to stop.
                          cancelled = !waiting->Pulse();
                          return !cancelled;
                        });
  }
  // The inner scope has already destroyed any progress dialog, so the message box below opens
  // without it.
  if (!ok) {
    status_->SetLabelText(_("Nie udało się pobrać katalogu: ") + error);
    // The user who cancelled knows.
    if (showErrors && !cancelled) {
      ShowMessageBox(FailureText(_("Nie udało się pobrać katalogu modułów. Spróbuj ponownie za chwilę przyciskiem "
                                   "„Odśwież”."),
                                 error),
                     _("Sklep modułów"), wxOK | wxICON_WARNING, this);
    }
    return;
  }
  // The count covers every catalogue entry, not only the ones the filter shows.
  status_->SetLabel(wxString::Format(_("Katalog aktualny. Pozycje: %u. Platforma: %s/%s."),
                                     static_cast<unsigned>(entries_.size()), kStorePlatform, kStoreArchitecture));
  ApplyFilter();
}

void ModuleStorePanel::ApplyFilter() {
  const wxString search = FoldText(search_->GetValue());
  const int filter = filter_->GetSelection();
  // Freeze stops repaints while every card is destroyed and rebuilt; Thaw at the end shows the
  // finished list in one go.
  cardList_->Freeze();
  // Clear(true) deletes the card windows themselves, including any button whose click is still
  // being handled.
  cardSizer_->Clear(true);
  bool added = false;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const StoreModuleEntry& entry = entries_[i];
    if (!MatchesStoreSearch(entry, search)) continue;
    // Only the installed and program versions go in for the filter test; AddModuleCard also adds
    // the pending flags for the card it draws.
    ModuleCardInput input;
    input.installedVersion = GetInstalledModuleVersion(entry.code);
    input.programVersion = programVersion_;
    if (!PassesStoreFilter(filter, DescribeModuleCard(entry, input))) continue;
    // The card gets the entry's catalogue index, not its position among the shown cards.
    AddModuleCard(i);
    added = true;
  }
  // When the search or filter rules out every entry, or the catalogue is empty, one placeholder
  // panel stands in.
  if (!added) AddEmptyState();
  cardSizer_->Layout();
  // Sets the scrollable area to the total height of the new cards.
  cardList_->FitInside();
  cardList_->Thaw();
}

void ModuleStorePanel::AddEmptyState() {
  auto* empty = new wxPanel(cardList_, wxID_ANY);
  empty->SetBackgroundColour(*wxWHITE);
  empty->SetMinSize(wxSize(-1, 180));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->AddStretchSpacer();
  auto* headline = BoldText(empty, _("Nie znaleziono pasujących modułów"), 2);
  sizer->Add(headline, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 8);
  sizer->Add(new wxStaticText(empty, wxID_ANY, _("Zmień wyszukiwaną frazę albo wybierz inny filtr.")), 0,
             wxALIGN_CENTER_HORIZONTAL);
  sizer->AddStretchSpacer();
  empty->SetSizer(sizer);
  cardSizer_->Add(empty, 0, wxEXPAND | wxBOTTOM, 10);
}

void ModuleStorePanel::AddModuleCard(std::size_t index) {
  // An index past the catalogue adds nothing.
  if (index >= entries_.size()) return;
  const StoreModuleEntry& entry = entries_[index];
  ModuleCardInput input;
  input.installedVersion = GetInstalledModuleVersion(entry.code);
  input.programVersion = programVersion_;
  // The pending flags need the plugin manager; without one they keep their defaults.
  if (plugins_) {
    input.installPending = IsModuleInstallPending(ModulesFolder(), entry.code);
    input.removalPending = IsModuleRemovalPending(ModulesFolder(), entry.code);
  }
  const ModuleCardState state = DescribeModuleCard(entry, input);

  auto* card = new wxPanel(cardList_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
  card->SetBackgroundColour(state.background);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // The least height goes on the sizer, not on the card: a minimum set on the card
  // would hold it there, and the card grows with its texts.
  row->SetMinSize(wxSize(-1, kCardMinHeight - card->GetWindowBorderSize().y));

  // The default image is named after the lower-cased code, e.g. code Notatki gives
  // module-notatki.png.
  wxBitmap icon = LoadToolbarBitmap("module-" + entry.code.Lower() + ".png", wxART_EXECUTABLE_FILE, kIconSize);
  if (plugins_) {
    for (std::size_t i = 0; i < plugins_->GetModuleCount(); ++i) {
      // Ids match case-insensitively, and the first match ends the search even when its bitmap is
      // not valid.
      if (!plugins_->GetModuleId(i).IsSameAs(entry.code, false)) continue;
      const wxBitmap own = plugins_->GetModuleBitmap(i, kIconSize);
      if (own.IsOk()) icon = own;
      break;
    }
  }
  auto* picture = new wxStaticBitmap(card, wxID_ANY, icon, wxDefaultPosition, wxSize(44, 44));
  row->Add(picture, 0, wxALL, 12);

  auto* text = new wxBoxSizer(wxVERTICAL);
  auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
  // A name too long for the row is shortened, never the state beside it; a short
  // one keeps its width, so the state follows right after it. That width comes from
  // the font (and the pixel wxGTK adds to a label): wxGTK measures a label with its
  // old font until the new one is in effect.
  auto* name = BoldText(card, entry.name, 2, wxST_ELLIPSIZE_END);
  name->SetToolTip(entry.name);
  // A minimum of 0 lets the row squeeze the name into its ellipsis. The maximum, the measured text
  // plus one pixel, keeps proportion 1 from stretching a short name.
  name->SetMinSize(wxSize(0, -1));
  name->SetMaxSize(wxSize(name->GetTextExtent(name->GetLabelText()).x + 1, -1));
  titleRow->Add(name, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
  titleRow->Add(ColouredText(card, state.stateText, state.stateColour), 0, wxALIGN_CENTER_VERTICAL);
  text->Add(titleRow, 0, wxEXPAND | wxBOTTOM, 4);

  if (!entry.description.empty()) {
    text->Add(WrappedText(card, entry.description, kDescriptionColour), 0, wxEXPAND | wxBOTTOM, 5);
  }
  // The version line is always shown; the description and release notes appear only when
  // non-empty.
  text->Add(WrappedText(card, state.versionsText, kDetailColour), 0, wxEXPAND | wxBOTTOM, 2);
  if (!entry.release_notes.empty()) {
    text->Add(WrappedText(card, _("Ostatnie wydanie: ") + entry.release_notes, kDetailColour), 0, wxEXPAND);
  }
  row->Add(text, 1, wxEXPAND | wxTOP | wxBOTTOM, 10);

  // Card handlers run after the click has been handled: an install or a removal
  // rebuilds the cards, which deletes the button that was clicked.
  auto* actions = new wxBoxSizer(wxVERTICAL);
  auto* primary = new wxButton(card, wxID_ANY, state.primaryLabel);
  veldrix::SetMinWidthAtLeast(primary, kPrimaryButtonWidth);
  primary->Enable(state.primaryEnabled);
  // Captures the index, not the entry, so the handler reads entries_ as it is when it runs.
  primary->Bind(wxEVT_BUTTON, [this, index](wxCommandEvent&) { CallAfter([this, index] { OnPrimaryAction(index); }); });
  actions->Add(primary, 0, wxEXPAND | wxBOTTOM, 5);
  auto* secondary = new wxBoxSizer(wxHORIZONTAL);
  if (state.offersUninstall) {
    auto* uninstall = new wxButton(card, wxID_ANY, _("Odinstaluj"));
    uninstall->Bind(wxEVT_BUTTON,
                    [this, index](wxCommandEvent&) { CallAfter([this, index] { UninstallModule(index); }); });
    secondary->Add(uninstall, 1, wxEXPAND | wxRIGHT, 4);
  }
  if (state.offersDetails) {
    auto* details = new wxButton(card, wxID_ANY, _("Szczegóły"));
    // Opening the details page rebuilds nothing, so this handler runs directly without CallAfter.
    details->Bind(wxEVT_BUTTON, [this, index](wxCommandEvent&) { OpenDetailsPage(index); });
    secondary->Add(details, 1, wxEXPAND);
  }
  if (!secondary->IsEmpty()) {
    actions->Add(secondary, 0, wxEXPAND);
  } else {
    // A sizer never added anywhere has no owner, so it is deleted here.
    delete secondary;
  }
  row->Add(actions, 0, wxALL | wxEXPAND, 9);

  card->SetSizer(row);
  cardSizer_->Add(card, 0, wxEXPAND | wxBOTTOM, 6);
}

void ModuleStorePanel::InstallModule(std::size_t index) {
  // Entries without a package file have nothing to download.
  if (index >= entries_.size() || !entries_[index].has_file) return;
  // A copy, used for the whole install independently of entries_.
  const StoreModuleEntry entry = entries_[index];
  const wxString required = RequiredProgramVersion(entry);
  // Stops when the catalogue names a newer program version; e.g. program 0.25.9 against required
  // 0.26.0 compares below zero. An empty requirement skips the check.
  if (!required.empty() && CompareVersions(programVersion_, required) < 0) {
    ShowMessageBox(wxString::Format(_("Ten moduł wymaga Veldrix %s lub nowszej. Najpierw zaktualizuj program."),
                                    required),
                   _("Instalacja modułu"), wxOK | wxICON_WARNING, this);
    return;
  }
  // No download is attempted without a published hash.
  if (entry.file.sha256.empty()) {
    ShowMessageBox(_("Administrator nie opublikował jeszcze sumy SHA-256 tej paczki. Instalacja jest zablokowana "
                     "dla bezpieczeństwa."),
                   _("Instalacja modułu"), wxOK | wxICON_WARNING, this);
    return;
  }
  wxString error;
  bool ok = false;
  bool cancelled = false;
  {
    // Application-modal: nothing else may be clicked while the download runs.
    const std::unique_ptr<wxGenericProgressDialog> progress =
        ShowProgressDialog(this, _("Instalacja modułu"), _("Pobieranie i sprawdzanie paczki modułu..."), 1000);
    // Lets the dialog paint before the download blocks.
    wxYieldIfNeeded();
    ok = DownloadAndStagePackage(ModulesFolder(), entry, &error, [&](std::uint64_t received, std::uint64_t total) {
      // With a known size the bar counts thousandths; e.g. 2500 of 10000 bytes gives 250. The cap
      // of 999 keeps it below the maximum of 1000, where auto-hide would hide the dialog. An
      // unknown size (0) pulses instead.
      const bool go = total > 0
                          ? progress->Update(static_cast<int>(std::min<std::uint64_t>(999, received * 1000 / total)))
                          : progress->Pulse();
      // Once a cancel is seen it stays recorded, even if a later call reports go.
      cancelled = cancelled || !go;
      return go;
    });
  }
  if (!ok) {
    // The user who cancelled knows; the package is gone already.
    if (!cancelled) {
      ShowMessageBox(FailureText(_("Moduł nie został przygotowany do instalacji, a zainstalowane moduły pozostały bez "
                                   "zmian. Spróbuj ponownie za chwilę."),
                                 error),
                     _("Instalacja modułu"), wxOK | wxICON_ERROR, this);
    }
    return;
  }
  // Rebuilds the cards so the entry shows its new pending state.
  ApplyFilter();
  ShowMessageBox(_("Paczka została zweryfikowana i przygotowana. Uruchom ponownie Veldrix, aby bezpiecznie "
                   "zastosować instalację lub aktualizację."),
                 _("Instalacja modułu"), wxOK | wxICON_INFORMATION, this);
}

void ModuleStorePanel::UninstallModule(std::size_t index) {
  // Without the plugin manager nothing counts as installed, so there is nothing to remove.
  if (index >= entries_.size() || !plugins_) return;
  const StoreModuleEntry entry = entries_[index];
  // A module that is not installed is skipped; an installed one with no version reads as 0 and
  // passes.
  if (GetInstalledModuleVersion(entry.code).empty()) return;
  const wxString question = wxString::Format(
      _("Odinstalować moduł „%s” po ponownym uruchomieniu programu?\n\nUsunięte zostaną tylko pliki modułu. Jego "
        "tabele i dane w bazie pozostaną bez zmian."),
      entry.name);
  // No is the default, so pressing Enter cancels.
  if (ShowMessageBox(question, _("Odinstalowanie modułu"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES) {
    return;
  }
  wxString error;
  // Only prepares the removal; the module's files go at the next start.
  if (!PrepareModuleUninstall(ModulesFolder(), entry.code, &error)) {
    ShowMessageBox(error, _("Odinstalowanie modułu"), wxOK | wxICON_ERROR, this);
    return;
  }
  // Rebuilds the cards so the entry shows its pending removal.
  ApplyFilter();
  ShowMessageBox(_("Odinstalowanie zostało przygotowane. Uruchom ponownie Veldrix, aby usunąć pliki modułu. Dane "
                   "w bazie nie zostaną usunięte."),
                 _("Odinstalowanie modułu"), wxOK | wxICON_INFORMATION, this);
}

void ModuleStorePanel::OpenDetailsPage(std::size_t index) {
  if (index >= entries_.size()) return;
  const wxString url = entries_[index].details_url;
  OpenInBrowser(url, this, _("Sklep modułów"));
}

// An empty result means not installed. An installed module with no version gives 0, so callers can
// still tell the two apart. The first case-insensitive id match wins.
wxString ModuleStorePanel::GetInstalledModuleVersion(const wxString& code) const {
  if (!plugins_) return wxString();
  for (std::size_t i = 0; i < plugins_->GetModuleCount(); ++i) {
    if (!plugins_->GetModuleId(i).IsSameAs(code, false)) continue;
    const wxString version = plugins_->GetModule(i).Version();
    return version.empty() ? wxString("0") : version;
  }
  return wxString();
}

void ModuleStorePanel::OnRefresh(wxCommandEvent&) { RefreshCatalogue(true); }

void ModuleStorePanel::OnFilterChanged(wxCommandEvent&) { ApplyFilter(); }

// For any valid index the primary button installs; InstallModule itself refuses entries without a
// file or with an unmet program version.
void ModuleStorePanel::OnPrimaryAction(std::size_t index) {
  if (index < entries_.size()) InstallModule(index);
}

}  // namespace veldrix
