// DaneFirmy: the company editor of the "Dane firmy" tab. The company list on the
// left, the form of the selected company on the right (identity, address, bank
// accounts, document texts, identity history, registry ids). The hosting tab drives
// it through the record operations of CustomNotebookPanel.
#pragma once

#include "app/common/custom_notebook_panel.h"
#include "app/common/failure_notice.h"
#include "danefirmy/company_logo.h"
#include "danefirmy/company_record.h"
#include "danefirmy/company_validation.h"

#include <wx/dataview.h>
#include <wx/datetime.h>
#include <wx/dynarray.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CompanyLookupTarget;
struct CompanyData;
class DaneFirmyMainPanel;
class DVModel;
class ICompanyApplication;
class Querys;
class SQLData;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxDC;
class wxDatePickerCtrl;
class wxGenericStaticBitmap;
class wxNotebook;
class wxPanel;
class wxScrolledWindow;
class wxSplitterEvent;
class wxSplitterWindow;
class wxStaticText;
class wxTextCtrl;

// The company list's search columns (the codes the tab passes to SearchRecords).
enum SearchColumn { SearchByName = 0, SearchByNip = 1, SearchByCity = 2 };

class DaneFirmy : public CustomNotebookPanel {
 public:
  // id is not used: the panel takes any id. host may not be null.
  DaneFirmy(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, DaneFirmyMainPanel* host);
  ~DaneFirmy() override;

  void NewRecord() override;
  bool SaveRecord() override;
  void DeleteRecord() override;
  // Shows the record as stored (an empty form for "0"), unmodified: "Zapisz" and
  // "Anuluj" go off. False when the company could not be read whole (the user is
  // told): the form then stays as it was, on the company it held.
  bool LoadRecord(const wxString& id) override;
  void SearchRecords(int column, const wxString& text) override;
  // Drops the unsaved changes without a read: the form shows the company as it was
  // loaded (an empty form for a new one), unmodified. So a read that fails next
  // (of the company clicked after "Nie zapisuj") leaves nothing declined to save.
  void DropChanges();
  wxString GetRecordId() override { return currentId_; }
  bool IsModified() override { return modified_; }

  // The one change-tracking entry: the first change after a load or save enables
  // the host's Save and Cancel.
  void MarkModified();
  // Clears the modified flag and switches the host's Save and Cancel off: the form
  // holds a stored or an empty record again, which "Wybierz" may choose or not.
  void MarkUnmodified();
  // Recomputes the title and the status line from the form.
  void UpdateStatusLine();
  // Breaks the status line into lines of the width the header gives it.
  void WrapStatusLine();

  // Record operations below the CustomNotebookPanel ones.
  bool ValidateCompany();
  bool SaveCompany(const wxString& id);
  // Before "Zapisz" or "Odśwież" acts on a form whose last save failed with its
  // commit's fate unknown: learns that fate. Still unknown: a box says so and false
  // comes back (nothing else may happen; the form keeps the typing). Stored: the form
  // shows the company as stored, with what the user typed since put over it
  // (modified where that differs) and *stored set. Not stored: nothing changes, the
  // next save is the first. Where nothing can tell it, the list shows what is stored
  // and only "Zapisz" goes on, where the user says so. True too when no such save
  // waits.
  bool SettleLostSave(bool* stored = nullptr);
  void DeleteCompany();
  void ClearForm(bool focusName);
  // Both false when the row's company was not shown: the list row is then the one
  // of the company the form still holds, if any.
  bool ShowSelectedCompany();
  bool SelectCompanyRow(int row);
  void ShowFirstAccount();
  void ResetAccountEditor();

  // Bank accounts: every change stays in the account list until the company is
  // saved. Shows the selected account row in the account editor.
  void ShowAccount();
  // Whether the company's table has the logo columns; logs why not.
  bool EnsureCompanyLogoColumns();
  // Checks a chosen or dropped file and takes it as the logo until the save.
  bool LoadCompanyLogoFromFile(const wxString& path);
  void UpdateLogoPreview();

