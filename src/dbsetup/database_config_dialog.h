// The database configuration dialog: the saved connections and their form, the
// connection test, administrator mode, and creating, upgrading and archiving the
// program database, with a log of everything done. The main window shows it
// modally (VeldrixFrame::ShowDatabaseConfigDialog) and asks afterwards whether
// the saved connections were written.
#pragma once

#include "dbsetup/connection_form.h"
#include "dbsetup/connection_profile.h"
#include "dbsetup/database_probe.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <vector>

class DbWorkerControl;
class DbWorkerRelay;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxCloseEvent;
class wxGauge;
class wxKeyEvent;
class wxListBox;
class wxStaticText;
class wxTextCtrl;
class wxThreadEvent;

// Checks an administrator's credentials against the program's users. Empty when
// there is no user database yet: the dialog then opens in administrator mode.
using AdministratorCheckFunction =
    std::function<bool(const wxString& username, const wxString& password, wxString* error)>;

// Asks where to write an archive, proposing a file name; empty when cancelled.
using ArchivePathChooser = std::function<wxString(wxWindow* parent, const wxString& proposedName)>;

// Control ids the tests and the guarded commands refer to.
enum DatabaseConfigControlId {
  kDbConfigConnectionList = 10199,
  kDbConfigServerType = 10200,
  kDbConfigWindowsAuth = 10201,
  kDbConfigShowPassword = 10202,
  kDbConfigAdmin = 10203,
  kDbConfigConnect = 10204,
  kDbConfigNew = 10205,
  kDbConfigDuplicate = 10206,
  kDbConfigSave = 10207,
  kDbConfigDelete = 10208,
  kDbConfigCreate = 10209,
  kDbConfigArchive = 10210,
  kDbConfigUpgrade = 10211,
  kDbConfigCopyLog = 10212,
  kDbConfigClearLog = 10213,
  kDbConfigStop = 10214,
};

class DatabaseConfigDialog : public wxDialog {
 public:
  // store is the application's list of saved connections; probe and ensure are
  // ProbeDatabase and EnsureProgramDatabase in the program (either may be empty).
  DatabaseConfigDialog(wxWindow* parent, AdministratorCheckFunction verifyAdministrator,
                       IConnectionProfileStore* store, const DatabaseProbeFunction& probe,
                       const EnsureDatabaseFunction& ensure);
  ~DatabaseConfigDialog() override;

  // The saved connections were written at least once while the dialog was open.
  bool WasSaved() const { return saved_; }
  bool IsAdminMode() const { return adminMode_; }
  bool IsBusy() const { return busy_; }
  // Replaces the save-file dialog of "Archiwizuj" (tests answer it themselves).
  void SetArchivePathChooser(ArchivePathChooser chooser) { chooseArchivePath_ = std::move(chooser); }
  // How long a create or upgrade waits for a silent server before the window offers
  // to stop it: the screens' answer bound, unless a test shortens it.
  void SetServerSilenceBoundMs(int ms) { serverSilenceBoundMs_ = ms; }

  void UpdateControlStates();
  void UpdateEngineControls();
  void ResetDatabaseStatus();
  void ShowProbeResult(const DatabaseProbeResult& result);
  void SetBusy(bool busy, const wxString& status);
  // One time-stamped line in the log pane.
  void AppendLog(const wxString& text);

  // The form as a saved connection; with a null error nothing is reported.
  bool FormToConnection(ConnectionProfile* out, wxString* error);
  void ConnectionToForm(const ConnectionProfile& profile);
  // Puts the form in place of the entry it stands over, with the name the save gives it.
  void StoreFormInCurrentEntry();
  void RefreshConnectionList(int index);
  // On success the list becomes what is stored, another copy's entries included.
  // Refused, `refused` puts the list and the form as the box then says, before the
  // box opens.
  bool SaveConnections(const wxString& caption, const std::function<void()>& refused);
  // False, with a log line and a message, outside administrator mode.
  bool RequireAdmin(const wxString& operation);
  void RunDatabaseOperation(const DbConnectionInfo& connection, bool update);

 private:
  void CreateControls();
  wxString SelectedServerType() const;
  void SetFormValue(wxTextCtrl* field, const wxString& value);
  // The form's controls as typed, and filled from such values (nothing else reset).
  ConnectionForm FormValues() const;
  void ShowFormValues(const ConnectionForm& form);
  // The status of the last "Połącz" stays while the form holds the connection it tested.
  void ResetStatusUnlessProbed();
  // The name the form goes by once stored over the entry it stands over: a name the
  // program made from that entry's connection follows the form's
  // (FollowingConnectionName), a copy's where another entry has it; a new entry
  // keeps the form's.
  wxString NameOverCurrentEntry(const ConnectionProfile& form) const;
  // The name a form's entry goes by once its connection moves from before to
  // after: FollowingConnectionName, a copy's where another entry has it.
  wxString FollowedName(const wxString& name, const DbConnectionInfo& before, const DbConnectionInfo& after) const;
  // Gives the entry that name, the form showing it too.
  void FollowNameOverCurrentEntry(ConnectionProfile* entry);
  // SaveConnections after a list command; a failed save puts the list back as it was
  // and takes in the stored one (TakeInStoredList) before its box opens.
  bool SaveConnectionsOrUndo(const wxString& caption, const std::vector<ConnectionProfile>& previousProfiles,
                             int previousIndex, bool previousPending, bool refill = false);
  // After a save that stored nothing: where another copy changed the stored list,
  // the list shows it as stored. What was typed over the entry shown stays in the
  // form, over the entry that copy stored in its place (StoredEntryOf), the fields
  // not typed showing that entry (TypingOverStoredEntry), or as a new one where
  // that is not found. With nothing typed, or `refill`, the form shows that entry
  // as stored, or the active one where it is not found. Whether that copy changed
  // or removed the entry the form stood over.
  bool TakeInStoredList(bool refill = false);
  // The list control shows profiles_ and selects currentIndex_; the form is left alone.
  void ShowListLabels();

