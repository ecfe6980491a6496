// The configuration dialog's database operations: creating a program database and
// upgrading one on the database worker, with progress, saving the connection and
// probing again at the end; and archiving the database into a ZIP file.
#include "app/common/failure_notice.h"
#include "app/common/i18n.h"
#include "app/common/message_box.h"
#include "dbsetup/database_archive.h"
#include "dbsetup/database_config_dialog.h"
#include "dbsetup/db_worker.h"
#include "dbsetup/db_worker_relay.h"
#include "dbsetup/sql_server_backup.h"
#include "dbsetup/structure_lock.h"
#include "sqldata/sqlite_lock_wait.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

bool IsSqlite(const DbConnectionInfo& info) { return ServerTypeOf(info).IsSameAs("SQLite", false); }

// "Baza:" for SQLite names a file: a relative name goes beside the current database
// file and gets ".db" when it has no extension of its own.
wxString NewSqliteFilePath(const wxString& name, const wxString& currentFile) {
  wxFileName path(name);
  if (path.IsAbsolute()) return path.GetFullPath();
  if (!path.HasExt()) path.SetExt("db");
  path.MakeAbsolute(wxFileName(currentFile).GetPath());
  return path.GetFullPath();
}

// A failed create keeps the server database it made before the structure; the box
// says so beside what the run left in it. Only one found empty is offered to be
// dropped: what else stands in it may be another's.
wxString WithCreatedDatabase(const wxString& text, const wxString& name, bool empty) {
  const wxString kept =
      empty ? wxString::Format(_("Pusta baza „%s”, którą ta próba utworzyła na serwerze, została na nim: „Utwórz” z tą "
                                 "samą nazwą utworzy w niej strukturę programu, a jeśli jest zbędna, usuń ją (DROP "
                                 "DATABASE)."),
                               name)
            : wxString::Format(_("Baza „%s”, którą ta próba utworzyła na serwerze, została na nim."), name);
  const int end = text.Find("\n\n");
  return end == wxNOT_FOUND ? text + " " + kept : text.Left(end) + " " + kept + text.Mid(end);
}

// What a failure text holds below its lead (veldrix::FailureText): the cause.
wxString CauseBelowLead(const wxString& text) {
  const int end = text.Find("\n\n");
  return end == wxNOT_FOUND ? wxString() : text.Mid(static_cast<size_t>(end) + 2);
}

