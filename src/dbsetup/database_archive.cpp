#include "dbsetup/database_archive.h"

#include "app/common/crash_point.h"
#include "app/common/failure_notice.h"
#include "app/common/i18n.h"
#include "app/common/paths.h"
#include "app/common/private_file.h"
#include "app/common/work_files.h"
#include "sqldata/sql_data.h"

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/zipstrm.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Deflate level of both entries.
constexpr int kZipLevel = 9;

bool IsSqlite(const DbConnectionInfo& info) { return ServerTypeOf(info).IsSameAs("SQLite", false); }

// Prefix of the archive's work file beside the chosen archive.
const char kArchiveWorkPrefix[] = ".veldrix-archiwum.";

// Bytes the archive's file may take (LimitArchiveRoom); negative: the disk's room.
long long g_archiveRoom = -1;

// A folder only this user can read, removed with everything in it when the object
// goes; those that killed runs left go first.
class PrivateTempFolder {
 public:
  explicit PrivateTempFolder(const char* prefix) {
    if (!veldrix::CreateWorkFolder(wxFileName::GetTempDir(), prefix, &path_)) failure_ = errno;
  }
  ~PrivateTempFolder() {
    if (!path_.empty()) wxFileName::Rmdir(path_, wxPATH_RMDIR_RECURSIVE);
  }
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  int failure() const { return failure_; }  // the error number where it could not be made
  wxString file(const wxString& name) const { return veldrix::JoinPath(path_, name); }

 private:
  wxString path_;
  int failure_ = 0;
};

// A connection of the C library's own: the wrapper's busy time-out would hold the
// copy inside one step, beyond any bound and with the window unpainted.
class PlainConnection {
 public:
  PlainConnection(const wxString& file, int flags) : opened_(sqlite3_open_v2(file.utf8_str(), &db_, flags, nullptr)) {}
  ~PlainConnection() { sqlite3_close_v2(db_); }
  PlainConnection(const PlainConnection&) = delete;
  PlainConnection& operator=(const PlainConnection&) = delete;

  bool ok() const { return opened_ == SQLITE_OK; }
  sqlite3* get() const { return db_; }
  wxString message() const { return wxString::FromUTF8(sqlite3_errmsg(db_)); }

 private:
  sqlite3* db_ = nullptr;
  int opened_;
};

enum class CopyOutcome { Copied, InUse, NoRoom, Failed };

bool HeldElsewhere(int code) { return code == SQLITE_BUSY || code == SQLITE_LOCKED; }

// Copies the database into `copy` in one backup step, which holds one read
// transaction for the whole copy: stepping page by page would restart each time
// another connection writes, and might never finish. A step refused because
// another connection holds the file is tried again until the lock bound has passed.
CopyOutcome CopyDatabase(const wxString& source, const wxString& copy, const std::function<void()>& whileWaiting,
                         wxString* detail) {
  // No create flag: a file removed meanwhile must not come back as an empty database.
  PlainConnection from(source, SQLITE_OPEN_READWRITE);
  if (!from.ok()) {
    *detail = from.message();
    return CopyOutcome::Failed;
  }
  PlainConnection to(copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  sqlite3_backup* backup = to.ok() ? sqlite3_backup_init(to.get(), "main", from.get(), "main") : nullptr;
  if (!backup) {
    *detail = to.message();
    return CopyOutcome::Failed;
  }
  const auto bound = std::chrono::milliseconds(SQLData::ScreenWaits().rowLockMs);
  const auto start = std::chrono::steady_clock::now();
  int step = sqlite3_backup_step(backup, -1);
  while (HeldElsewhere(step) && std::chrono::steady_clock::now() - start < bound) {
    if (whileWaiting) whileWaiting();
    sqlite3_sleep(25);
    step = sqlite3_backup_step(backup, -1);
  }
  // Leaves the step's error, when there was one, in the copy's connection.
  const int finished = sqlite3_backup_finish(backup);
  if (step == SQLITE_DONE && finished == SQLITE_OK) return CopyOutcome::Copied;
  if (HeldElsewhere(step)) {
    *detail = wxString::FromUTF8(sqlite3_errstr(step));
    return CopyOutcome::InUse;
  }
  *detail = to.message();
  return (step & 0xff) == SQLITE_FULL ? CopyOutcome::NoRoom : CopyOutcome::Failed;
}

// The archive's work file as the ZIP writer's output. The writer must never see it
// fail: wxZipOutputStream, once its output has failed, leaves the entry's compressor
// open, and its destructor deletes the stream under that compressor before flushing
// it, which kills the program. So every write is taken; the first failure is kept
// with its error number and whatever follows is dropped. The caller stops feeding the
// writer once failure() is set, and closes it as if nothing had happened.
class ArchiveFileStream : public wxOutputStream {
 public:
  explicit ArchiveFileStream(int fd) : fd_(fd) {}
  bool IsSeekable() const override { return true; }
  int failure() const { return failure_; }

 protected:
  size_t OnSysWrite(const void* buffer, size_t size) override {
    const char* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    while (failure_ == 0 && done < size) {
      size_t part = size - done;
      if (g_archiveRoom >= 0) part = std::min<size_t>(part, g_archiveRoom - written_);
      const ssize_t wrote = part > 0 ? ::write(fd_, bytes + done, part) : 0;
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        failure_ = part == 0 ? ENOSPC : wrote < 0 ? errno : EIO;
        break;
      }
      done += wrote;
      written_ += wrote;
    }
    return size;
  }
  wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override {
    const int whence = mode == wxFromStart ? SEEK_SET : mode == wxFromCurrent ? SEEK_CUR : SEEK_END;
    const off_t at = ::lseek(fd_, offset, whence);
    return at < 0 ? wxInvalidOffset : at;
  }
  wxFileOffset OnSysTell() const override {
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    return at < 0 ? wxInvalidOffset : at;
  }

 private:
  const int fd_;
  int failure_ = 0;
  long long written_ = 0;
};

