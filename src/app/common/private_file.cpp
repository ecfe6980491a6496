/*
 * Creates, appends to, replaces and moves files so that they stay owner-only and are never seen
 * half written. A replacement writes a work file in the target's folder, flushes it, renames it
 * over the target and then syncs the folder. A move uses a no-replace rename, or a hard link where
 * the flag is refused. SyncFolder makes each rename or creation durable.
 */
#include "app/common/private_file.h"

#include "app/common/crash_point.h"
#include "app/common/i18n.h"
#include "app/common/paths.h"
#include "app/common/work_files.h"

#include <wx/filename.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veldrix {
namespace {

// 0600; open applies it only when it creates the file, and the umask can only remove bits from it.
constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

wxString SystemError(int code) { return wxString::FromUTF8(std::strerror(code)); }

void SetError(wxString* error, const wxString& text) {
  if (error) *error = text;
}

// Loops over partial writes and retries calls interrupted by a signal; a write of zero bytes
// counts as failure, so the loop cannot spin.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Takes group and other access away from a file created before it was kept private.
void RestrictToOwner(int fd) {
  struct stat info {};
  // Only the owner's bits are kept: a 0644 file becomes 0600.
  if (::fstat(fd, &info) == 0 && (info.st_mode & 077) != 0) ::fchmod(fd, info.st_mode & 0700);
}

}  // namespace

void SyncFolder(const wxString& folder) {
  const int fd = ::open(folder.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened is skipped silently; the rename or creation itself has already
  // happened.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool AppendToPrivateFile(const wxString& path, const char* data, size_t size) {
  if (!EnsureFolder(wxFileName(path).GetPath())) return false;
  const int fd = ::open(path.fn_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kOwnerOnly);
  if (fd < 0) return false;
  RestrictToOwner(fd);
  const bool written = WriteAll(fd, data, size);
  ::close(fd);
  return written;
}

bool CreatePrivateFile(const wxString& path) {
  // O_EXCL leaves an existing file and its mode untouched; that case still counts as success
  // through EEXIST.
  const int fd = ::open(path.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnly);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  return errno == EEXIST;
}

bool ReplaceFileAtomically(const wxString& path, const std::string& bytes, wxString* error, int* code) {
  int ignored = 0;
  // With no `code` given, failures go to a local, so the code below needs no null checks.
  int& failure = code ? *code : ignored;
  const wxFileName target(path);
  const wxString folder = target.GetPath();
  // The copies a writer killed before its rename left go at the next write.
  wxString workFile;
  const int fd = CreateWorkFile(folder, target.GetFullName() + ".", &workFile);
  if (fd < 0) {
    const int createErrno = errno;
    failure = createErrno;
    SetError(error, FailureOnPath(_("Nie udało się utworzyć pliku obok %s: %s"), path, createErrno));
    return false;
  }
  // The narrow path is kept for unlink and rename after the descriptor is closed.
  const std::string temp(workFile.fn_str());
  const bool written = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  // Read before close, which may change errno.
  const int writeErrno = errno;
  ::close(fd);
  if (!written) {
    failure = writeErrno;
    ::unlink(temp.c_str());
    SetError(error, FailureOnPath(_("Nie udało się zapisać pliku %s: %s"), path, writeErrno));
    return false;
  }
  CrashPoint("file replacement");
  // The work file sits in the target's folder, hence on the same file system, where rename
  // replaces the target in one step.
  if (std::rename(temp.c_str(), path.fn_str()) != 0) {
    const int renameErrno = errno;
    failure = renameErrno;
    ::unlink(temp.c_str());
    SetError(error, FailureOnPath(_("Nie udało się zastąpić pliku %s: %s"), path, renameErrno));
    return false;
  }
  // Syncs the folder so that the new directory entry, and not only the file's bytes, survives a
  // crash.
  SyncFolder(folder);
  return true;
}

bool MoveWithoutReplacing(const wxString& from, const wxString& to, bool* targetExists, wxString* error) {
  if (targetExists) *targetExists = false;
  int result = ::renameat2(AT_FDCWD, from.fn_str(), AT_FDCWD, to.fn_str(), RENAME_NOREPLACE);
  // EINVAL, ENOSYS and ENOTSUP mean the flag or the call is not available here; EEXIST and other
  // errors pass through unchanged.
  if (result != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
    // A file system without the flag: a hard link refuses an existing name as well.
    result = ::link(from.fn_str(), to.fn_str());
    if (result == 0) ::unlink(from.fn_str());
  }
  if (result != 0) {
    const int code = errno;
    // EEXIST from either renameat2 or link tells the caller the target was already there.
    if (targetExists) *targetExists = code == EEXIST;
    SetError(error, SystemError(code));
    return false;
  }
  SyncFolder(wxFileName(to).GetPath());
  return true;
}

}  // namespace veldrix
