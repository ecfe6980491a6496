/*
 * Builds and tears down the program's main window. The constructor installs the configuration file
 * as the process configuration and reads the working company from it. It then starts the update
 * check, creates the frame with its notebook and two toolbars, binds the handlers and installs the
 * permission test and the tab-closing target. The nested ModalDialogs hook records every modal
 * dialog shown; when a close is waiting, its Exit ends the remaining dialogs one after another and
 * then runs the deferred close. The destructor undoes the set-up in a fixed order, so no callback,
 * thread or module reaches an object already deleted.
 */
#include "app/veldrix_frame.h"

#include "app/application_state.h"
#include "app/aui_notebook_custom.h"
#include "app/common/config_access.h"
#include "app/common/i18n.h"
#include "app/common/images.h"
#include "app/common/paths.h"
#include "app/common/permission_check.h"
#include "app/common/tab_closing.h"
#include "app/common/worker_registry.h"
#include "app/nowa_wersja.h"
#include "app/program_config.h"
#include "app/update_check.h"
#include "auth/auth_service.h"
#include "pluginmanager/plugin_manager.h"
#include "sqldata/querys.h"
#include "sqldata/sql_data.h"

#include <wx/aui/aui.h>
#include <wx/file.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/dialog.h>
#include <wx/iconbndl.h>
#include <wx/modalhook.h>
#include <wx/socket.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

const wxColour kNotebookColour(118, 125, 136, wxALPHA_OPAQUE);

// A function-local static, so the five ids are drawn from the counter on the first call and every
// later call returns the same ones; C++ guarantees the initialisation runs once even when two
// threads make the first call together.
const VeldrixControlIds& ControlIds() {
  static const VeldrixControlIds ids{wxWindow::NewControlId(), wxWindow::NewControlId(), wxWindow::NewControlId(),
                                     wxWindow::NewControlId(), wxWindow::NewControlId()};
  return ids;
}

namespace {

// Used for the store toolbar's bitmap size when the menu picture cannot be loaded.
const wxSize kDefaultToolSize(60, 60);

// The picture of the application-menu tool; invalid when the image is missing.
wxBitmap MenuToolBitmap() {
  wxImage image;
  if (!veldrix::LoadNamedImage("ikona2.png", &image) || !image.IsOk()) return wxBitmap();
  return wxBitmap(image);
}

// Scales one image to 16, 32, 48 and 256 pixels square. When the image cannot be loaded, the
// bundle comes back empty and the constructor leaves the default icon.
wxIconBundle WindowIcons() {
  wxIconBundle icons;
  wxImage image;
  if (!veldrix::LoadNamedImage("ikona.png", &image) || !image.IsOk()) return icons;
  for (int side : {16, 32, 48, 256}) {
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image.Scale(side, side, wxIMAGE_QUALITY_HIGH)));
    icons.AddIcon(icon);
  }
  return icons;
}

}  // namespace

// Register() in the constructor makes wxWidgets call Enter before and Exit after every ShowModal.
// A value other than wxID_NONE from Enter makes ShowModal return that value without showing the
// dialog.
class VeldrixFrame::ModalDialogs : public wxModalDialogHook {
 public:
  explicit ModalDialogs(VeldrixFrame* frame) : frame_(frame) { Register(); }
  int Open() const { return static_cast<int>(shown_.size()); }
  wxDialog* Innermost() const { return shown_.empty() ? nullptr : shown_.back(); }

 protected:
  int Enter(wxDialog* dialog) override {
    // Under a close that cannot be called off nothing would answer it: it returns
    // as cancelled without showing.
    if (frame_->ForcedCloseWaits()) return wxID_CANCEL;
    shown_.push_back(dialog);
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    // The search runs from the back because the dialog that returns is normally the innermost.
    // std::next(it).base() turns the reverse iterator into a forward one at the same element. A
    // dialog that is not listed leaves the list unchanged.
    const auto it = std::find(shown_.rbegin(), shown_.rend(), dialog);
    if (it != shown_.rend()) shown_.erase(std::next(it).base());
    // With no close waiting, the hook only keeps the list.
    if (!frame_->closeAfterModal_ && !frame_->closeAfterLogin_) return;
    // Still inside the dialog's ShowModal: the next step runs once the caller has
    // returned, in the loop of the dialog under it, which only then can end.
    if (!shown_.empty()) {
      frame_->CallAfter([frame = frame_] { frame->EndModalDialogs(); });
    } else if (frame_->closeAfterModal_) {
      // The last dialog has returned, so the waiting close can go ahead. A wait from
      // closeAfterLogin_ alone schedules nothing here.
      frame_->CallAfter(&VeldrixFrame::CloseAfterModalDialogs);
    }
  }

 private:
  VeldrixFrame* frame_;
  std::vector<wxDialog*> shown_;  // innermost last
};

