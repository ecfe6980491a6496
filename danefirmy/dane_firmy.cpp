// The company editor's window: construction, layout, the pages "Dane firmy" and
// "Zaawansowane", change tracking, the status line and the sash rules. The record
// operations are in dane_firmy_record.cpp, the company list and every other page in
// a file of its own.
#include "danefirmy/dane_firmy.h"

#include "app/common/i18n.h"
#include "app/common/literal_label.h"
#include "app/common/min_width.h"
#include "app/common/scoped_flag.h"
#include "company/company_lookup.h"
#include "danefirmy/company_application.h"
#include "danefirmy/company_form_controls.h"
#include "danefirmy/dane_firmy_main_panel.h"
#include "danefirmy/sash_rules.h"
#include "sqldata/dv_model.h"
#include "sqldata/querys.h"
#include "sqldata/sql_data.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/generic/statbmpg.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wrapsizer.h>
#include <wx/wupdlock.h>

using namespace company_form;

namespace {

// The id exists before any window, so the static event table can route this list's selection
// changes to OnCompanySelected; BuildWindow hands it to NewList for the company list.
const wxWindowID kCompanyListId = wxWindow::NewControlId();

// The choices of the read-only "Kraj" combo, in this order. Index 0 is "PL", the same value
// CompanyRecord::kraj defaults to.
const char* const kCountries[] = {"PL", "DE", "CZ", "SK", "AT", "FR", "IT", "NL", "BE", "ES", "GB", "UA"};

// The name becomes the button's window name, so "ID_COMPANY_SAVE" and "ID_COMPANY_CANCEL" can be
// found by name. The minimum width is passed on to SetMinWidthAtLeast.
wxButton* NewButton(wxWindow* parent, const wxString& label, const wxString& name, int width) {
  auto* button = new wxButton(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
  veldrix::SetMinWidthAtLeast(button, width);
  return button;
}

// The bold font is a copy of the label's default font, so section titles keep the platform size
// and face.
wxStaticText* SectionTitle(wxWindow* parent, const wxString& text) {
  auto* label = new wxStaticText(parent, wxID_ANY, text);
  label->SetFont(label->GetFont().Bold());
  return label;
}

}  // namespace

// Only the company list's selection goes through the static table. Every other handler is bound at
// run time in BindHandlers and its helpers.
wxBEGIN_EVENT_TABLE(DaneFirmy, CustomNotebookPanel)
  EVT_DATAVIEW_SELECTION_CHANGED(kCompanyListId, DaneFirmy::OnCompanySelected)
wxEND_EVENT_TABLE()

DaneFirmy::DaneFirmy(wxWindow* parent, int, const wxPoint& pos, const wxSize& size, DaneFirmyMainPanel* host)
    : CustomNotebookPanel(parent, wxID_ANY, pos, size, wxTAB_TRAVERSAL, "DaneFirmy"),
      host_(host),
      parent_(parent),
      readFailures_(this, _("Dane firmy")) {
  // The frame cannot shrink below 720x480, which leaves room for both splitter panes at their
  // 260-pixel minimum.
  SetMinSize(wxSize(720, 480));
  SetLabel("danefirmy");
  {
    // Building the form and showing the working company is no edit of the user's.
    veldrix::ScopedFlag building(loading_);
    // BuildWindow must run before BindHandlers, which dereferences controls made by every page
    // builder (naglowek_, stopka_, pokazujLogo_, formaPlatnosci_, waluta_ among them). Both run
    // under loading_, so text events raised while filling controls never reach MarkModified.
    BuildWindow();
    BindHandlers();

    // Each editor opens its own SQLData. With no application it gets an empty connection name.
    queries_ = std::make_unique<Querys>();
    db_ = std::make_unique<SQLData>(Application() ? Application()->GetActiveConnection() : wxString());
    // A database that does not open leaves the lists empty, and the user learns why.
    if (!db_->IniciujBazeDanych()) NoteReadFailure();
    // Only the company list's result is kept. Failures of payment forms, accounts or history reach
    // the user through their own reads, not through `listed`.
    const bool listed = LoadLists();
    EnableDeleteTool(false);
    // The form starts cleared. A working company found in the list is then selected over it.
    ClearForm(false);

    // Without the companies read, an empty form would pass for an empty register.
    const wxString working = Application() ? Application()->GetWorkingCompanyId() : wxString("0");
    // The working company is "0" without an application. A row below zero means that id is not
    // listed, which leaves the cleared form as a new company rather than marking it unread.
    const int workingRow = RowOfId(working);
    // Two cases lock the form as unread: the list read failed (whatever the id), or the working
    // company's row exists but selecting it failed. Example: listed=true, workingRow=3,
    // SelectCompanyRow(3) false → ShowUnread.
    if (!listed || (workingRow >= 0 && !SelectCompanyRow(workingRow))) ShowUnread(working);
    ShowFirstAccount();
  }
  // This reset comes after the scope ends, so a mark set by anything that ran during construction
  // does not survive.
  modified_ = false;
  UpdateLogoPreview();
  // Deferred because the splitter's client width is only real after the parent has laid this panel
  // out. At construction time the sash rule would get a meaningless width.
  CallAfter(&DaneFirmy::SizeAfterConstruction);
}

DaneFirmy::~DaneFirmy() {
  // The lookup target is detached before the models are emptied and the database closed.
  if (lookupTarget_) lookupTarget_->Detach();
  companyModel_->Clear(false);
  accountModel_->Clear(false);
  historyModel_->Clear(false);
  // db_ is checked because it is null if construction failed before make_unique.
  if (db_) db_->ZamknijBazeDanych();
}

// Null whenever there is no host, so every caller checks the result.
ICompanyApplication* DaneFirmy::Application() const { return host_ ? host_->Application() : nullptr; }

void DaneFirmy::BuildWindow() {
  splitter_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_BORDER,
                                   "splitter");
  // Neither pane can be dragged below 260 pixels. A gravity of 0.5 splits every window resize
  // equally between the list and the form.
  splitter_->SetMinimumPaneSize(260);
  splitter_->SetSashGravity(0.5);

