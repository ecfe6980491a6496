// The company editor's record operations: validate, save, load, clear, delete, and
// showing the company chosen in the list (dane_firmy_list.cpp). The SQL work is done
// by CompanyStore; this file moves values between it and the controls.
#include "danefirmy/dane_firmy.h"

#include "app/common/date_text.h"
#include "app/common/failure_notice.h"
#include "app/common/i18n.h"
#include "app/common/message_box.h"
#include "app/common/scoped_flag.h"
#include "danefirmy/company_accounts.h"
#include "danefirmy/company_application.h"
#include "danefirmy/company_columns.h"
#include "danefirmy/company_form_controls.h"
#include "danefirmy/dane_firmy_main_panel.h"
#include "sqldata/dv_model.h"
#include "sqldata/lost_save.h"
#include "sqldata/querys.h"
#include "sqldata/save_failure_text.h"
#include "sqldata/sql_data.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/textctrl.h>
#include <wx/wupdlock.h>

#include <algorithm>

using veldrix::ScopedFlag;

namespace {

// Optional freezing of the host tab, which may be absent while the editor is built.
class FreezeIfAny {
 public:
  explicit FreezeIfAny(wxWindow* window) : window_(window) {
    if (window_) window_->Freeze();
  }
  ~FreezeIfAny() {
    if (window_) window_->Thaw();
  }

 private:
  wxWindow* window_;
};

void EmptyRows(DVModel& model) {
  model.Clear(false);
  model.InitStorage();
  model.Reset(0);
}

void SelectText(wxComboBox* box, const wxString& text) {
  const int index = box->FindString(text, true);
  box->SetSelection(index != wxNOT_FOUND ? index : (box->GetCount() > 0 ? 0 : wxNOT_FOUND));
}

}  // namespace

CompanyValidationFields DaneFirmy::ValidationFields() const {
  const CompanyRecord c = ReadForm();
  // The term is checked as typed; ReadForm has already read it as a number.
  return {c.nazwa, c.nazwaPelna, c.nip, c.regon, c.kraj, c.kod, c.miejscowosc, c.ulica, c.email, termin_->GetValue()};
}

wxWindow* DaneFirmy::FieldWindow(CompanyField field) const {
  switch (field) {
    case CompanyField::Nazwa: return nazwa_;
    case CompanyField::NazwaPelna: return nazwaPelna_;
    case CompanyField::Nip: return nip_;
    case CompanyField::Regon: return regon_;
    case CompanyField::Kod: return kod_;
    case CompanyField::Email: return email_;
    case CompanyField::Termin: return termin_;
    case CompanyField::None: break;
  }
  return nullptr;
}

bool DaneFirmy::ValidateCompany() {
  CompanyValidationFailure failure;
  if (CheckCompanyFields(ValidationFields(), &failure)) return true;
  veldrix::ShowMessageBox(failure.message, _("Walidacja"), wxOK | wxICON_WARNING, this);
  if (wxWindow* field = FieldWindow(failure.focus)) field->SetFocus();
  return false;
}

CompanyRecord DaneFirmy::ReadForm() const {
  CompanyRecord c;
  c.nazwa = nazwa_->GetValue();
  c.nazwaPelna = nazwaPelna_->GetValue();
  c.nip = nip_->GetValue();
  c.regon = regon_->GetValue();
  c.telefon = telefon_->GetValue();
  c.email = email_->GetValue();
  c.www = www_->GetValue();
  c.ulica = ulica_->GetValue();
  c.kod = kod_->GetValue();
  c.miejscowosc = miejscowosc_->GetValue();
  c.wojewodztwo = wojewodztwo_->GetValue();
  c.kraj = kraj_->GetStringSelection();
  c.naglowekDokumentow = naglowek_->GetValue();
  c.stopkaDokumentow = stopka_->GetValue();
  c.dataOd = datePicker_->GetValue().FormatISODate();
  c.platnikVat = platnikVat_->GetValue();
  c.czynnyVat = czynnyVat_->GetValue();
  c.malyPodatnik = malyPodatnik_->GetValue();
  c.vatKwartalny = vatKwartalny_->GetValue();
  c.metodaKasowa = metodaKasowa_->GetValue();
  c.aktywna = aktywna_->GetValue();
  c.domyslna = domyslna_->GetValue();
  c.uwagi = uwagi_->GetValue();
  c.pokazujLogo = pokazujLogo_->GetValue();
  c.informacjaDodatkowa = informacja_->GetValue();
  c.miejsceWystawienia = miejsceWystawienia_->GetValue();
  const int payment = formaPlatnosci_->GetSelection();
  c.domyslnaPlatnosc =
      payment != wxNOT_FOUND && payment < static_cast<int>(paymentIds_.size()) ? paymentIds_[payment] : 0;
  // Validation has let only whole numbers from 0 to INT_MAX through.
  ParsePaymentTerm(termin_->GetValue(), &c.domyslnyTermin);
  c.domyslnaWaluta = waluta_->GetStringSelection();
  c.krs = krs_->GetValue();
  c.bdo = bdo_->GetValue();
  c.eori = eori_->GetValue();
  c.gln = gln_->GetValue();
  c.ksefId = ksefId_->GetValue();
  return c;
}

