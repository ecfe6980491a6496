#include "dbsetup/lock_wait_look.h"

#include "db/db_connection.h"
#include "db/query_result.h"
#include "dbsetup/schema_checks.h"
#include "dbsetup/script_statements.h"
#include "dbsetup/structure_lock.h"
#include "sqldata/sql_data.h"
#include "sqldata/sql_literals.h"

namespace {

// Long enough for a statement that meets no lock to be done; short beside a try.
constexpr auto kLookAfter = std::chrono::milliseconds(400);

bool Read(SQLData& db, const wxString& sql, wxArrayString* cells) {
  return CheckedRead(&db, nullptr, [&] { *cells = db.FrameData(sql); });
}

// The cells of the answer's last set, row after row.
bool Read(IDbConnection& db, const wxString& sql, wxArrayString* cells) {
  cells->Clear();
  DbQueryResult result;
  wxString error;
  if (!db.execute(sql, &result, &error)) return false;
  if (result.resultSets.empty()) return true;
  const DbResultSet& set = result.resultSets.back();
  for (int row = 0; row < set.rowCount; ++row) {
    for (int column = 0; column < static_cast<int>(set.columns.size()); ++column) cells->Add(set.text(row, column));
  }
  return true;
}

void AddHolder(wxString* holders, const wxString& name) {
  if (!name.empty() && !holders->Contains(name)) *holders += (holders->empty() ? "" : "; ") + name;
}

// "`db`.`table`", as InnoDB names a lock's table: the table.
wxString LastNamePart(const wxString& qualified) {
  wxString name = qualified.AfterLast('.');
  if (name.StartsWith("`") && name.EndsWith("`") && name.length() >= 2) name = name.Mid(1, name.length() - 2);
  return name;
}

}  // namespace

LockWaitLook::LockWaitLook(const wxString& engine, std::function<std::shared_ptr<IDbConnection>()> open)
    : engine_(engine), open_(std::move(open)) {}

LockWaitLook::~LockWaitLook() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    finished_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool LockWaitLook::Follow(SQLData& run) {
  wxString sql;
  if (SameEngine(engine_, "PostgreSQL")) {
    sql = "select pg_backend_pid()";
  } else if (SameEngine(engine_, "MySQL")) {
    sql = "select connection_id()";
  } else {
    return false;
  }
  wxArrayString cells;
  if (!Read(run, sql, &cells) || cells.empty()) return false;
  std::lock_guard<std::mutex> guard(lock_);
  session_ = cells[0];
  if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
  return true;
}

unsigned LockWaitLook::TryBegins(const wxString& statement) {
  std::lock_guard<std::mutex> guard(lock_);
  statement_ = statement;
  armed_ = true;
  armedAt_ = std::chrono::steady_clock::now();
  wake_.notify_all();
  return ++try_;
}

void LockWaitLook::TryEnded() {
  std::lock_guard<std::mutex> guard(lock_);
  armed_ = false;
}

bool LockWaitLook::SeenAt(unsigned number, Seen* seen) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (seenAt_ != number || number == 0) return false;
  *seen = seen_;
  return true;
}

void LockWaitLook::Loop() {
  std::shared_ptr<IDbConnection> db;
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    wake_.wait(guard, [this] { return finished_ || armed_; });
    if (finished_) break;
    const unsigned number = try_;
    if (wake_.wait_until(guard, armedAt_ + kLookAfter, [&] { return finished_ || !armed_ || try_ != number; })) {
      if (finished_) break;
      continue;
    }
    const wxString session = session_;
    const wxString statement = statement_;
    armed_ = false;  // one look a try
    guard.unlock();
    if (!db || !db->isConnected()) db = open_();
    Seen seen;
    const bool looked = db && Look(*db, session, statement, &seen);
    guard.lock();
    if (looked) {
      seenAt_ = number;
      seen_ = seen;
    }
  }
  guard.unlock();
  if (db) db->close();
}

