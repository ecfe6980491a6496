// What a statement of the database worker's run waits for, asked of the server while
// it waits: the run's thread is inside the statement, so a thread of its own asks,
// over a connection beside the run's, which lock the run's session waits for (a
// table's, or the whole server's) and which sessions hold it. Only PostgreSQL and
// MySQL/MariaDB tell it; what they do not tell stays empty, never guessed.
#pragma once

#include <wx/string.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class IDbConnection;
class SQLData;

class LockWaitLook {
 public:
  struct Seen {
    wxString table;     // the table whose lock the statement waits for, or empty
    wxString holders;   // the sessions that hold it ("address, użytkownik x, program y; ..."), or empty
    bool wholeServer = false;  // it waits for a lock of the whole server (a backup's)
  };

  // open() gives a connection beside the run's, or null. It is the look's own, never a
  // SQLData's: a server slow to answer it tells nothing of the run's connections.
  LockWaitLook(const wxString& engine, std::function<std::shared_ptr<IDbConnection>()> open);
  ~LockWaitLook();
  LockWaitLook(const LockWaitLook&) = delete;
  LockWaitLook& operator=(const LockWaitLook&) = delete;

  // Reads, on the run's connection, the run's session as the server knows it; until
  // then nothing is looked at. false where the engine tells no session.
  bool Follow(SQLData& run);

  // Around each try of a statement: once it has waited a moment the server is
  // asked. TryBegins returns the try's number.
  unsigned TryBegins(const wxString& statement);
  void TryEnded();
  // What the look at try `number` found; false where none was made (yet).
  bool SeenAt(unsigned number, Seen* seen) const;

 private:
  void Loop();
  bool Look(IDbConnection& db, const wxString& session, const wxString& statement, Seen* seen) const;

  const wxString engine_;
  std::function<std::shared_ptr<IDbConnection>()> open_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  wxString session_;
  wxString statement_;
  unsigned try_ = 0;
  bool armed_ = false;
  std::chrono::steady_clock::time_point armedAt_;
  unsigned seenAt_ = 0;  // the try the last look was made in
  Seen seen_;
  bool finished_ = false;
  std::thread thread_;
};