void DaneFirmy::FillForm(const CompanyRecord& c) {
  loadedValidFrom_ = veldrix::ParseDateText(c.dataOd);
  if (loadedValidFrom_.IsValid()) datePicker_->SetValue(loadedValidFrom_);
  nazwa_->SetValue(c.nazwa);
  nazwaPelna_->SetValue(c.nazwaPelna);
  nip_->SetValue(c.nip);
  regon_->SetValue(c.regon);
  ulica_->SetValue(c.ulica);
  kod_->SetValue(c.kod);
  miejscowosc_->SetValue(c.miejscowosc);
  wojewodztwo_->SetValue(c.wojewodztwo);
  SelectText(kraj_, c.kraj);
  naglowek_->SetValue(c.naglowekDokumentow);
  stopka_->SetValue(c.stopkaDokumentow);
  telefon_->SetValue(c.telefon);
  email_->SetValue(c.email);
  www_->SetValue(c.www);
  platnikVat_->SetValue(c.platnikVat);
  czynnyVat_->SetValue(c.czynnyVat);
  malyPodatnik_->SetValue(c.malyPodatnik);
  vatKwartalny_->SetValue(c.vatKwartalny);
  metodaKasowa_->SetValue(c.metodaKasowa);
  aktywna_->SetValue(c.aktywna);
  domyslna_->SetValue(c.domyslna);
  uwagi_->SetValue(c.uwagi);
  pokazujLogo_->SetValue(c.pokazujLogo);
  informacja_->SetValue(c.informacjaDodatkowa);
  miejsceWystawienia_->SetValue(c.miejsceWystawienia);
  const int payment = paymentIds_.Index(c.domyslnaPlatnosc);
  if (payment != wxNOT_FOUND) {
    formaPlatnosci_->SetSelection(payment);
  } else if (formaPlatnosci_->GetCount() > 0) {
    formaPlatnosci_->SetSelection(0);
  }
  termin_->SetValue(wxString::Format("%d", c.domyslnyTermin));
  SelectText(waluta_, c.domyslnaWaluta);
  krs_->SetValue(c.krs);
  bdo_->SetValue(c.bdo);
  eori_->SetValue(c.eori);
  gln_->SetValue(c.gln);
  ksefId_->SetValue(c.ksefId);
}

// Not frozen: the validation and the save show their messages, and a frozen window
// is drawn blank behind a message. The refill after the save freezes itself.
bool DaneFirmy::SaveRecord() {
  bool storedAfterAll = false;
  if (!SettleLostSave(&storedAfterAll)) return false;
  // Stored after all: only what was typed since is left to save.
  if (storedAfterAll && !modified_) return true;
  const wxString id = currentId_;
  if (!ValidateCompany() || !ApplyTypedAccount() || !ValidateAccounts()) return false;
  return SaveCompany(id);
}

void DaneFirmy::ShowSaveReadFailure() {
  const wxString text = veldrix::FailureText(
      _("Firma nie została zapisana: nie udało się odczytać danych z bazy. Spróbuj ponownie; jeśli błąd się "
        "powtarza, przekaż poniższy opis administratorowi."),
      db_->lastError);
  veldrix::ShowMessageBox(SaveFailureText(*db_, text), _("Dane firmy"), wxOK | wxICON_ERROR, this);
}

