// The start page's data: the company caption, the database texts, the tiles with
// their record counts and the news, when they are rebuilt, and the mouse.
#include "app/dashboard_panel.h"

#include "app/application_state.h"
#include "app/common/delayed_loading_bar.h"
#include "app/common/i18n.h"
#include "app/common/image_tint.h"
#include "app/common/images.h"
#include "app/common/web_browser.h"
#include "app/veldrix_frame.h"
#include "appmenu/company_menu.h"
#include "db/connection_info.h"
#include "pluginmanager/plugin_manager.h"
#include "sqldata/sql_data.h"

#include <wx/artprov.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

// Every news item leads to this address, and the first item's text ends with the domain form.
const char kProductWebAddress[] = "https://veldrix.pl";
const char kProductWebDomain[] = "veldrix.pl";

namespace {

using veldrix::dashboard::ModuleAccentColour;
using veldrix::dashboard::ModuleTileRank;

// Number of consecutive command ids kept for the company menu. MakeCompanyMenu lists at most this
// many companies, so every item id stays inside the range the constructor binds.
constexpr int kCompanyMenuSize = 512;
const wxColour kWatermarkColour(118, 125, 136);

// An invalid bitmap, or one whose image conversion fails, comes back unchanged, so callers may
// pass an empty icon and get an empty one back.
wxBitmap MakeGreyscaleBitmap(const wxBitmap& bitmap) {
  if (!bitmap.IsOk()) return bitmap;
  const wxImage image = bitmap.ConvertToImage();
  if (!image.IsOk()) return bitmap;
  return wxBitmap(image.ConvertToGreyscale());
}

// The visible part of a sprite cell: pixels with alpha of at least 21, or all of
// them in a picture without alpha. False when the cell shows nothing.
bool VisibleBounds(const wxImage& image, const wxRect& cell, wxRect* bounds) {
  // The box starts inverted (left past the right edge, right before the left edge), so the first
  // counted pixel sets all four sides. If no pixel is counted, the inversion survives and the
  // check below reports an empty cell.
  int left = cell.GetRight() + 1, top = cell.GetBottom() + 1, right = cell.x - 1, bottom = cell.y - 1;
  const bool hasAlpha = image.HasAlpha();
  const unsigned char* alpha = hasAlpha ? image.GetAlpha() : nullptr;
  const int width = image.GetWidth();
  for (int y = cell.y; y <= cell.GetBottom(); ++y) {
    for (int x = cell.x; x <= cell.GetRight(); ++x) {
      // The alpha index uses the full image width because the cell is a sub-rectangle of the whole
      // sheet. Without alpha no pixel is skipped, so the bounds become the whole cell.
      if (alpha && alpha[y * width + x] < 21) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < left || bottom < top) return false;
  *bounds = wxRect(wxPoint(left, top), wxPoint(right, bottom));
  return true;
}

}  // namespace

// The block of ids is reserved once per process, on the first call, and every panel shares it. The
// constructor binds the whole range, and OnCompanyMenu subtracts this first id to get the company
// index.
int DashboardPanel::CompanyMenuFirstId() {
  static const int first = wxWindow::NewControlId(kCompanyMenuSize);
  return first;
}

// The database object is opened on the connection that is active at construction time.
DashboardPanel::DashboardPanel(wxWindow* parent, VeldrixFrame* frame, veldrix::PluginManager* plugins)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE),
      frame_(frame),
      plugins_(plugins),
      database_(std::make_unique<SQLData>(AppState().GetActiveConnection())) {
  SetLabel("dashboard");
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // The loading bar runs through the image loading and the count queries of the constructor and is
  // stopped at its end.
  loadingBar_ = new veldrix::DelayedLoadingBar(this);
  loadingBar_->Start();

  // When loading fails, sprite_ stays empty. CutModuleIcon then returns null bitmaps, and tiles
  // fall back to plugin or art-provider icons.
  if (!veldrix::LoadNamedImage("module-icons-transparent.png", &sprite_)) sprite_ = wxImage();
  wxImage watermark;
  // When the picture cannot be loaded, watermark_ stays an invalid bitmap.
  if (veldrix::LoadNamedImage("quillmore_znak_wodny.xpm", &watermark) && watermark.IsOk()) {
    watermark_ = wxBitmap(veldrix::TintOpaquePixels(watermark, kWatermarkColour, 142));
  }

  // Without a database the tiles simply carry no counts.
  database_->IniciujBazeDanych();

  // The order matters: UpdateDatabaseInfo sets engineText_, which LoadTileCounts (run from
  // BuildTiles) reads to choose the SQL Server form of the count query.
  UpdateCompanyCaption(true);
  UpdateDatabaseInfo(true);
  BuildNewsItems();
  BuildTiles();
  // Storing the key and the time means a RefreshDashboard right after construction only repaints.
  refreshKey_ = MakeRefreshKey();
  lastRefreshMs_ = wxGetUTCTimeMillis().GetValue();

  Bind(wxEVT_PAINT, &DashboardPanel::OnPaint, this);
  // The empty erase handler, together with wxBG_STYLE_PAINT, leaves all background drawing to
  // OnPaint.
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  Bind(wxEVT_SIZE, &DashboardPanel::OnSize, this);
  Bind(wxEVT_MOTION, &DashboardPanel::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &DashboardPanel::OnLeaveWindow, this);
  Bind(wxEVT_LEFT_UP, &DashboardPanel::OnLeftUp, this);
  // Binds every id from the first one to the first + 511.
  Bind(wxEVT_MENU, &DashboardPanel::OnCompanyMenu, this, CompanyMenuFirstId(),
       CompanyMenuFirstId() + kCompanyMenuSize - 1);
  loadingBar_->Stop();
}