// Zero before the hook exists, which is until the end of the constructor, and after the destructor
// has reset it.
int VeldrixFrame::OpenModalDialogs() const { return modalDialogs_ ? modalDialogs_->Open() : 0; }

void VeldrixFrame::EndModalDialogs() {
  // Only the innermost loop is running; the dialogs under it end in turn as each
  // returns (ModalDialogs::Exit).
  wxDialog* dialog = modalDialogs_ ? modalDialogs_->Innermost() : nullptr;
  // EndModal makes that dialog's ShowModal return wxID_CANCEL. That return goes through Exit,
  // which schedules this method again for the dialog underneath, until the list is empty.
  if (dialog && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
}

VeldrixFrame::VeldrixFrame() : companyListFailures_(this, _("Baza programu")) {
  updateStatusText_ = _("Sprawdzanie aktualizacji...");
  // Called on the main thread before the update check starts; wxWidgets requires this when sockets
  // are later used from other threads.
  wxSocketBase::Initialize();

  // The configuration must be installed before the working company id is read from it. The id held
  // now is passed as the fallback.
  OpenConfiguration();
  AppState().SetWorkingCompanyId(
      ReadWorkingCompanyId(veldrix::ConfigAccess().get(), AppState().GetWorkingCompanyId()));

  const wxString version = ProgramVersionNumber();
  // For example, "0.25.9" gives "0.25.9 Alpha". The update check below is given "0.25.9.a"
  // instead.
  versionText_ = version + " Alpha";
  wxString updateUrl;
  {
    // The access object lives only inside this block, so it ends before the check is started.
    veldrix::ConfigAccess config;
    updateUrl = veldrix::UpdateCheckUrl(veldrix::UpdateServerAddress(config.get()));
  }
  // Shared, so the running check can keep the target alive past this window. The destructor calls
  // Forget on it.
  updateCheck_ = std::make_shared<UpdateCheckTarget>(this);
  NowaWersja::Start(updateCheck_, version + ".a", updateUrl);

  Create(nullptr, wxID_ANY, _("Veldrix"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "wxID_ANY");
  SetMinSize(kMainWindowMinimum);
  SetClientSize(wxSize(1142, 768));
  CreateLayout();

  // Read after Create, so the title is the translated caption, followed by the version and ".
  // Alpha".
  windowTitle_ = GetTitle() + " " + version + ". Alpha";
  SetTitle(windowTitle_);
  Maximize();
  const wxIconBundle icons = WindowIcons();
  // Icons are set only when the image could be loaded.
  if (icons.GetIconCount() > 0) SetIcons(icons);

  auiManager_->GetPane(mainToolbar_).Position(0);
  mainToolbar_->SetToolBitmapSize(wxSize(52, 52));
  // Owned by this window and deleted in the destructor before the database.
  querys_ = new Querys();

  Bind(wxEVT_THREAD, &VeldrixFrame::OnTabClosingEvent, this, veldrix::kTabClosingEventId);
  Bind(wxEVT_MENU, &VeldrixFrame::ShowAppMenu, this, ControlIds().appMenuTool);
  Bind(wxEVT_THREAD, &VeldrixFrame::OnUpdateCheckResult, this, veldrix::kUpdateCheckEventId);
  Bind(wxEVT_CLOSE_WINDOW, &VeldrixFrame::OnClose, this);
  Bind(wxEVT_MENU, &VeldrixFrame::OnModuleStoreTool, this, ControlIds().moduleStoreTool);
  Bind(wxEVT_SIZE, &VeldrixFrame::OnSize, this);
  // The lambda captures this window, so the destructor uninstalls it before the window goes away.
  veldrix::InstallPermissionCheck([this](const wxString& key) { return HasPermission(key); });
  veldrix::SetTabClosingTarget(this);
  // Created last, so dialogs shown earlier in the constructor are not recorded.
  modalDialogs_ = std::make_unique<ModalDialogs>(this);
}

void VeldrixFrame::OpenConfiguration() {
  config_ = OpenProgramConfig();
  // InstallConfig returns the configuration that was installed before, which is deleted here.
  delete veldrix::InstallConfig(config_);
}

void VeldrixFrame::CreateLayout() {
  const VeldrixControlIds& ids = ControlIds();
  // The manager drives this frame's layout and must be uninitialised before the frame is
  // destroyed; the destructor does this.
  auiManager_ = new wxAuiManager(this, wxAUI_MGR_DEFAULT);

  notebook_ = new wxAuiNotebookCustom(this, ids.notebook);
  notebook_->Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSE, &VeldrixFrame::OnNotebookPageClose, this);
  notebook_->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &VeldrixFrame::OnNotebookPageChanged, this);
  auiManager_->AddPane(notebook_,
                       wxAuiPaneInfo().Name("PaneName").Caption(_("Pane caption")).CenterPane().PaneBorder(false));

  // A fixed width and height with wxAUI_TB_NO_AUTORESIZE; the constructor later sets its bitmap
  // size to 52 x 52.
  mainToolbar_ = new wxAuiToolBar(this, ids.mainToolbar, wxPoint(666, 0), wxSize(977, 48), wxAUI_TB_NO_AUTORESIZE);
  mainToolbar_->Realize();
  auiManager_->AddPane(mainToolbar_, wxAuiPaneInfo()
                                         .Name("Toolbar1")
                                         .Caption(_("Pane caption"))
                                         .ToolbarPane()
                                         .Top()
                                         .Layer(10)
                                         .BestSize(wxSize(977, 48))
                                         .FloatingSize(wxSize(2000, -1))
                                         .Floatable(false)
                                         .Movable(false)
                                         .Gripper(false)
                                         .PaneBorder(false));

  // Added before the single Update below, so all three panes are laid out in one pass.
  CreateStoreToolbar();

  auiManager_->Update();
  Centre(wxBOTH);
}

