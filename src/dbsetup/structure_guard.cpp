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
  wxString table, column;
  if (name.empty() && AddedColumn(sql, &table, &column) && Holds(made_, table)) {
    added_[table.Lower()].Add(column.Lower());
  }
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
    wxArrayString& columns = columns_[name.Lower()];
    for (const wxString& each : CreatedTableColumns(sql)) columns.Add(each.Lower());
  }
  return GuardedCreate(sql, fresh, tableDefault_);
}

bool StructureGuard::BeforeSend(SQLData* db, wxString* error) {
  sentAfter_.clear();
  if (!mysql_ || lastNoted_.empty() || session_.empty() || withoutQueryIds_) return true;
  wxArrayString id;
  if (CheckedRead(db, error, [&] {
        id = db->FrameData("select query_id from information_schema.processlist where id=connection_id()");
      })) {
    if (!id.empty() && id[0].IsNumber()) sentAfter_ = id[0];
    return true;
  }
  if (db->LastConnectionFailure() == ConnectionFailure::None) {
    // MySQL lists no query ids: there the columns alone tell the run's tables.
    AppendDbLog("Create: the server tells no query ids: " + *error);
    withoutQueryIds_ = true;
    error->clear();
    db->ClearError();
    return true;
  }
  Forget(lastNoted_);  // never sent
  return false;
}

void StructureGuard::Failed(const SQLData& db) {
  // Refused by the server, it made nothing; with its answer lost (inside the run's
  // transaction too: on MySQL the CREATE committed itself) it may have.
  if (lastNoted_.empty()) return;
  if (db.LastConnectionFailure() != ConnectionFailure::None) {
    lost_ = lastNoted_;
  } else {
    Forget(lastNoted_);
  }
}

void StructureGuard::Forget(const wxString& name) {
  made_.Remove(name);
  if (Holds(views_, name)) views_.Remove(name);
  lastNoted_.clear();
}

void StructureGuard::Kept(const wxString& table) {
  if (record_ && !Holds(kept_, table)) kept_.Add(table);
}

void StructureGuard::CommitFailed(const SQLData& db) {
  commitLost_ = db.LastConnectionFailure() == ConnectionFailure::Unknown;
}

bool StructureGuard::SessionSettled(SQLData& db, bool* neverStarted) const {
  *neverStarted = false;
  if (session_.empty()) return false;
  bool queryIds = mysql_ && !withoutQueryIds_;
  // Idle for a while: a statement that has just reached the server shows its
  // session idle only until the server reads it.
  const auto idleLongEnough = std::chrono::milliseconds(500);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SQLData::ScreenWaits().answerMs);
  std::chrono::steady_clock::time_point idleSince{};
  for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
    const wxString sql =
        !mysql_ ? "select state from pg_stat_activity where pid=" + session_
                : wxString("select command") + (queryIds ? ", query_id" : "") +
                      " from information_schema.processlist where id=" + session_;
    wxArrayString state;
    if (!CheckedRead(&db, nullptr, [&] { state = db.FrameData(sql); })) {
      // MySQL lists no query ids: its command alone tells an idle session.
      if (!queryIds || db.LastConnectionFailure() != ConnectionFailure::None) return false;
      queryIds = false;
      db.ClearError();
      continue;
    }
    if (state.empty()) return true;
    const bool idle = mysql_ ? state[0] == "Sleep" : state[0].StartsWith("idle");
    if (!idle) {
      idleSince = {};
    } else if (idleSince == std::chrono::steady_clock::time_point{}) {
      idleSince = now;
    } else if (now - idleSince >= idleLongEnough) {
      // Nothing ran on it since the read just before the statement went: the
      // statement has not reached it, but the network may still bring it. Ended, the
      // session never runs it; one that will not end concludes nothing.
      *neverStarted = queryIds && !sentAfter_.empty() && state.size() > 1 && state[1] == sentAfter_;
      wxString failure;
      if (*neverStarted && db.InsertData(failure, "KILL CONNECTION " + session_) < 0) {
        AppendDbLog("Create rollback: cannot end the run's session: " + failure);
        *neverStarted = false;
      }
      return true;
    }
    wxMilliSleep(100);
  }
  return false;
}