DashboardPanel::~DashboardPanel() {
  if (loadingBar_) loadingBar_->Stop();
}

// The company id and the connection are joined by a newline, so a change to either gives a
// different key and forces a full rebuild.
wxString DashboardPanel::MakeRefreshKey() const {
  return AppState().GetWorkingCompanyId() + "\n" + AppState().GetActiveConnection();
}

void DashboardPanel::RefreshDashboard(bool readCompanies) {
  const wxString key = MakeRefreshKey();
  const std::int64_t now = wxGetUTCTimeMillis().GetValue();
  // Example: same key, last rebuild at 10000 ms, now 11500 gives 1500 < 2000, so only a repaint. A
  // zero time or a clock that went backwards always rebuilds.
  if (key == refreshKey_ && lastRefreshMs_ > 0 && now >= lastRefreshMs_ && now - lastRefreshMs_ < 2000) {
    Refresh(false);
    return;
  }
  loadingBar_->Start();
  // The company tab may have renamed, added or deleted companies since the last look.
  if (frame_ && readCompanies) frame_->LoadCompanyList();
  UpdateCompanyCaption(true);
  UpdateDatabaseInfo(true);
  // The news list is fixed, so only the tiles are rebuilt.
  BuildTiles();
  refreshKey_ = key;
  // The time is taken after the rebuild, so the two-second window starts when the work has
  // finished.
  lastRefreshMs_ = wxGetUTCTimeMillis().GetValue();
  Refresh(false);
  loadingBar_->Stop();
}

void DashboardPanel::UpdateCompanyCaption(bool force) {
  const wxString id = AppState().GetWorkingCompanyId();
  // Without force, this returns early when the id is unchanged and a caption already exists.
  if (!force && id == companyIdSeen_ && !companyCaption_.empty()) return;
  companyIdSeen_ = id;
  companyCaption_ = _("Brak wybranej firmy");
  long number = 0;
  // An id that is not a decimal number of at least 1, such as "" or "0", keeps the no-company
  // caption.
  if (!id.ToLong(&number, 10) || number < 1) return;
  const int index = frame_ ? frame_->FindCurrentCompanyIndex() : -1;
  const wxString name = index != -1 ? frame_->GetCompanyName(static_cast<unsigned>(index)) : wxString();
  // The numbered form is used when there is no frame, the company is not in the frame's list, or
  // its name is empty.
  companyCaption_ = !name.empty() ? name : wxString::Format(_("Firma ID %ld"), number);
}

void DashboardPanel::UpdateDatabaseInfo(bool force) {
  const wxString connection = AppState().GetActiveConnection();
  // Without force, this returns early when the connection text is unchanged and the engine text is
  // set.
  if (!force && connection == connectionSeen_ && !engineText_.empty()) return;
  connectionSeen_ = connection;
  engineText_ = _("Nieznane");
  serverText_ = _("Nie można odczytać ustawionego połączenia.");
  databaseText_.clear();
  DbConnectionInfo info;
  // A connection that does not parse leaves the unknown engine, the error message in the server
  // text and an empty database name.
  if (!ParseConnectionInfo(connection, &info, nullptr)) return;
  engineText_ = ServerTypeOf(info);
  serverText_ = ServerInputOf(info);
  if (serverText_.empty()) serverText_ = "-";
  // For SQLite the server field holds the file path, so only the file name is shown; other engines
  // show the database field. The engine name is compared without regard to case.
  databaseText_ = engineText_.IsSameAs("SQLite", false) ? wxFileName(info.server).GetFullName() : info.database;
  if (databaseText_.empty()) databaseText_ = "-";
}

