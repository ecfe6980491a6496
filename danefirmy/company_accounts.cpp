/*
 * Reads and writes the company's bank accounts as rows of a DVModel, one column per field by the
 * AccountCol indices, with a state column (rodzaj) and a text id column where 0 or a non-number
 * means not stored. Edits move a stored row from kAccountLoaded to kAccountChanged, setting a
 * default clears it on the other rows, and removal collects stored ids. AccountEditsOver rebuilds
 * the list after a save whose outcome is unknown, and the number checks read IBAN or Numer per
 * row.
 */
#include "danefirmy/company_accounts.h"

#include "danefirmy/bank_account.h"
#include "danefirmy/company_columns.h"
#include "sqldata/dv_model.h"

#include <wx/variant.h>

#include <algorithm>

namespace {

bool HasRow(const DVModel& model, int row) { return row >= 0 && row < model.rowCount; }

wxString Text(const DVModel& model, int row, unsigned int column) {
  wxVariant value;
  model.GetValueByRow(value, row, column);
  return value.GetString();
}

bool Flag(const DVModel& model, int row, unsigned int column) {
  wxVariant value;
  model.GetValueByRow(value, row, column);
  return VariantToBool(value);
}

// An empty or non-numeric id reads as 0, which the callers treat as a row not yet stored.
long IdOf(const DVModel& model, int row) {
  long id = 0;
  return Text(model, row, AccountColId).ToLong(&id, 10) ? id : 0;
}

// Refreshes the row in the list at once; WriteFields leaves that to its callers.
void SetFlag(DVModel& model, int row, unsigned int column, bool value) {
  model.SetValueByRow(wxVariant(value), row, column);
  model.RowChanged(row);
}

// The nine edited values of the row, in column order; state and id stay.
void WriteFields(DVModel& model, int row, const CompanyAccountRow& a) {
  model.SetValueByRow(wxVariant(a.domyslny), row, AccountColDomyslny);
  model.SetValueByRow(a.nazwa, row, AccountColNazwa);
  model.SetValueByRow(a.numer, row, AccountColNumer);
  model.SetValueByRow(a.nazwaBanku, row, AccountColBank);
  model.SetValueByRow(a.waluta, row, AccountColWaluta);
  model.SetValueByRow(a.swift, row, AccountColSwift);
  model.SetValueByRow(a.iban, row, AccountColIban);
  model.SetValueByRow(wxVariant(a.aktywny), row, AccountColAktywny);
  model.SetValueByRow(a.opis, row, AccountColOpis);
}

bool SameValues(const CompanyAccountRow& a, const CompanyAccountRow& b) {
  return AccountRowValues(a) == AccountRowValues(b);
}

// An id of 0 or less never matches, so unsaved rows are never found by id.
const CompanyAccountRow* RowOfId(const std::vector<CompanyAccountRow>& rows, long id) {
  for (const CompanyAccountRow& row : rows) {
    if (id > 0 && row.idRachunku == id) return &row;
  }
  return nullptr;
}

}  // namespace

CompanyAccountRow ReadAccountRow(const DVModel& model, int row) {
  CompanyAccountRow account;
  // A model with too few columns also gives a default row.
  if (!HasRow(model, row) || model.GetColumnCount() < AccountColCount) return account;
  account.domyslny = Flag(model, row, AccountColDomyslny);
  account.nazwa = Text(model, row, AccountColNazwa);
  account.numer = Text(model, row, AccountColNumer);
  account.nazwaBanku = Text(model, row, AccountColBank);
  account.waluta = Text(model, row, AccountColWaluta);
  account.swift = Text(model, row, AccountColSwift);
  account.iban = Text(model, row, AccountColIban);
  account.aktywny = Flag(model, row, AccountColAktywny);
  account.opis = Text(model, row, AccountColOpis);
  account.rodzaj = Text(model, row, AccountColRodzaj);
  account.idRachunku = IdOf(model, row);
  return account;
}

std::vector<CompanyAccountRow> AccountRowsFromModel(const DVModel& model) {
  std::vector<CompanyAccountRow> rows;
  if (model.GetColumnCount() < AccountColCount) return rows;
  for (int row = 0; row < model.rowCount; ++row) rows.push_back(ReadAccountRow(model, row));
  return rows;
}