bool DaneFirmy::SaveCompany(const wxString& id) {
  CompanyStore store(*db_);
  CompanySaveRequest request;
  request.companyId = id;
  CompanyRecord typed = ReadForm();
  // The first company becomes the default one whatever its box says; it takes the
  // default from none, as just read. A read that failed tells nothing: the save
  // waits for one that answers, and the box stays as the user left it.
  bool hasDefault = true;
  if (!domyslna_->GetValue() && !store.HasDefaultCompany(&hasDefault)) {
    ShowSaveReadFailure();
    return false;
  }
  const bool first = !domyslna_->GetValue() && !hasDefault;
  typed.domyslna = domyslna_->GetValue() || first;
  request.company = typed;
  request.loadedDefaultCompanies = first ? std::optional<wxString>(wxString()) : loadedDefaultCompanies_;
  if (id != "0" && loaded_) {
    request.company = CompanyEditsOver(loaded_->company, shown_, typed);
    request.loaded = loaded_;
  }
  if (id != "0") request.loadedValidFrom = loadedValidFrom_;
  request.accounts = AccountRowsFromModel(*accountModel_);
  request.removedAccountIds = removedAccounts_;
  // A logo file that cannot be read or converted stops the save before anything
  // is written.
  if (!PrepareLogoSave(&request.logo)) return false;

  CompanySaveOutcome outcome;
  wxString error;
  if (store.Save(request, &outcome, &error)) return FinishSave(request, outcome);
  if (db_->LastConnectionFailure() != ConnectionFailure::Unknown) {
    // The form keeps what the user typed; "Odśwież" shows what is stored.
    veldrix::ShowMessageBox(error, _("Dane firmy"), wxOK | (outcome.conflict ? wxICON_WARNING : wxICON_ERROR),
                            this);
    return false;
  }
  // Until its fate is known the form keeps the typing, and the next "Zapisz" or
  // "Odśwież" asks first: a second save could store a new company twice, and showing
  // what is stored now would drop the typing of a save still to come.
  lostSave_ = LostSave{request, outcome, db_->LostCommitKey(), db_->ErrorReason(), CurrentTyping()};
  switch (LearnLostSave(false, true)) {
    case LostSaveFate::Unknown:
    case LostSaveFate::Untold: return false;
    case LostSaveFate::NotStored:
      lostSave_.reset();
      return false;
    case LostSaveFate::Stored: break;
  }
  lostSave_.reset();
  return FinishSave(request, outcome);
}

bool DaneFirmy::FinishSave(const CompanySaveRequest& request, const CompanySaveOutcome& outcome,
                           StoredCompany* shown) {
  currentId_ = outcome.companyId;
  domyslna_->SetValue(outcome.defaultCompany);
  removedAccounts_.clear();
  if (outcome.created) AnnounceNewCompany(currentId_);
  const wxString chosenLogo = logoFilePath_;
  const bool logoRemoved = logoRemoved_;
  const bool logoStored = FinishLogoSave(request.logo, currentId_);

  // The stored record is shown again even when its logo could not be stored,
  // so that no account row is left marked for a second insert. Until it is read
  // back the form holds no snapshot of it to save over.
  int row = -1;
  const bool listed = ReadCompanyList(wxString(), currentId_, &row);
  currentCompanyItem_ = listed && row >= 0 ? companyModel_->GetItem(row) : wxDataViewItem();
  SelectItemQuietly(currentCompanyItem_);
  if (shown) {
    FreezeIfAny hostLock(host_);
    wxWindowUpdateLocker selfLock(this);
    ShowStoredCompany(outcome.companyId, *shown);
    EnableDeleteTool(currentCompanyItem_.IsOk());
  } else if (!listed || (row >= 0 && !ShowSelectedCompany())) {
    ShowUnread(outcome.companyId);
  } else if (row < 0) {
    ClearForm(false);
  }
  MarkUnmodified();
  UpdateStatusLine();

  ICompanyApplication* app = Application();
  if (outcome.created && app && app->GetWorkingCompanyId() == "0") {
    app->SetWorkingCompanyId(outcome.companyId);
    app->EnableToolbar(true, false);
  }
  if (!logoStored && currentId_ == outcome.companyId) {
    // The logo as the user left it waits for the next save.
    logoFilePath_ = chosenLogo;
    logoRemoved_ = logoRemoved;
    UpdateLogoPreview();
    MarkModified();
  }
  return logoStored;
}