void DashboardPanel::BuildNewsItems() {
  news_.clear();
  const wxString link = kProductWebAddress;
  // All four items start with an empty hitRect, which contains no point, so HitTestNews matches
  // none of them until their rectangles are set.
  news_.push_back({_("Aktualności Veldrix"), _("Testowy wpis z ") + kProductWebDomain, link, wxRect()});
  news_.push_back({"KSeF", _("Komunikaty i status prac"), link, wxRect()});
  news_.push_back({"KPiR", _("Notatki do modułu księgi"), link, wxRect()});
  news_.push_back({_("Pomoc"), _("Instrukcje i kontakt"), link, wxRect()});
}

void DashboardPanel::BuildTiles() {
  tiles_.clear();
  if (plugins_) {
    for (std::size_t i = 0; i < plugins_->GetModuleCount(); ++i) {
      const veldrix::PluginModule& module = plugins_->GetModule(i);
      // Only loaded modules flagged as tool markers get a tile.
      if (!module.loaded || !module.info.toolMarker) continue;
      DashboardTile tile;
      tile.key = plugins_->GetModuleId(i);
      tile.title = module.Name().empty() ? _("Moduł") : module.Name();
      const bool active = module.IsActive();
      // A tile is clickable only when its module is active and allowed. An active module the user
      // may not use reads as lacking permission; an inactive one shows the plugin manager's state
      // text.
      tile.enabled = active && plugins_->IsModuleAllowed(i);
      if (tile.enabled) {
        tile.status = _("aktywny");
      } else {
        tile.status = active ? _("brak uprawnień") : plugins_->GetModuleStateText(i);
      }
      tile.tooltip = tile.enabled ? _("Kliknij, aby otworzyć moduł ") + tile.title + "."
                                  : tile.title + ": " + tile.status + ".";
      // The accent is chosen from the key and the tile's position before sorting.
      tile.accent = ModuleAccentColour(tile.key, static_cast<int>(tiles_.size()));
      tile.icon = CutModuleIcon(tile.key, tile.enabled);
      if (!tile.icon.IsOk()) {
        // The plugin's own bitmap is used when the sprite gives no icon for the key; it is greyed
        // when the tile is disabled.
        tile.icon = plugins_->GetModuleBitmap(i, wxSize(30, 30));
        if (!tile.enabled) tile.icon = MakeGreyscaleBitmap(tile.icon);
      }
      tiles_.push_back(tile);
    }
    // Module tiles are sorted by rank, then by title ignoring case. The settings and placeholder
    // tiles are appended after the sort, so they always come last, in that order.
    std::sort(tiles_.begin(), tiles_.end(), [](const DashboardTile& a, const DashboardTile& b) {
      const int rankA = ModuleTileRank(a.key);
      const int rankB = ModuleTileRank(b.key);
      if (rankA != rankB) return rankA < rankB;
      return a.title.CmpNoCase(b.title) < 0;
    });
  }

  DashboardTile settings;
  settings.key = "settings";
  settings.title = _("Ustawienia");
  // Without a frame the settings tile is disabled.
  settings.enabled = frame_ && frame_->HasPermission("settings.view");
  settings.opensSettings = true;
  settings.status = settings.enabled ? _("konfiguracja") : _("brak uprawnień");
  settings.tooltip = settings.enabled ? _("Kliknij, aby otworzyć ustawienia programu.")
                                      : _("Brak uprawnień do ustawień programu.");
  settings.accent = wxColour(111, 119, 132);
  settings.icon = CutModuleIcon(settings.key, settings.enabled);
  if (!settings.icon.IsOk()) {
    settings.icon = wxArtProvider::GetBitmap(wxART_HELP_SETTINGS, wxART_OTHER, wxSize(30, 30));
    if (!settings.enabled) settings.icon = MakeGreyscaleBitmap(settings.icon);
  }
  tiles_.push_back(settings);

  // A placeholder is added only when no module tile has its key (case ignored). Placeholders stay
  // disabled, so they are neither counted nor clickable.
  static const char* const placeholders[][2] = {{"magazyn", "Magazyn"}, {"raporty", "Raporty"},
                                                {"platnosci", "Płatności"}};
  for (const auto& placeholder : placeholders) {
    const wxString key = placeholder[0];
    const bool taken = std::any_of(tiles_.begin(), tiles_.end(), [&](const DashboardTile& tile) {
      return !tile.opensSettings && tile.key.IsSameAs(key, false);
    });
    if (taken) continue;
    DashboardTile tile;
    tile.key = key;
    tile.title = _(placeholder[1]);
    tile.status = _("w przygotowaniu");
    tile.tooltip = tile.title + _(" - moduł nie jest jeszcze dostępny.");
    tile.accent = wxColour(176, 181, 188);
    // There is no fallback icon here: a placeholder without a sprite cell gets a null icon.
    tile.icon = CutModuleIcon(key, false);
    tiles_.push_back(tile);
  }
  // Counting runs only after every tile exists.
  LoadTileCounts();
}