void WriteAccountRow(DVModel& model, int row, const CompanyAccountRow& account) {
  if (!HasRow(model, row)) return;
  WriteFields(model, row, account);
  model.SetValueByRow(account.rodzaj, row, AccountColRodzaj);
  model.SetValueByRow(wxString::Format("%ld", account.idRachunku), row, AccountColId);
  model.RowChanged(row);
}

// Values go in column by column, then rowCount is raised by hand before the list is told; with 3
// rows the new one gets index 3.
int AppendAccountRow(DVModel& model, const CompanyAccountRow& a) {
  model.AppendValue(wxVariant(a.domyslny), AccountColDomyslny);
  model.AppendValue(a.nazwa, AccountColNazwa);
  model.AppendValue(a.numer, AccountColNumer);
  model.AppendValue(a.nazwaBanku, AccountColBank);
  model.AppendValue(a.waluta, AccountColWaluta);
  model.AppendValue(a.swift, AccountColSwift);
  model.AppendValue(a.iban, AccountColIban);
  model.AppendValue(wxVariant(a.aktywny), AccountColAktywny);
  model.AppendValue(a.opis, AccountColOpis);
  model.AppendValue(a.rodzaj, AccountColRodzaj);
  model.AppendValue(wxString::Format("%ld", a.idRachunku), AccountColId);
  ++model.rowCount;
  model.RowAppended();
  return model.rowCount - 1;
}

void MarkAccountRowChanged(DVModel& model, int row) {
  if (!HasRow(model, row)) return;
  // Only a stored row as loaded changes state; an added row keeps kAccountAdded and a changed row
  // stays as it is.
  if (IdOf(model, row) > 0 && Text(model, row, AccountColRodzaj) == kAccountLoaded) {
    model.SetValueByRow(wxString(kAccountChanged), row, AccountColRodzaj);
  }
}

void MakeOnlyDefaultAccount(DVModel& model, int row) {
  if (row < 0) return;
  for (int other = 0; other < model.rowCount; ++other) {
    const bool shouldBeDefault = other == row;
    // Rows already right are skipped, so they are neither refreshed nor marked changed.
    if (Flag(model, other, AccountColDomyslny) == shouldBeDefault) continue;
    SetFlag(model, other, AccountColDomyslny, shouldBeDefault);
    MarkAccountRowChanged(model, other);
  }
}

void AccountDefaultToggled(DVModel& model, int row) {
  if (!HasRow(model, row)) return;
  // Turning the flag off touches only this row, which can leave no default at all.
  if (Flag(model, row, AccountColDomyslny)) MakeOnlyDefaultAccount(model, row);
  MarkAccountRowChanged(model, row);
}

void CopyFieldsIntoAccountRow(DVModel& model, int row, const CompanyAccountRow& fields) {
  if (!HasRow(model, row)) return;
  if (fields.domyslny) {
    MakeOnlyDefaultAccount(model, row);
  } else if (Flag(model, row, AccountColDomyslny)) {
    SetFlag(model, row, AccountColDomyslny, false);
  }
  CompanyAccountRow values = fields;
  // Read back from the model so WriteFields rewrites the flag the rules above left rather than the
  // typed one.
  values.domyslny = Flag(model, row, AccountColDomyslny);
  WriteFields(model, row, values);
  MarkAccountRowChanged(model, row);
  model.RowChanged(row);
}

int RemoveAccountRow(DVModel& model, int row, std::vector<long>* removedIds) {
  if (!HasRow(model, row)) return -1;
  const long id = IdOf(model, row);
  if (id > 0 && removedIds && std::find(removedIds->begin(), removedIds->end(), id) == removedIds->end()) {
    removedIds->push_back(id);
  }
  model.DeleteRow(model.GetItem(row));
  // The row to show next: removing row 1 of 5 returns 1 (the old row 2 moved up), removing row 4
  // returns 3, the new last.
  if (model.rowCount <= 0) return -1;
  return std::min(row, model.rowCount - 1);
}

