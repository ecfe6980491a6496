// Lets another thread follow the statements that the SQLData objects of one thread
// send to a server: how long the one running has waited for its answer, whether
// the server still runs it, and giving it up. For work without an answer bound
// (creating or upgrading a database), whose way out of a server that stopped
// answering is the user's. Installed on a thread for a stretch of work (Scope).
#pragma once

#include "db/give_up.h"

#include <chrono>
#include <memory>
#include <mutex>

class IDbConnection;

class StatementWatch {
 public:
  // Makes the watch the current thread's until the scope ends; null: none.
  class Scope {
   public:
    explicit Scope(StatementWatch* watch);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    StatementWatch* previous_;
  };
  // The current thread's watch, or null.
  static StatementWatch* Current();

  // By SQLData, around each statement it sends to a server.
  void Enter(std::shared_ptr<IDbConnection> connection);
  void Leave();

  struct Waiting {
    unsigned statement = 0;  // tells one statement's wait from the next one's
    int waitedMs = -1;       // -1 while none runs
  };
  Waiting Now() const;
  // Whether the server still runs the statement (IDbConnection::lookAtWaiting);
  // up to the give-up's bound.
  ServerFound Look();
  // Gives the running statement up (IDbConnection::giveUpWaiting); Stopped from then on.
  void GiveUp();
  bool Stopped() const;

 private:
  mutable std::mutex lock_;
  std::shared_ptr<IDbConnection> connection_;
  std::chrono::steady_clock::time_point since_;
  unsigned statement_ = 0;
  bool stopped_ = false;
};