// Copies the open input into the entry; false with *failure set (0 where the writer
// failed on its own) when a step failed.
bool CopyIntoEntry(int input, wxZipOutputStream& zip, const ArchiveFileStream& file, int* failure) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(input, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) *failure = errno;
    if (got <= 0) return got == 0;
    zip.Write(buffer.data(), static_cast<size_t>(got));
    *failure = file.failure();
    if (*failure != 0 || zip.LastWrite() != static_cast<size_t>(got) || !zip.IsOk()) return false;
  }
}

// Both entries into the open work file; false when any step failed, with the error
// number of the first failure in *failure (0 where the writer failed on its own).
bool WriteEntries(int output, const wxString& sourceFile, const wxString& entryName, const wxString& information,
                  int* failure) {
  const int in = ::open(sourceFile.fn_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *failure = errno;
    return false;
  }
  wxFile input;
  input.Attach(in);  // closes it
  struct stat source {};
  if (::fstat(in, &source) != 0) {
    *failure = errno;
    return false;
  }
  ArchiveFileStream file(output);
  wxZipOutputStream zip(file, kZipLevel, wxConvUTF8);
  bool ok = zip.PutNextEntry(new wxZipEntry(entryName, wxDateTime::Now(), source.st_size)) &&
            CopyIntoEntry(in, zip, file, failure) && zip.CloseEntry();
  if (ok) {
    ok = zip.PutNextEntry(new wxZipEntry("informacje.txt", wxDateTime::Now()));
    const wxScopedCharBuffer text = information.utf8_str();
    if (ok && text.length() > 0) {
      zip.Write(text.data(), text.length());
      ok = zip.LastWrite() == text.length();
    }
    ok = ok && zip.IsOk() && zip.CloseEntry();
  }
  ok = zip.Close() && ok;
  if (file.failure() != 0) *failure = file.failure();
  return ok && file.failure() == 0;
}

wxString SystemCause(int failure) { return failure > 0 ? wxString::FromUTF8(std::strerror(failure)) : wxString(); }

// An archive not written, as the user is told it: a full disk with the room to free, a
// folder where no file may be made (`inFolder`: the work file could not be) named
// with what to do, any other failure with the system's cause where there is one.
wxString ArchiveFailureText(const wxString& archivePath, const wxString& folder, int failure, bool inFolder) {
  const wxString what = wxString::Format(_("Nie udało się zapisać archiwum bazy „%s”"), archivePath);
  wxString lead = _("Nie udało się zapisać archiwum ZIP.");
  if (failure == ENOSPC || failure == EDQUOT) {
    lead = veldrix::FullDiskText(what, folder);
  } else if (failure == EROFS) {
    lead = wxString::Format(_("%s, bo katalog „%s” leży na dysku tylko do odczytu. Wybierz katalog na innym dysku i "
                              "spróbuj ponownie."),
                            what, folder);
  } else if (inFolder && (failure == EACCES || failure == EPERM)) {
    lead = wxString::Format(_("%s, bo do katalogu „%s” nie masz prawa zapisu. Wybierz inny katalog albo poproś "
                              "administratora komputera o prawo zapisu do tego katalogu."),
                            what, folder);
  }
  return veldrix::FailureText(lead, SystemCause(failure));
}

}  // namespace

void LimitArchiveRoom(long long bytes) { g_archiveRoom = bytes; }