std::vector<CompanyAccountRow> AccountEditsOver(const std::vector<CompanyAccountRow>& stored,
                                                const std::vector<CompanyAccountRow>& sent,
                                                const std::vector<long>& newIds,
                                                const std::vector<CompanyAccountRow>& now, std::vector<long>* removed) {
  // ids[i] is the inserted id given to now[i]; asSent marks rows matched with unchanged values;
  // taken marks sent rows whose id is used. removed must not be null.
  std::vector<long> ids(now.size(), 0);
  std::vector<bool> asSent(now.size(), false);
  std::vector<bool> taken(sent.size(), false);
  const auto free = [&](size_t j) { return j < newIds.size() && newIds[j] > 0 && !taken[j]; };
  const auto take = [&](size_t i, size_t j) {
    ids[i] = newIds[j];
    taken[j] = true;
  };
  for (size_t i = 0; i < now.size(); ++i) {
    // First pass: an added row takes the first free sent row with a positive id and the same
    // values.
    for (size_t j = 0; now[i].rodzaj == kAccountAdded && !ids[i] && j < sent.size(); ++j) {
      if (free(j) && SameValues(sent[j], now[i])) take(i, j);
    }
    asSent[i] = ids[i] != 0;
  }
  size_t next = 0;
  // Second pass: the remaining added rows take the leftover ids in order; if sent A and B got 11
  // and 12 and the list now holds A and an edited B, A took 11 above and the edited B takes 12.
  for (size_t i = 0; i < now.size(); ++i) {
    if (now[i].rodzaj != kAccountAdded || ids[i]) continue;
    while (next < sent.size() && !free(next)) ++next;
    if (next < sent.size()) take(i, next);
  }
  // Ids that no added row took belong to rows the user deleted since, so they go to removed.
  for (size_t j = 0; j < sent.size(); ++j) {
    if (free(j)) removed->push_back(newIds[j]);
  }
  std::vector<CompanyAccountRow> rows;
  for (size_t i = 0; i < now.size(); ++i) {
    const CompanyAccountRow* was = RowOfId(stored, ids[i] ? ids[i] : now[i].idRachunku);
    // A found row shows what is stored unless edited; an edit keeps the stored id and becomes
    // changed. A row matched as sent but not stored is dropped.
    if (was && (now[i].rodzaj == kAccountLoaded || SameValues(*was, now[i]))) {
      rows.push_back(*was);
    } else if (was) {
      CompanyAccountRow changed = now[i];
      changed.idRachunku = was->idRachunku;
      changed.rodzaj = kAccountChanged;
      rows.push_back(changed);
    } else if (now[i].rodzaj != kAccountLoaded && !asSent[i]) {
      // Gone from the database since, yet changed here: the next save tells or adds it.
      rows.push_back(now[i]);
    }
  }
  // Stored rows missing from the result rejoin it unless listed in removed, which may also hold
  // ids removed before the call.
  for (const CompanyAccountRow& row : stored) {
    if (!RowOfId(rows, row.idRachunku) &&
        std::find(removed->begin(), removed->end(), row.idRachunku) == removed->end()) {
      rows.push_back(row);
    }
  }
  return rows;
}

bool IsBlankAccount(const CompanyAccountRow& account) {
  // The loop copies each text so Trim does not alter the account; currency and the flags do not
  // count.
  for (wxString text : {account.nazwa, account.numer, account.nazwaBanku, account.swift, account.iban, account.opis}) {
    if (!text.Trim(true).Trim(false).empty()) return false;
  }
  return true;
}

AccountNumberField AccountNumberSource(const CompanyAccountRow& account) {
  wxString iban(account.iban);
  return iban.Trim(true).empty() ? AccountNumberField::Numer : AccountNumberField::Iban;
}

bool HasValidAccountNumber(const CompanyAccountRow& account) {
  return IsValidBankAccount(AccountNumberSource(account) == AccountNumberField::Iban ? account.iban : account.numer);
}

int FirstInvalidAccountToWrite(const std::vector<CompanyAccountRow>& rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    // Rows as loaded are not judged, even when their number is invalid.
    const bool written = rows[i].rodzaj == kAccountAdded || rows[i].rodzaj == kAccountChanged;
    if (written && !HasValidAccountNumber(rows[i])) return static_cast<int>(i);
  }
  return -1;
}