  auto* left = new wxPanel(splitter_);
  companyList_ = NewList(left, kCompanyListId);
  auto* leftSizer = new wxBoxSizer(wxVERTICAL);
  leftSizer->Add(companyList_, 1, wxEXPAND | wxALL, 2);
  left->SetSizer(leftSizer);

  scrolled_ = new wxScrolledWindow(splitter_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
  // Only vertical scrolling, 10 pixels per step; the form always takes the pane's width.
  scrolled_->SetScrollRate(0, 10);
  form_ = new wxPanel(scrolled_);
  auto* formSizer = new wxBoxSizer(wxVERTICAL);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  saveButton_ = NewButton(form_, _("Zapisz"), "ID_COMPANY_SAVE", 82);
  cancelButton_ = NewButton(form_, _("Anuluj"), "ID_COMPANY_CANCEL", 82);
  // Save and Cancel start disabled. MarkModified enables them through the host on the first edit.
  saveButton_->Disable();
  cancelButton_->Disable();
  buttons->Add(saveButton_, 0, wxRIGHT, 6);
  buttons->Add(cancelButton_, 0, wxRIGHT, 6);
  buttons->AddStretchSpacer();
  formSizer->Add(buttons, 0, wxEXPAND | wxALL, 12);
  formSizer->Add(new wxStaticLine(form_), 0, wxEXPAND | wxLEFT | wxRIGHT, 12);

  auto* header = new wxBoxSizer(wxHORIZONTAL);
  auto* titles = new wxBoxSizer(wxVERTICAL);
  // A long name is cut with an ellipsis before the logo box; its tooltip holds it whole.
  titleLabel_ = new wxStaticText(form_, wxID_ANY, _("Nowa firma"), wxDefaultPosition, wxDefaultSize,
                                 wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END, "company_title");
  titleLabel_->SetFont(titleLabel_->GetFont().Bold().Larger());
  // Min height is one line of "Ag" (ascender and descender). A 40-pixel min width lets the sizer
  // shrink the title so the ellipsis applies instead of pushing the logo out.
  titleLabel_->SetMinSize(wxSize(40, titleLabel_->GetTextExtent("Ag").y));
  // A long status line takes further lines below the title rather than pushing the
  // logo away.
  statusText_ = _("NIP | Miejscowość | Kraj");
  statusLabel_ = new wxStaticText(form_, wxID_ANY, statusText_, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE,
                                  "company_status");
  statusLabel_->SetForegroundColour(wxColour(100, 100, 100));
  // The minimum height starts at one line. WrapStatusLine raises or lowers it as the wrapped text
  // needs.
  statusLabel_->SetMinSize(wxSize(40, statusLabel_->GetBestSize().y));
  // Every width change rewraps the status text to the new width. Skip keeps the default size
  // handling.
  statusLabel_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    WrapStatusLine();
  });
  titles->Add(titleLabel_, 0, wxEXPAND);
  titles->Add(statusLabel_, 0, wxEXPAND | wxTOP, 5);
  header->Add(titles, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  // Fixed 240x78 header box: the 24-pixel remove slot, 4 pixels of gap, and the 210x72 preview.
  logoPanel_ = new wxPanel(form_, wxID_ANY, wxDefaultPosition, wxSize(240, 78), wxTAB_TRAVERSAL, "logo_panel");
  logoPanel_->SetBackgroundColour(form_->GetBackgroundColour());
  auto* logoSizer = new wxBoxSizer(wxHORIZONTAL);
  // The holder reserves the 24x24 slot even while the X is hidden, so the preview does not shift
  // when the button appears.
  auto* removeHolder = new wxPanel(logoPanel_, wxID_ANY, wxDefaultPosition, wxSize(24, 24));
  removeHolder->SetBackgroundColour(form_->GetBackgroundColour());
  removeLogoButton_ = new wxButton(removeHolder, wxID_ANY, "X", wxDefaultPosition, wxSize(24, 24),
                                   wxBORDER_NONE | wxBU_EXACTFIT, wxDefaultValidator, "logo_remove");
  removeLogoButton_->SetToolTip(_("Usuń logo"));
  removeLogoButton_->Hide();
  // The generic control has a window of its own, so it takes clicks and drops.
  logoPreview_ = new wxGenericStaticBitmap(logoPanel_, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxSize(210, 72),
                                           0, "logo_preview");
  logoSizer->Add(removeHolder, 0, wxRIGHT, 4);
  logoSizer->Add(logoPreview_, 1, wxEXPAND);
  logoPanel_->SetSizer(logoSizer);
  header->Add(logoPanel_, 0, wxALIGN_CENTER_VERTICAL);
  formSizer->Add(header, 0, wxEXPAND | wxALL, 12);
  formSizer->Add(new wxStaticLine(form_), 0, wxEXPAND | wxLEFT | wxRIGHT, 12);

  notebook_ = new wxNotebook(form_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");
  // The "Dane firmy" page is selected. The later pages are built here too, so their controls exist
  // before BindHandlers runs.
  notebook_->AddPage(BuildCompanyPage(notebook_), _("Dane firmy"), true);
  notebook_->AddPage(BuildAccountsPage(notebook_), _("Rachunki"));
  notebook_->AddPage(BuildDocumentsPage(notebook_), _("Dokumenty"));
  notebook_->AddPage(BuildHistoryPage(notebook_), _("Historia"));
  notebook_->AddPage(BuildAdvancedPage(notebook_), _("Zaawansowane"));
  formSizer->Add(notebook_, 1, wxEXPAND | wxALL, 2);
  form_->SetSizer(formSizer);

  auto* scrolledSizer = new wxBoxSizer(wxVERTICAL);
  scrolledSizer->Add(form_, 1, wxEXPAND);
  scrolled_->SetSizer(scrolledSizer);

  // 920 is only the first sash position. SizeAfterConstruction replaces it once the real width is
  // known, unless InitialCompanySash returns a negative value.
  splitter_->SplitVertically(left, scrolled_, 920);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(splitter_, 1, wxEXPAND);
  SetSizer(sizer);
  Layout();
}

wxWindow* DaneFirmy::BuildCompanyPage(wxWindow* parent) {
  auto* page = new wxPanel(parent);
  auto* sizer = new wxBoxSizer(wxVERTICAL);

  auto* first = new wxBoxSizer(wxHORIZONTAL);
  first->Add(new wxStaticText(page, wxID_ANY, _("Dane obowiązują od")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  // The picker starts with wxDefaultDateTime (an invalid date). Loading a company or clearing the
  // form decides what it shows.
  datePicker_ = new wxDatePickerCtrl(page, wxID_ANY, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                     wxDP_DROPDOWN | wxDP_SHOWCENTURY, wxDefaultValidator, "datectrl");
  first->Add(datePicker_, 0, wxALIGN_CENTER_VERTICAL);
  aktywna_ = NewCheck(page, _("Aktywna"), "aktywna");
  domyslna_ = NewCheck(page, _("Domyślna"), "domyslna");
  first->Add(aktywna_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 18);
  first->Add(domyslna_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
  sizer->Add(first, 0, wxALL, 2);

  sizer->Add(SectionTitle(page, _("Dane podstawowe")), 0, wxLEFT | wxRIGHT | wxTOP, 2);
  auto* basic = LabelledGrid(1);
  auto addRow = [&](wxFlexGridSizer* grid, const wxString& label, wxWindow* control) {
    AddLabelled(grid, page, label, control);
  };
  nazwa_ = NewText(page, "nazwa");
  addRow(basic, _("Nazwa"), nazwa_);
  nazwaPelna_ = NewText(page, "nazwa_pelna", wxString(), wxSize(-1, 54), wxTE_MULTILINE);
  addRow(basic, _("Pełna nazwa"), nazwaPelna_);
  // NIP is added cell by cell rather than through addRow, because its control cell holds a sizer
  // with the text and the GUS button.
  basic->Add(new wxStaticText(page, wxID_ANY, _("NIP")), 0, wxALIGN_CENTER_VERTICAL);
  auto* nipRow = new wxBoxSizer(wxHORIZONTAL);
  nip_ = NewText(page, "nip");
  gusButton_ = new wxButton(page, wxID_ANY, _("Pobierz z GUS"));
  nipRow->Add(nip_, 1, wxEXPAND | wxRIGHT, 5);
  nipRow->Add(gusButton_, 0);
  basic->Add(nipRow, 0, wxEXPAND);
  regon_ = NewText(page, "regon");
  addRow(basic, _("REGON"), regon_);
  sizer->Add(basic, 0, wxEXPAND | wxALL, 2);

  // The row wraps rather than squeezing its last boxes on a narrow form.
  auto* flags = new wxWrapSizer(wxHORIZONTAL, 0);
  platnikVat_ = NewCheck(page, _("Płatnik VAT"), "platnik_vat");
  czynnyVat_ = NewCheck(page, _("Czynny podatnik VAT"), "czynny_vat");
  malyPodatnik_ = NewCheck(page, _("Mały podatnik"), "maly_podatnik");
  vatKwartalny_ = NewCheck(page, _("VAT kwartalny"), "vat_kwartalny");
  metodaKasowa_ = NewCheck(page, _("Metoda kasowa"), "metoda_kasowa");
  for (wxCheckBox* box : {platnikVat_, czynnyVat_, malyPodatnik_, vatKwartalny_, metodaKasowa_}) {
    flags->Add(box, 0, wxRIGHT, 12);
  }
  sizer->Add(flags, 0, wxEXPAND | wxALL, 2);

  sizer->Add(SectionTitle(page, _("Adres")), 0, wxLEFT | wxRIGHT | wxTOP, 2);
  // The last control of a row gets no right border, so the row ends flush with the form's edge.
  auto labelled = [&](wxBoxSizer* row, const wxString& label, wxWindow* control, int proportion, bool last) {
    row->Add(new wxStaticText(page, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(control, proportion, wxALIGN_CENTER_VERTICAL | (last ? 0 : wxRIGHT), last ? 0 : 14);
  };
  auto* address1 = new wxBoxSizer(wxHORIZONTAL);
  // Read-only, so kraj can only be one of kCountries. UpdateStatusLine shows it only while a
  // selection exists.
  kraj_ = ReadOnlyCombo(page, "kraj", Choices(kCountries, WXSIZEOF(kCountries)));
  kraj_->SetMinSize(wxSize(78, -1));
  kod_ = NewText(page, "kod");
  kod_->SetMinSize(wxSize(110, -1));
  miejscowosc_ = NewText(page, "miejscowosc");
  labelled(address1, _("Kraj"), kraj_, 0, false);
  labelled(address1, _("Kod pocztowy"), kod_, 0, false);
  labelled(address1, _("Miejscowość"), miejscowosc_, 1, true);
  sizer->Add(address1, 0, wxEXPAND | wxALL, 2);
  auto* address2 = new wxBoxSizer(wxHORIZONTAL);
  ulica_ = NewText(page, "ulica");
  wojewodztwo_ = NewText(page, "wojewodztwo");
  labelled(address2, _("Ulica i numer"), ulica_, 2, false);
  labelled(address2, _("Województwo"), wojewodztwo_, 1, true);
  sizer->Add(address2, 0, wxEXPAND | wxALL, 2);

  sizer->Add(SectionTitle(page, _("Kontakt")), 0, wxLEFT | wxRIGHT | wxTOP, 2);
  auto* contact = LabelledGrid(2);
  telefon_ = NewText(page, "telefon");
  email_ = NewText(page, "email");
  www_ = NewText(page, "www");
  addRow(contact, _("Telefon"), telefon_);
  addRow(contact, _("E-mail"), email_);
  addRow(contact, _("WWW"), www_);
  // Three labelled fields leave the last row short. The two zero spacers pad it out.
  contact->AddSpacer(0);
  contact->AddSpacer(0);
  sizer->Add(contact, 0, wxEXPAND | wxALL, 2);

  sizer->Add(SectionTitle(page, _("Uwagi")), 0, wxLEFT | wxRIGHT | wxTOP, 2);
  uwagi_ = NewText(page, "uwagi", wxString(), wxSize(-1, 75), wxTE_MULTILINE);
  sizer->Add(uwagi_, 0, wxEXPAND | wxALL, 2);
  page->SetSizer(sizer);
  return page;
}

// These five controls have no window names, unlike those of the main page. Each one is bound to
// OnFieldChanged in BindHandlers.
wxWindow* DaneFirmy::BuildAdvancedPage(wxWindow* parent) {
  auto* page = new wxPanel(parent);
  auto* grid = LabelledGrid(1);
  auto add = [&](const wxString& label) {
    auto* text = new wxTextCtrl(page, wxID_ANY);
    AddLabelled(grid, page, label, text);
    return text;
  };
  krs_ = add(_("KRS"));
  bdo_ = add(_("BDO"));
  eori_ = add(_("EORI"));
  gln_ = add(_("GLN"));
  ksefId_ = add(_("Identyfikator wewnętrzny KSeF"));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(grid, 0, wxEXPAND | wxALL, 12);
  page->SetSizer(sizer);
  return page;
}

void DaneFirmy::BindHandlers() {
  splitter_->Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, &DaneFirmy::OnSashChanging, this);
  splitter_->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &DaneFirmy::OnSashChanged, this);
  splitter_->Bind(wxEVT_SPLITTER_SASH_POS_RESIZE, &DaneFirmy::OnSashResize, this);
  // Name, NIP and town feed the title and status line, so their edits also rebuild it. The
  // remaining texts only mark the form modified.
  for (wxTextCtrl* text : {nazwa_, nip_, miejscowosc_}) {
    text->Bind(wxEVT_TEXT, &DaneFirmy::OnIdentityFieldChanged, this);
  }
  for (wxTextCtrl* text : {nazwaPelna_, regon_, telefon_, email_, www_, ulica_, kod_, wojewodztwo_, naglowek_, stopka_}) {
    text->Bind(wxEVT_TEXT, &DaneFirmy::OnFieldChanged, this);
  }
  gusButton_->Bind(wxEVT_BUTTON, &DaneFirmy::OnFetchFromGus, this);
  // Save and Cancel go through the host, which owns the save and the revert.
  saveButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { host_->OnSave(); });
  cancelButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { host_->OnCancel(); });
  datePicker_->Bind(wxEVT_DATE_CHANGED, [this](wxDateEvent&) { MarkModified(); });
  // Country and every flag box appear in the status line, so a change both marks the form modified
  // and rebuilds that line.
  kraj_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
    MarkModified();
    UpdateStatusLine();
  });
  for (wxCheckBox* box : {aktywna_, domyslna_, platnikVat_, czynnyVat_, malyPodatnik_, vatKwartalny_, metodaKasowa_,
                          pokazujLogo_}) {
    box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
      MarkModified();
      UpdateStatusLine();
    });
  }
  for (wxTextCtrl* text : {uwagi_, informacja_, miejsceWystawienia_, termin_, krs_, bdo_, eori_, gln_, ksefId_}) {
    text->Bind(wxEVT_TEXT, &DaneFirmy::OnFieldChanged, this);
  }
  for (wxComboBox* box : {formaPlatnosci_, waluta_}) {
    box->Bind(wxEVT_COMBOBOX, &DaneFirmy::OnFieldChanged, this);
  }
  BindAccountHandlers();
  BindLogoHandlers();
}

