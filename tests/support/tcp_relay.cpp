/*
 * A loopback TCP relay for tests. The constructor listens on a port the kernel picks and starts
 * Run on a thread, which accepts clients, connects each one to the target and copies bytes between
 * the two nonblocking sockets through poll. The public setters change shared fields under lock_.
 * Through TakeUp they wake the thread with a byte on the pipe and wait until Run has taken a fresh
 * snapshot, so a setter's effect holds from Run's next loop. Each connection is a Pair whose
 * fields carry its own state for holding, cutting, delaying, rewriting and fronting a PostgreSQL
 * start-up. A pause of accepting or forwarding lapses after kHoldLimit.
 */
#include "tcp_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace veldrix::test {
namespace {

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

sockaddr_in Address(const std::string& host, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  // inet_pton parses only numeric IPv4 text; on any other text it fails and leaves sin_addr zero
  // from the zero-initialised struct.
  inet_pton(AF_INET, host.c_str(), &address.sin_addr);
  return address;
}

// One relayed connection: each side with the bytes still to be written to it.
struct Side {
  int fd = -1;
  std::string out;
};
// One client connection and the server connection opened for it; closed marks it for removal from
// Run's list at the next loop.
struct Pair {
  Side client;
  Side server;
  bool closed = false;
  // HoldOnceSent: the sender's last bytes, where a marker split between two reads
  // is found, and since when the client's bytes are held.
  std::string tail;
  bool held = false;
  std::string heldText;     // the client's bytes held, for PassHeldOnceAnswered
  bool passOnAnswer = false;  // the client sent the marker of PassHeldOnceAnswered
  bool loseAnswer = false;    // its held text passed on, the answer to it is lost
  std::chrono::steady_clock::time_point heldSince{};
  // CutConnections: neither side is looked at any more, until cutSince + kHoldLimit.
  bool cut = false;
  std::string cutTail;  // CutOnceSent: the client's last bytes
  std::chrono::steady_clock::time_point cutSince{};
  // FrontPostgreSql: the client's bytes of a start-up packet or message header not
  // yet whole, and how much of the current message's body is still to come.
  bool started = false;
  std::string head;
  std::size_t bodyLeft = 0;
  // Set when the client must be closed once its queued bytes are written: after a refused
  // start-up, or once the late answers of an ended server are handed over; it also makes
  // FrontClientBytes drop any further bytes.
  bool closeOnceFlushed = false;
  // DelayAnswers: the server's bytes not yet due at the client, with when they are;
  // a server that has closed its end meanwhile is closed to the client after them.
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> late;
  bool serverEnded = false;
};

// The four bytes are read most significant first: 00 00 00 08 gives 8.
uint32_t BigEndian(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 |
         b[3];
}

void AppendBigEndian(std::string* bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes->push_back(static_cast<char>(value >> shift & 0xff));
}

// The start-up packet's name/value pairs after its length and protocol, each NUL
// ended, the list ended by one more NUL.
std::vector<std::pair<std::string, std::string>> StartupPairs(const std::string& packet) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // Offset 8 skips the four-byte length and the four-byte protocol code. A pair whose value lacks
  // its NUL ends the scan with the pairs found so far.
  std::size_t at = 8;
  while (at < packet.size() && packet[at] != '\0') {
    const std::size_t nameEnd = packet.find('\0', at);
    const std::size_t valueEnd = nameEnd == std::string::npos ? nameEnd : packet.find('\0', nameEnd + 1);
    if (valueEnd == std::string::npos) break;
    pairs.emplace_back(packet.substr(at, nameEnd - at), packet.substr(nameEnd + 1, valueEnd - nameEnd - 1));
    at = valueEnd + 1;
  }
  return pairs;
}

std::string FatalResponse(const std::string& message) {
  std::string fields;
  // Each ErrorResponse field is a type byte followed by NUL-ended text; the extra NUL after the
  // message ends the list.
  for (const auto& field : {std::make_pair('S', "FATAL"), std::make_pair('V', "FATAL"), std::make_pair('C', "08P01")}) {
    fields += field.first;
    fields += field.second;
    fields += '\0';
  }
  fields += 'M' + message + '\0' + '\0';
  std::string response = "E";
  // The length counts itself but not the type byte: 30 bytes of fields give a length of 34.
  AppendBigEndian(&response, static_cast<uint32_t>(fields.size() + 4));
  return response + fields;
}