void VeldrixFrame::CreateStoreToolbar() {
  const VeldrixControlIds& ids = ControlIds();
  storeToolbar_ = new wxAuiToolBar(this, ids.storeToolbar, wxPoint(474, 21), wxDefaultSize, wxAUI_TB_DEFAULT_STYLE);
  const wxBitmap menuBitmap = MenuToolBitmap();
  // The whole toolbar takes its bitmap size from the menu picture. Without that picture, tools are
  // sized 60 x 60 and the menu tool gets an invalid bitmap.
  const wxSize toolSize = menuBitmap.IsOk() ? menuBitmap.GetSize() : kDefaultToolSize;
  storeToolbar_->SetToolBitmapSize(toolSize);
  storeToolbar_->AddTool(ids.moduleStoreTool, _("Sklep modułów"),
                         veldrix::LoadToolbarBitmap("sklep.png", wxART_LIST_VIEW, toolSize), wxNullBitmap,
                         wxITEM_NORMAL, _("Sklep modułów"), _("Przeglądaj, instaluj i aktualizuj dodatki"), nullptr);
  storeToolbar_->AddSeparator();
  // Clicks on this tool reach ShowAppMenu through the binding in the constructor.
  storeToolbar_->AddTool(ids.appMenuTool, _("Item label"), menuBitmap, wxNullBitmap, wxITEM_NORMAL, wxEmptyString,
                         wxEmptyString, nullptr);
  storeToolbar_->Realize();
  auiManager_->AddPane(storeToolbar_, wxAuiPaneInfo()
                                          .Name("PaneNamex")
                                          .Caption(_("Pane caption"))
                                          .ToolbarPane()
                                          .Top()
                                          .Layer(10)
                                          .DockFixed(true)
                                          .BottomDockable(false)
                                          .LeftDockable(false)
                                          .RightDockable(false)
                                          .Floatable(false)
                                          .Movable(false)
                                          .Gripper(false)
                                          .PaneBorder(false));
}

VeldrixFrame::~VeldrixFrame() {
  // Reset first, so dialogs that close during teardown no longer call back into this window
  // through frame_.
  modalDialogs_.reset();
  // A check still running queues nothing to a window being destroyed.
  if (updateCheck_) updateCheck_->Forget();
  // No tab-closing thread may queue to this window from here on.
  veldrix::SetTabClosingTarget(nullptr);
  veldrix::InstallPermissionCheck({});
  // The modules shut down while the service, the configuration and the database they
  // use still exist.
  delete pluginManager_;
  pluginManager_ = nullptr;
  delete authService_;
  authService_ = nullptr;

  // Writes "veldrix.ini"; uninstalled first so no thread reaches a deleted object.
  wxFileConfig* config = config_;
  config_ = nullptr;
  wxConfigBase* installed = veldrix::InstallConfig(nullptr);
  // If something other than this window's configuration is installed, that object is deleted here;
  // this window's own is deleted below either way.
  if (installed != config) delete installed;
  // The path is read while a configuration still exists, and before the delete writes the file.
  const wxString path = veldrix::ConfigFilePath();
  delete config;
  // wxFileConfig writes only what changed; the file exists after every run all the
  // same, so the user finds the configuration where the program says it is.
  if (!wxFileName::FileExists(path)) wxFile().Create(path, false, wxS_IRUSR | wxS_IWUSR);

  // Workers stop at their next checkpoint; nothing waits for them.
  veldrix::Workers().RequestShutdown();

  // The queries go before the database.
  delete querys_;
  querys_ = nullptr;
  delete database_;
  database_ = nullptr;
  companyNames_.Clear();
  companyIds_.Clear();

  if (auiManager_) {
    // wxAUI requires UnInit before the managed frame is destroyed, so the manager stops handling
    // its events first.
    auiManager_->UnInit();
    delete auiManager_;
    auiManager_ = nullptr;
  }
}
