// Another program holding a SQLite file in a write transaction: Take gets the write
// lock on a connection of its own, and from HoldFor on a thread gives it back after
// the time given or at Release, whichever comes first.
#pragma once

#include "sqldata/sql_data.h"

#include <wx/utils.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace veldrix::test {

class SqliteFileHolder {
 public:
  explicit SqliteFileHolder(const wxString& file) : db_(file) {}
  ~SqliteFileHolder() { Release(); }
  SqliteFileHolder(const SqliteFileHolder&) = delete;
  SqliteFileHolder& operator=(const SqliteFileHolder&) = delete;

  // False with the reason in lastError().
  bool Take() { return db_.IniciujBazeDanych() && db_.DeleteData("BEGIN EXCLUSIVE") >= 0; }
  const wxString& lastError() const { return db_.lastError; }

  // Returns when the hold began.
  std::chrono::steady_clock::time_point HoldFor(std::chrono::duration<double> heldFor) {
    const auto start = std::chrono::steady_clock::now();
    thread_ = std::thread([this, start, heldFor] {
      while (!release_ && std::chrono::steady_clock::now() < start + heldFor) wxMilliSleep(20);
      db_.DeleteData("ROLLBACK");
    });
    return start;
  }

  void Release() {
    release_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  SQLData db_;
  std::atomic<bool> release_{false};
  std::thread thread_;
};

}  // namespace veldrix::test
