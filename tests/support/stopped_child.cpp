/*
 * Lets a test park a process at a named crash point. StopAtCrashPoint installs a handler that
 * counts passes of one point and raises SIGSTOP on the chosen pass. StoppedChild either forks a
 * child that runs a function under that handler or spawns a program that sets the handler up
 * itself, then waits with WUNTRACED until the child stops or ends. Kill sends SIGKILL and reaps
 * the child, and the destructor calls it too. FilesOf picks a folder's entries by their ".<pid>."
 * mark.
 */
#include "stopped_child.h"

#include "app/common/crash_point.h"
#include "app/common/paths.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/dir.h>

#include <cstring>

extern char** environ;

namespace veldrix::test {
namespace {

const char* g_stopPoint = nullptr;
int g_passesLeft = 0;

void StopHere(const char* point) {
  // The count drops only on passes of the matching point, so with occurrence 2 the first pass
  // leaves 1 and the second reaches 0 and stops; an occurrence below 1 is never brought to 0 by
  // these decrements.
  if (g_stopPoint && std::strcmp(point, g_stopPoint) == 0 && --g_passesLeft == 0) ::raise(SIGSTOP);
}

}  // namespace

void StopAtCrashPoint(const char* point, int occurrence) {
  g_stopPoint = point;
  g_passesLeft = occurrence;
  SetCrashPointHandler(&StopHere);
}

std::vector<wxString> FilesOf(const wxString& folder, pid_t pid) {
  // For pid 1234 the mark is ".1234.", and the surrounding dots keep a name of pid 123 from
  // matching it.
  const wxString mark = wxString::Format(".%d.", static_cast<int>(pid));
  std::vector<wxString> names;
  for (const wxString& name : SortedFolderEntries(folder, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN)) {
    if (name.Contains(mark)) names.push_back(name);
  }
  return names;
}

StoppedChild::StoppedChild(const char* point, const std::function<void()>& work) {
  pid_ = ::fork();
  // fork returns 0 only in the child. If fork fails, pid_ is -1, WaitUntilStopped returns at once
  // and stopped_ stays false.
  if (pid_ == 0) {
    StopAtCrashPoint(point);
    work();
    ::_exit(0);  // no destructors or exit handlers of the parent's objects
  }
  WaitUntilStopped();
}

StoppedChild::StoppedChild(const std::vector<std::string>& argv, bool untilStopped) {
  std::vector<char*> arguments;
  // posix_spawn takes a NULL-ended char* array; these pointers point into argv's strings, which
  // outlive the call.
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // On failure pid_ is -1, so the waiting and Kill both do nothing.
  if (::posix_spawn(&pid_, arguments[0], &actions, nullptr, arguments.data(), environ) != 0) pid_ = -1;
  ::posix_spawn_file_actions_destroy(&actions);
  if (untilStopped) {
    WaitUntilStopped();
  } else {
    // A program left running counts as stopped, so Kill and the destructor still end it.
    stopped_ = pid_ > 0;
  }
}

void StoppedChild::WaitUntilStopped() {
  if (pid_ <= 0) return;
  int status = 0;
  // Otherwise it ended, and is reaped, without reaching its point.
  stopped_ = ::waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
}

void StoppedChild::Kill() {
  // A child that was reaped without stopping is not signalled, so a pid the system has since
  // reused is never killed.
  if (!stopped_) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  stopped_ = false;
}

}  // namespace veldrix::test
