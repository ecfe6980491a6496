/*
 * Holds in memory a wxFileConfig that several processes share through one file. Each write, delete
 * or rename made through this object is recorded as a Change with an absolute path. Refresh
 * compares the file's stamp and, when it differs, Reload reads the file, replays the pending
 * changes onto that content and copies the result in. Flush and Update take the folder lock, read
 * the file again, replay the changes and save through an atomic replace. baseBytes_ lets
 * DiscardChanges return to the last content without touching the disk.
 */
#include "app/common/shared_config_file.h"

#include "app/common/folder_lock.h"
#include "app/common/i18n.h"
#include "app/common/paths.h"
#include "app/common/private_file.h"
#include "app/common/scoped_flag.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace veldrix {
namespace {

// Names of the entries and subgroups of the config's current group.
void ListGroup(wxConfigBase* config, std::vector<wxString>* entries, std::vector<wxString>* groups) {
  wxString name;
  long cookie = 0;
  // The same cookie serves both loops: GetFirstGroup starts it afresh.
  for (bool more = config->GetFirstEntry(name, cookie); more; more = config->GetNextEntry(name, cookie)) {
    entries->push_back(name);
  }
  for (bool more = config->GetFirstGroup(name, cookie); more; more = config->GetNextGroup(name, cookie)) {
    groups->push_back(name);
  }
}

// Every entry below the group, with its absolute path.
void CollectEntries(wxConfigBase* config, const wxString& group, std::vector<wxString>* paths) {
  const wxString saved = config->GetPath();
  // An empty group means the root; entries come out as group + "/" + name, e.g. "/name" at the
  // root and "/ui/grid/width" below "/ui/grid".
  config->SetPath(group.empty() ? wxString("/") : group);
  std::vector<wxString> entries;
  std::vector<wxString> groups;
  ListGroup(config, &entries, &groups);
  // The caller's current path is restored before recursing, so the config ends where it started.
  config->SetPath(saved);
  for (const wxString& entry : entries) paths->push_back(group + "/" + entry);
  for (const wxString& sub : groups) CollectEntries(config, group + "/" + sub, paths);
}

// Reads an entry as written, without expanding environment variables in it.
wxString RawValue(wxConfigBase* config, const wxString& path) {
  const bool expanding = config->IsExpandingEnvVars();
  // Without this, a value such as "$HOME/x" would be copied in expanded form and the variable
  // would be lost from the file.
  config->SetExpandEnvVars(false);
  wxString value;
  config->Read(path, &value);
  config->SetExpandEnvVars(expanding);
  return value;
}

std::unique_ptr<wxFileConfig> ParseConfigText(const std::string& bytes) {
  wxLogNull quiet;  // a file that does not parse is an empty configuration, not an error box
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  // Empty bytes give an empty configuration; wxConvAuto picks the encoding from a BOM when one is
  // present.
  return std::make_unique<wxFileConfig>(stream, wxConvAuto());
}

}  // namespace

SharedConfigFile::FileStamp SharedConfigFile::FileStamp::Of(const struct stat& info) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  // e.g. 12 s and 5 ns give 12000000005.
  stamp.modifiedNs = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
  return stamp;
}

SharedConfigFile::FileStamp SharedConfigFile::FileStamp::OfPath(const wxString& path) {
  struct stat info {};
  // A missing or unreadable file gives the default stamp, with exists false, so two such stamps
  // compare equal.
  return ::stat(path.fn_str(), &info) == 0 ? Of(info) : FileStamp();
}

bool SharedConfigFile::FileStamp::operator==(const FileStamp& other) const {
  return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
         modifiedNs == other.modifiedNs;
}

// The base starts empty (from an empty stream, so it knows no file of its own and
// never writes one); the content comes from Refresh.
SharedConfigFile::SharedConfigFile(const wxString& path)
    : wxFileConfig(*std::make_unique<wxMemoryInputStream>("", 0)), path_(path) {
  // Saving happens only through Flush and Update, never by the base on its own.
  DisableAutoSave();
  stamp_.exists = true;  // nothing read yet: a stamp no file has
  Refresh();
}

// The result is not checked here; a failure leaves its reason in FlushError.
SharedConfigFile::~SharedConfigFile() { Flush(); }

wxString SharedConfigFile::Absolute(const wxString& key) const {
  wxConfigPathChanger change(this, key);
  // The path changer moves into the key's group, so GetPath names that group and Name the last
  // part: at "/ui", key "grid/width" gives "/ui/grid/width"; at the root, where GetPath is empty,
  // "width" gives "/width", the form CollectEntries uses.
  return GetPath() + "/" + change.Name();
}

void SharedConfigFile::Record(Change::Kind kind, const wxString& path) {
  // Writes made while loading_ is set are left out of changes_.
  if (!loading_) changes_.push_back(Change{kind, path});
}

