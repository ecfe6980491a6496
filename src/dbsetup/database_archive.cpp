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
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Deflate level of both entries.
constexpr int kZipLevel = 9;

bool IsSqlite(const DbConnectionInfo& info) { return ServerTypeOf(info).IsSameAs("SQLite", false); }

// Prefix of the archive's work file beside the chosen archive.
const char kArchiveWorkPrefix[] = ".veldrix-archiwum.";

// A folder only this user can read, removed with everything in it when the object
// goes; those that killed runs left go first.
class PrivateTempFolder {
 public:
  explicit PrivateTempFolder(const char* prefix) {
    veldrix::CreateWorkFolder(wxFileName::GetTempDir(), prefix, &path_);
  }
  ~PrivateTempFolder() {
    if (!path_.empty()) wxFileName::Rmdir(path_, wxPATH_RMDIR_RECURSIVE);
  }
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  wxString file(const wxString& name) const { return veldrix::JoinPath(path_, name); }

 private:
  wxString path_;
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

enum class CopyOutcome { Copied, InUse, Failed };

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
  return CopyOutcome::Failed;
}

bool CopyIntoEntry(wxFile& input, wxZipOutputStream& zip) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = input.Read(buffer.data(), buffer.size());
    if (got == wxInvalidOffset) return false;
    if (got == 0) return true;
    zip.Write(buffer.data(), static_cast<size_t>(got));
    if (zip.LastWrite() != static_cast<size_t>(got) || !zip.IsOk()) return false;
  }
}

// Both entries into the open temporary file; false when any step failed.
bool WriteEntries(wxFile& output, const wxString& sourceFile, const wxString& entryName,
                  const wxString& information) {
  wxFileOutputStream stream(output);
  wxFile input;
  if (!stream.IsOk() || !wxFileName::FileExists(sourceFile) || !input.Open(sourceFile, wxFile::read)) return false;
  const wxFileOffset size = input.Length();
  if (size == wxInvalidOffset) return false;

  wxZipOutputStream zip(stream, kZipLevel, wxConvUTF8);
  bool ok = zip.PutNextEntry(new wxZipEntry(entryName, wxDateTime::Now(), size)) && CopyIntoEntry(input, zip) &&
            zip.CloseEntry();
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
  return ok && stream.GetLastError() == wxSTREAM_NO_ERROR;
}

}  // namespace

bool WriteZipArchive(const wxString& sourceFile, const wxString& entryName, const wxString& archivePath,
                     const wxString& information, wxString* error) {
  const wxFileName target(archivePath);
  const wxString folder = target.GetPath().empty() ? wxString(".") : target.GetPath();
  // Hidden and unique beside the target: the final rename stays within one file system.
  wxString temporary;
  const int fd = veldrix::CreateWorkFile(folder, kArchiveWorkPrefix, &temporary);
  bool ok = fd >= 0;
  if (ok) {
    wxFile output;
    output.Attach(fd);
    ok = WriteEntries(output, sourceFile, entryName, information);
    // The rename must not publish data still in the page cache.
    ok = ::fsync(output.fd()) == 0 && ok;
    ok = output.Close() && ok;
    veldrix::CrashPoint("archive writing");
    ok = ok && std::rename(temporary.fn_str(), archivePath.fn_str()) == 0;
    if (ok) {
      veldrix::SyncFolder(folder);
    } else {
      wxRemoveFile(temporary);
    }
  }
  if (!ok) {
    if (error) *error = _("Nie udało się zapisać archiwum ZIP.");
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
  if (!folder.ok()) {
    if (error) *error = _("Nie udało się wykonać spójnej kopii SQLite: ") + _("brak folderu tymczasowego.");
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