void DashboardPanel::LoadTileCounts() {
  long companyId = 0;
  // A company id that is not numeric becomes 0 for the count query.
  if (!AppState().GetWorkingCompanyId().ToLong(&companyId, 10)) companyId = 0;
  const bool sqlServer = engineText_.IsSameAs("SQL Server", false);
  for (DashboardTile& tile : tiles_) {
    // Disabled tiles, and keys with no count table, keep their status text.
    if (!tile.enabled) continue;
    const wxString table = veldrix::dashboard::RecordCountTable(tile.key);
    if (table.empty()) continue;
    // A count that cannot be read (the module's table is missing) leaves the state.
    const long count = CountRecords(table, sqlServer, companyId);
    if (count >= 0) tile.status = veldrix::dashboard::FormatRecordCount(tile.key, count);
  }
}

long DashboardPanel::CountRecords(const wxString& table, bool sqlServer, long companyId) {
  // -1 means "no count", the same value as an unreadable result.
  if (!database_ || !database_->IsOpen()) return -1;
  // A missing module table is an ordinary state here: the tile keeps its text, the
  // GUI library's log is not told at every refresh, and the page's own object
  // forgets the failure, so the next count starts clean.
  wxLogNull quiet;
  const wxArrayString cells = database_->FrameData(veldrix::dashboard::CountRecordsSql(table, sqlServer, companyId));
  // The error state is reset after every query, whether it succeeded or failed.
  database_->errorFlag = false;
  database_->lastError.clear();
  long count = -1;
  // Only the first cell is read; an empty result or a non-number gives -1.
  if (cells.empty() || !cells[0].ToLong(&count, 10)) return -1;
  return count;
}

wxBitmap DashboardPanel::CutModuleIcon(const wxString& key, bool enabled) const {
  if (!sprite_.IsOk()) return wxBitmap();
  const int index = veldrix::dashboard::SpriteCellIndex(key);
  if (index < 0) return wxBitmap();
  // The sprite is a 3×3 grid. For example, index 4 is column 1, row 1, so the cell starts at
  // (cellWidth, cellHeight).
  const int cellWidth = sprite_.GetWidth() / 3;
  const int cellHeight = sprite_.GetHeight() / 3;
  if (cellWidth < 1 || cellHeight < 1) return wxBitmap();
  const wxRect cell((index % 3) * cellWidth, (index / 3) * cellHeight, cellWidth, cellHeight);
  wxRect box;
  if (!VisibleBounds(sprite_, cell, &box)) return wxBitmap();
  // A 5-pixel margin is added around the visible part, then clipped back to the cell so it never
  // reaches a neighbouring icon.
  box.Inflate(5, 5);
  box.Intersect(cell);
  wxImage icon = sprite_.GetSubImage(box);
  // The longer side is fitted to 32 px and the aspect ratio is kept: a 64×40 box gives a scale of
  // 0.5, so 32×20. Each side is at least 1 px.
  const double scale = std::min(32.0 / box.height, 32.0 / box.width);
  icon.Rescale(std::max(static_cast<int>(box.width * scale), 1), std::max(static_cast<int>(box.height * scale), 1),
               wxIMAGE_QUALITY_HIGH);
  const wxBitmap bitmap(icon);
  return enabled ? bitmap : MakeGreyscaleBitmap(bitmap);
}

// The caption reacts to the mouse only when there is a frame with at least one company.
bool DashboardPanel::CompanyClickable() const { return frame_ && frame_->GetCompanyCount() > 0; }

int DashboardPanel::HitTestNews(const wxPoint& p) const {
  for (std::size_t i = 0; i < news_.size(); ++i) {
    if (news_[i].hitRect.Contains(p)) return static_cast<int>(i);
  }
  return -1;
}

int DashboardPanel::HitTestTile(const wxPoint& p) const {
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    // The label and icon rectangles are checked first; only then is the ring geometry tested.
    if (tiles_[i].labelRect.Contains(p) || tiles_[i].iconRect.Contains(p)) return static_cast<int>(i);
  }
  return veldrix::dashboard::HitTestRing(wheel_, static_cast<int>(tiles_.size()), p);
}