  // Window and log.
  void OnClose(wxCommandEvent& event);
  void OnCloseWindow(wxCloseEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnCopyLog(wxCommandEvent& event);
  void OnClearLog(wxCommandEvent& event);
  void OnUnlockAdmin(wxCommandEvent& event);

  // Connection form and saved connections.
  void OnConnectionSelected(wxCommandEvent& event);
  void OnServerTypeChanged(wxCommandEvent& event);
  void OnWindowsAuthToggled(wxCommandEvent& event);
  void OnShowPasswordToggled(wxCommandEvent& event);
  void OnConnectionFieldChanged(wxCommandEvent& event);
  void OnTestConnection(wxCommandEvent& event);
  void OnNewConnection(wxCommandEvent& event);
  void OnDuplicateConnection(wxCommandEvent& event);
  void OnSaveConnection(wxCommandEvent& event);
  void OnDeleteConnection(wxCommandEvent& event);

  // Database operations.
  void OnCreateDatabase(wxCommandEvent& event);
  void OnUpgradeDatabase(wxCommandEvent& event);
  void OnArchiveDatabase(wxCommandEvent& event);
  // Between the archive's tries at a file another program holds: the window says so and is painted.
  void WhileFileHeldElsewhere();
  void OnThreadEvent(wxThreadEvent& event);
  // The end of a create or upgrade: told, the connection saved and probed again.
  // leftEmpty: a failed create left the database without any table or view.
  // refusedBusy: refused, another workstation changing the structure now, the
  // database at busyVersion (empty where it has none).
  void FinishOperation(long kind, const wxString& text, bool leftEmpty, bool refusedBusy,
                       const wxString& busyVersion);
  // SQLite: the test found the file's structure unfinished, and "Utwórz" completes
  // it where it is.
  bool SqliteCompletionOffered() const;
  // The worker waits (a held file, a silent server, its clean-up): said, the bar
  // pulsing, "Przerwij" offered where the server may be given up.
  void ShowWorkerWait(long kind, const wxString& text);
  void EndWorkerWait();
  void OnStopOperation(wxCommandEvent& event);
  // Whether the program's structure may be built in an existing database that
  // holds none or part of it (left so by a create that failed or was cut), the user
  // asked; *logLine then says which. *refused gets why it may not, where the
  // database may not be given it: its file held by another program, or another's
  // objects under the program's table names.
  // *declined: the user answered the question no.
  bool MayCompleteExistingDatabase(const DbConnectionInfo& connection, const wxString& name, wxString* logLine,
                                   wxString* refused, bool* declined);
  void StartCreate(const DbConnectionInfo& connection, const wxString& logLine);

  AdministratorCheckFunction verifyAdministrator_;
  IConnectionProfileStore* store_ = nullptr;
  DatabaseProbeFunction probe_;
  EnsureDatabaseFunction ensure_;
  std::vector<ConnectionProfile> profiles_;
  // The list as last read from the store or stored: what a save's changes are told against.
  std::vector<ConnectionProfile> loaded_;
  int currentIndex_ = -1;
  bool adminMode_ = false;
  bool saved_ = false;
  bool busy_ = false;
  bool upgradeOperation_ = false;
  bool upgradeRequired_ = false;
  bool databaseExists_ = false;
  // The probe found the database but none of the program's tables in it.
  bool structureMissing_ = false;
  bool newEntryPending_ = false;
  // The server database the running create made before the worker fills it, or empty.
  wxString createdDatabase_;
  wxString probedConnectionString_;
  DbWorkerRelay* relay_ = nullptr;
  std::shared_ptr<DbWorkerControl> workerControl_;
  int serverSilenceBoundMs_;
  long waitKind_ = 0;  // of the worker's wait shown, or DbWorkerStatus (none)
  wxString labelBeforeWait_;
  wxTimer pulse_;
  // The window's close box stopped the operation: it closes once that has ended.
  bool closeWhenDone_ = false;
  ArchivePathChooser chooseArchivePath_;

  wxGauge* progressGauge_ = nullptr;
  wxStaticText* progressLabel_ = nullptr;
  wxButton* stopButton_ = nullptr;
  wxListBox* connectionList_ = nullptr;
  wxButton* newButton_ = nullptr;
  wxButton* duplicateButton_ = nullptr;
  wxButton* deleteButton_ = nullptr;
  wxTextCtrl* nameField_ = nullptr;
  wxChoice* serverTypeChoice_ = nullptr;
  wxTextCtrl* serverField_ = nullptr;
  wxTextCtrl* portField_ = nullptr;
  wxTextCtrl* loginField_ = nullptr;
  wxTextCtrl* passwordField_ = nullptr;
  wxCheckBox* windowsAuthCheck_ = nullptr;
  wxCheckBox* showPasswordCheck_ = nullptr;
  wxCheckBox* rememberPasswordCheck_ = nullptr;
  wxCheckBox* logSqlCheck_ = nullptr;
  wxButton* connectButton_ = nullptr;
  wxButton* saveButton_ = nullptr;
  wxButton* adminButton_ = nullptr;
  wxTextCtrl* databaseField_ = nullptr;
  wxButton* createButton_ = nullptr;
  wxButton* upgradeButton_ = nullptr;
  wxButton* archiveButton_ = nullptr;
  wxStaticText* versionLabel_ = nullptr;
  wxStaticText* statusLabel_ = nullptr;
  wxTextCtrl* logPane_ = nullptr;
};