// The user leaves a save whose fate was not known: a new company it stored after
// all is announced all the same, once, so that the modules set it up.
void DaneFirmy::ForgetLostSave() {
  if (!lostSave_) return;
  const LostSave lost = *lostSave_;
  lostSave_.reset();
  if (!lost.attempted.created) return;
  if (CompanyStore(*db_).LearnLostSave(lost.request, lost.attempted, lost.key) != LostSaveFate::Stored) return;
  AnnounceNewCompany(lost.attempted.companyId);
  ICompanyApplication* app = Application();
  if (app && app->GetWorkingCompanyId() == "0") {
    app->SetWorkingCompanyId(lost.attempted.companyId);
    app->EnableToolbar(true, false);
  }
}

void DaneFirmy::AnnounceNewCompany(const wxString& id) {
  ICompanyApplication* app = Application();
  ICompanyEvents* events = app ? app->GetCompanyEvents() : nullptr;
  if (!events) return;
  long number = 0;
  wxString error;
  bool ok = false;
  if (id.ToLong(&number, 10)) {
    ok = events->NotifyCompanyCreated(static_cast<int>(number), &error);
  } else {
    error = _("Nieprawidłowy identyfikator firmy.");
  }
  if (ok) return;
  if (error.empty()) error = _("Nieznany błąd inicjalizacji danych firmowych dodatków.");
  veldrix::ShowMessageBox(_("Firma została zapisana, ale nie udało się uzupełnić danych firmowych dodatków:\n") + error,
                          _("Dane firmy"), wxOK | wxICON_EXCLAMATION, this);
}

struct DaneFirmy::StoredCompany {
  CompanyRecord company;
  wxString defaultCompanies;
  wxObjectDataPtr<DVModel> accounts;
  wxObjectDataPtr<DVModel> history;
  wxString logoBase64;
  wxString logoFormat;
};

bool DaneFirmy::ReadStoredCompany(const wxString& id, StoredCompany* stored) {
  stored->accounts = company_form::NewModelLike(*accountModel_);
  stored->history = company_form::NewModelLike(*historyModel_);
  bool found = false;
  const bool read = Read([&] {
    CompanyStore store(*db_);
    found = store.Load(id, &stored->company);
    // The reads stop at the first failure: the rest would only fail too.
    if (!found || db_->errorFlag) return;
    stored->defaultCompanies = store.DefaultCompanies();
    if (db_->errorFlag) return;
    db_->InsertRowsDataView(stored->accounts, false, Querys::SelectFirmaRachunek(id, ""), "");
    if (db_->errorFlag) return;
    db_->InsertRowsDataView(stored->history, false, Querys::SelectFirmaHistoria(id, ""), "");
    if (!db_->errorFlag) ReadCompanyLogo(id, &stored->logoBase64, &stored->logoFormat);
  });
  if (read && !found) {
    readFailures_.Note(_("Tej firmy nie ma już w bazie danych: mogła zostać usunięta na innym stanowisku. "
                         "Odśwież listę przyciskiem „Odśwież”."));
  }
  return read && found;
}

bool DaneFirmy::LoadRecord(const wxString& id) {
  FreezeIfAny hostLock(host_);
  wxWindowUpdateLocker selfLock(this);
  if (id == "0") {
    ClearForm(false);
    return true;
  }
  // Read whole first: a form filled in part would stand for a company it does not
  // hold, and its save would write it over that one.
  StoredCompany stored;
  if (!ReadStoredCompany(id, &stored)) return false;
  ForgetLostSave();
  ShowStoredCompany(id, stored);
  return true;
}

