/*
 * Runs test work under an unprivileged identity. As root it picks the ids of `nobody` (65534 when
 * the lookup fails), hands paths to that user, and forks a child that drops supplementary groups,
 * group and user before running the work, whose answer comes back through a pipe. Not as root, the
 * test's own ids are used, no path is changed and the child runs the work as is. ModesHoldPrefix
 * gives, for root only, the setpriv words that remove the capabilities overriding file modes.
 */
#include "ordinary_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veldrix::test {

namespace {

// Used when the user database has no `nobody`.
constexpr uid_t kNobody = 65534;

bool IsRoot() { return ::geteuid() == 0; }

}  // namespace

uid_t OrdinaryUserId() {
  if (!IsRoot()) return ::geteuid();
  const passwd* nobody = ::getpwnam("nobody");
  return nobody ? nobody->pw_uid : kNobody;
}

gid_t OrdinaryGroupId() {
  if (!IsRoot()) return ::getegid();
  const passwd* nobody = ::getpwnam("nobody");
  return nobody ? nobody->pw_gid : kNobody;
}

bool GiveToOrdinaryUser(const std::string& path) {
  return !IsRoot() || ::chown(path.c_str(), OrdinaryUserId(), OrdinaryGroupId()) == 0;
}

std::string RunAsOrdinaryUser(const std::function<std::string()>& work) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return std::string("child failed: pipe: ") + std::strerror(errno);
  const pid_t child = ::fork();
  if (child < 0) return std::string("child failed: fork: ") + std::strerror(errno);
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::string answer;
    // Groups and group id are dropped first, as both need root; the geteuid check confirms root is
    // really gone.
    if (IsRoot() && (::setgroups(0, nullptr) != 0 || ::setgid(OrdinaryGroupId()) != 0 ||
                     ::setuid(OrdinaryUserId()) != 0 || ::geteuid() == 0)) {
      answer = std::string("child failed: could not drop root: ") + std::strerror(errno);
    } else {
      answer = work();
    }
    // Retries partial writes and interrupted ones; any other error gives up.
    for (size_t done = 0; done < answer.size();) {
      const ssize_t written = ::write(pipeEnds[1], answer.data() + done, answer.size() - done);
      if (written <= 0 && errno != EINTR) break;
      if (written > 0) done += static_cast<size_t>(written);
    }
    ::close(pipeEnds[1]);
    // No exit handlers: they belong to the parent's test run.
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string answer;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
    // An interrupted read retries; end of pipe or an error stops.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    answer.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  // Reaps the child, retrying when interrupted.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The child exits 0 after writing, so any other status means it died; an empty answer from a
  // clean exit is returned as is.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: it died before it answered";
  return answer;
}

std::vector<std::string> ModesHoldPrefix() {
  if (!IsRoot()) return {};
  // Removes every inheritable capability and takes the mode-overriding ones out of the bounding
  // set.
  return {"/usr/bin/setpriv", "--inh-caps=-all", "--bounding-set=-dac_override,-dac_read_search,-fowner", "--"};
}

}  // namespace veldrix::test
