/*
 * Reads and writes the custom field definitions of one object type in the definition table, and
 * for articles adds a typed column per field to the article value table. Free helpers turn a name
 * into a field key, tidy choice options, map type codes to labels and SQL types, and lay a user's
 * edits over a freshly stored definition. CustomFieldStore works on a borrowed SQLData:
 * CheckTables reports whether the tables exist, LoadDefinitions reads the active rows, and
 * SaveDefinition inserts, overwrites or merges under a row lock. An insert whose commit answer was
 * lost is recorded in a CustomFieldLostSave, so LearnLostSave can later ask whether it was stored.
 * Deactivate switches a definition off and keeps its row.
 */
#include "settings/custom_field.h"

#include "app/common/failure_notice.h"
#include "app/common/i18n.h"
#include "app/common/text_folding.h"
#include "sqldata/engine_statements.h"
#include "sqldata/row_merge.h"
#include "sqldata/save_failure_text.h"
#include "sqldata/sql_data.h"
#include "sqldata/sql_literals.h"

#include <wx/tokenzr.h>

#include <algorithm>

namespace {

// Builds the user's message with the reason appended; AddValueColumn uses it alone when no
// database text applies.
wxString NotSavedText(const wxString& reason) {
  return veldrix::FailureText(_("Definicja pola nie została zapisana. Spróbuj ponownie; jeśli błąd się powtarza, "
                                "przekaż poniższy opis administratorowi."),
                              reason);
}

// The database's own text follows what did not happen (SaveFailureText tells a
// connection failure in its own words instead).
wxString NotSaved(const SQLData& db, const wxString& reason) { return SaveFailureText(db, NotSavedText(reason)); }

// The definition table is shared by every object type and filtered by typ_obiektu; the article
// value table holds one cf_ column per article field.
const char kDefinitionTable[] = "pole_dodatkowe_definicja";
const char kArticleValueTable[] = "artykul_pola_dodatkowe";
constexpr size_t kMaxKeyLength = 48;

// Only non-empty text of lowercase ASCII letters, digits and underscores passes, since the column
// name is spliced unquoted into ALTER TABLE; "cf_kolor" passes, "cf-Kolor" does not.
bool IsColumnNameText(const wxString& name) {
  if (name.empty()) return false;
  for (wxUniChar c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Flags are written as 1 or 0 and read back through CellNumber as nonzero, so any nonzero stored
// value counts as set.
wxString Flag(bool value) { return value ? "1" : "0"; }

// A definition row as it is loaded, kDefinitionCells cells.
const char kDefinitionColumns[] =
    "id_pola_dodatkowego, grupa, nazwa, klucz_pola, typ_pola, coalesce(opcje,''), wymagane, widoczne_na_liscie, "
    "kolejnosc, aktywne, kolumna";
// FrameData returns one flat array, so this count is the row stride and must match the eleven
// columns listed above.
constexpr size_t kDefinitionCells = 11;

// Empty or unparsable text gives 0, so a NULL flag reads as false and a missing id reads as a new
// definition.
int CellNumber(const wxString& text) {
  long value = 0;
  return text.ToLong(&value, 10) ? static_cast<int>(value) : 0;
}

// The caller must ensure that first + 11 cells exist; the cells are taken in the order of
// kDefinitionColumns.
CustomFieldDefinition DefinitionOfCells(const wxArrayString& cells, size_t first) {
  CustomFieldDefinition d;
  d.id = CellNumber(cells[first]);
  d.grupa = cells[first + 1];
  d.nazwa = cells[first + 2];
  d.klucz_pola = cells[first + 3];
  d.typ_pola = cells[first + 4];
  d.opcje = cells[first + 5];
  d.wymagane = CellNumber(cells[first + 6]) != 0;
  d.widoczne_na_liscie = CellNumber(cells[first + 7]) != 0;
  d.kolejnosc = CellNumber(cells[first + 8]);
  d.aktywne = CellNumber(cells[first + 9]) != 0;
  d.kolumna = cells[first + 10];
  return d;
}

// The values an update may change, as literals of the statement: the key, the
// column and the object type of a saved definition never change.
RowValues DefinitionValues(const CustomFieldDefinition& d) {
  // The keys are column names. MergeDefinition compares these texts three ways and writes them
  // back unchanged as SET assignments.
  return {{"grupa", QuoteSqlLiteral(d.grupa)},
          {"nazwa", QuoteSqlLiteral(d.nazwa)},
          {"typ_pola", QuoteSqlLiteral(d.typ_pola)},
          {"opcje", QuoteSqlLiteral(d.opcje)},
          {"wymagane", Flag(d.wymagane)},
          {"widoczne_na_liscie", Flag(d.widoczne_na_liscie)},
          {"kolejnosc", wxString::Format("%d", d.kolejnosc)},
          {"aktywne", Flag(d.aktywne)}};
}

}  // namespace

// A function-local static, built once; FindCustomFieldType returns indexes into this order. Labels
// are only marked for translation here and translated when shown. Several codes share one SQL
// type.
const std::vector<CustomFieldType>& CustomFieldTypes() {
  static const std::vector<CustomFieldType> types = {
      {"text", wxTRANSLATE("Tekst"), "TEXT"},
      {"multiline", wxTRANSLATE("Tekst wielowierszowy"), "TEXT"},
      {"int", wxTRANSLATE("Liczba całkowita"), "INTEGER"},
      {"decimal", wxTRANSLATE("Liczba dziesiętna"), "REAL"},
      {"bool", wxTRANSLATE("Tak/Nie"), "INTEGER"},
      {"choice", wxTRANSLATE("Lista"), "TEXT"},
      {"color", wxTRANSLATE("Kolor"), "TEXT"},
      {"date", wxTRANSLATE("Data"), "TEXT"},
  };
  return types;
}

// Linear search with an exact, case-sensitive match; -1 for an unknown code.
int FindCustomFieldType(const wxString& code) {
  const auto& types = CustomFieldTypes();
  for (size_t i = 0; i < types.size(); ++i) {
    if (code == types[i].code) return static_cast<int>(i);
  }
  return -1;
}

wxString CustomFieldTypeLabel(const wxString& code) {
  const int index = FindCustomFieldType(code);
  // An unknown code is shown as its raw text rather than hidden.
  return index < 0 ? code : _(CustomFieldTypes()[static_cast<size_t>(index)].label);
}

// Example: "waga (kg)" becomes waga, then one underscore for the space-and-parenthesis run, then
// kg, and the closing parenthesis is trimmed, giving "waga_kg"; "12 cali" becomes "p_12_cali";
// text of symbols only becomes "pole".
wxString MakeFieldKey(const wxString& text) {
  wxString key;
  bool lastWasSeparator = false;
  for (wxUniChar c : text) {
    // Letters as a search folds them; whatever is not then ASCII separates.
    const wchar_t folded = veldrix::FoldSearchChar(static_cast<wchar_t>(c.GetValue()));
    if ((folded >= L'a' && folded <= L'z') || (folded >= L'0' && folded <= L'9')) {
      key += folded;
      lastWasSeparator = false;
    } else {
      // No leading underscore, and a run of separators yields one underscore.
      if (!lastWasSeparator && !key.empty()) key += '_';
      lastWasSeparator = true;
    }
  }
  while (key.EndsWith("_")) key.RemoveLast();
  if (key.empty()) key = "pole";
  if (key[0] >= '0' && key[0] <= '9') key = "p_" + key;
  if (key.length() > kMaxKeyLength) key.Truncate(kMaxKeyLength);
  return key;
}

// Splits on newlines and semicolons, and wxTOKEN_STRTOK drops the empty pieces; each piece is
// trimmed of spaces, tabs and CRs, and blank ones are skipped. Example: "a; b;;\n c " gives
// "a\nb\nc".
wxString NormalizeFieldOptions(const wxString& text) {
  wxArrayString kept;
  wxStringTokenizer pieces(text, "\n;", wxTOKEN_STRTOK);
  while (pieces.HasMoreTokens()) {
    wxString piece = pieces.GetNextToken();
    const wxString blanks = " \t\r";
    const size_t first = piece.find_first_not_of(blanks);
    if (first == wxString::npos) continue;
    piece = piece.Mid(first, piece.find_last_not_of(blanks) - first + 1);
    kept.Add(piece);
  }
  return wxJoin(kept, '\n', 0);
}

// When nothing is left after tidying, two placeholder options are returned, so the list is never
// empty.
wxArrayString FieldOptionsList(const wxString& text) {
  wxArrayString options;
  const wxString normalized = NormalizeFieldOptions(text);
  if (!normalized.empty()) options = wxSplit(normalized, '\n', 0);
  if (options.empty()) {
    options.Add(_("Opcja 1"));
    options.Add(_("Opcja 2"));
  }
  return options;
}

// A 48-character key gives a 51-character column name.
wxString FieldColumnName(const wxString& key) { return "cf_" + key; }

// A three-way merge per editable member: the typed value wins only where it differs from what the
// editor showed, otherwise the loaded value stays. Example: shown nazwa "A", loaded "B": typed "A"
// keeps "B", typed "C" gives "C". The id, the key and the column come from loaded only.
CustomFieldDefinition DefinitionEditsOver(const CustomFieldDefinition& loaded, const CustomFieldDefinition& shown,
                                          const CustomFieldDefinition& typed) {
  CustomFieldDefinition edited = loaded;
  const auto take = [&](auto member) {
    if (typed.*member != shown.*member) edited.*member = typed.*member;
  };
  take(&CustomFieldDefinition::grupa);
  take(&CustomFieldDefinition::nazwa);
  take(&CustomFieldDefinition::typ_pola);
  take(&CustomFieldDefinition::opcje);
  take(&CustomFieldDefinition::wymagane);
  take(&CustomFieldDefinition::widoczne_na_liscie);
  take(&CustomFieldDefinition::kolejnosc);
  take(&CustomFieldDefinition::aktywne);
  return edited;
}

CustomFieldStore::CustomFieldStore(SQLData& db, const wxString& objectType, bool articleTable,
                                   const wxString& valueTable)
    : db_(db), objectType_(objectType), articleTable_(articleTable), valueTable_(valueTable) {}

// Returns false only when the database is closed or a read failed; true means *present holds the
// answer. A missing definition table answers true with *present false.
bool CustomFieldStore::CheckTables(bool* present) {
  *present = false;
  if (!db_.IsOpen()) return false;
  // ColumnExists answers false for a read that failed too, which only the error state tells.
  const auto has = [this](const wxString& table, const char* column, bool* found) {
    *found = db_.ColumnExists(table, column);
    return !db_.errorFlag;
  };
  bool found = false;
  if (!has(kDefinitionTable, "id_pola_dodatkowego", &found)) return false;
  if (!found) return true;
  // For articles, *present is whether the article value table has its id_artykulu column.
  if (articleTable_) return has(kArticleValueTable, "id_artykulu", present);
  return valueTable_.empty() || has(valueTable_, "wartosc", present);
}

// Only active definitions, grouped and ordered for display; the loop stops before an incomplete
// trailing row.
std::vector<CustomFieldDefinition> CustomFieldStore::LoadDefinitions() {
  const wxArrayString cells = db_.FrameData(wxString("SELECT ") + kDefinitionColumns + " FROM " + kDefinitionTable +
                                            " WHERE typ_obiektu=" + QuoteSqlLiteral(objectType_) + " AND aktywne=1 " +
                                            "ORDER BY grupa, kolejnosc, nazwa");
  std::vector<CustomFieldDefinition> definitions;
  for (size_t row = 0; row + kDefinitionCells <= cells.size(); row += kDefinitionCells) {
    definitions.push_back(DefinitionOfCells(cells, row));
  }
  return definitions;
}

// Also answers true when the check itself fails, with *error set, so a failed check blocks the
// save as a taken key would; callers tell them apart by the error text. A positive exceptId leaves
// the edited definition out.
bool CustomFieldStore::KeyInUse(const wxString& key, int exceptId, wxString* error) {
  wxString sql = wxString("SELECT id_pola_dodatkowego FROM ") + kDefinitionTable +
                 " WHERE typ_obiektu=" + QuoteSqlLiteral(objectType_) + " AND klucz_pola=" + QuoteSqlLiteral(key);
  if (exceptId > 0) sql += wxString::Format(" AND id_pola_dodatkowego<>%d", exceptId);
  bool found = false;
  if (db_.IsExistsData(sql, &found)) return found;
  if (error) {
    *error = ReadFailureText(db_, veldrix::FailureText(_("Nie udało się sprawdzić, czy klucz techniczny jest wolny; "
                                                         "definicja nie została zapisana. Spróbuj ponownie."),
                                                       db_.ErrorReason()));
  }
  return true;
}

wxString CustomFieldStore::ValueColumnType(const wxString& typeCode) const {
  const int index = FindCustomFieldType(typeCode);
  // An unknown type code gets a TEXT column.
  const wxString type = index < 0 ? wxString("TEXT") : wxString(CustomFieldTypes()[static_cast<size_t>(index)].sqlType);
  // PostgreSQL's REAL keeps only six digits; a decimal field needs a double.
  if (type == "REAL" && db_.GetEngine().IsSameAs("PostgreSQL", false)) return "DOUBLE PRECISION";
  return type;
}

// Only the article table gets per-field columns. An existing column is reused, so saving a
// definition again adds nothing.
bool CustomFieldStore::EnsureValueColumn(const CustomFieldDefinition& definition, wxString* error) {
  if (!articleTable_) return true;
  if (IsColumnNameText(definition.kolumna) && db_.ColumnExists(kArticleValueTable, definition.kolumna)) return true;
  return AddValueColumn(definition, error);
}

// Success here is InsertData returning exactly 0.
bool CustomFieldStore::AddValueColumn(const CustomFieldDefinition& definition, wxString* error) {
  if (!IsColumnNameText(definition.kolumna)) {
    if (error) *error = NotSavedText("Invalid column name: " + definition.kolumna);
    return false;
  }
  wxString reason;
  if (db_.InsertData(reason, wxString("ALTER TABLE ") + kArticleValueTable + " ADD COLUMN " + definition.kolumna +
                                 " " + ValueColumnType(definition.typ_pola)) == 0) {
    return true;
  }
  // Another program may have added the same column between the check and the
  // statement; the column is then there and the definition can be saved.
  if (db_.ColumnExists(kArticleValueTable, definition.kolumna)) return true;
  if (error) *error = NotSaved(db_, reason);
  return false;
}

// Three paths: a saved definition with its loaded copy is merged under a lock; a saved one without
// it has every editable column overwritten; an id of 0 is inserted with its key, column and object
// type. *conflict is reset first, and *lost is filled only for an insert whose connection failure
// is Unknown.
bool CustomFieldStore::SaveDefinition(const CustomFieldDefinition& d, wxString* error,
                                      const CustomFieldDefinition* loaded, bool* conflict, CustomFieldLostSave* lost) {
  if (conflict) *conflict = false;
  if (d.id > 0 && loaded) return MergeDefinition(d, *loaded, error, conflict);
  wxString sql;
  if (d.id > 0) {
    sql = wxString("UPDATE ") + kDefinitionTable + " SET grupa=" + QuoteSqlLiteral(d.grupa) +
          ", nazwa=" + QuoteSqlLiteral(d.nazwa) + ", typ_pola=" + QuoteSqlLiteral(d.typ_pola) +
          ", opcje=" + QuoteSqlLiteral(d.opcje) + ", wymagane=" + Flag(d.wymagane) +
          ", widoczne_na_liscie=" + Flag(d.widoczne_na_liscie) + wxString::Format(", kolejnosc=%d", d.kolejnosc) +
          ", aktywne=" + Flag(d.aktywne) + wxString::Format(" WHERE id_pola_dodatkowego=%d", d.id);
  } else {
    sql = wxString("INSERT INTO ") + kDefinitionTable +
          " (typ_obiektu, grupa, nazwa, klucz_pola, typ_pola, opcje, wymagane, widoczne_na_liscie, kolejnosc, "
          "aktywne, kolumna) VALUES (" +
          QuoteSqlLiteral(objectType_) + ", " + QuoteSqlLiteral(d.grupa) + ", " + QuoteSqlLiteral(d.nazwa) + ", " +
          QuoteSqlLiteral(d.klucz_pola) + ", " + QuoteSqlLiteral(d.typ_pola) + ", " + QuoteSqlLiteral(d.opcje) +
          ", " + Flag(d.wymagane) + ", " + Flag(d.widoczne_na_liscie) + wxString::Format(", %d, ", d.kolejnosc) +
          Flag(d.aktywne) + ", " + QuoteSqlLiteral(d.kolumna) + ")";
  }
  // In a transaction of its own, so that a commit whose answer is lost can be asked
  // about by its key, and its row found by the id the insert got.
  long newId = 0;
  // newId keeps whatever InsertData returned, even after a failure; a negative value is stored as
  // 0, meaning no row id is known.
  if (db_.RunTransaction([&] { return (newId = db_.InsertData(sql)) >= 0; })) return true;
  if (error) *error = NotSaved(db_, db_.ErrorReason());
  if (d.id == 0 && lost && db_.LastConnectionFailure() == ConnectionFailure::Unknown) {
    *lost = CustomFieldLostSave{d, std::max(newId, 0L), db_.LostCommitKey(), db_.ErrorReason()};
  }
  return false;
}

// With no row id known, the check reports that it answered and that the row is not stored;
// otherwise the inserted id is looked up.
LostSaveFate CustomFieldStore::LearnLostSave(const CustomFieldLostSave& lost) {
  return ::LearnLostSave(db_, lost.key, [&](bool* stored) {
    *stored = false;
    return lost.insertedId <= 0 ||
           db_.IsExistsData(wxString::Format("SELECT 1 FROM %s WHERE id_pola_dodatkowego=%ld", kDefinitionTable,
                                             lost.insertedId),
                            stored);
  });
}

// Inside one transaction: the row is read under lock, then loaded, d and the current row are
// merged as base, mine and theirs. Only the columns the merge marks as written are updated, and no
// changes commits without any UPDATE.
bool CustomFieldStore::MergeDefinition(const CustomFieldDefinition& d, const CustomFieldDefinition& loaded,
                                       wxString* error, bool* conflict) {
  wxString refused;
  const bool saved = db_.RunTransaction([&] {
    // Cleared at the start of the body, so refused holds only a refusal from the body's latest
    // run.
    refused.clear();
    // Locked until the save ends: no other workstation writes the definition
    // between this comparison and the update.
    const wxString where = wxString::Format("id_pola_dodatkowego=%d", d.id);
    const wxArrayString cells =
        db_.FrameData(LockedSelectStatement(db_.GetEngine(), kDefinitionColumns, kDefinitionTable, where));
    if (db_.errorFlag) return false;
    RowMerge merge;
    if (cells.size() >= kDefinitionCells) {
      merge = MergeRow(DefinitionValues(loaded), DefinitionValues(d), DefinitionValues(DefinitionOfCells(cells, 0)));
    }
    // A row deleted by hand meanwhile is as much in the way as a changed one.
    if (cells.size() < kDefinitionCells || merge.HasConflict()) {
      if (conflict) *conflict = true;
      refused = _("Ta definicja została zmieniona przez innego użytkownika.");
      return false;
    }
    wxString assignments;
    for (const wxString& column : merge.written) {
      assignments += (assignments.empty() ? "" : ", ") + column + "=" + merge.merged[column];
    }
    const wxString update = wxString("UPDATE ") + kDefinitionTable + " SET " + assignments + " WHERE " + where;
    wxString reason;
    return assignments.empty() || db_.InsertData(reason, update) == 0;
  });
  // A refusal text takes precedence over the database's error.
  if (!saved && error) *error = refused.empty() ? NotSaved(db_, db_.ErrorReason()) : refused;
  return saved;
}

// The row and any article column stay; aktywne=0 removes it from LoadDefinitions. Any non-negative
// InsertData result counts as done.
bool CustomFieldStore::Deactivate(int id, wxString* error) {
  wxString reason;
  if (db_.InsertData(reason, wxString::Format("UPDATE %s SET aktywne=0 WHERE id_pola_dodatkowego=%d",
                                              kDefinitionTable, id)) < 0) {
    if (error) {
      *error = SaveFailureText(db_, veldrix::FailureText(_("Definicja pola nie została wyłączona. Spróbuj ponownie; "
                                                           "jeśli błąd się powtarza, przekaż poniższy opis "
                                                           "administratorowi."),
                                                         reason));
    }
    return false;
  }
  return true;
}