void DaneFirmy::ShowStoredCompany(const wxString& id, StoredCompany& stored) {
  lostSave_.reset();
  {
    ScopedFlag filling(loading_);
    ScopedFlag quiet(selecting_);
    currentId_ = id;
    FillForm(stored.company);
    // The rows are read again, so the removals made in them are forgotten too.
    removedAccounts_.clear();
    company_form::TakeRows(*accountModel_, *stored.accounts);
    company_form::TakeRows(*historyModel_, *stored.history);
  }
  loadedDefaultCompanies_ = stored.defaultCompanies;
  SetUnread(false);
  ShowFirstAccount();
  ShowCompanyLogo(stored.logoBase64, stored.logoFormat);
  loaded_ = CompanySnapshot{stored.company, logoBase64_, AccountRowsFromModel(*accountModel_)};
  loadedLogoFormat_ = logoFormat_;
  shown_ = ReadForm();
  UpdateStatusLine();
  MarkUnmodified();
}

void DaneFirmy::DropChanges() {
  ForgetLostSave();
  if (!loaded_) {
    ClearForm(false);
    return;
  }
  FreezeIfAny hostLock(host_);
  wxWindowUpdateLocker selfLock(this);
  // The form as it showed the loaded company, the date picker's day included.
  RefillForm(shown_, loaded_->accounts, {});
  ShowCompanyLogo(loaded_->logoBase64, loadedLogoFormat_);
  UpdateStatusLine();
  MarkUnmodified();
}

void DaneFirmy::RefillForm(const CompanyRecord& values, const std::vector<CompanyAccountRow>& accounts,
                           const std::vector<long>& removed) {
  {
    ScopedFlag filling(loading_);
    ScopedFlag quiet(selecting_);
    // The day stored stays what the save compares with.
    const wxDateTime storedValidFrom = loadedValidFrom_;
    FillForm(values);
    loadedValidFrom_ = storedValidFrom;
    removedAccounts_ = removed;
    wxObjectDataPtr<DVModel> rows = company_form::NewModelLike(*accountModel_);
    for (const CompanyAccountRow& account : accounts) AppendAccountRow(*rows, account);
    company_form::TakeRows(*accountModel_, *rows);
  }
  ShowFirstAccount();
}

void DaneFirmy::NewRecord() {
  ClearForm(true);
  // The list highlights no company the form does not show, and nothing stored is
  // there to delete.
  currentCompanyItem_ = wxDataViewItem();
  SelectItemQuietly(currentCompanyItem_);
  EnableDeleteTool(false);
}

void DaneFirmy::MarkUnmodified() {
  modified_ = false;
  if (host_) {
    host_->EnableSaveButton(false);
    host_->EnableCancelButton(false);
    host_->EnableChooseTool(currentId_ != "0" && companyList_->IsThisEnabled());
  }
}

void DaneFirmy::ClearForm(bool focusName) {
  // Emptying the fields is no edit of the user's.
  ScopedFlag emptying(loading_);
  currentId_ = "0";
  loaded_.reset();
  ForgetLostSave();
  for (wxTextCtrl* text : {nazwa_, nazwaPelna_, nip_, regon_, telefon_, email_, www_, miejscowosc_, ulica_, kod_,
                           wojewodztwo_, naglowek_, stopka_, uwagi_, informacja_, miejsceWystawienia_}) {
    text->SetValue(wxString());
  }
  termin_->SetValue("7");
  for (wxTextCtrl* text : {krs_, bdo_, eori_, gln_, ksefId_}) text->SetValue(wxString());
  kraj_->SetSelection(0);
  waluta_->SetSelection(0);
  if (formaPlatnosci_->GetSelection() == wxNOT_FOUND && formaPlatnosci_->GetCount() > 0) {
    formaPlatnosci_->SetSelection(0);
  }
  platnikVat_->SetValue(true);
  czynnyVat_->SetValue(true);
  malyPodatnik_->SetValue(false);
  vatKwartalny_->SetValue(false);
  metodaKasowa_->SetValue(false);
  aktywna_->SetValue(true);
  loadedDefaultCompanies_.reset();
  wxString defaults;
  const bool known = db_ && Read([&] { defaults = CompanyStore(*db_).DefaultCompanies(); });
  if (known) loadedDefaultCompanies_ = defaults;
  // Ticked only where the database was read to hold no default company yet.
  domyslna_->SetValue(!db_ || (known && defaults.empty()));
  pokazujLogo_->SetValue(true);
  datePicker_->SetValue(wxDateTime::Today());
  ResetAccountEditor();
  EmptyRows(*accountModel_);
  EmptyRows(*historyModel_);
  removedAccounts_.clear();
  logoFilePath_.clear();
  logoBase64_.clear();
  logoFormat_ = "png";
  logoRemoved_ = false;
  UpdateLogoPreview();
  UpdateStatusLine();
  currentAccountItem_ = wxDataViewItem();
  if (focusName) nazwa_->SetFocus();
  MarkUnmodified();
}

