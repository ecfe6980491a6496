#include "dbsetup/structure_guard.h"

#include "app/common/i18n.h"
#include "dbsetup/append_db_log.h"
#include "dbsetup/schema_checks.h"
#include "sqldata/sql_data.h"
#include "sqldata/sql_literals.h"

#include <wx/utils.h>

#include <chrono>

namespace {

bool IsBlank(wxUniChar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool Holds(const wxArrayString& names, const wxString& name) { return names.Index(name, false) != wxNOT_FOUND; }

// The word that starts at *at (blanks before it skipped), a quoted name whole; it
// ends at a blank, "(" or ";". *at is left just past it.
wxString NextWord(const wxString& sql, size_t* at) {
  size_t i = *at;
  while (i < sql.length() && IsBlank(sql[i])) ++i;
  const size_t start = i;
  while (i < sql.length() && !IsBlank(sql[i]) && sql[i] != '(' && sql[i] != ';') {
    if (sql[i] == '`' || sql[i] == '"') {
      const wxUniChar quote = sql[i];
      for (++i; i < sql.length() && sql[i] != quote; ++i) {
      }
    }
    if (i < sql.length()) ++i;
  }
  *at = i;
  return sql.Mid(start, i - start);
}

// The index just past the ")" that closes the "(" at open; quoted texts and
// names are passed over whole. npos when it is never closed.
size_t PastClosingParen(const wxString& sql, size_t open) {
  int depth = 0;
  for (size_t i = open; i < sql.length(); ++i) {
    const wxUniChar c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      for (++i; i < sql.length() && sql[i] != c; ++i) {
        if (c == '\'' && sql[i] == '\\') ++i;
      }
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return wxString::npos;
}

}  // namespace

wxString CreatedObjectName(const wxString& sql, bool* view, size_t* columnsEnd, wxString* plain) {
  if (view) *view = false;
  if (columnsEnd) *columnsEnd = wxString::npos;
  size_t at = 0;
  if (NextWord(sql, &at).CmpNoCase("create") != 0) return wxString();
  // Between CREATE and TABLE or VIEW: OR REPLACE, a view's ALGORITHM, DEFINER and
  // SQL SECURITY clauses.
  size_t from = at;
  size_t orFrom = wxString::npos;
  size_t orTo = wxString::npos;
  wxString word = NextWord(sql, &at);
  for (int skipped = 0; !word.empty() && word.CmpNoCase("table") != 0 && word.CmpNoCase("view") != 0; ++skipped) {
    if (skipped == 8 || word.CmpNoCase("temporary") == 0) return wxString();
    if (word.CmpNoCase("or") == 0) orFrom = from;
    if (word.CmpNoCase("replace") == 0 && orFrom != wxString::npos) orTo = at;
    from = at;
    word = NextWord(sql, &at);
  }
  if (word.empty()) return wxString();
  const bool isView = word.CmpNoCase("view") == 0;
  size_t afterName = at;
  wxString name = NextWord(sql, &afterName);
  size_t ifTo = at;
  if (name.CmpNoCase("if") == 0) {
    if (NextWord(sql, &afterName).CmpNoCase("not") != 0 || NextWord(sql, &afterName).CmpNoCase("exists") != 0) {
      return wxString();
    }
    ifTo = afterName;
    name = NextWord(sql, &afterName);
  }
  name = CleanSqlIdentifier(name);
  if (name.empty() || name.Contains(".")) return wxString();
  if (view) *view = isView;
  if (plain) {
    *plain = sql.Left(at) + sql.Mid(ifTo);
    if (orTo != wxString::npos) *plain = plain->Left(orFrom) + plain->Mid(orTo);
  }
  while (afterName < sql.length() && IsBlank(sql[afterName])) ++afterName;
  if (!isView && columnsEnd && afterName < sql.length() && sql[afterName] == '(') {
    *columnsEnd = PastClosingParen(sql, afterName);
  }
  return name;
}

wxArrayString CreatedTableColumns(const wxString& sql) {
  wxArrayString columns;
  bool view = false;
  size_t end = wxString::npos;
  if (CreatedObjectName(sql, &view, &end).empty() || view || end == wxString::npos) return columns;
  const size_t open = sql.find('(');
  if (open == wxString::npos || PastClosingParen(sql, open) != end) return columns;
  static const char* const constraints[] = {"constraint", "primary", "unique", "foreign", "check",
                                            "key",        "index",   "fulltext", "spatial", "exclude"};
  size_t from = open + 1;
  int depth = 0;
  for (size_t i = from; i < end; ++i) {
    const wxUniChar c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      for (++i; i < end && sql[i] != c; ++i) {
      }
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && depth > 0 && i + 1 < end) --depth;
    if ((c != ',' || depth > 0) && i + 1 < end) continue;
    const wxString element = sql.Mid(from, i - from);
    from = i + 1;
    size_t at = 0;
    const wxString word = NextWord(element, &at);
    bool constraint = false;
    for (const char* keyword : constraints) constraint = constraint || word.CmpNoCase(keyword) == 0;
    const wxString name = CleanSqlIdentifier(word);
    if (!constraint && !name.empty()) columns.Add(name);
  }
  return columns;
}

wxString GuardedCreate(const wxString& sql, bool fresh, const wxString& tableOption) {
  wxString plain;
  if (CreatedObjectName(sql, nullptr, nullptr, &plain).empty()) return sql;
  const wxString text = fresh ? plain : sql;
  bool view = false;
  size_t end = wxString::npos;
  CreatedObjectName(text, &view, &end);
  if (view || tableOption.empty() || end == wxString::npos) return text;
  // A character set or a collation of its own is the statement's choice; utf8mb4
  // beside another's collation would fail it.
  const wxString options = text.Mid(end).Lower();
  if (options.Contains("charset") || options.Contains("character set") || options.Contains("collate")) return text;
  return text.Left(end) + tableOption + text.Mid(end);
}

bool StructureGuard::Begin(SQLData* db, const DatabaseObjects* before, wxString* error) {
  *this = StructureGuard();
  if (!db) return true;
  engine_ = db->GetEngine();
  mysql_ = SameEngine(engine_, "MySQL");
  record_ = before && (mysql_ || SameEngine(engine_, "PostgreSQL"));
  if (record_) before_ = *before;
  if (!mysql_) return true;
  wxArrayString charset;
  if (!CheckedRead(db, error, [&] { charset = db->FrameData("select @@character_set_database"); })) return false;
  // Any default but utf8mb4 (latin1, a server's old default, above all) would
  // refuse or mangle Polish letters; a utf8mb4 one keeps its collation.
  if (charset.empty() || charset[0].CmpNoCase("utf8mb4") != 0) tableDefault_ = " DEFAULT CHARSET=utf8mb4";
  return true;
}

bool StructureGuard::NoteSession(SQLData* db, wxString* error) {
  if (!record_) return true;
  wxArrayString id;
  const wxString sql = mysql_ ? "select connection_id()" : "select pg_backend_pid(), current_schema()";
  if (!CheckedRead(db, error, [&] { id = db->FrameData(sql); })) {
    AppendDbLog("Create: cannot read the run's session id: " + *error);
    return false;
  }
  if (!id.empty() && id[0].IsNumber()) session_ = id[0];
  if (!mysql_ && id.size() > 1) schema_ = id[1];
  return true;
}

wxString StructureGuard::Prepare(const wxString& sql) {
  lastNoted_.clear();
  if (!mysql_ && !record_) return sql;
  bool view = false;
  const wxString name = CreatedObjectName(sql, &view);
  if (name.empty()) return sql;
  // Noted before it runs: a statement whose answer is lost may have made it. It
  // runs as a plain CREATE then, so one that another session made meanwhile (and
  // committed, on PostgreSQL) fails the run rather than being taken for this run's
  // and dropped by Undo. Found as written too: a quoted name may keep its capitals.
  const bool there = before_.count(name) > 0 || before_.count(name.Lower()) > 0;
  const bool fresh = record_ && !there && !Holds(made_, name);
  if (fresh) {
    made_.Add(name);
    if (view) views_.Add(name);
    lastNoted_ = name;
  }
  return GuardedCreate(sql, fresh, tableDefault_);
}

void StructureGuard::Failed(const SQLData& db) {
  // Refused by the server, it made nothing; with its answer lost (inside the run's
  // transaction too: on MySQL the CREATE committed itself) it may have.
  if (lastNoted_.empty() || db.LastConnectionFailure() != ConnectionFailure::None) return;
  made_.Remove(lastNoted_);
  if (Holds(views_, lastNoted_)) views_.Remove(lastNoted_);
  lastNoted_.clear();
}

void StructureGuard::Kept(const wxString& table) {
  if (record_ && !Holds(kept_, table)) kept_.Add(table);
}

void StructureGuard::CommitFailed(const SQLData& db) {
  commitLost_ = db.LastConnectionFailure() == ConnectionFailure::Unknown;
}

bool StructureGuard::SessionSettled(SQLData& db) const {
  if (session_.empty()) return false;
  const wxString sql = mysql_ ? "select command from information_schema.processlist where id=" + session_
                              : "select state from pg_stat_activity where pid=" + session_;
  // Idle for a while: a statement that has just reached the server shows its
  // session idle only until the server reads it.
  const auto idleLongEnough = std::chrono::milliseconds(500);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SQLData::ScreenWaits().answerMs);
  std::chrono::steady_clock::time_point idleSince{};
  for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
    wxArrayString state;
    if (!CheckedRead(&db, nullptr, [&] { state = db.FrameData(sql); })) return false;
    if (state.empty()) return true;
    const bool idle = mysql_ ? state[0] == "Sleep" : state[0].StartsWith("idle");
    if (!idle) {
      idleSince = {};
    } else if (idleSince == std::chrono::steady_clock::time_point{}) {
      idleSince = now;
    } else if (now - idleSince >= idleLongEnough) {
      return true;
    }
    wxMilliSleep(100);
  }
  return false;
}