bool SharedConfigFile::DoWriteString(const wxString& key, const wxString& value) {
  // A write is recorded only when the base accepted it.
  if (!wxFileConfig::DoWriteString(key, value)) return false;
  Record(Change::Entry, Absolute(key));
  return true;
}

bool SharedConfigFile::DoWriteLong(const wxString& key, long value) {
  if (!wxFileConfig::DoWriteLong(key, value)) return false;
  Record(Change::Entry, Absolute(key));
  return true;
}

bool SharedConfigFile::DoWriteBinary(const wxString& key, const wxMemoryBuffer& buffer) {
  if (!wxFileConfig::DoWriteBinary(key, buffer)) return false;
  Record(Change::Entry, Absolute(key));
  return true;
}

bool SharedConfigFile::DeleteEntry(const wxString& key, bool groupIfEmptyAlso) {
  // The path is taken before the base call, as in the renames below.
  const wxString path = Absolute(key);
  if (!wxFileConfig::DeleteEntry(key, groupIfEmptyAlso)) return false;
  Record(Change::Entry, path);
  return true;
}

bool SharedConfigFile::DeleteGroup(const wxString& key) {
  const wxString path = Absolute(key);
  if (!wxFileConfig::DeleteGroup(key)) return false;
  Record(Change::Group, path);
  return true;
}

bool SharedConfigFile::DeleteAll() {
  if (!wxFileConfig::DeleteAll()) return false;
  SetPath("/");  // see LoadFrom
  Record(Change::Everything, wxString());
  return true;
}

bool SharedConfigFile::RenameEntry(const wxString& oldName, const wxString& newName) {
  const wxString oldPath = Absolute(oldName);
  const wxString newPath = Absolute(newName);
  if (!wxFileConfig::RenameEntry(oldName, newName)) return false;
  // Both names are recorded as entries: at replay the old one, gone here, is deleted from the
  // file, and the new one is written with its value.
  Record(Change::Entry, oldPath);
  Record(Change::Entry, newPath);
  return true;
}

bool SharedConfigFile::RenameGroup(const wxString& oldName, const wxString& newName) {
  const wxString oldPath = Absolute(oldName);
  const wxString newPath = Absolute(newName);
  if (!wxFileConfig::RenameGroup(oldName, newName)) return false;
  // Changes replay in order, so both group paths are deleted first and then each moved entry is
  // written: renaming "/a" holding x to "/b" replays delete "/a", delete "/b", write "/b/x".
  Record(Change::Group, oldPath);
  Record(Change::Group, newPath);
  std::vector<wxString> moved;
  CollectEntries(this, newPath, &moved);
  for (const wxString& path : moved) Record(Change::Entry, path);
  return true;
}

std::unique_ptr<wxFileConfig> SharedConfigFile::ReadFile(FileStamp* stamp, std::string* bytes,
                                                        wxString* error) const {
  *stamp = FileStamp();
  bytes->clear();
  const int fd = ::open(path_.fn_str(), O_RDONLY | O_CLOEXEC);
  // A missing file (ENOENT) reads as no bytes and a stamp with exists false, which is an empty
  // configuration; any other open error gives null.
  if (fd < 0) {
    const int openErrno = errno;
    if (openErrno != ENOENT) {
      *error = FailureOnPath(_("Nie udało się odczytać pliku %s: %s"), path_, openErrno);
      return nullptr;
    }
  } else {
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    // The stamp comes from the open descriptor, so it describes the very file whose bytes are
    // read, even when another copy renames a new one into place meanwhile.
    if (ok) {
      *stamp = FileStamp::Of(info);
      char buffer[8192];
      ssize_t got;
      while ((got = ::read(fd, buffer, sizeof buffer)) > 0) bytes->append(buffer, static_cast<size_t>(got));
      // The loop ends on 0 at end of file or on -1; only the first counts as a full read.
      ok = got == 0;
    }
    const int readErrno = errno;
    ::close(fd);
    if (!ok) {
      *error = FailureOnPath(_("Nie udało się odczytać pliku %s: %s"), path_, readErrno);
      return nullptr;
    }
  }
  return ParseConfigText(*bytes);
}

void SharedConfigFile::ApplyChanges(wxFileConfig* target) {
  // Values come from this object's current content, not from the moment of each change, so the
  // last value written wins; an entry removed here is deleted there only when present.
  for (const Change& change : changes_) {
    switch (change.kind) {
      case Change::Entry:
        if (HasEntry(change.path)) {
          target->Write(change.path, RawValue(this, change.path));
        } else if (target->HasEntry(change.path)) {
          target->DeleteEntry(change.path);
        }
        break;
      case Change::Group:
        target->DeleteGroup(change.path);
        break;
      case Change::Everything:
        target->DeleteAll();
        break;
    }
  }
}