void DaneFirmy::EnableDeleteTool(bool enable) {
  if (host_) host_->EnableDeleteTool(enable);
}

DaneFirmy::Typing DaneFirmy::CurrentTyping() const {
  return Typing{ReadForm(), AccountRowsFromModel(*accountModel_), removedAccounts_, logoFilePath_,
                logoBase64_, logoFormat_, logoRemoved_};
}

LostSaveFate DaneFirmy::LearnLostSave(bool later, bool saving) {
  const LostSaveFate fate = CompanyStore(*db_).LearnLostSave(lostSave_->request, lostSave_->attempted, lostSave_->key);
  const auto showStored = [this] {
    int row = -1;
    if (!ReadCompanyList(wxString(), currentId_, &row)) return;
    currentCompanyItem_ = row >= 0 ? companyModel_->GetItem(row) : wxDataViewItem();
    SelectItemQuietly(currentCompanyItem_);
  };
  switch (::SettleLostSave(fate, later, saving, *db_, this, _("Dane firmy"), lostSave_->reason, showStored)) {
    case LostSaveStep::Wait: return LostSaveFate::Unknown;
    case LostSaveStep::Forget: return LostSaveFate::NotStored;
    case LostSaveStep::Stored: break;
  }
  return LostSaveFate::Stored;
}

bool DaneFirmy::SettleLostSave(bool* stored) {
  if (!lostSave_) return true;
  // "Odśwież" passes no *stored: only "Zapisz" may have the save made again.
  switch (LearnLostSave(true, stored != nullptr)) {
    case LostSaveFate::Unknown:
    case LostSaveFate::Untold: return false;
    case LostSaveFate::NotStored:
      lostSave_.reset();
      return true;
    case LostSaveFate::Stored: break;
  }
  // Read whole before anything is shown: a read that fails keeps the form and the
  // question for the next time.
  const LostSave lost = *lostSave_;
  StoredCompany company;
  if (!ReadStoredCompany(lost.attempted.companyId, &company)) return false;
  lostSave_.reset();
  const Typing now = CurrentTyping();
  FinishSave(lost.request, lost.attempted, &company);
  PutTypingOver(lost, now);
  if (stored) *stored = true;
  return true;
}

void DaneFirmy::PutTypingOver(const LostSave& lost, const Typing& now) {
  const Typing& sent = lost.typing;
  // The removals the save stored are done.
  std::vector<long> removed;
  for (long id : now.removedAccounts) {
    const auto& done = sent.removedAccounts;
    if (std::find(done.begin(), done.end(), id) == done.end()) removed.push_back(id);
  }
  const std::vector<CompanyAccountRow> accounts =
      AccountEditsOver(loaded_->accounts, sent.accounts, lost.attempted.accountIds, now.accounts, &removed);
  FreezeIfAny hostLock(host_);
  wxWindowUpdateLocker selfLock(this);
  RefillForm(CompanyEditsOver(shown_, sent.form, now.form), accounts, removed);
  const bool logoChanged = now.logoFile != sent.logoFile || now.logoBase64 != sent.logoBase64 ||
                           now.logoRemoved != sent.logoRemoved;
  if (logoChanged) {
    logoFilePath_ = now.logoFile;
    logoBase64_ = now.logoBase64;
    logoFormat_ = now.logoFormat;
    logoRemoved_ = now.logoRemoved;
    UpdateLogoPreview();
  }
  UpdateStatusLine();
  const bool accountsChanged =
      !removed.empty() || std::any_of(accounts.begin(), accounts.end(),
                                      [](const CompanyAccountRow& a) { return a.rodzaj != kAccountLoaded; });
  const bool valuesChanged = !DifferingColumns(CompanyRowValues(ReadForm()), CompanyRowValues(shown_)).IsEmpty();
  if (logoChanged || accountsChanged || valuesChanged) MarkModified();
}