  // Read by tests and by the tab.
  wxDataViewCtrl* GetCompanyList() const { return companyList_; }
  DVModel* GetCompanyModel() const { return companyModel_.get(); }
  DVModel* GetAccountModel() const { return accountModel_.get(); }
  DVModel* GetHistoryModel() const { return historyModel_.get(); }
  wxString GetTitleText() const;
  wxWindow* GetTitleLabel() const;
  wxString GetStatusText() const;
  // The text field of a validated field (null for CompanyField::None).
  wxWindow* FieldWindow(CompanyField field) const;

 private:
  void BuildWindow();
  wxWindow* BuildCompanyPage(wxWindow* parent);
  wxWindow* BuildAdvancedPage(wxWindow* parent);
  void BindHandlers();
  // The lists' columns and first rows, and the payment forms; false when the
  // companies could not be listed.
  bool LoadLists();
  void SizeAfterConstruction();
  // Runs reads of the editor's database. When one fails, the user is told once the
  // current event has been handled, instead of seeing empty lists as if there were
  // no companies. True when every read succeeded.
  bool Read(const std::function<void()>& reads);
  void NoteReadFailure();
  // The company with its accounts, history and logo, read before any of it is shown.
  struct StoredCompany;
  bool ReadStoredCompany(const wxString& id, StoredCompany* stored);
  // Without a company read to show, the form is emptied and locked, and says why,
  // until a read succeeds; `wanted` is the company to show then.
  void ShowUnread(const wxString& wanted);
  // Shows the company read whole, unmodified.
  void ShowStoredCompany(const wxString& id, StoredCompany& stored);
  void SetUnread(bool unread);
  // After a stored save: the new company announced, the logo taken as stored, the
  // company shown as stored (the one given, else read here), the working company
  // set. False when the logo could not be stored.
  bool FinishSave(const CompanySaveRequest& request, const CompanySaveOutcome& outcome,
                  StoredCompany* shown = nullptr);
  // What the user has in the form: the values, the account list and the logo.
  struct Typing {
    CompanyRecord form;  // ReadForm()
    std::vector<CompanyAccountRow> accounts;
    std::vector<long> removedAccounts;
    wxString logoFile;
    wxString logoBase64;
    wxString logoFormat;
    bool logoRemoved = false;
  };
  Typing CurrentTyping() const;
  // A save whose commit's fate was unknown when it failed.
  struct LostSave {
    CompanySaveRequest request;
    CompanySaveOutcome attempted;  // with the ids its inserts got
    std::string key;               // SQLData::LostCommitKey
    wxString reason;               // the failure's
    Typing typing;                 // the form as it was saved
  };
  // Asks what became of lostSave_ (later: at the next "Zapisz", saving, or
  // "Odśwież") and shows its boxes (the shared ::SettleLostSave): Unknown where nothing more may
  // happen now, NotStored where the next save is the first.
  LostSaveFate LearnLostSave(bool later, bool saving);
  // Drops lostSave_ as the form leaves it, announcing a new company it stored.
  void ForgetLostSave();
  // What the user typed since the lost save (now against lost's typing) put over the
  // stored company the form shows.
  void PutTypingOver(const LostSave& lost, const Typing& now);
  // Fills the form and the account list without marking an edit.
  void RefillForm(const CompanyRecord& values, const std::vector<CompanyAccountRow>& accounts,
                  const std::vector<long>& removed);

  CompanyRecord ReadForm() const;
  void FillForm(const CompanyRecord& company);
  CompanyValidationFields ValidationFields() const;
  void EnableDeleteTool(bool enable);
  void AnnounceNewCompany(const wxString& id);
  ICompanyApplication* Application() const;

  // The company list (dane_firmy_list.cpp).
  bool LoadCompanyList();
  // Reads the companies of the search condition into the list; *row (when given)
  // gets the row of `key`, -1 when it is not listed. False when the read failed.
  bool ReadCompanyList(const wxString& condition, const wxString& key, int* row);
  wxString IdOfRow(int row) const;
  int RowOfId(const wxString& id) const;
  void SelectItemQuietly(const wxDataViewItem& item);
  void OnCompanySelected(wxDataViewEvent& event);

  // The page "Dokumenty" (dane_firmy_documents.cpp).
  wxWindow* BuildDocumentsPage(wxWindow* parent);
  void LoadPaymentForms();

  // The page "Historia" (dane_firmy_history.cpp).
  wxWindow* BuildHistoryPage(wxWindow* parent);
  void LoadHistoryList();

