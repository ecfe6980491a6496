// A loopback TCP relay between a test and a server, standing for the network in
// between: it can stop accepting (new connections then wait unanswered in its
// backlog, as at a host that is gone), stop forwarding on the connections it holds
// (as a server that hangs or a network gone silent), cut them (the server's end
// stays open, as a real cut leaves it), and drop them. It runs on a
// thread of its own, which has taken a switch up when the call setting it returns;
// a switch that holds traffic lets go by itself after kHoldLimit, so that no test
// waits on it without bound.
#pragma once

#include <wx/string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace veldrix::test {

class TcpRelay {
 public:
  static constexpr std::chrono::seconds kHoldLimit{30};

  // Relays connections to host:port (an IPv4 address); port() is its own.
  TcpRelay(const wxString& host, int port);
  ~TcpRelay();
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;

  int port() const { return port_; }
  // New connections go to this port: the address moved (those held keep theirs).
  void SetTargetPort(int port) { targetPort_ = port; }
  void SetAccepting(bool accepting);
  void SetForwarding(bool forwarding);
  enum class Sender { Client, Server };
  // Once one side of a connection has sent these bytes, the relay passes nothing
  // more from that client to the server, as a server or pooler that lets the login
  // through (the server's end of it) or takes a statement (the client's text, which
  // is not passed on) and then answers nothing. An empty marker: no such hold.
  // Returns once the relay holds by it.
  void HoldOnceSent(Sender sender, const std::string& marker);
  // Once a client has sent the marker and the server answered it, the text held of
  // a client goes on to the server after all, as from a pooler that kept it while
  // its sessions were all busy. Once. With answerLost, the server's answer to it
  // never reaches that client, whose connection is reset instead.
  void PassHeldOnceAnswered(const std::string& marker, bool answerLost = false);
  // Once a client has sent the marker, the bytes that hold it still reach the
  // server, and then its connection is reset (Reset, as ResetConnections does to
  // it alone), the relay goes silent (Silence, as SetForwarding(false)) or every
  // connection it holds is cut (CutAll, as CutConnections): the server's answer
  // never reaches the client. Once: the next connection's marker passes.
  enum class AfterMarker { Reset, Silence, CutAll };
  void CutOnceSent(const std::string& marker, AfterMarker what);
  // A client's text `from` reaches the server as `to`, of the same length (as a
  // server that knows another name).
  void RewriteSent(const std::string& from, const std::string& to);
  // The server's bytes reach every client this much later, as over a slow link
  // (zero: at once again).
  void DelayAnswers(std::chrono::milliseconds delay);
  // The next connection gets these bytes from the relay itself and is closed
  // without reaching the server, as from a front that refuses a login.
  void AnswerNextConnection(const std::string& bytes);
  // Closes every relayed connection on both sides.
  void DropConnections();
  // The connections held now pass nothing more either way, and their server ends
  // stay open whatever the client does, its close included: the server hears of
  // nothing, as after a real cut. New connections are relayed as before (a path
  // that came back, an address that moved). A cut connection is closed after
  // kHoldLimit, as a network that comes back resets it.
  void CutConnections();
  // The same, but each client gets a reset (as from a router or a VPN that
  // dropped the path) instead of silence.
  void ResetConnections();

  // Stands as a pooler in front of PostgreSQL that does not know one start-up
  // parameter: a start-up packet that holds it is refused with the FATAL such a
  // pooler sends, or passed on without it. The relay answers an encryption request
  // "no" itself. Pass changes nothing but still counts.
  enum class StartupParameter { Pass, Refuse, Drop };
  void FrontPostgreSql(StartupParameter what, const std::string& parameter = "options");
  // The statements (Query and Parse messages) clients sent after their start-up
  // while the relay stood as that front.
  int StatementsSent();
  // The connections relayed since the relay started.
  int ConnectionsRelayed();

 private:
  void Run();
  void Wake();
  // Wakes the relay's thread and returns once it has looked at the switches again
  // (5 s at most), so what the caller sends next meets the switch it set.
  void TakeUp(std::unique_lock<std::mutex>& guard);

  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> targetPort_{0};
  std::string targetHost_;
  std::mutex lock_;
  std::condition_variable lookedAgain_;
  unsigned long looks_ = 0;  // how often the thread has looked at the switches
  bool accepting_ = true;
  bool forwarding_ = true;
  bool drop_ = false;
  bool cut_ = false;
  bool reset_ = false;
  std::string cutMarker_;
  AfterMarker cutAfter_ = AfterMarker::Reset;
  std::string holdMarker_;
  std::string passMarker_;
  bool passAnswerLost_ = false;
  std::string answerNext_;
  std::pair<std::string, std::string> rewrite_;
  std::chrono::milliseconds delay_{0};
  Sender holdSender_ = Sender::Server;
  std::chrono::steady_clock::time_point heldSince_{};
  bool front_ = false;
  StartupParameter frontRule_ = StartupParameter::Pass;
  std::string frontParameter_;
  int statements_ = 0;
  int relayed_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace veldrix::test
