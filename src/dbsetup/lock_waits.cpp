#include "dbsetup/lock_waits.h"

#include "app/common/i18n.h"
#include "db/db_connection.h"
#include "dbsetup/append_db_log.h"
#include "dbsetup/schema_checks.h"
#include "dbsetup/script_statements.h"
#include "sqldata/sql_data.h"

#include <wx/utils.h>

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

ServerWaits BesideWaits(const RunWaitBounds& bounds, bool glance) {
  ServerWaits waits = SQLData::ScreenWaits();
  waits.rowLockMs = RunWaitBounds::kTryMs;
  // Its session too may hold the structure lock: the server frees it as the run's.
  waits.idleSessionMs = bounds.idleSeconds * 1000;
  if (glance) {
    // A server out of reach, as a lost connection suggests, is not waited for long.
    waits.connectSeconds = 2;
    waits.answerMs = 2 * RunWaitBounds::kTryMs;
  } else {
    // The structure lock is waited for by the server, within the bound.
    waits.answerMs = std::max(waits.answerMs, (bounds.boundSeconds + 2) * 1000);
  }
  return waits;
}

// PostgreSQL names the table of a row's lock in its error's context (an index's
// entry names the index, not a table).
wxString TableInContext(const wxString& error) {
  if (error.Contains("index tuple")) return wxString();
  const wxString mark = "in relation \"";
  const size_t at = error.find(mark);
  if (at == wxString::npos) return wxString();
  const size_t end = error.find('"', at + mark.length());
  return end == wxString::npos ? wxString() : error.Mid(at + mark.length(), end - at - mark.length());
}

wxString Who(const wxString& holders) { return holders.empty() ? wxString() : " (" + holders + ")"; }

}  // namespace

LockWaits::LockWaits(bool update, const wxString& engine, const wxString& database, const RunWaitBounds& bounds,
                     std::function<bool()> stopped, std::function<void(const wxString&)> waiting)
    : update_(update),
      engine_(engine),
      database_(database),
      bounds_(bounds),
      stopped_(std::move(stopped)),
      waiting_(std::move(waiting)) {}

ServerWaits LockWaits::RunConnection() const {
  // Its statements may rightly run long: its progress shows, no answer bound cuts
  // it. A SQLite file another program holds is waited for as long as any screen
  // waits for it, and the run then told as not done because of that program.
  ServerWaits waits;
  waits.rowLockMs = SameEngine(engine_, "SQLite") ? SQLData::ScreenWaits().rowLockMs : RunWaitBounds::kTryMs;
  waits.idleSessionMs = bounds_.idleSeconds * 1000;
  return waits;
}

std::unique_ptr<SQLData> LockWaits::OpenBeside(bool glance) const {
  auto db = std::make_unique<SQLData>(database_);
  db->SetServerWaits(BesideWaits(bounds_, glance));
  db->IniciujBazeDanych();
  return db;
}

void LockWaits::Follow(SQLData& db) {
  if (!look_) {
    const wxString database = database_;
    const RunWaitBounds bounds = bounds_;
    look_ = std::make_unique<LockWaitLook>(engine_, [database, bounds] {
      std::shared_ptr<IDbConnection> connection;
      wxString error;
      return OpenConnection(database, &connection, nullptr, &error, BesideWaits(bounds, true)) ? connection : nullptr;
    });
  }
  if (!look_->Follow(db)) look_.reset();
}

int LockWaits::WaitSeconds() {
  if (stopped_()) return 0;
  if (!waited_) {
    waited_ = true;
    firstWait_ = Clock::now();
  }
  const auto left = std::chrono::seconds(bounds_.boundSeconds) - (Clock::now() - firstWait_);
  return std::max(0, static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(left).count()));
}

bool LockWaits::Over() const {
  return stopped_() || (waited_ && Clock::now() - firstWait_ >= std::chrono::seconds(bounds_.boundSeconds));
}

bool LockWaits::Retries(SQLData& db, const wxString& sql) {
  // A change of the structure commits what came before it: nothing is lost to a retry.
  if (!IsMySql(db) || EffectOf(sql) == StatementEffect::Structure) return true;
  if (statementAlone_ < 0) {
    wxArrayString cells;
    statementAlone_ = CheckedRead(&db, nullptr, [&] { cells = db.FrameData("select @@innodb_rollback_on_timeout"); }) &&
                      !cells.empty() && (cells[0] == "0" || cells[0].CmpNoCase("off") == 0);
  }
  return statementAlone_ == 1;
}

wxString LockWaits::WaitText(const SQLData& db, unsigned attempt, bool waitingLine) {
  LockWaitLook::Seen seen;
  if (look_ && look_->SeenAt(attempt, &seen)) seen_ = seen;
  if (seen_.table.empty() && !seen_.wholeServer) seen_.table = TableInContext(db.lastError);
  const wxString who = Who(seen_.holders);
  const wxString sentence =
      seen_.wholeServer ? wxString::Format(_("Zapis w bazie danych wstrzymała inna sesja%s, blokując cały serwer (tak "
                                             "robi np. kopia zapasowa)."),
                                           who)
      : seen_.table.empty()
          ? wxString::Format(_("Inna sesja bazy danych%s blokuje to, czego potrzebuje polecenie."), who)
          : wxString::Format(_("Tabelę %s blokuje inna sesja bazy danych%s."), seen_.table, who);
  return waitingLine ? sentence + " " + _("Oczekiwanie...") : sentence;
}

bool LockWaits::Run(SQLData& db, const wxString& sql, const std::function<bool()>& attempt) {
  told_.clear();
  waitedFor_.clear();
  seen_ = LockWaitLook::Seen();
  const auto start = Clock::now();
  wxString line;  // told as waiting
  for (;;) {
    const auto tryStart = Clock::now();
    const unsigned number = look_ ? look_->TryBegins(sql) : 0;
    const bool through = attempt();
    if (look_) look_->TryEnded();
    if (through) {
      // A stop pressed while the wait was shown is the user's stop of a lock wait,
      // which the next statement meets.
      if (!line.empty() && stopped_()) stoppedWait_ = true;
      if (!line.empty()) waiting_(wxString());
      return true;
    }
    if (db.IsSQLite() || !db.LastFailureWasRowLock()) return false;
    if (!waited_) {
      waited_ = true;
      firstWait_ = tryStart;
    }
    const bool stopped = stopped_();
    if (stopped || Over() || !Retries(db, sql)) {
      const long seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
      waitedFor_ = WaitText(db, number, false);
      told_ = waitedFor_;
      AppendDbLog(wxString::Format("Lock wait %s after %ld s on '%s', held by: %s",
                                   stopped ? "stopped" : "given up", seconds,
                                   seen_.wholeServer ? wxString("(the whole server)") : seen_.table,
                                   seen_.holders.empty() ? wxString("(not told)") : seen_.holders));
      stoppedWait_ = stoppedWait_ || stopped;
      told_ += " " + (stopped ? wxString::Format(_("Oczekiwanie na nią przerwano po %ld s."), seconds)
                              : wxString::Format(_("Ta próba czekała na nią %ld s."), seconds));
      told_ += " " + wxString::Format(_("Uruchom „%s” ponownie, gdy tamta sesja zakończy pracę."),
                                      update_ ? _("Aktualizuj") : _("Utwórz"));
      return false;
    }
    const wxString now = WaitText(db, number, true);
    if (now != line) {
      line = now;
      waiting_(line);
    }
    // A short pause lets the reads queued behind the try through before the next.
    for (int i = 0; i < 5 && !stopped_(); ++i) wxMilliSleep(50);
  }
}