bool WriteZipArchive(const wxString& sourceFile, const wxString& entryName, const wxString& archivePath,
                     const wxString& information, wxString* error) {
  const wxFileName target(archivePath);
  const wxString folder = target.GetPath().empty() ? wxString(".") : target.GetPath();
  // Hidden and unique beside the target: the final rename stays within one file system.
  wxString temporary;
  const int fd = veldrix::CreateWorkFile(folder, kArchiveWorkPrefix, &temporary);
  int failure = fd < 0 ? errno : 0;
  bool ok = fd >= 0 && WriteEntries(fd, sourceFile, entryName, information, &failure);
  if (fd >= 0) {
    // The rename must not publish data still in the page cache.
    if (ok && ::fsync(fd) != 0) {
      ok = false;
      failure = errno;
    }
    if (::close(fd) != 0 && ok) {
      ok = false;
      failure = errno;
    }
    veldrix::CrashPoint("archive writing");
    if (ok && std::rename(temporary.fn_str(), archivePath.fn_str()) != 0) {
      ok = false;
      failure = errno;
    }
    if (ok) {
      veldrix::SyncFolder(folder);
    } else {
      wxRemoveFile(temporary);
    }
  }
  if (!ok) {
    if (error) *error = ArchiveFailureText(archivePath, folder, failure, fd < 0);
    return false;
  }
  if (error) error->clear();
  return true;
}

wxString SqliteArchiveEntryName(const wxString& sqliteFile) {
  const wxString name = wxFileName(sqliteFile).GetFullName();
  return name.empty() ? wxString("baza.db") : name;
}

bool BackupSqliteToTemp(const wxString& sqliteFile, const wxString& archivePath, const wxString& information,
                        wxString* error, const std::function<void()>& whileWaiting) {
  if (!wxFileName::FileExists(sqliteFile)) {
    if (error) *error = _("Nie znaleziono pliku bazy SQLite: ") + sqliteFile;
    return false;
  }
  PrivateTempFolder folder("veldrix_baza_");
  const wxString temporary = wxFileName::GetTempDir();
  const wxString notCopied = _("Nie udało się wykonać spójnej kopii SQLite");
  if (!folder.ok()) {
    const bool full = folder.failure() == ENOSPC || folder.failure() == EDQUOT;
    const wxString lead = full ? veldrix::FullDiskText(notCopied, temporary)
                               : wxString::Format(_("%s, bo w katalogu tymczasowym „%s” nie można utworzyć folderu. "
                                                    "Sprawdź, czy ten katalog istnieje i czy masz prawo zapisu do "
                                                    "niego."),
                                                  notCopied, temporary);
    if (error) *error = veldrix::FailureText(lead, SystemCause(folder.failure()));
    return false;
  }
  const wxString entryName = SqliteArchiveEntryName(sqliteFile);
  const wxString copy = folder.file(entryName);
  wxString detail;
  switch (CopyDatabase(sqliteFile, copy, whileWaiting, &detail)) {
    case CopyOutcome::Copied:
      break;
    case CopyOutcome::InUse:
      if (error) {
        *error = veldrix::FailureText(_("Archiwum bazy nie zostało utworzone, bo plik bazy danych jest używany przez "
                                        "inny program lub stanowisko. Spróbuj ponownie za chwilę."),
                                      detail);
      }
      return false;
    case CopyOutcome::NoRoom:
      if (error) {
        *error = veldrix::FailureText(veldrix::FullDiskText(notCopied, temporary), detail);
      }
      return false;
    case CopyOutcome::Failed:
      if (error) *error = _("Nie udało się wykonać spójnej kopii SQLite: ") + detail;
      return false;
  }
  return WriteZipArchive(copy, entryName, archivePath, information, error);
}

wxString SafeFileNamePart(const wxString& text) {
  wxString part = text;
  part.Trim(true).Trim(false);
  for (wxString::iterator it = part.begin(); it != part.end(); ++it) {
    if (wxString("\\/:*?\"<>|").Find(*it) != wxNOT_FOUND) *it = '_';
  }
  return part.empty() ? wxString("baza") : part;
}

wxString DefaultArchiveFileName(const DbConnectionInfo& info, const wxDateTime& now) {
  const wxString base = IsSqlite(info) ? wxFileName(info.server).GetName() : info.database;
  return SafeFileNamePart(base) + "_" + now.Format("%Y-%m-%d_%H-%M-%S") + "_" + SafeFileNamePart(ServerTypeOf(info)) +
         ".zip";
}

wxString ArchiveInformationText(const DbConnectionInfo& info, const wxDateTime& now) {
  const bool sqlite = IsSqlite(info);
  wxString text;
  text << _("Veldrix — archiwum bazy danych") << "\n";
  text << _("Rodzaj serwera: ") << ServerTypeOf(info) << "\n";
  text << _("Serwer źródłowy: ") << info.server << "\n";
  text << _("Baza źródłowa: ") << (sqlite ? info.server : info.database) << "\n";
  text << _("Data utworzenia: ") << now.FormatISOCombined(' ') << "\n";
  text << (sqlite ? _("Zawartość: spójna kopia bazy wykonana mechanizmem backupu SQLite.")
                  : _("Zawartość: natywna kopia .bak zweryfikowana poleceniem RESTORE VERIFYONLY."))
       << "\n";
  return text;
}

wxString ArchivePathWithZipExtension(const wxString& chosenPath) {
  wxFileName path(chosenPath);
  path.SetExt("zip");
  return path.GetFullPath();
}
