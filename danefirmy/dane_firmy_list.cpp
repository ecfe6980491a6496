// The company editor's company list, left of the form: its columns, the search that
// fills it, and following its selection, which the program's own moves of it do not
// count as the user's.
#include "danefirmy/dane_firmy.h"

#include "app/common/i18n.h"
#include "app/common/scoped_flag.h"
#include "danefirmy/company_form_controls.h"
#include "danefirmy/company_record.h"
#include "danefirmy/dane_firmy_main_panel.h"
#include "sqldata/dv_model.h"
#include "sqldata/querys.h"
#include "sqldata/sql_data.h"

#include <wx/wupdlock.h>

using namespace company_form;
using veldrix::ScopedFlag;

namespace {

wxObjectDataPtr<DVModel> NewCompanyModel() { return NewModel(std::vector<int>(6, DVColumnText)); }

}  // namespace

bool DaneFirmy::LoadCompanyList() {
  companyModel_ = NewCompanyModel();
  companyList_->AssociateModel(companyModel_.get());
  const bool listed = ReadCompanyList(wxString(), wxString(), nullptr);
  AppendTextColumns(companyList_, {{_("Nazwa"), 210},
                                   {_("NIP"), 105},
                                   {_("Miejscowość"), 135},
                                   {_("Aktywna"), 70},
                                   {_("Dom."), 55}});
  return listed;
}

wxString DaneFirmy::IdOfRow(int row) const {
  if (row < 0 || row >= companyModel_->rowCount) return wxString();
  wxVariant value;
  companyModel_->GetValueByRow(value, row, companyModel_->GetColumnCount() - 1);
  return value.GetString();
}

int DaneFirmy::RowOfId(const wxString& id) const {
  for (int row = 0; row < companyModel_->rowCount; ++row) {
    if (IdOfRow(row) == id) return row;
  }
  return -1;
}

bool DaneFirmy::ReadCompanyList(const wxString& condition, const wxString& key, int* row) {
  wxObjectDataPtr<DVModel> read = NewCompanyModel();
  int found = -1;
  const bool ok = Read([&] { found = db_->InsertRowsDataView(read, false, Querys::SelectFirma("", condition), key); });
  // A list that could not be read says nothing of the companies: it keeps the rows
  // it showed, greyed, and nothing acts on them ("Wybierz", "Usuń", a click on a
  // row) until a read succeeds.
  companyList_->Enable(ok);
  if (!ok) {
    currentCompanyItem_ = wxDataViewItem();
    EnableDeleteTool(false);
    if (host_) host_->EnableChooseTool(false);
    return false;
  }
  {
    ScopedFlag quiet(selecting_);
    TakeRows(*companyModel_, *read);
  }
  if (row) *row = found;
  return true;
}

void DaneFirmy::SelectItemQuietly(const wxDataViewItem& item) {
  ScopedFlag quiet(selecting_);
  SelectOnly(companyList_, item);
}

bool DaneFirmy::SelectCompanyRow(int row) {
  if (companyModel_->rowCount <= 0) {
    currentId_ = "0";
    return false;
  }
  currentCompanyItem_ = row >= 0 && row < companyModel_->rowCount ? companyModel_->GetItem(row) : wxDataViewItem();
  SelectItemQuietly(currentCompanyItem_);
  if (!currentCompanyItem_.IsOk()) {
    // The form keeps its record, but no row is there to delete.
    EnableDeleteTool(false);
    return false;
  }
  const bool shown = ShowSelectedCompany();
  companyList_->SetFocus();
  if (currentCompanyItem_.IsOk()) companyList_->EnsureVisible(currentCompanyItem_);
  return shown;
}

void DaneFirmy::OnCompanySelected(wxDataViewEvent& event) {
  if (selecting_ || !event.GetItem().IsOk()) return;
  const wxString chosenId = IdOfRow(companyModel_->GetRow(event.GetItem()));
  if (event.GetItem() == currentCompanyItem_ && chosenId == currentId_) return;
  if (host_ && !host_->ConfirmSaveChanges()) {
    SelectItemQuietly(currentCompanyItem_);
    if (currentCompanyItem_.IsOk()) companyList_->EnsureVisible(currentCompanyItem_);
    return;
  }
  // A save in the question refills the list, so the row is found again by its id.
  const int row = RowOfId(chosenId);
  if (row < 0) return;
  currentCompanyItem_ = companyModel_->GetItem(row);
  SelectItemQuietly(currentCompanyItem_);
  ShowSelectedCompany();
}

void DaneFirmy::SearchRecords(int column, const wxString& text) {
  wxWindowUpdateLocker selfLock(this);
  int row = -1;
  // Unread, the form keeps the record it showed rather than offering a new one, as
  // the default company. A form locked for want of a read shows the company it was
  // to show once the companies are read.
  if (!ReadCompanyList(CompanySearchCondition(column, text), unread_ ? unreadWanted_ : currentId_, &row)) return;
  const bool wasUnread = unread_;
  if (unread_) {
    SetUnread(false);
    ClearForm(false);
  }
  if (companyModel_->rowCount > 0) {
    // Listed but still not read whole (its accounts, say), the company waits locked:
    // an open form would offer a new company in its place.
    if (!SelectCompanyRow(row) && wasUnread && row >= 0) ShowUnread(unreadWanted_);
    return;
  }
  currentCompanyItem_ = wxDataViewItem();
  ClearForm(false);
  EnableDeleteTool(false);
}