wxString StructureGuard::Undo(const wxString& database, wxString* dropFailure) {
  if (!record_ || (made_.empty() && kept_.empty())) return wxString();
  wxArrayString left;
  // On PostgreSQL the rollback took back what a failed run made, unless its
  // commit's answer was lost: a table of such a name now is another session's.
  if (mysql_ || commitLost_) {
    for (size_t i = made_.size(); i-- > 0;) {
      if (Holds(views_, made_[i])) left.Add(made_[i]);
    }
    for (size_t i = made_.size(); i-- > 0;) {
      if (!Holds(views_, made_[i])) left.Add(made_[i]);
    }
  }
  // A connection of its own, bounded as a screen's (SQLData's default): the run's
  // may be lost or held by a statement it gave up, and a server that stopped
  // answering must not hold the end of the run.
  SQLData db(database);
  if (!left.empty() && !db.IniciujBazeDanych()) {
    AppendDbLog("Create rollback: cannot connect to drop what the run made: " + db.lastError);
    if (dropFailure) *dropFailure = db.ErrorReason();
  }
  const bool settled = !db.IsOpen() || SessionSettled(db);
  if (!settled) AppendDbLog("Create rollback: the run's session may still be running a statement");
  // IF EXISTS: a statement whose answer was lost may have made its object or not;
  // either way the drop's answer proves it gone. On PostgreSQL in the schema the
  // run made it in: a bare name it no longer holds would be found further along
  // the search path, in a table that was never the run's.
  const wxString schema = mysql_ || schema_.empty() ? wxString() : QuoteIdentifier(schema_, engine_) + ".";
  for (bool dropped = db.IsOpen() && (mysql_ || !schema.empty()); dropped && !left.empty();) {
    dropped = false;
    wxArrayString still;
    for (const wxString& name : left) {
      const wxString drop = Holds(views_, name) ? "DROP VIEW IF EXISTS " : "DROP TABLE IF EXISTS ";
      wxString failure;
      if (db.InsertData(failure, drop + schema + QuoteIdentifier(name, engine_)) >= 0) {
        AppendDbLog("Create rollback: dropped '" + name + "' if it was there");
        dropped = true;
      } else {
        AppendDbLog("Create rollback: cannot drop '" + name + "': " + failure);
        still.Add(name);
        if (dropFailure) *dropFailure = failure;
      }
    }
    left = still;
  }
  db.ZamknijBazeDanych();

  wxString lead;
  if (!settled) {
    lead = wxString::Format(_("Nie utworzono struktury programu, a serwer mógł jeszcze wykonywać polecenie tej "
                              "próby, więc w bazie mogą zostać lub jeszcze się pojawić: %s. Sprawdź bazę za chwilę, "
                              "usuń je (DROP TABLE, DROP VIEW) albo całą bazę i uruchom „Utwórz” ponownie."),
                            JoinNames(made_));
  } else if (!left.empty()) {
    lead = wxString::Format(_("Nie utworzono struktury programu, a tabel i widoków, które ta próba utworzyła lub "
                              "mogła utworzyć, nie udało się usunąć, więc mogą zostać w bazie: %s. Usuń je (DROP "
                              "TABLE, DROP VIEW) albo całą bazę i uruchom „Utwórz” ponownie."),
                            JoinNames(left));
  } else if (!made_.empty()) {
    lead = _("Nie utworzono struktury programu; niczego z tej próby nie ma w bazie. Usuń przyczynę błędu opisaną "
             "niżej i uruchom „Utwórz” ponownie.");
  } else {
    lead = _("Nie utworzono struktury programu.");
  }
  if (!kept_.empty()) {
    lead += " " + wxString::Format(_("Tabele programu, które baza miała przed tą próbą (%s), zostały bez zmian; "
                                     "„Utwórz” uruchomione ponownie dokończy przy nich strukturę programu."),
                                   JoinNames(kept_));
  }
  return lead;
}