void SharedConfigFile::LoadFrom(wxFileConfig* source) {
  const ScopedFlag loading(loading_);
  // Restored at the end, so keys relative to the caller's group keep resolving to the same group.
  const wxString current = GetPath();
  wxFileConfig::DeleteAll();
  // DeleteAll makes the root current but keeps the path text: a write whose group
  // equals that text would not change groups and would land in the root.
  SetPath("/");
  std::vector<wxString> paths;
  CollectEntries(source, wxString(), &paths);
  // Each value is copied as text in its raw form, through the base writer, so nothing is recorded.
  for (const wxString& path : paths) wxFileConfig::DoWriteString(path, RawValue(source, path));
  SetPath(current);
}

bool SharedConfigFile::Refresh(wxString* error) {
  // Equal stamps skip the read; the stamp set by the constructor never equals one read from a
  // path, so the first call always reads.
  return FileStamp::OfPath(path_) == stamp_ || Reload(error);
}

bool SharedConfigFile::Reload(wxString* error) {
  FileStamp read;
  std::string bytes;
  wxString reason;
  std::unique_ptr<wxFileConfig> file = ReadFile(&read, &bytes, &reason);
  if (!file) {
    if (error) *error = reason;
    return false;
  }
  // Pending changes are laid on the fresh content before it is copied in, so they survive;
  // changes_ stays, to be replayed again at the flush.
  ApplyChanges(file.get());
  LoadFrom(file.get());
  // The stamp and the base bytes change only after a successful read.
  stamp_ = read;
  baseBytes_ = std::move(bytes);
  return true;
}

void SharedConfigFile::DiscardChanges() {
  changes_.clear();
  // Rebuilt from the last bytes read or written, so no disk access is needed.
  LoadFrom(ParseConfigText(baseBytes_).get());
}

bool SharedConfigFile::UnderFolderLock(const std::function<bool()>& locked) {
  // Cleared first, so that FlushError and FlushFoundNoSpace describe only this call.
  flushError_.clear();
  flushNoSpace_ = false;
  const wxString folder = wxFileName(path_).GetPath();
  int code = 0;
  // A full disk may refuse the folder before the file.
  if (!EnsureFolder(folder, &flushError_, &code)) {
    // EDQUOT, a used-up quota, is reported as no room too.
    flushNoSpace_ = code == ENOSPC || code == EDQUOT;
    return false;
  }
  FolderLock lock(folder);
  if (!lock.held()) {
    flushError_ = lock.FailureText();
    return false;
  }
  // `locked` runs only once held() is true, and `lock` stays in scope until it returns.
  return locked();
}

bool SharedConfigFile::Flush(bool) {
  flushError_.clear();
  flushNoSpace_ = false;
  // With nothing pending, no lock is taken and the file is not touched.
  if (changes_.empty()) return true;
  return UnderFolderLock([this] { return WriteChanges(); });
}

bool SharedConfigFile::Update(const std::function<bool(wxConfigBase*)>& change) {
  return UnderFolderLock([&] {
    // Read whatever the stamp says: a file replaced within the clock's tick may
    // come back with the same inode and size.
    if (!Reload(&flushError_)) return false;
    // Runs on content just read under the lock; a false return discards what it wrote.
    if (!change(this)) {
      DiscardChanges();
      return false;
    }
    return changes_.empty() || WriteChanges();
  });
}

bool SharedConfigFile::WriteChanges() {
  FileStamp read;
  std::string bytes;
  // The file is read again under the lock, whatever the stamp says, so the changes go onto another
  // copy's latest write.
  std::unique_ptr<wxFileConfig> file = ReadFile(&read, &bytes, &flushError_);
  if (!file) return false;
  ApplyChanges(file.get());
  wxMemoryOutputStream out;
  if (!file->Save(out, wxConvUTF8)) {
    flushError_ = wxString::Format(_("Nie udało się zapisać pliku %s"), path_);
    return false;
  }
  bytes.assign(out.GetLength(), '\0');
  out.CopyTo(&bytes[0], bytes.size());
  int code = 0;
  // On failure changes_ stays, so a later Flush can try again.
  if (!ReplaceFileAtomically(path_, bytes, &flushError_, &code)) {
    flushNoSpace_ = code == ENOSPC || code == EDQUOT;
    return false;
  }
  changes_.clear();
  // This object now holds exactly what was written, including the entries of other copies.
  LoadFrom(file.get());
  baseBytes_ = std::move(bytes);
  // What was just written: the next Refresh reads again only when another copy writes.
  stamp_ = FileStamp::OfPath(path_);
  return true;
}

}  // namespace veldrix