StructureGuard::Drop StructureGuard::DropOwnTable(SQLData& db, const wxString& schema, const wxString& name,
                                                  wxString* failure) const {
  const wxString table = schema + QuoteIdentifier(name, engine_);
  // Locked, no other session can drop it and make another between the look and the
  // drop (on MySQL every DDL commits at once, so no transaction holds it there).
  if (!mysql_) db.StartTransaction();
  wxString lockFailure;
  const bool locked =
      db.InsertData(lockFailure, mysql_ ? "LOCK TABLES " + table + " WRITE"
                                        : "LOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE") >= 0;
  if (!mysql_ && !locked) db.RollbackTransaction();
  const wxString sql = "select column_name from information_schema.columns where table_schema=" +
                       (mysql_ ? wxString("database()") : QuoteSqlLiteral(schema_)) +
                       " and table_name=" + QuoteSqlLiteral(name);
  wxArrayString found;
  Drop outcome = Drop::Failed;
  if (CheckedRead(&db, failure, [&] { found = db.FrameData(sql); })) {
    const auto expected = columns_.find(name.Lower());
    const auto added = added_.find(name.Lower());
    bool own = expected != columns_.end() && !expected->second.empty();
    for (size_t i = 0; own && i < expected->second.size(); ++i) {
      own = found.Index(expected->second[i], false) != wxNOT_FOUND;
    }
    for (size_t i = 0; own && i < found.size(); ++i) {
      own = expected->second.Index(found[i], false) != wxNOT_FOUND ||
            (added != added_.end() && added->second.Index(found[i], false) != wxNOT_FOUND);
    }
    if (found.empty()) {
      outcome = Drop::Gone;
    } else if (!own) {
      outcome = Drop::Foreign;
    } else if (db.InsertData(*failure, "DROP TABLE " + table) >= 0) {
      outcome = Drop::Dropped;
    }
  }
  if (locked && mysql_) {
    wxString ignored;
    db.InsertData(ignored, "UNLOCK TABLES");
  } else if (locked && outcome == Drop::Dropped) {
    db.errorFlag = false;
    db.CommitTransaction();
    if (db.errorFlag) {
      *failure = db.lastError;
      outcome = Drop::Failed;
      db.RollbackTransaction();
    }
  } else if (locked) {
    db.RollbackTransaction();
  }
  return outcome;
}