struct FrontRules {
  TcpRelay::StartupParameter what;
  std::string parameter;
};

// What of the client's new bytes goes on to the server. Before the start-up an
// encryption request is answered "no" and the start-up packet is passed, refused or
// passed without the parameter; after it the statements are counted.
std::string FrontClientBytes(Pair& pair, const std::string& arrived, const FrontRules& rules, int* statements) {
  constexpr uint32_t kSslRequest = 80877103;
  constexpr uint32_t kGssRequest = 80877104;
  constexpr uint32_t kProtocol3 = 196608;  // a cancel request passes as it came
  std::string forward;
  std::size_t at = 0;
  // Header bytes are taken one at a time and body bytes in bulk, so a header split between two
  // reads is rebuilt in pair.head; once closeOnceFlushed is set, the rest of the bytes is dropped.
  while (at < arrived.size() && !pair.closeOnceFlushed) {
    if (pair.started && pair.bodyLeft > 0) {
      const std::size_t take = std::min(pair.bodyLeft, arrived.size() - at);
      forward.append(arrived, at, take);
      at += take;
      pair.bodyLeft -= take;
      continue;
    }
    pair.head += arrived[at++];
    if (pair.started) {
      forward += pair.head.back();
      // After start-up a header is a type byte and a length that counts itself but not the type,
      // so a 'Q' with length 13 leaves 9 body bytes to pass unparsed. Header bytes are forwarded
      // as they arrive, so nothing is held back.
      if (pair.head.size() < 5) continue;
      if (pair.head[0] == 'Q' || pair.head[0] == 'P') ++*statements;
      pair.bodyLeft = BigEndian(pair.head.data() + 1) - 4;
      pair.head.clear();
      continue;
    }
    // Before start-up a packet has no type byte: its first four bytes give its whole length, so it
    // is complete only once that many bytes, and at least 8, have been gathered.
    if (pair.head.size() < 8 || pair.head.size() < BigEndian(pair.head.data())) continue;
    const uint32_t code = BigEndian(pair.head.data() + 4);
    std::string packet;
    packet.swap(pair.head);
    if (code == kSslRequest || code == kGssRequest) {
      // The client gets 'N' for a refusal of encryption, and the request itself is not forwarded.
      pair.client.out += 'N';
      continue;
    }
    pair.started = true;
    // Only a protocol 3 packet is parsed for pairs. Any other code has none, so holds is false and
    // the packet is forwarded unchanged.
    const auto pairs = code == kProtocol3 ? StartupPairs(packet) : decltype(StartupPairs(packet)){};
    const bool holds =
        std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == rules.parameter; });
    if (!holds || rules.what == TcpRelay::StartupParameter::Pass) {
      forward += packet;
    } else if (rules.what == TcpRelay::StartupParameter::Refuse) {
      pair.client.out += FatalResponse("unsupported startup parameter: " + rules.parameter);
      pair.closeOnceFlushed = true;
    } else {
      // The packet is rebuilt from its protocol code and the other pairs, with a new length;
      // dropping a pair with name "x" and value "y" makes it 4 bytes shorter.
      std::string body = packet.substr(4, 4);
      for (const auto& p : pairs) {
        if (p.first != rules.parameter) body += p.first + '\0' + p.second + '\0';
      }
      body += '\0';
      AppendBigEndian(&forward, static_cast<uint32_t>(body.size() + 4));
      forward += body;
    }
  }
  return forward;
}

// Whether the bytes just sent complete the marker.
bool SeesMarker(Pair& pair, const std::string& marker, const std::string& arrived) {
  // tail keeps only the last marker.size()-1 bytes after each call. With marker "ABCD", a read of
  // "xAB" and then one of "CD" give the tail "xABCD", which holds the marker; the tail is then cut
  // to "BCD".
  pair.tail += arrived;
  const bool seen = pair.tail.find(marker) != std::string::npos;
  if (pair.tail.size() >= marker.size()) pair.tail.erase(0, pair.tail.size() - marker.size() + 1);
  return seen;
}

void Close(Pair& pair) {
  // client.fd is -1 after ResetClient, so only the server's socket is still open in that case.
  if (pair.closed) return;
  if (pair.client.fd >= 0) ::close(pair.client.fd);
  ::close(pair.server.fd);
  pair.closed = true;
}