// The error is cleared first, so errorFlag after the batch reflects only these reads. One batch
// gives at most one NoteReadFailure, however many of its reads failed.
bool DaneFirmy::Read(const std::function<void()>& reads) {
  db_->ClearError();
  reads();
  if (!db_->errorFlag) return true;
  NoteReadFailure();
  return false;
}

void DaneFirmy::NoteReadFailure() {
  readFailures_.Note(_("Nie udało się odczytać danych firm z bazy danych. Spróbuj ponownie przyciskiem „Odśwież”; "
                       "jeśli błąd się powtarza, przekaż poniższy opis administratorowi."),
                     db_->ErrorReason());
}

// Payment forms come first, then the company, account and history lists. Only the company list
// decides the result.
bool DaneFirmy::LoadLists() {
  LoadPaymentForms();
  const bool listed = LoadCompanyList();
  LoadAccountList();
  LoadHistoryList();
  return listed;
}

void DaneFirmy::SizeAfterConstruction() {
  {
    wxWindowUpdateLocker lock(splitter_);
    // A negative position from InitialCompanySash leaves the sash where it is. The update locker
    // keeps the move from painting half-done.
    const int position = InitialCompanySash(splitter_->GetClientSize().x);
    if (position >= 0) splitter_->SetSashPosition(position);
  }
  wxWindowUpdateLocker lock(scrolled_);
  // FitInside recomputes the virtual height after the form got its real width. Scroll(0, 0) then
  // shows the top of the form.
  scrolled_->FitInside();
  scrolled_->Scroll(0, 0);
}