bool LockWaitLook::Look(IDbConnection& db, const wxString& session, const wxString& statement, Seen* seen) const {
  long id = 0;
  if (!session.ToLong(&id)) return false;
  wxArrayString cells;
  if (SameEngine(engine_, "PostgreSQL")) {
    // A row's lock is waited for as the holder's transaction, with the row's own
    // lock (its table's) taken first; a table's as that table's.
    const wxString pid = wxString::Format("%ld", id);
    if (!Read(db,
              "select 't', coalesce((select c.relname from pg_locks l join pg_class c on c.oid=l.relation where l.pid=" +
                  pid + " and (not l.granted or l.locktype='tuple') order by l.granted limit 1), ''), '', '' union "
                  "all select 'h', coalesce(host(a.client_addr), ''), coalesce(a.usename, ''), "
                  "coalesce(a.application_name, '') from pg_stat_activity a where a.pid = any(pg_blocking_pids(" +
                  pid + "))",
              &cells)) {
      return false;
    }
    for (size_t i = 0; i + 3 < cells.size(); i += 4) {
      if (cells[i] == "t") {
        seen->table = cells[i + 1];
      } else {
        AddHolder(&seen->holders, SessionName(cells[i + 1], cells[i + 2], cells[i + 3]));
      }
    }
    return true;
  }
  // InnoDB tells a row's lock and its holders (to a login with the PROCESS
  // privilege); the session's state tells a wait for a table's definition or for a
  // lock of the whole server, such as a backup's.
  const wxString where = wxString::Format(" where p.id=%ld", id);
  if (!Read(db,
            "select coalesce(p.state, ''), coalesce(l.lock_table, ''), coalesce(bp.host, ''), coalesce(bp.user, '') "
            "from information_schema.processlist p left join information_schema.innodb_trx t on "
            "t.trx_mysql_thread_id=p.id left join information_schema.innodb_lock_waits w on "
            "w.requesting_trx_id=t.trx_id left join information_schema.innodb_locks l on "
            "l.lock_id=w.requested_lock_id left join information_schema.innodb_trx bt on bt.trx_id=w.blocking_trx_id "
            "left join information_schema.processlist bp on bp.id=bt.trx_mysql_thread_id" +
                where,
            &cells) &&
      !Read(db, "select coalesce(p.state, ''), '', '', '' from information_schema.processlist p" + where, &cells)) {
    return false;
  }
  for (size_t i = 0; i + 3 < cells.size(); i += 4) {
    const wxString state = cells[i].Lower();
    if (!cells[i + 1].empty()) {
      seen->table = LastNamePart(cells[i + 1]);
      AddHolder(&seen->holders, SessionName(cells[i + 2], cells[i + 3]));
    } else if (state.Contains("backup lock") || state.Contains("global read lock") || state.Contains("commit lock")) {
      seen->wholeServer = true;
    } else if (state.Contains("metadata lock")) {
      // The definition of the one table the statement names; of several, none is
      // told. A change of its rows or structure locks the tables its keys refer to
      // (an UPDATE, a DELETE or a change of the structure those that refer to it),
      // and those its triggers touch, too: then none is told. Only a server with the
      // metadata lock plugin tells who holds it.
      const wxString table = OnlyTableOf(statement, engine_);
      const wxString name = QuoteSqlLiteral(table);
      const bool insert = FirstWord(statement).CmpNoCase("insert") == 0;
      const wxString keys = "table_name=" + name + (insert ? wxString() : " or referenced_table_name=" + name);
      wxArrayString related;
      const bool alone =
          !table.empty() &&
          (EffectOf(statement) == StatementEffect::Nothing ||
           (Read(db,
                 "select (select count(*) from information_schema.referential_constraints where "
                 "constraint_schema=database() and (" + keys + ")) + (select count(*) from "
                 "information_schema.triggers where event_object_schema=database() and event_object_table=" + name +
                     ")",
                 &related) &&
            !related.empty() && related[0] == "0"));
      seen->table = alone ? table : wxString();
      wxArrayString holders;
      if (!seen->table.empty() &&
          Read(db,
               "select distinct p.host, p.user from information_schema.metadata_lock_info m join "
               "information_schema.processlist p on p.id=m.thread_id where m.table_schema=database() and "
               "m.table_name=" + QuoteSqlLiteral(seen->table) + " and m.thread_id not in (connection_id(), " + session +
                   ")",
               &holders)) {
        for (size_t h = 0; h + 1 < holders.size(); h += 2) AddHolder(&seen->holders, SessionName(holders[h], holders[h + 1]));
      }
    }
  }
  return true;
}