wxString StructureGuard::Undo(const wxString& database, bool runConnectionLost, wxString* dropFailure) {
  leftEmpty_ = false;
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
  if (left.empty() && runConnectionLost) {
    // Nothing to drop, only a look at what stands there: not worth a long wait for a
    // server that may be out of reach, as the run's lost connection suggests.
    ServerWaits glance = SQLData::ScreenWaits();
    glance.connectSeconds = 2;
    glance.answerMs = 2000;
    glance.rowLockMs = 1000;  // below the answer bound, as every connection's
    db.SetServerWaits(glance);
  }
  const bool open = !made_.empty() && db.IniciujBazeDanych();
  if (!made_.empty() && !open) {
    AppendDbLog("Create rollback: cannot connect to look at what the run made: " + db.lastError);
    if (dropFailure && !left.empty()) *dropFailure = db.ErrorReason();
  }
  bool neverStarted = false;
  // With nothing left to drop no COMMIT of the run was lost: nothing of it can
  // still appear, whatever its session still runs.
  const bool settled = left.empty() || (open && SessionSettled(db, &neverStarted));
  if (!settled) AppendDbLog("Create rollback: the run's session may still be running a statement");
  wxArrayString foreign;
  // What the lost statement would have made is not the run's; a view of its name
  // may be another's too, which no column tells.
  if (!lost_.empty() && (neverStarted || Holds(views_, lost_)) && Holds(left, lost_)) {
    AppendDbLog("Create rollback: '" + lost_ + "' is not taken for the run's");
    left.Remove(lost_);
  }
  // On PostgreSQL in the schema the run made it in: a bare name it no longer holds
  // would be found further along the search path, in a table that was never the run's.
  const wxString schema = mysql_ || schema_.empty() ? wxString() : QuoteIdentifier(schema_, engine_) + ".";
  for (bool dropped = open && (mysql_ || !schema.empty()); dropped && !left.empty();) {
    dropped = false;
    wxArrayString still;
    for (const wxString& name : left) {
      wxString failure;
      Drop outcome = Drop::Failed;
      // A table whose CREATE MySQL answered is the run's (it committed at once),
      // whatever the run's later steps changed in it: only the columns of one
      // whose answer was lost, or made under an uncommitted CREATE, tell.
      const bool answered = Holds(views_, name) || (mysql_ && name != lost_);
      const wxString drop = Holds(views_, name) ? "DROP VIEW IF EXISTS " : "DROP TABLE IF EXISTS ";
      if (!answered) {
        outcome = DropOwnTable(db, schema, name, &failure);
      } else if (db.InsertData(failure, drop + schema + QuoteIdentifier(name, engine_)) >= 0) {
        outcome = Drop::Dropped;
      }
      if (outcome == Drop::Failed) {
        AppendDbLog("Create rollback: cannot drop '" + name + "': " + failure);
        still.Add(name);
        if (dropFailure) *dropFailure = failure;
        continue;
      }
      dropped = true;
      if (outcome == Drop::Dropped) AppendDbLog("Create rollback: dropped '" + name + "'");
      if (outcome == Drop::Foreign) AppendDbLog("Create rollback: left '" + name + "', whose columns are not the run's");
    }
    left = still;
  }
  // Whatever stands under a name the run noted and did not drop is not the run's.
  DatabaseObjects now;
  wxString failure;
  if (open && ReadDatabaseObjects(&db, &now, &failure)) {
    for (const wxString& name : made_) {
      if (!Holds(left, name) && (now.count(name) > 0 || now.count(name.Lower()) > 0)) foreign.Add(name);
    }
    leftEmpty_ = settled && now.empty();
  } else if (open) {
    AppendDbLog("Create rollback: cannot read what the database holds: " + failure);
  }
  db.ZamknijBazeDanych();

  wxString lead;
  if (!settled) {
    wxArrayString mayStay;
    for (const wxString& name : made_) {
      if (!Holds(foreign, name)) mayStay.Add(name);
    }
    lead = wxString::Format(_("Nie utworzono struktury programu, a serwer mógł jeszcze wykonywać polecenie tej "
                              "próby, więc w bazie mogą zostać lub jeszcze się pojawić: %s. Sprawdź bazę za chwilę, "
                              "usuń je (DROP TABLE, DROP VIEW) albo całą bazę i uruchom „Utwórz” ponownie."),
                            JoinNames(mayStay));
  } else if (!left.empty()) {
    lead = wxString::Format(_("Nie utworzono struktury programu, a tabel i widoków, które ta próba utworzyła lub "
                              "mogła utworzyć, nie udało się usunąć, więc mogą zostać w bazie: %s. Usuń je (DROP "
                              "TABLE, DROP VIEW) albo całą bazę i uruchom „Utwórz” ponownie."),
                            JoinNames(left));
  } else if (!made_.empty()) {
    lead = _("Nie utworzono struktury programu; w bazie nie została żadna tabela ani widok z tej próby. Usuń "
             "przyczynę błędu opisaną niżej i uruchom „Utwórz” ponownie.");
  } else {
    lead = _("Nie utworzono struktury programu.");
  }
  if (!foreign.empty()) {
    lead += " " + wxString::Format(_("Pod nazwami tabel programu są w bazie obiekty, których ta próba nie "
                                     "utworzyła albo nie może rozpoznać jako swoich: %s; zostały bez zmian, bo mogą "
                                     "należeć do innego programu lub stanowiska. Jeśli nie są potrzebne, usuń je albo "
                                     "wybierz inną bazę i uruchom „Utwórz” ponownie."),
                                   JoinNames(foreign));
  }
  if (!kept_.empty()) {
    lead += " " + wxString::Format(_("Tabele programu, które baza miała przed tą próbą (%s), zostały bez zmian; "
                                     "„Utwórz” uruchomione ponownie dokończy przy nich strukturę programu."),
                                   JoinNames(kept_));
  }
  return lead;
}