bool DaneFirmy::ShowSelectedCompany() {
  if (!currentCompanyItem_.IsOk()) return false;
  FreezeIfAny hostLock(host_);
  wxWindowUpdateLocker selfLock(this);
  const bool shown = LoadRecord(IdOfRow(companyModel_->GetRow(currentCompanyItem_)));
  if (!shown) {
    const int row = RowOfId(currentId_);
    currentCompanyItem_ = row >= 0 ? companyModel_->GetItem(row) : wxDataViewItem();
    SelectItemQuietly(currentCompanyItem_);
  }
  EnableDeleteTool(currentCompanyItem_.IsOk());
  return shown;
}

void DaneFirmy::ShowUnread(const wxString& wanted) {
  unreadWanted_ = wanted;
  currentCompanyItem_ = wxDataViewItem();
  SelectItemQuietly(currentCompanyItem_);
  EnableDeleteTool(false);
  ClearForm(false);
  SetUnread(true);
}

void DaneFirmy::DeleteRecord() {
  // Only a stored company the form shows, on its list row, is deleted: the host
  // settles unsaved changes first, and a save may leave no row to delete.
  if (currentId_ == "0" || !currentCompanyItem_.IsOk() ||
      IdOfRow(static_cast<int>(companyModel_->GetRow(currentCompanyItem_))) != currentId_) {
    return;
  }
  if (veldrix::ShowMessageBox(_("Czy usunąć zaznaczoną firmę?"), _("Usuwanie firmy"), wxYES_NO | wxICON_QUESTION,
                              nullptr) != wxYES) {
    return;
  }
  DeleteCompany();
  SetFocus();
}

void DaneFirmy::DeleteCompany() {
  if (!currentCompanyItem_.IsOk()) return;
  const int row = static_cast<int>(companyModel_->GetRow(currentCompanyItem_));
  // The list row decides what is deleted, whatever the form shows meanwhile.
  const wxString id = IdOfRow(row);
  wxString error;
  EnsureCompanyLogoColumns();
  if (!CompanyStore(*db_).Delete(id, &error)) {
    veldrix::ShowMessageBox(error, _("Dane firmy"), wxOK | wxICON_ERROR, this);
    return;
  }
  RemoveLogoFile(id);
  // A list with the keyboard cursor on the row selects the next row itself as the
  // row goes; that selection is not the user's and shows nothing: the form is
  // filled once, below.
  {
    ScopedFlag quiet(selecting_);
    companyModel_->DeleteRow(currentCompanyItem_);
  }
  if (companyModel_->rowCount > 0) {
    const int next = std::min(row, companyModel_->rowCount - 1);
    currentCompanyItem_ = companyModel_->GetItem(next);
    SelectItemQuietly(currentCompanyItem_);
    {
      FreezeIfAny hostLock(host_);
      wxWindowUpdateLocker selfLock(this);
      ClearForm(false);
      if (!ShowSelectedCompany()) ShowUnread(IdOfRow(next));
    }
    companyList_->SetFocus();
    if (currentCompanyItem_.IsOk()) companyList_->EnsureVisible(currentCompanyItem_);
  } else {
    currentCompanyItem_ = wxDataViewItem();
    ClearForm(false);
    EnableDeleteTool(false);
  }
  // The database decides, not the list, which a search may have narrowed: without
  // any company left there is no working company; when the working one went,
  // the first remaining company takes its place, as at login.
  ICompanyApplication* app = Application();
  if (!app) return;
  wxArrayString remaining;
  const bool read = Read([&] { remaining = db_->FrameData("select id_firmy from firma order by nazwa, id_firmy"); });
  const bool workingDeleted = app->GetWorkingCompanyId() == id;
  if (read && !remaining.empty()) {
    if (workingDeleted) app->SetWorkingCompanyId(remaining[0]);
    return;
  }
  // A failed read is no answer (the failure notice has told the user): another
  // working company stays, but the work never goes on for the deleted one.
  if (!read && !workingDeleted) return;
  app->SetWorkingCompanyId("0");
  app->EnableToolbar(false, false);
}

