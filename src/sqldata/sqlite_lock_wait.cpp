#include "sqldata/sqlite_lock_wait.h"

#include "sqldata/sql_data.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

std::mutex& PauseLock() {
  static std::mutex lock;
  return lock;
}

// Until when the statements that meet a lock on a file give up at once, by file.
std::map<std::string, Clock::time_point>& Pauses() {
  static std::map<std::string, Clock::time_point> pauses;
  return pauses;
}

bool InLockPause(const std::string& file, Clock::time_point now) {
  std::lock_guard<std::mutex> guard(PauseLock());
  const auto found = Pauses().find(file);
  if (found == Pauses().end()) return false;
  if (now < found->second) return true;
  Pauses().erase(found);
  return false;
}

void StartLockPause(const std::string& file, Clock::time_point now) {
  std::lock_guard<std::mutex> guard(PauseLock());
  Pauses()[file] = now + SQLData::kReconnectPause;
}

thread_local LockWaitObserver* observer = nullptr;

}  // namespace

LockWaitObserver::LockWaitObserver(std::function<void()> whileWaiting)
    : whileWaiting_(std::move(whileWaiting)), previous_(observer) {
  observer = this;
}

LockWaitObserver::~LockWaitObserver() { observer = previous_; }

void LockWaitObserver::Tell() {
  if (observer && observer->whileWaiting_) observer->whileWaiting_();
}

void SqliteFileDatabase::BoundLockWaits(int boundMs) {
  auto* handle = static_cast<sqlite3*>(GetDatabaseHandle());
  if (!handle || boundMs <= 0) return;
  boundMs_ = boundMs;
  const char* name = sqlite3_db_filename(handle, "main");
  file_ = name ? name : "";
  sqlite3_busy_handler(handle, &SqliteFileDatabase::OnBusy, this);
}

int SqliteFileDatabase::OnBusy(void* self, int count) {
  auto* db = static_cast<SqliteFileDatabase*>(self);
  const Clock::time_point now = Clock::now();
  if (count == 0) db->waitStart_ = now;
  // A temporary or in-memory database has no file that others could share a pause of.
  const bool shared = !db->file_.empty();
  if (shared && InLockPause(db->file_, now)) {
    db->gaveUp_ = true;
    return 0;
  }
  const int waited = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now - db->waitStart_).count());
  if (waited >= db->boundMs_) {
    if (shared) StartLockPause(db->file_, now);
    db->gaveUp_ = true;
    return 0;
  }
  LockWaitObserver::Tell();
  // Short sleeps first, so that a lock let go soon costs little; through the file
  // layer, as SQLite's own handler sleeps.
  sqlite3_sleep(std::min({100, 1 << std::min(count, 6), db->boundMs_ - waited}));
  return 1;
}
