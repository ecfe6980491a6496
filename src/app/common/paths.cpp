/*
 * Resolves the program's folders and paths and turns folder failures into reasons for the user.
 * ProgramFolder prefers an override kept behind a mutex, else the executable's folder; the
 * configuration and data folders follow the XDG variables, falling back below HOME. EnsureFolder,
 * FailureOnPath, NoRoomText and FullDiskText build the translated texts that callers show.
 */
#include "app/common/paths.h"

#include "app/common/i18n.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace veldrix {
namespace {

std::mutex& OverrideLock() {
  // A function-local static is built on first use, so the override does not depend on the order in
  // which other files' globals are constructed.
  static std::mutex lock;
  return lock;
}

wxString& ProgramFolderOverride() {
  static wxString folder;
  return folder;
}

wxString HomeFolder() {
  wxString home;
  // A HOME that is set but empty falls through to wxGetHomeDir.
  if (wxGetEnv("HOME", &home) && !home.empty()) return home;
  return wxGetHomeDir();
}

// The XDG variable when it holds an absolute path, else the fallback below HOME.
wxString XdgFolder(const char* variable, const wxString& fallbackBelowHome) {
  wxString value;
  // A relative value is ignored, as the XDG base directory rules ask; e.g. XDG_CONFIG_HOME unset
  // and HOME=/home/a give /home/a/.config.
  if (wxGetEnv(variable, &value) && !value.empty() && wxFileName(value).IsAbsolute()) return value;
  wxFileName dir = wxFileName::DirName(HomeFolder());
  // Pieces left empty by doubled or trailing slashes are skipped; '\0' as the escape character
  // means no slash is escaped.
  for (const wxString& part : wxSplit(fallbackBelowHome, '/', '\0')) {
    if (!part.empty()) dir.AppendDir(part);
  }
  return dir.GetPath();
}

}  // namespace

wxString ProgramFolder() {
  {
    std::lock_guard<std::mutex> guard(OverrideLock());
    // The returned copy is taken while the lock is held, so a concurrent SetProgramFolderOverride
    // cannot change the text during the copy.
    if (!ProgramFolderOverride().empty()) return ProgramFolderOverride();
  }
  return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
}

wxString ConfigFolder() { return JoinPath(XdgFolder("XDG_CONFIG_HOME", ".config"), "Veldrix"); }

wxString UserDataFolder() { return JoinPath(XdgFolder("XDG_DATA_HOME", ".local/share"), "Veldrix"); }

wxString ConfigFilePath() { return JoinPath(ConfigFolder(), "veldrix.ini"); }

wxString JoinPath(const wxString& folder, const wxString& name) {
  // DirName treats the folder as a directory even without a trailing separator, so "/a" and "/a/"
  // both give "/a/name".
  wxFileName path(wxFileName::DirName(folder));
  path.SetFullName(name);
  return path.GetFullPath();
}

wxString JoinPath(const wxString& folder, const wxString& sub, const wxString& name) {
  wxFileName path(wxFileName::DirName(folder));
  path.AppendDir(sub);
  path.SetFullName(name);
  return path.GetFullPath();
}

bool EnsureFolder(const wxString& folder, wxString* error, int* failure) {
  if (wxFileName::DirExists(folder)) return true;
  int code = 0;
  {
    wxLogNull quiet;  // the caller reports it
    if (wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) return true;
    // errno is saved inside the scope, before wxLogNull's destructor runs code that may overwrite
    // it.
    code = errno;
  }
  // A Mkdir that failed because another process created the folder meanwhile still leaves an
  // existing folder, which counts as success.
  if (wxFileName::DirExists(folder)) return true;
  if (failure) *failure = code;
  if (error) *error = FailureOnPath(_("Nie udało się utworzyć katalogu %s: %s"), folder, code);
  return false;
}

wxString FailureOnPath(const wxString& format, const wxString& path, int code) {
  return wxString::Format(format, path, wxString::FromUTF8(std::strerror(code)));
}

wxString NoRoomText(const wxString& what, const wxString& folder) {
  return wxString::Format(_("%s, bo na dysku z katalogiem „%s” nie ma wolnego miejsca. Zwolnij miejsce na tym dysku "
                            "(usuń lub przenieś zbędne pliki) i spróbuj ponownie."),
                          what, folder);
}

wxString FullDiskText(const wxString& what, const wxString& folder) {
  struct statvfs disk {};
  // Inodes count as exhausted only when the file system reports an inode total, none free, and
  // blocks still available; e.g. f_files 1000, f_ffree 0, f_bavail 500 picks the second text. A
  // failed statvfs gives NoRoomText.
  const bool outOfInodes = ::statvfs(folder.fn_str(), &disk) == 0 && disk.f_files > 0 && disk.f_ffree == 0 &&
                           disk.f_bavail > 0;
  if (!outOfInodes) return NoRoomText(what, folder);
  return wxString::Format(_("%s, bo na dysku z katalogiem „%s” nie można utworzyć nowego pliku: wyczerpał się limit "
                            "liczby plików tego dysku, choć wolne miejsce na nim jest. Usuń lub przenieś zbędne pliki "
                            "z tego dysku i spróbuj ponownie."),
                          what, folder);
}

std::vector<wxString> SortedFolderEntries(const wxString& folder, int flags, const wxString& pattern) {
  std::vector<wxString> names;
  wxDir dir;
  {
    wxLogNull quiet;
    // A folder that cannot be opened gives an empty list, with wxWidgets' own log message
    // silenced.
    if (!dir.Open(folder)) return names;
  }
  wxString name;
  for (bool more = dir.GetFirst(&name, pattern, flags); more; more = dir.GetNext(&name)) names.push_back(name);
  // wxString's operator< compares character by character, case-sensitively, so "B" sorts before
  // "a".
  std::sort(names.begin(), names.end());
  return names;
}

void SetProgramFolderOverride(const wxString& folder) {
  std::lock_guard<std::mutex> guard(OverrideLock());
  ProgramFolderOverride() = folder;
}

}  // namespace veldrix