void DashboardPanel::OnSize(wxSizeEvent& event) {
  Refresh(false);
  event.Skip();
}

void DashboardPanel::OnMotion(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  bool company = false;
  int news = -1;
  int tile = -1;
  // The caption has priority, then the news, then the tiles; later hit tests are skipped once one
  // matches.
  if (CompanyClickable() && companyRect_.Contains(p)) {
    company = true;
  } else {
    news = HitTestNews(p);
    if (news < 0) tile = HitTestTile(p);
  }
  // The tooltip, cursor and repaint change only when the hover state changes, so moving within the
  // same item does no work.
  if (company == hoverCompany_ && news == hoverNews_ && tile == hoverTile_) {
    event.Skip();
    return;
  }
  hoverCompany_ = company;
  hoverNews_ = news;
  hoverTile_ = tile;
  if (company) {
    SetToolTip(_("Zmień firmę"));
    SetCursor(wxCursor(wxCURSOR_HAND));
  } else if (news >= 0) {
    SetToolTip(news_[news].title + "\n" + news_[news].link);
    SetCursor(wxCursor(wxCURSOR_HAND));
  } else if (tile >= 0) {
    SetToolTip(tiles_[tile].tooltip);
    // Disabled tiles still show their tooltip but keep the arrow cursor.
    SetCursor(wxCursor(tiles_[tile].enabled ? wxCURSOR_HAND : wxCURSOR_ARROW));
  } else {
    UnsetToolTip();
    SetCursor(wxCursor(wxCURSOR_ARROW));
  }
  Refresh(false);
  event.Skip();
}

void DashboardPanel::OnLeaveWindow(wxMouseEvent& event) {
  // Resets only when something was hovered, so leaving an idle page does not repaint.
  if (hoverTile_ >= 0 || hoverNews_ >= 0 || hoverCompany_) {
    hoverTile_ = -1;
    hoverNews_ = -1;
    hoverCompany_ = false;
    UnsetToolTip();
    SetCursor(wxCursor(wxCURSOR_ARROW));
    Refresh(false);
  }
  event.Skip();
}

void DashboardPanel::OnLeftUp(wxMouseEvent& event) {
  // Skip comes first, so the event propagates on every return path.
  event.Skip();
  const wxPoint p = event.GetPosition();
  if (CompanyClickable() && companyRect_.Contains(p)) {
    // The list is read again before the menu opens; if it has become empty, no menu appears.
    frame_->LoadCompanyList();
    if (frame_->GetCompanyCount() == 0) return;
    const std::unique_ptr<wxMenu> menu = MakeCompanyMenu();
    // The menu opens 3 px below the bottom edge of the caption.
    PopupMenu(menu.get(), companyRect_.x, companyRect_.y + companyRect_.height + 3);
    return;
  }
  const int news = HitTestNews(p);
  if (news >= 0) {
    veldrix::OpenInBrowser(news_[news].link, this, _("Pulpit"));
    return;
  }
  const int tile = HitTestTile(p);
  // Disabled tiles, placeholders included, ignore the click.
  if (tile < 0 || !tiles_[tile].enabled) return;
  if (tiles_[tile].opensSettings) {
    if (frame_) frame_->OpenSettingsPage();
  } else if (plugins_) {
    plugins_->OpenModulePageById(tiles_[tile].key);
  }
}

std::unique_ptr<wxMenu> DashboardPanel::MakeCompanyMenu() const {
  if (!frame_) return std::make_unique<wxMenu>();
  // Companies beyond the first 512 are left out of the menu.
  return veldrix::MakeCompanyMenu(std::min<std::size_t>(frame_->GetCompanyCount(), kCompanyMenuSize),
                                  [this](unsigned i) { return frame_->GetCompanyName(i); },
                                  frame_->FindCurrentCompanyIndex(), CompanyMenuFirstId());
}

void DashboardPanel::OnCompanyMenu(wxCommandEvent& event) {
  const int index = event.GetId() - CompanyMenuFirstId();
  // Ids beyond the current list, for example after the list shrank while the menu was built, are
  // ignored.
  if (!frame_ || index < 0 || index >= static_cast<int>(frame_->GetCompanyCount())) return;
  // A refused switch leaves the caption and the hover state unchanged.
  if (!frame_->SwitchCompany(static_cast<unsigned>(index))) return;
  // The hover flag is cleared and the caption is rebuilt for the newly chosen company.
  hoverCompany_ = false;
  UpdateCompanyCaption(true);
  Refresh(false);
}
