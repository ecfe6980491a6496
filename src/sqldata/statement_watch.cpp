/*
 * Keeps the one statement a thread has in flight behind a mutex, so another thread can time it,
 * ask its connection whether the server still runs it, or give it up. Each connection is copied
 * out under the lock and only called once the lock is released.
 */
#include "sqldata/statement_watch.h"

#include "db/db_connection.h"

namespace {

thread_local StatementWatch* current = nullptr;

}  // namespace

// Remembers the watch it replaces, so nested scopes put the outer one back as they end.
StatementWatch::Scope::Scope(StatementWatch* watch) : previous_(current) { current = watch; }

StatementWatch::Scope::~Scope() { current = previous_; }

StatementWatch* StatementWatch::Current() { return current; }

void StatementWatch::Enter(std::shared_ptr<IDbConnection> connection) {
  std::lock_guard<std::mutex> guard(lock_);
  connection_ = std::move(connection);
  since_ = std::chrono::steady_clock::now();
  // Counts every statement, so Now() can tell a new wait from one still running.
  ++statement_;
}

void StatementWatch::Leave() {
  std::shared_ptr<IDbConnection> done;
  std::lock_guard<std::mutex> guard(lock_);
  // Released outside the lock: the last owner's close may take a while.
  done.swap(connection_);
}

StatementWatch::Waiting StatementWatch::Now() const {
  std::lock_guard<std::mutex> guard(lock_);
  Waiting waiting;
  waiting.statement = statement_;
  if (connection_) {
    waiting.waitedMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since_).count());
  }
  return waiting;
}

ServerFound StatementWatch::Look() {
  std::shared_ptr<IDbConnection> running;
  {
    std::lock_guard<std::mutex> guard(lock_);
    running = connection_;
  }
  return running ? running->lookAtWaiting() : ServerFound::Reached;
}

void StatementWatch::GiveUp() {
  std::shared_ptr<IDbConnection> running;
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopped_ = true;
    running = connection_;
  }
  if (running) running->giveUpWaiting();
}

bool StatementWatch::Stopped() const {
  std::lock_guard<std::mutex> guard(lock_);
  return stopped_;
}