void DaneFirmy::MarkModified() {
  // Edits are ignored while controls are filled programmatically or while the form shows data that
  // could not be read.
  if (loading_ || unread_) return;
  // The host is told only on the change from unmodified to modified. Later edits cost nothing.
  if (!modified_ && host_) {
    host_->EnableSaveButton(true);
    host_->EnableCancelButton(true);
  }
  modified_ = true;
}

void DaneFirmy::SetUnread(bool unread) {
  // Repeated calls with the same state do nothing, so the status line is not rebuilt needlessly.
  if (unread == unread_) return;
  unread_ = unread;
  // The title and the status line stay readable: they say why the form is locked.
  notebook_->Enable(!unread);
  logoPanel_->Enable(!unread);
  if (host_) host_->EnableNewTool(!unread);
  UpdateStatusLine();
}

void DaneFirmy::UpdateStatusLine() {
  // Guards calls that arrive before BuildWindow has created both labels.
  if (!titleLabel_ || !statusLabel_) return;
  if (unread_) {
    titleLabel_->SetLabel(_("Nie udało się odczytać danych firm"));
    titleLabel_->SetToolTip(wxString());
    statusText_ = _("Spróbuj ponownie przyciskiem „Odśwież”.");
    WrapStatusLine();
    return;
  }
  // The name is trimmed at both ends; a blank name shows "Nowa firma" with no tooltip. The tooltip
  // holds the full name that the ellipsis may cut.
  wxString title = nazwa_->GetValue();
  title.Trim(true).Trim(false);
  titleLabel_->SetLabel(veldrix::LiteralLabel(title.empty() ? _("Nowa firma") : title));
  titleLabel_->SetToolTip(title.empty() ? wxString() : title);

  // Only trailing blanks are trimmed, so a field of spaces counts as missing.
  auto missing = [](const wxTextCtrl* text) {
    wxString value = text->GetValue();
    return value.Trim(true).empty();
  };
  wxString s;
  // Parts are joined with " | " only between non-empty parts. Example: NIP "123", town "Kraków",
  // kraj PL, active VAT payer, default, street empty → "NIP: 123 | Kraków | PL | Czynny podatnik
  // VAT | Domyślna | Brakuje danych wymaganych do faktury".
  if (!nip_->GetValue().empty()) s += _("NIP: ") + nip_->GetValue();
  if (!miejscowosc_->GetValue().empty()) {
    if (!s.empty()) s += " | ";
    s += miejscowosc_->GetValue();
  }
  if (kraj_->GetSelection() != wxNOT_FOUND) {
    if (!s.empty()) s += " | ";
    s += kraj_->GetStringSelection();
  }
  if (!s.empty()) s += " | ";
  s += czynnyVat_->GetValue() ? _("Czynny podatnik VAT") : _("Nieczynny podatnik VAT");
  if (domyslna_->GetValue()) s += _(" | Domyślna");
  if (!aktywna_->GetValue()) s += _(" | Nieaktywna");
  // Full name, NIP, street, postal code and town are all required for an invoice. Any one of them
  // blank adds the warning.
  if (missing(nazwaPelna_) || missing(nip_) || missing(ulica_) || missing(kod_) || missing(miejscowosc_)) {
    s += _(" | Brakuje danych wymaganych do faktury");
  }
  if (s.empty()) s = _("Dane identyfikacyjne firmy");
  statusText_ = s;
  WrapStatusLine();
}