  // The account page (dane_firmy_accounts.cpp).
  wxWindow* BuildAccountsPage(wxWindow* parent);
  void LoadAccountList();
  void BindAccountHandlers();
  int SelectedAccountRow() const;
  void SelectAccountQuietly(const wxDataViewItem& item);
  CompanyAccountRow ReadAccountEditor() const;
  void FillAccountEditor();
  void ShowCurrentAccount();
  void RemoveSelectedAccount();
  void StoreAccountFields();
  wxString GetAccountCurrency() const;
  // Every account a save writes has a valid number; otherwise the account is shown
  // with the message and the focus in its number.
  bool ValidateAccounts();
  // "Dodaj"/"Zmień": false when the number was refused (the user told).
  bool ApplyAccountEditor();
  // An account typed after "Nowy" and not added: the save adds it as "Dodaj" does.
  bool ApplyTypedAccount();
  void OnAccountSelected(wxDataViewEvent& event);
  void OnAccountValueChanged(wxDataViewEvent& event);
  void OnNewAccount(wxCommandEvent& event);
  void OnApplyAccount(wxCommandEvent& event);
  void OnRemoveAccount(wxCommandEvent& event);
  void OnAccountFieldChanged(wxCommandEvent& event);

  // The logo (dane_firmy_logo.cpp). The logo is read, converted and checked before
  // the company's transaction, which then writes it with the company. Without the
  // logo columns it is kept nowhere (Keep), and the finished save says so.
  void BindLogoHandlers();
  wxString LogoCacheDir() const;
  bool PrepareLogoSave(CompanyLogoUpdate* update);
  // The logo columns of the company's row; nothing without those columns.
  void ReadCompanyLogo(const wxString& companyId, wxString* base64, wxString* format);
  // The logo as read, or the company's file in the logo folder for none.
  void ShowCompanyLogo(const wxString& base64, const wxString& format);
  // A read the save depends on failed: nothing was saved, the box says so first.
  void ShowSaveReadFailure();
  // After the commit, with the stored company's id; false when the database could
  // not hold the logo (the company is saved).
  bool FinishLogoSave(const CompanyLogoUpdate& update, const wxString& companyId);
  void RemoveLogoFile(const wxString& companyId);
  void DrawLogoPlaceholder(wxDC& dc, int width);
  void OnChooseLogo(wxMouseEvent& event);
  void OnRemoveLogo(wxCommandEvent& event);
  void OnLogoPreviewSize(wxSizeEvent& event);

  void OnIdentityFieldChanged(wxCommandEvent& event);
  void OnFieldChanged(wxCommandEvent& event);
  // "Pobierz z GUS" (dane_firmy_lookup.cpp): the lookup by the typed NIP and its result.
  void OnFetchFromGus(wxCommandEvent& event);
  void OnCompanyLookupResult(bool ok, const CompanyData& data, const wxString& error);
  void OnSashChanging(wxSplitterEvent& event);
  void OnSashChanged(wxSplitterEvent& event);
  void OnSashResize(wxSplitterEvent& event);

  DaneFirmyMainPanel* host_;
  wxWindow* parent_;
  std::unique_ptr<SQLData> db_;
  veldrix::FailureNotice readFailures_;
  std::unique_ptr<Querys> queries_;
  wxObjectDataPtr<DVModel> companyModel_;
  wxObjectDataPtr<DVModel> accountModel_;
  wxObjectDataPtr<DVModel> historyModel_;
  wxArrayInt paymentIds_;
  wxString currentId_ = "0";
  wxString accountId_ = "0";
  wxString accountState_;
  wxDataViewItem currentCompanyItem_;
  wxDataViewItem currentAccountItem_;
  bool modified_ = false;
  // Set (through veldrix::ScopedFlag) while the program fills the form, whose
  // events are no edits of the user's.
  bool loading_ = false;
  // Set while the program moves the list selection, whose events are not the user's.
  bool selecting_ = false;
  bool unread_ = false;
  wxString unreadWanted_;
  wxString logoFilePath_;
  wxString logoBase64_;
  wxString logoFormat_ = "png";
  bool logoRemoved_ = false;
  std::vector<long> removedAccounts_;
  wxDateTime loadedValidFrom_;
  // The stored company as loaded, and as the form showed it then: the save writes
  // what the user changed since over what is stored by then. None for a new company.
  std::optional<CompanySnapshot> loaded_;
  wxString loadedLogoFormat_;
  CompanyRecord shown_;
  // Until its fate is learnt the form keeps the typing; dropped with the form's record.
  std::optional<LostSave> lostSave_;
  // The default company as the form was loaded or cleared (CompanyStore::
  // DefaultCompanies); none when it could not be read.
  std::optional<wxString> loadedDefaultCompanies_;
  // Detached first thing on destruction, so a lookup still running never calls in.
  std::unique_ptr<CompanyLookupTarget> lookupTarget_;