wxString ChooseArchivePath(wxWindow* parent, const wxString& proposedName) {
  wxFileDialog chooser(parent, _("Zapisz archiwum bazy danych"), wxString(), proposedName,
                       _("Archiwa ZIP (*.zip)|*.zip"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  return chooser.ShowModal() == wxID_OK ? chooser.GetPath() : wxString();
}

}  // namespace

void DatabaseConfigDialog::OnCreateDatabase(wxCommandEvent&) {
  if (!RequireAdmin(_("utworzenie bazy programu"))) return;
  wxString name = TrimmedText(databaseField_->GetValue());
  // A SQLite file the test found unfinished is completed where it is, as a server's
  // database is: "Baza" names only a new file.
  if (name.empty() && !SqliteCompletionOffered()) {
    veldrix::ShowMessageBox(_("Podaj nazwę nowej bazy programu."), _("Tworzenie bazy"), wxOK | wxICON_EXCLAMATION,
                            this);
    return;
  }
  // The name becomes part of the saved connection (for SQLite, of its file path).
  wxString error;
  if (!name.empty() && !FitsConnectionString(name, "Baza", &error)) {
    veldrix::ShowMessageBox(error, _("Tworzenie bazy"), wxOK | wxICON_EXCLAMATION, this);
    return;
  }
  ConnectionProfile entry;
  if (!FormToConnection(&entry, &error)) {
    veldrix::ShowMessageBox(error, _("Tworzenie bazy"), wxOK | wxICON_EXCLAMATION, this);
    return;
  }
  DbConnectionInfo& connection = entry.info;
  const bool sqlite = IsSqlite(connection);
  if (sqlite && !name.empty()) {
    const wxString path = NewSqliteFilePath(name, connection.server);
    connection.server = path;
    connection.options["server_input"] = path;
  } else if (sqlite) {
    name = connection.server;
  } else {
    connection.database = name;
  }

  progressGauge_->SetValue(0);
  SetBusy(true, _("Sprawdzanie możliwości utworzenia bazy..."));
  AppendLog(_("Sprawdzanie, czy baza istnieje: ") + name);
  wxYieldIfNeeded();

  bool existed = false;
  error.clear();
  createdDatabase_.clear();
  const bool ensured = ensure_ && ensure_(connection, &existed, &error);
  if (ensured && !existed) {
    if (!sqlite) createdDatabase_ = connection.database;
    StartCreate(connection, _("Utworzono bazę fizyczną lub przygotowano plik. Tworzenie struktury programu..."));
    return;
  }
  wxString logLine, refused;
  bool declined = false;
  if (ensured && MayCompleteExistingDatabase(connection, name, &logLine, &refused, &declined)) {
    StartCreate(connection, logLine);
    return;
  }
  progressGauge_->SetValue(progressGauge_->GetRange());
  if (declined) {
    SetBusy(false, _("Nie utworzono struktury programu."));
    AppendLog(_("Nie utworzono struktury programu w istniejącej bazie: ") + name);
    return;
  }
  if (!refused.empty()) error = refused;
  if (ensured && refused.empty()) {
    SetBusy(false, _("Baza już istnieje."));
    databaseExists_ = true;
    UpdateControlStates();
    AppendLog(_("Baza o podanej nazwie już istnieje. Nie utworzono jej ponownie."));
    veldrix::ShowMessageBox(_("Baza o podanej nazwie już istnieje."), _("Tworzenie bazy"), wxOK | wxICON_INFORMATION,
                            this);
    return;
  }
  SetBusy(false, _("Nie udało się utworzyć bazy."));
  AppendLog(_("Błąd przygotowania bazy: ") + error);
  veldrix::ShowMessageBox(error.empty() ? _("Nie udało się przygotować nowej bazy.") : error, _("Tworzenie bazy"),
                          wxOK | wxICON_ERROR, this);
}

bool DatabaseConfigDialog::MayCompleteExistingDatabase(const DbConnectionInfo& connection, const wxString& name,
                                                       wxString* logLine, wxString* refused, bool* declined) {
  DatabaseProbeResult result;
  wxString failure;
  bool probed = false;
  if (probe_) {
    // The check waits for a file another program holds as the create would.
    const LockWaitObserver whileHeld([this] { WhileFileHeldElsewhere(); });
    probed = probe_(connection, &result, &failure);
  }
  if (!probed || !result.exists) return false;
  // Unread is no answer: the file may be the empty one a create left. The lead says
  // the file is in use; below it only the cause, not the probe's own sentence of it.
  if (result.status == _("Plik bazy używany przez inny program")) {
    *refused = veldrix::FailureText(HeldFileFailureLead(false), CauseBelowLead(failure));
    return false;
  }
  // Refused before the user is asked anything: the run would refuse it too.
  if (result.status == _("Obce obiekty w miejscu tabel programu")) {
    *refused = veldrix::FailureText(_("Nie utworzono struktury programu i niczego w bazie nie zmieniono."), failure);
    return false;
  }
  if (result.status == StructureBusyStatus()) {
    *refused = StructureBusyRefusal(false, failure);
    ShowProbeResult(result);
    return false;
  }
  // Each question's buttons say what they do.
  wxString question, yes;
  long icon = wxICON_INFORMATION;
  if (result.status == _("Brak tabel programu")) {
    question = _("Baza „%s” istnieje, ale nie zawiera tabel programu (na przykład po przerwanym tworzeniu). Czy "
                 "utworzyć w niej strukturę programu?");
    yes = _("Utwórz strukturę");
    *logLine = _("Baza istnieje bez tabel programu. Tworzenie struktury programu...");
  } else if (result.status == _("Niedokończona struktura programu") && result.resetsTables) {
    question = _("Baza „%s” ma niedokończoną strukturę programu: są w niej tabele programu, ale nie ma tabeli wersji "
                 "bazy. Czy utworzyć w niej strukturę programu od nowa? Tabele programu, które już są, zostaną "
                 "usunięte razem z ich danymi.");
    yes = _("Usuń tabele i utwórz od nowa");
    icon = wxICON_EXCLAMATION;
    *logLine = _("Baza ma niedokończoną strukturę programu. Tworzenie struktury programu od nowa...");
  } else if (result.status == _("Niedokończona struktura programu")) {
    question = _("Baza „%s” ma niedokończoną strukturę programu: są w niej tabele programu, ale nie ma zapisanej "
                 "wersji bazy (na przykład po przerwanym tworzeniu). Czy dokończyć w niej strukturę programu? Tabele, "
                 "które już są, zostaną bez zmian.");
    yes = _("Dokończ strukturę");
    *logLine = _("Baza ma niedokończoną strukturę programu. Dokańczanie struktury programu...");
  } else {
    return false;
  }
  *declined = veldrix::AskWithLabels(wxString::Format(question, name), _("Tworzenie bazy"), wxYES_NO | icon, this, yes,
                                     _("Anuluj"), wxString()) != wxYES;
  return !*declined;
}

void DatabaseConfigDialog::StartCreate(const DbConnectionInfo& connection, const wxString& logLine) {
  // A name that only says where the database lies, a copy's included, follows it to
  // the new one, as a save of the form makes it follow the form; a typed name stays,
  // and so does any name where the place it names did not change (a new database on
  // the same server).
  ConnectionProfile shown;
  if (FormToConnection(&shown, nullptr)) {
    const wxString name = FollowedName(NameOverCurrentEntry(shown), shown.info, connection);
    if (name != shown.name) SetFormValue(nameField_, name);
  }
  if (IsSqlite(connection)) {
    SetFormValue(serverField_, connection.server);
  } else {
    SetFormValue(databaseField_, connection.database);
  }
  StoreFormInCurrentEntry();
  AppendLog(logLine);
  RunDatabaseOperation(connection, false);
}

void DatabaseConfigDialog::OnUpgradeDatabase(wxCommandEvent&) {
  if (!RequireAdmin(_("aktualizacja bazy"))) return;
  if (!upgradeRequired_) {
    AppendLog(_("Aktualizacja nie jest wymagana dla wybranej bazy."));
    return;
  }
  ConnectionProfile entry;
  wxString error;
  if (!FormToConnection(&entry, &error)) {
    veldrix::ShowMessageBox(error, _("Aktualizacja bazy"), wxOK | wxICON_EXCLAMATION, this);
    return;
  }
  RunDatabaseOperation(entry.info, true);
}

void DatabaseConfigDialog::RunDatabaseOperation(const DbConnectionInfo& connection, bool update) {
  upgradeOperation_ = update;
  progressGauge_->SetValue(0);
  SetBusy(true, update ? _("Aktualizowanie struktury bazy...") : _("Tworzenie struktury bazy..."));
  AppendLog(update ? _("Uruchamianie aktualizacji struktury bazy.") : _("Uruchamianie tworzenia struktury programu."));
  const wxString database = IsSqlite(connection) ? connection.server : BuildConnectionString(connection);
  relay_ = new DbWorkerRelay([this](wxThreadEvent& event) { OnThreadEvent(event); });
  workerControl_ = std::make_shared<DbWorkerControl>(serverSilenceBoundMs_);
  if (!StartDbWorker(relay_, update, database, workerControl_)) {
    relay_->Discard();
    relay_ = nullptr;
    workerControl_.reset();
    SetBusy(false, _("Nie udało się uruchomić operacji."));
    AppendLog(_("Błąd: nie udało się uruchomić wątku operacji na bazie."));
    veldrix::ShowMessageBox(_("Nie udało się uruchomić operacji na bazie danych."), _("Błąd"), wxOK | wxICON_ERROR,
                            this);
  }
}

void DatabaseConfigDialog::OnThreadEvent(wxThreadEvent& event) {
  const int progress = event.GetInt();
  const wxString text = event.GetString();
  const long kind = event.GetExtraLong();
  // The bar pulses through a wait, and shows the progress again after it.
  if (progress < DbWorkerProgressEnd &&
      (kind == DbWorkerWaiting || kind == DbWorkerServerSilent || kind == DbWorkerLockWait)) {
    ShowWorkerWait(kind, text);
    return;
  }
  if (progress >= 0 && progress <= DbWorkerProgressEnd) progressGauge_->SetValue(progress);
  if (progress < DbWorkerProgressEnd) {
    EndWorkerWait();
    if (!text.empty()) {
      progressLabel_->SetLabelText(text);
      AppendLog(text);
    }
    return;
  }
  // The relay deletes itself once this returns.
  relay_ = nullptr;
  const bool leftEmpty = workerControl_ && workerControl_->LeftEmpty();
  const bool refusedBusy = workerControl_ && workerControl_->RefusedBusy();
  const wxString busyVersion = workerControl_ ? workerControl_->VersionWhenRefused() : wxString();
  workerControl_.reset();
  EndWorkerWait();
  FinishOperation(kind, text, leftEmpty, refusedBusy, busyVersion);
  if (closeWhenDone_) {
    closeWhenDone_ = false;
    wxCommandEvent close(wxEVT_BUTTON, wxID_CLOSE);
    OnClose(close);
  }
}

void DatabaseConfigDialog::ShowWorkerWait(long kind, const wxString& text) {
  if (waitKind_ == DbWorkerStatus) labelBeforeWait_ = progressLabel_->GetLabelText();
  if (waitKind_ != kind) AppendLog(text);
  waitKind_ = kind;
  if (!pulse_.IsRunning()) pulse_.Start(100);
  progressLabel_->SetLabelText(text);
  const bool offer = (kind == DbWorkerServerSilent || kind == DbWorkerLockWait) && workerControl_ &&
                     !workerControl_->StopRequested();
  if (stopButton_->IsShown() != offer) {
    stopButton_->Show(offer);
    Layout();
  }
}

void DatabaseConfigDialog::EndWorkerWait() {
  // Once stopped, the bar goes on moving until the run has ended.
  if (!workerControl_ || !workerControl_->StopRequested()) pulse_.Stop();
  if (waitKind_ == DbWorkerStatus) return;
  waitKind_ = DbWorkerStatus;
  stopButton_->Hide();
  progressLabel_->SetLabelText(labelBeforeWait_);
  Layout();
}

void DatabaseConfigDialog::OnStopOperation(wxCommandEvent&) {
  if (!workerControl_ || workerControl_->StopRequested()) return;
  workerControl_->Stop();
  stopButton_->Hide();
  labelBeforeWait_ = _("Przerywanie operacji...");
  progressLabel_->SetLabelText(labelBeforeWait_);
  Layout();
  AppendLog(waitKind_ == DbWorkerLockWait ? _("Przerwano oczekiwanie na blokadę innej sesji bazy danych.")
                                          : _("Przerwano oczekiwanie na odpowiedź serwera bazy danych."));
}

void DatabaseConfigDialog::FinishOperation(long kind, const wxString& text, bool leftEmpty, bool refusedBusy,
                                           const wxString& busyVersion) {
  wxString finalText = !text.empty()       ? text
                       : upgradeOperation_ ? _("Aktualizacja zakończona pomyślnie.")
                                           : _("Baza danych została utworzona.");
  const bool failed = kind == DbWorkerError;
  // A database another workstation works in now is not one to drop.
  if (failed && !upgradeOperation_ && !createdDatabase_.empty() && !refusedBusy) {
    finalText = WithCreatedDatabase(finalText, createdDatabase_, leftEmpty);
  }
  createdDatabase_.clear();
  SetBusy(false, failed ? _("Operacja zakończona błędem.") : finalText);
  AppendLog((failed ? _("Błąd: ") : _("Sukces: ")) + finalText);
  if (failed) {
    veldrix::ShowMessageBox(finalText, _("Operacja na bazie danych"), wxOK | wxICON_ERROR, this);
    // Refused for another workstation's run: the window shows the database as the
    // run found it, not as the test found it before.
    if (refusedBusy) {
      DatabaseProbeResult now;
      now.reached = now.exists = true;
      now.databaseVersion = busyVersion;
      now.status = StructureBusyStatus();
      ShowProbeResult(now);
    }
    return;
  }
  // The database just worked on is checked before the connection is saved: a copy
  // that changed the entry meanwhile has the save refused and the form shows its entry.
  ConnectionProfile entry;
  if (FormToConnection(&entry, nullptr) && probe_) {
    DatabaseProbeResult result;
    wxString error;
    if (probe_(entry.info, &result, &error)) {
      ShowProbeResult(result);
      AppendLog(_("Weryfikacja po operacji: ") + result.status + _(", wersja ") + result.databaseVersion);
      if (!error.empty()) AppendLog(error);
    } else {
      AppendLog(_("Nie udało się zweryfikować bazy po operacji: ") + error);
    }
  }
  if (!newEntryPending_ && currentIndex_ >= 0 && currentIndex_ < static_cast<int>(profiles_.size())) {
    StoreFormInCurrentEntry();
    const bool saved = SaveConnections(_("Zapisywanie połączenia"), [&] {
      TakeInStoredList();
      // The operation itself went through: the line tells both.
      progressLabel_->SetLabelText(finalText + " " + _("Nie zapisano zmian połączeń."));
    });
    if (saved) progressLabel_->SetLabelText(finalText);
  }
}

void DatabaseConfigDialog::OnArchiveDatabase(wxCommandEvent&) {
  if (!RequireAdmin(_("archiwizacja bazy"))) return;
  if (!databaseExists_) {
    veldrix::ShowMessageBox(_("Najpierw wykonaj test połączenia i potwierdź, że baza istnieje."),
                            _("Archiwizacja bazy"), wxOK | wxICON_INFORMATION, this);
    return;
  }
  ConnectionProfile entry;
  wxString error;
  if (!FormToConnection(&entry, &error)) {
    veldrix::ShowMessageBox(error, _("Archiwizacja bazy"), wxOK | wxICON_WARNING, this);
    return;
  }
  const DbConnectionInfo& connection = entry.info;
  const wxString engine = ServerTypeOf(connection);
  const bool sqlite = engine.IsSameAs("SQLite", false);
  if (!sqlite && !engine.IsSameAs("SQL Server", false)) {
    veldrix::ShowMessageBox(
        wxString::Format(_("Archiwizacja silnika %s wymaga osobnego natywnego mechanizmu kopii zapasowej."), engine),
        _("Archiwizacja bazy"), wxOK | wxICON_INFORMATION, this);
    return;
  }
  const wxString proposed = DefaultArchiveFileName(connection, wxDateTime::Now());
  const wxString chosen = chooseArchivePath_ ? chooseArchivePath_(this, proposed) : ChooseArchivePath(this, proposed);
  if (chosen.empty()) return;
  const wxString archivePath = ArchivePathWithZipExtension(chosen);
  const wxString information = ArchiveInformationText(connection, wxDateTime::Now());

  progressGauge_->SetValue(0);
  SetBusy(true, _("Tworzenie archiwum bazy..."));
  AppendLog(_("Rozpoczęto archiwizację bazy do pliku: ") + archivePath);
  wxYieldIfNeeded();
  bool archived = false;
  {
    wxBusyCursor wait;
    archived = sqlite ? BackupSqliteToTemp(connection.server, archivePath, information, &error,
                                           [this] { WhileFileHeldElsewhere(); })
                      : BackupSqlServerDatabase(connection, archivePath, information, &error);
  }
  progressGauge_->SetValue(progressGauge_->GetRange());
  SetBusy(false, archived ? _("Archiwum bazy zostało zapisane.") : _("Nie udało się utworzyć archiwum bazy."));
  if (archived) {
    AppendLog(_("Zapisano archiwum bazy: ") + archivePath);
    veldrix::ShowMessageBox(_("Archiwum bazy zostało zapisane:\n") + archivePath, _("Archiwizacja bazy"),
                            wxOK | wxICON_INFORMATION, this);
  } else {
    AppendLog(_("Błąd archiwizacji: ") + error);
    veldrix::ShowMessageBox(error, _("Archiwizacja bazy"), wxOK | wxICON_ERROR, this);
  }
}

void DatabaseConfigDialog::WhileFileHeldElsewhere() {
  const wxString waiting = FileHeldElsewhereWaitingText();
  if (progressLabel_->GetLabelText() != waiting) progressLabel_->SetLabelText(waiting);
  progressGauge_->Pulse();
  // Painting only: what the user does waits for the end of the wait, which is
  // bounded, so that no command runs inside the one still at work.
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
}