// The label is reset from statusText_ each time, so every wrap starts from the unwrapped text. A
// width of 0 (not yet sized) skips wrapping.
void DaneFirmy::WrapStatusLine() {
  const int width = statusLabel_->GetSize().x;
  statusLabel_->SetLabel(veldrix::LiteralLabel(statusText_));
  if (width > 0) statusLabel_->Wrap(width);
  // Taller or lower by whole lines; the width stays the header's.
  statusLabel_->InvalidateBestSize();
  const int height = statusLabel_->GetBestSize().y;
  // Returning when the height is unchanged stops the size handler from scheduling relayouts
  // endlessly.
  if (height == statusLabel_->GetMinSize().y) return;
  statusLabel_->SetMinSize(wxSize(40, height));
  // Once the layout that sized the line is done: one nested in it would be undone.
  CallAfter([this] {
    form_->Layout();
    scrolled_->Layout();
    scrolled_->FitInside();
  });
}

wxString DaneFirmy::GetTitleText() const { return titleLabel_->GetLabelText(); }
wxWindow* DaneFirmy::GetTitleLabel() const { return titleLabel_; }
wxString DaneFirmy::GetStatusText() const { return statusText_; }

void DaneFirmy::OnIdentityFieldChanged(wxCommandEvent&) {
  MarkModified();
  UpdateStatusLine();
}