  wxSplitterWindow* splitter_ = nullptr;
  wxDataViewCtrl* companyList_ = nullptr;
  wxScrolledWindow* scrolled_ = nullptr;
  wxPanel* form_ = nullptr;
  wxButton* saveButton_ = nullptr;
  wxButton* cancelButton_ = nullptr;
  wxStaticText* titleLabel_ = nullptr;
  wxStaticText* statusLabel_ = nullptr;
  wxString statusText_;  // the status line unbroken
  wxPanel* logoPanel_ = nullptr;
  wxGenericStaticBitmap* logoPreview_ = nullptr;
  wxButton* removeLogoButton_ = nullptr;
  wxNotebook* notebook_ = nullptr;

  wxDatePickerCtrl* datePicker_ = nullptr;
  wxCheckBox* aktywna_ = nullptr;
  wxCheckBox* domyslna_ = nullptr;
  wxTextCtrl* nazwa_ = nullptr;
  wxTextCtrl* nazwaPelna_ = nullptr;
  wxTextCtrl* nip_ = nullptr;
  wxButton* gusButton_ = nullptr;
  wxTextCtrl* regon_ = nullptr;
  wxCheckBox* platnikVat_ = nullptr;
  wxCheckBox* czynnyVat_ = nullptr;
  wxCheckBox* malyPodatnik_ = nullptr;
  wxCheckBox* vatKwartalny_ = nullptr;
  wxCheckBox* metodaKasowa_ = nullptr;
  wxComboBox* kraj_ = nullptr;
  wxTextCtrl* kod_ = nullptr;
  wxTextCtrl* miejscowosc_ = nullptr;
  wxTextCtrl* ulica_ = nullptr;
  wxTextCtrl* wojewodztwo_ = nullptr;
  wxTextCtrl* telefon_ = nullptr;
  wxTextCtrl* email_ = nullptr;
  wxTextCtrl* www_ = nullptr;
  wxTextCtrl* uwagi_ = nullptr;

  wxTextCtrl* accNazwa_ = nullptr;
  wxTextCtrl* accNumer_ = nullptr;
  wxTextCtrl* accBank_ = nullptr;
  wxComboBox* accWaluta_ = nullptr;
  wxTextCtrl* accSwift_ = nullptr;
  wxTextCtrl* accIban_ = nullptr;
  wxTextCtrl* accOpis_ = nullptr;
  wxCheckBox* accDomyslny_ = nullptr;
  wxCheckBox* accAktywny_ = nullptr;
  wxButton* accNew_ = nullptr;
  wxButton* accApply_ = nullptr;
  wxButton* accRemove_ = nullptr;
  wxDataViewCtrl* accountList_ = nullptr;
  wxWindow* accountsPage_ = nullptr;
  // Set while the account list reacts to its own value change.
  bool togglingAccount_ = false;

  wxCheckBox* pokazujLogo_ = nullptr;
  wxTextCtrl* naglowek_ = nullptr;
  wxTextCtrl* stopka_ = nullptr;
  wxTextCtrl* informacja_ = nullptr;
  wxTextCtrl* miejsceWystawienia_ = nullptr;
  wxComboBox* formaPlatnosci_ = nullptr;
  wxTextCtrl* termin_ = nullptr;
  wxComboBox* waluta_ = nullptr;

  wxDataViewCtrl* historyList_ = nullptr;

  wxTextCtrl* krs_ = nullptr;
  wxTextCtrl* bdo_ = nullptr;
  wxTextCtrl* eori_ = nullptr;
  wxTextCtrl* gln_ = nullptr;
  wxTextCtrl* ksefId_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};