// Closes the client's side with a reset; the server's side stays as it is.
void ResetClient(Pair& pair) {
  if (pair.client.fd < 0) return;
  // SO_LINGER on with a time of zero makes close send a reset instead of an orderly close.
  const linger abort{1, 0};
  setsockopt(pair.client.fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(pair.client.fd);
  pair.client.fd = -1;
}

void Cut(Pair& pair, std::chrono::steady_clock::time_point now, bool reset) {
  if (!pair.cut) {
    pair.cut = true;
    pair.cutSince = now;
  }
  if (reset) ResetClient(pair);
}

// Reads what `from` holds into the bytes for `to`; false when the side has ended.
bool Pass(Side& from, Side& to) {
  char buffer[65536];
  const ssize_t got = recv(from.fd, buffer, sizeof buffer, 0);
  if (got > 0) {
    to.out.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  // recv returning 0 is the peer's orderly close and counts as ended, as does any error other than
  // EAGAIN or EINTR.
  return got < 0 && (errno == EAGAIN || errno == EINTR);
}

bool Flush(Side& side) {
  // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of SIGPIPE. After a
  // partial send the rest stays in out for the next POLLOUT.
  const ssize_t sent = send(side.fd, side.out.data(), side.out.size(), MSG_NOSIGNAL);
  if (sent > 0) side.out.erase(0, static_cast<std::size_t>(sent));
  return sent >= 0 || errno == EAGAIN || errno == EINTR;
}

}  // namespace

TcpRelay::TcpRelay(const wxString& host, int port) : targetPort_(port), targetHost_(host.ToStdString()) {
  // Address hands the host to inet_pton, which takes only numeric text.
  if (targetHost_ == "localhost") targetHost_ = "127.0.0.1";
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Port 0 lets the kernel pick a free port; getsockname reads it back into port_.
  sockaddr_in address = Address("127.0.0.1", 0);
  socklen_t length = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || pipe(wake_) != 0) {
    throw std::runtime_error("the relay cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  SetNonBlocking(listener_);
  // The thread is started last, after listener_ and wake_ are set up.
  thread_ = std::thread([this] { Run(); });
}

TcpRelay::~TcpRelay() {
  // stop_ comes before Wake, so a poll that could wait up to 200 ms returns at once and the loop
  // sees stop_.
  stop_ = true;
  Wake();
  thread_.join();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void TcpRelay::Wake() {
  const char byte = 0;
  (void)!write(wake_[1], &byte, 1);
}

void TcpRelay::TakeUp(std::unique_lock<std::mutex>& guard) {
  // looks_ counts Run's snapshots. Waiting until it changes means Run has read the new setting, or
  // five seconds have passed; the wait releases lock_, which Run needs to take that snapshot.
  const unsigned long looks = looks_;
  Wake();
  lookedAgain_.wait_for(guard, std::chrono::seconds(5), [&] { return looks_ != looks; });
}

void TcpRelay::SetAccepting(bool accepting) {
  std::unique_lock<std::mutex> guard(lock_);
  // heldSince_ is set only when the relay goes from both accepting and forwarding to a pause; Run
  // lifts the pause kHoldLimit after that.
  if (!accepting && accepting_ && forwarding_) heldSince_ = std::chrono::steady_clock::now();
  accepting_ = accepting;
  TakeUp(guard);
}

void TcpRelay::SetForwarding(bool forwarding) {
  std::unique_lock<std::mutex> guard(lock_);
  if (!forwarding && accepting_ && forwarding_) heldSince_ = std::chrono::steady_clock::now();
  forwarding_ = forwarding;
  TakeUp(guard);
}

void TcpRelay::HoldOnceSent(Sender sender, const std::string& marker) {
  std::unique_lock<std::mutex> guard(lock_);
  holdSender_ = sender;
  holdMarker_ = marker;
  TakeUp(guard);
}

void TcpRelay::PassHeldOnceAnswered(const std::string& marker, bool answerLost) {
  std::unique_lock<std::mutex> guard(lock_);
  passMarker_ = marker;
  passAnswerLost_ = answerLost;
  TakeUp(guard);
}

void TcpRelay::FrontPostgreSql(StartupParameter what, const std::string& parameter) {
  std::lock_guard<std::mutex> guard(lock_);
  front_ = true;
  frontRule_ = what;
  frontParameter_ = parameter;
}

int TcpRelay::StatementsSent() {
  std::lock_guard<std::mutex> guard(lock_);
  return statements_;
}

int TcpRelay::ConnectionsRelayed() {
  std::lock_guard<std::mutex> guard(lock_);
  return relayed_;
}

void TcpRelay::AnswerNextConnection(const std::string& bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  answerNext_ = bytes;
}

void TcpRelay::DropConnections() {
  std::unique_lock<std::mutex> guard(lock_);
  drop_ = true;
  TakeUp(guard);
}

void TcpRelay::CutConnections() {
  std::unique_lock<std::mutex> guard(lock_);
  cut_ = true;
  TakeUp(guard);
}

void TcpRelay::ResetConnections() {
  std::unique_lock<std::mutex> guard(lock_);
  reset_ = true;
  TakeUp(guard);
}

void TcpRelay::DelayAnswers(std::chrono::milliseconds delay) {
  std::unique_lock<std::mutex> guard(lock_);
  delay_ = delay;
  TakeUp(guard);
}

void TcpRelay::RewriteSent(const std::string& from, const std::string& to) {
  std::unique_lock<std::mutex> guard(lock_);
  rewrite_ = {from, to};
  TakeUp(guard);
}

void TcpRelay::CutOnceSent(const std::string& marker, AfterMarker what) {
  std::unique_lock<std::mutex> guard(lock_);
  cutMarker_ = marker;
  cutAfter_ = what;
  TakeUp(guard);
}

void TcpRelay::Run() {
  std::list<Pair> pairs;
  while (!stop_) {
    bool accepting;
    bool forwarding;
    bool drop;
    bool cut;
    bool reset;
    std::string cutMarker;
    AfterMarker cutAfter;
    std::string marker;
    std::pair<std::string, std::string> rewrite;
    std::chrono::milliseconds delay;
    Sender markerSender;
    std::string passMarker;
    bool passAnswerLost;
    bool front;
    FrontRules rules;
    {
      std::lock_guard<std::mutex> guard(lock_);
      ++looks_;
      // Both accepting_ and forwarding_ go back to true once kHoldLimit has passed since
      // heldSince_.
      if ((!accepting_ || !forwarding_) && std::chrono::steady_clock::now() - heldSince_ > kHoldLimit) {
        accepting_ = forwarding_ = true;
      }
      accepting = accepting_;
      forwarding = forwarding_;
      drop = drop_;
      // drop, cut and reset are taken and cleared here, so each request acts only on the
      // connections present at this loop.
      drop_ = false;
      cut = cut_;
      cut_ = false;
      reset = reset_;
      reset_ = false;
      cutMarker = cutMarker_;
      cutAfter = cutAfter_;
      marker = holdMarker_;
      rewrite = rewrite_;
      delay = delay_;
      markerSender = holdSender_;
      passMarker = passMarker_;
      passAnswerLost = passAnswerLost_;
      front = front_;
      rules = FrontRules{frontRule_, frontParameter_};
    }
    // This wakes the setters that wait in TakeUp; it is called after the lock is released.
    lookedAgain_.notify_all();
    if (drop) {
      for (Pair& pair : pairs) Close(pair);
    }
    const auto now = std::chrono::steady_clock::now();
    for (Pair& pair : pairs) {
      if (cut || reset) Cut(pair, now, reset);
      // A cut connection stays unpolled for kHoldLimit and then closes; a held client side resumes
      // after the same time.
      if (pair.cut && now - pair.cutSince > kHoldLimit) Close(pair);
      if (pair.held && now - pair.heldSince > kHoldLimit) pair.held = false;
    }
    pairs.remove_if([](const Pair& pair) { return pair.closed; });
    int waitMs = 200;
    for (Pair& pair : pairs) {
      // Delayed server bytes that are due move to the client's queue. The earliest still pending
      // shortens the poll wait: one due in 49.6 ms gives 49 + 1 = 50 ms, so the poll does not wake
      // just before it.
      while (!pair.late.empty() && pair.late.front().first <= now) {
        pair.client.out += pair.late.front().second;
        pair.late.pop_front();
      }
      if (!pair.late.empty()) {
        const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(pair.late.front().first - now);
        waitMs = std::min(waitMs, static_cast<int>(due.count()) + 1);
      } else if (pair.serverEnded) {
        // With every late byte handed over, a server that ended gets its client closed once those
        // bytes are written.
        pair.closeOnceFlushed = true;
      }
    }

    // fds[0] is the wake pipe and fds[1] the listener, or -1 when not accepting, so poll ignores
    // it. Two entries per pair follow in list order, and the loop after poll walks them in the
    // same order.
    std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {accepting ? listener_ : -1, POLLIN, 0}};
    for (Pair& pair : pairs) {
      for (Side* side : {&pair.client, &pair.server}) {
        Side& other = side == &pair.client ? pair.server : pair.client;
        const bool heldClient = side == &pair.client && pair.held;
        // A side is read only while the other side's queue is empty, which keeps at most one 64
        // KiB read queued per direction; a held client is not read at all.
        short events = other.out.empty() && !heldClient ? POLLIN : 0;
        if (!side->out.empty()) events |= POLLOUT;
        // A held or cut connection is not looked at, not even for its end.
        const bool ended = side == &pair.server && pair.serverEnded;
        // poll skips an entry with a negative fd, and this is how paused forwarding, a cut and an
        // ended server are applied.
        fds.push_back({forwarding && !pair.cut && !ended ? side->fd : -1, events, 0});
      }
    }
    // On a timeout or an error the loop starts over with a fresh snapshot.
    if (poll(fds.data(), fds.size(), waitMs) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      // Up to 64 wake bytes are drained; any left over make the next poll return at once.
      char bytes[64];
      (void)!read(wake_[0], bytes, sizeof bytes);
    }
    std::size_t index = 2;
    for (Pair& pair : pairs) {
      for (Side* side : {&pair.client, &pair.server}) {
        Side& other = side == &pair.client ? pair.server : pair.client;
        const short revents = fds[index++].revents;
        // The index is advanced before the skip, so entries stay matched to their sides even for
        // pairs closed or cut earlier in this pass.
        if (pair.closed || pair.cut) continue;
        bool alive = !(revents & (POLLERR | POLLNVAL));
        // fresh marks where this pass's bytes for the other side begin, for DelayAnswers below.
        const std::size_t fresh = other.out.size();
        if (alive && (revents & (POLLIN | POLLHUP))) {
          const std::size_t before = other.out.size();
          alive = Pass(*side, other);
          const bool byServer = side == &pair.server;
          // Only the client's bytes are rewritten, searched from before, so text queued earlier is
          // not matched again; a `from` split between two reads is not replaced.
          for (auto at = byServer || rewrite.first.empty() ? std::string::npos : other.out.find(rewrite.first, before);
               at != std::string::npos; at = other.out.find(rewrite.first, at + 1)) {
            other.out.replace(at, rewrite.first.size(), rewrite.second);
          }
          if (front && !byServer) {
            int statements = 0;
            // Only the new client bytes are replaced by what should reach the server; answers to
            // the start-up go to pair.client.out.
            const std::string forward = FrontClientBytes(pair, other.out.substr(before), rules, &statements);
            other.out.replace(before, std::string::npos, forward);
            std::lock_guard<std::mutex> guard(lock_);
            statements_ += statements;
          }
          // After PassHeldOnceAnswered with answerLost, the server's next bytes on a released pair
          // are dropped and its client is reset instead.
          if (byServer && pair.loseAnswer && other.out.size() > before) {
            other.out.resize(before);
            Cut(pair, std::chrono::steady_clock::now(), true);
            continue;
          }
          if (!cutMarker.empty() && !byServer && !pair.cut) {
            // cutTail is swapped in so that SeesMarker tracks the cut marker apart from the hold
            // marker's tail.
            pair.tail.swap(pair.cutTail);
            const bool seen = SeesMarker(pair, cutMarker, other.out.substr(before));
            pair.tail.swap(pair.cutTail);
            if (seen) {
              // The request reaches the server (loopback takes it at once); nothing after it does.
              alive = Flush(other);
              const auto now = std::chrono::steady_clock::now();
              {
                // Once: the next connection's marker passes.
                std::lock_guard<std::mutex> guard(lock_);
                cutMarker_.clear();
                // Silence also pauses forwarding on every connection, which lapses after
                // kHoldLimit like SetForwarding(false).
                if (cutAfter == AfterMarker::Silence) {
                  forwarding_ = false;
                  heldSince_ = now;
                }
              }
              cutMarker.clear();
              if (cutAfter == AfterMarker::CutAll) {
                // CutAll marks every pair cut without a reset; this pair is reset only for
                // AfterMarker::Reset.
                for (Pair& each : pairs) Cut(each, now, false);
              }
              Cut(pair, now, cutAfter == AfterMarker::Reset);
              continue;
            }
          }
          // The hold marker is looked for only in the chosen sender's bytes, and only while the
          // pair is not already held.
          if (!marker.empty() && !pair.held && byServer == (markerSender == Sender::Server) &&
              SeesMarker(pair, marker, other.out.substr(before))) {
            pair.held = true;
            pair.heldSince = std::chrono::steady_clock::now();
            if (!byServer) {
              // A held client's bytes of this read, marker included, move from the server's queue
              // into heldText; with a held server its bytes go on and only the client's side stops
              // being read.
              pair.heldText = other.out.substr(before);
              other.out.resize(before);
            }
          }
          // The pass marker is noted when the client sends it. The next bytes the server sends on
          // that connection release every held pair and pass each pair's heldText on to its
          // server.
          if (!passMarker.empty() && !byServer && other.out.find(passMarker, before) != std::string::npos) {
            pair.passOnAnswer = true;
          } else if (pair.passOnAnswer && byServer) {
            for (Pair& each : pairs) {
              if (each.held) {
                each.server.out += each.heldText;
                each.loseAnswer = passAnswerLost;
              }
              each.held = false;
            }
            passMarker.clear();
            pair.passOnAnswer = false;
            std::lock_guard<std::mutex> guard(lock_);
            passMarker_.clear();
          }
        }
        // Only bytes the server sent in this pass are delayed: with a delay of 300 ms they are
        // queued as due 300 ms from now and taken off the client's queue.
        if (side == &pair.server && delay.count() > 0 && other.out.size() > fresh) {
          pair.late.emplace_back(std::chrono::steady_clock::now() + delay, other.out.substr(fresh));
          other.out.resize(fresh);
        }
        // A server that ends while answers are still delayed does not close the pair: serverEnded
        // stops polling it, and the client is closed once the late bytes are delivered.
        if (!alive && side == &pair.server && !pair.late.empty()) {
          pair.serverEnded = true;
          alive = true;
        }
        if (alive && (revents & POLLOUT)) alive = Flush(*side);
        // A dead side closes the whole pair, both sockets.
        if (!alive || (pair.closeOnceFlushed && pair.client.out.empty())) Close(pair);
      }
    }
    // A connection that came after SetAccepting(false) returned waits in the
    // backlog, even when the poll began while the relay still accepted.
    bool stillAccepting = false;
    {
      std::lock_guard<std::mutex> guard(lock_);
      stillAccepting = accepting_;
    }
    if ((fds[1].revents & POLLIN) && stillAccepting) {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      std::string answer;
      {
        std::lock_guard<std::mutex> guard(lock_);
        // answerNext_ is used by one connection only: it gets those bytes and is closed without
        // reaching the server.
        answer.swap(answerNext_);
      }
      if (!answer.empty()) {
        (void)!write(client, answer.data(), answer.size());
        ::close(client);
        continue;
      }
      const int server = socket(AF_INET, SOCK_STREAM, 0);
      const sockaddr_in target = Address(targetHost_, targetPort_);
      // The connect blocks, because the sockets are made nonblocking only afterwards; if it fails,
      // the client is closed at once.
      if (connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        ::close(client);
        ::close(server);
        continue;
      }
      SetNonBlocking(client);
      SetNonBlocking(server);
      {
        std::lock_guard<std::mutex> guard(lock_);
        // relayed_ counts only connections that reached the server.
        ++relayed_;
      }
      Pair pair;
      pair.client.fd = client;
      pair.server.fd = server;
      pairs.push_back(std::move(pair));
    }
  }
  // On stop every remaining connection is closed; the destructor closes the listener and the pipe
  // after the join.
  for (Pair& pair : pairs) Close(pair);
}

}  // namespace veldrix::test