void DaneFirmy::OnFieldChanged(wxCommandEvent&) { MarkModified(); }

// A drag is vetoed outright whenever CompanySashRefused rejects the position for the current
// client width.
void DaneFirmy::OnSashChanging(wxSplitterEvent& event) {
  if (CompanySashRefused(splitter_->GetClientSize().x, event.GetSashPosition())) event.Veto();
}

void DaneFirmy::OnSashResize(wxSplitterEvent& event) {
  // A narrower window moves the sash by its gravity alone, which may leave the form
  // narrower than any drag could.
  const int width = event.GetNewSize();
  // Instead of vetoing, the resize moves the sash to CompanySashLimit for the new width.
  if (CompanySashRefused(width, event.GetSashPosition())) event.SetSashPosition(CompanySashLimit(width));
}

void DaneFirmy::OnSashChanged(wxSplitterEvent& event) {
  // All four windows are frozen, so relaying out the form and its scroll area after a drag paints
  // once.
  wxWindowUpdateLocker splitterLock(splitter_);
  wxWindowUpdateLocker selfLock(this);
  wxWindowUpdateLocker scrolledLock(scrolled_);
  wxWindowUpdateLocker formLock(form_);
  form_->Layout();
  scrolled_->Layout();
  scrolled_->FitInside();
  // No Layout() of this window: it would size the splitter again inside its own size
  // handler, which then applies the sash gravity once more on every resize.
  event.Skip();
}
