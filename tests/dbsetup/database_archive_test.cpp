// The database archive: a SQLite database copied while another connection writes
// to it, zipped with its description and read back; failures leave no archive and
// no temporary copy behind.
#include "dbsetup/database_archive.h"

#include "app/common/paths.h"
#include "full_folder.h"
#include "ordinary_user.h"
#include "sqlite_file_holder.h"
#include "stopped_child.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using veldrix::JoinPath;
using veldrix::test::GiveToOrdinaryUser;
using veldrix::test::ScopedEnv;
using veldrix::test::TempDir;

namespace {

wxString U8(const char* text) { return wxString::FromUTF8(text); }

struct Entry {
  wxString name;
  std::string bytes;
};

// Reads every entry in order into name and bytes; a file that cannot be opened gives no entries,
// so the size checks fail rather than the reader.
std::vector<Entry> ReadZip(const wxString& path) {
  std::vector<Entry> entries;
  wxFFileInputStream file(path);
  if (!file.IsOk()) return entries;
  wxZipInputStream zip(file);
  std::unique_ptr<wxZipEntry> entry;
  // The comma expression hands the next entry to the unique_ptr and ends the loop when
  // GetNextEntry returns none.
  while (entry.reset(zip.GetNextEntry()), entry) {
    Entry read{entry->GetName(), std::string()};
    char buffer[65536];
    while (zip.Read(buffer, sizeof buffer).LastRead() > 0) read.bytes.append(buffer, zip.LastRead());
    entries.push_back(std::move(read));
  }
  return entries;
}

// Hidden files and folders are listed too, so a leftover temporary copy or a disk's filler is
// seen; the sorted order makes the lists comparable.
wxArrayString FilesIn(const wxString& folder) {
  wxArrayString names;
  for (const wxString& name : veldrix::SortedFolderEntries(folder, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN)) {
    names.Add(name);
  }
  return names;
}

class Sqlite {
 public:
  // Open errors go unchecked; the 10 s busy timeout makes the writer thread and the readers wait
  // on each other's locks instead of failing at once with SQLITE_BUSY.
  explicit Sqlite(const wxString& path) {
    sqlite3_open(path.utf8_str(), &db_);
    sqlite3_busy_timeout(db_, 10000);
  }
  ~Sqlite() { sqlite3_close(db_); }
  bool Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
  // Rows of "select id, payload ..." as id -> payload.
  std::map<long long, std::string> Rows(const std::string& sql) {
    std::map<long long, std::string> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      rows[sqlite3_column_int64(statement, 0)] = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    }
    sqlite3_finalize(statement);
    return rows;
  }
  // The first column of the first row.
  std::string Text(const std::string& sql) {
    std::string text;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return text;
    if (sqlite3_step(statement) == SQLITE_ROW) text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return text;
  }

 private:
  sqlite3* db_ = nullptr;
};

class ArchiveTest : public ::testing::Test {
 protected:
  // temp_ is declared before tmpdir_, so it exists when TMPDIR is pointed at it; the backup's
  // temporary copy then lands where the tests check it is removed.
  ArchiveTest() : tmpdir_("TMPDIR", temp_.path()) {
    EXPECT_TRUE(wxFileName::Mkdir(work_.file("kopie")));
    // A file name with a blank and Polish letters, carried into the archive's entry name and the
    // description.
    database_ = work_.file(U8("firma łódź.db"));
    Sqlite db(database_);
    EXPECT_TRUE(db.Exec("create table t(id integer primary key, payload text)"));
    // 5000 rows, ids 1 to 5000, each payload with 80 hex characters from 40 random bytes.
    EXPECT_TRUE(db.Exec("with recursive n(i) as (select 1 union all select i+1 from n where i<5000) "
                        "insert into t(payload) select printf('wiersz %d ', i) || hex(randomblob(40)) from n"));
  }

  wxString Archive(const wxString& name = "archiwum.zip") { return JoinPath(work_.path(), "kopie", name); }

  TempDir work_;
  TempDir temp_;  // the system's temporary folder while a test runs
  ScopedEnv tmpdir_;
  wxString database_;
};

TEST_F(ArchiveTest, ACopyMadeWhileAnotherConnectionWritesIsConsistentAndComplete) {
  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  // Two rows per transaction, counted only once committed, so a consistent copy holds an even
  // number of writer rows.
  std::thread writer([&] {
    Sqlite db(database_);
    while (!stop) {
      if (db.Exec("begin; insert into t(payload) values('a'); insert into t(payload) values('b'); commit;")) {
        written += 2;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  while (written < 20) std::this_thread::yield();

  DbConnectionInfo info;
  info.server = database_;
  info.options["server_type"] = "SQLite";
  const wxDateTime when(8, wxDateTime::Dec, 2026, 8, 16, 1);
  wxString error;
  const bool archived = BackupSqliteToTemp(database_, Archive(), ArchiveInformationText(info, when), &error);
  const int writtenDuringBackup = written;
  stop = true;
  writer.join();
  ASSERT_TRUE(archived) << error;
  EXPECT_TRUE(error.empty());
  EXPECT_GT(written.load(), writtenDuringBackup - 1);

  const std::vector<Entry> entries = ReadZip(Archive());
  // The database under its own file name first, then the description.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, U8("firma łódź.db"));
  EXPECT_EQ(entries[1].name, "informacje.txt");
  const wxArrayString lines = wxSplit(wxString::FromUTF8(entries[1].bytes.data(), entries[1].bytes.size()), '\n');
  ASSERT_EQ(lines.size(), 7u);  // six lines, each ended
  EXPECT_EQ(lines[0], U8("Veldrix — archiwum bazy danych"));
  EXPECT_EQ(lines[1], "Rodzaj serwera: SQLite");
  // For SQLite the source server and source database lines both show the file path.
  EXPECT_EQ(lines[2], U8("Serwer źródłowy: ") + database_);
  EXPECT_EQ(lines[3], U8("Baza źródłowa: ") + database_);
  EXPECT_EQ(lines[4], "Data utworzenia: 2026-12-08 08:16:01");
  EXPECT_TRUE(lines[5].StartsWith(U8("Zawartość: spójna kopia"))) << lines[5];
  EXPECT_TRUE(lines[6].empty());

  const wxString copy = work_.file("odczyt.db");
  veldrix::test::WriteFileBytes(copy, entries[0].bytes);
  Sqlite restored(copy);
  EXPECT_EQ(restored.Text("pragma integrity_check"), "ok");
  // The copy is the database as it stood at one moment: the first rows as they
  // are in the source, and only whole transactions of the writer.
  const auto copied = restored.Rows("select id, payload from t order by id");
  Sqlite source(database_);
  const auto original = source.Rows("select id, payload from t order by id");
  // At least the 5000 seeded rows; an even count, as 5000 is even and the writer adds two per
  // transaction; the last id equal to the count, so ids run 1..n with no gap.
  ASSERT_GE(copied.size(), 5000u);
  EXPECT_EQ(copied.size() % 2, 0u);
  EXPECT_EQ(copied.rbegin()->first, static_cast<long long>(copied.size()));
  // Every copied row exists in the source with the same payload, so the copy holds no row the
  // source lacks.
  for (const auto& [id, payload] : copied) {
    ASSERT_EQ(original.count(id), 1u) << id;
    ASSERT_EQ(original.at(id), payload) << id;
  }

  // After success the temporary folder is empty and the archive folder holds only the archive.
  EXPECT_TRUE(FilesIn(temp_.path()).empty()) << wxJoin(FilesIn(temp_.path()), ' ');
  EXPECT_EQ(FilesIn(work_.file("kopie")), wxArrayString(1, "archiwum.zip"));
}

TEST_F(ArchiveTest, AFolderThatCannotBeWrittenLeavesNoFileAndNoTemporaryCopy) {
  wxString error;
  // No file can be made under /proc: a fixed first line, the system's cause after the newline.
  EXPECT_FALSE(BackupSqliteToTemp(database_, "/proc/veldrix_archiwum.zip", "x", &error));
  EXPECT_EQ(error.BeforeFirst('\n'), U8("Nie udało się zapisać archiwum ZIP."));
  EXPECT_FALSE(error.AfterFirst('\n').Trim().empty()) << error;  // the system's cause
  EXPECT_FALSE(wxFileName::FileExists("/proc/veldrix_archiwum.zip"));
  EXPECT_TRUE(FilesIn(temp_.path()).empty());

  // Rows, run as an ordinary user: a folder he may not write, a read-only disk. The
  // box names the folder, the system's cause below.
  const wxString locked = work_.file("kopie");
  // Both folders go to the ordinary user, so only the locked folder refuses him; 0555 takes its
  // write permission away.
  ASSERT_TRUE(GiveToOrdinaryUser(work_.path().utf8_string()) && GiveToOrdinaryUser(temp_.path().utf8_string()));
  ASSERT_EQ(chmod(locked.fn_str(), 0555), 0);
  for (const int cause : {EACCES, EROFS}) {
    // Only the EROFS row asks for a read-only 1 MiB tmpfs over the locked folder; where none can
    // be mounted the test is skipped.
    const veldrix::test::FullFolder disk(cause == EROFS ? locked.utf8_string() : std::string(), "size=1m", MS_RDONLY);
    if (cause == EROFS && !disk.mounted) GTEST_SKIP() << "no tmpfs may be mounted here for a read-only disk";
    // An unexpected success returns "archived", so the checks below fail showing it; otherwise the
    // error the backup told.
    error = wxString::FromUTF8(veldrix::test::RunAsOrdinaryUser([&] {
      wxString told;
      return BackupSqliteToTemp(database_, Archive(), "x", &told) ? std::string("archived") : told.utf8_string();
    }));
    EXPECT_TRUE(error.BeforeFirst('\n').Contains(locked)) << error;
    EXPECT_TRUE(error.AfterFirst('\n').Contains(std::strerror(cause))) << error;
    EXPECT_TRUE(FilesIn(locked).empty());
    EXPECT_TRUE(FilesIn(temp_.path()).empty());
  }
  chmod(locked.fn_str(), 0755);
}

// Rows: the file size limit half-way; then, through the write fault, no room at all
// and 4 KiB, told as a full disk. Each with its cause, the old archive kept.
TEST_F(ArchiveTest, AWriteThatFailsHalfWayKeepsTheOldArchiveAndLeavesNoPartOfTheNewOne) {
  // A file that will not compress, larger than the file size limit set below.
  const wxString source = work_.file("duzy.bin");
  // 4 MiB from a linear congruential generator, its top byte at each step, far larger than the 1
  // MiB limit.
  std::string noise(4 << 20, '\0');
  unsigned state = 12345;
  for (char& byte : noise) byte = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  veldrix::test::WriteFileBytes(source, noise);
  // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with EFBIG instead of ending the test
  // process.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limited = old;
  limited.rlim_cur = 1 << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  // Room -1 sets no room fault, so the 1 MiB file size limit trips while zipping the 4 MiB file
  // (EFBIG); rooms 0 and 4096 turn the write fault on during a SQLite backup, told as ENOSPC.
  for (const auto& [room, cause] : {std::pair{-1LL, EFBIG}, {0LL, ENOSPC}, {4096LL, ENOSPC}}) {
    // A known old archive at the target in each row, to show a failed write leaves it byte for
    // byte.
    veldrix::test::WriteFileBytes(Archive(), "poprzednie archiwum");
    LimitArchiveRoom(room);
    wxString error;
    EXPECT_FALSE(room < 0 ? WriteZipArchive(source, "duzy.bin", Archive(), "x", &error)
                          : BackupSqliteToTemp(database_, Archive(), "x", &error));
    // The fault is turned off before the checks, so a failed EXPECT cannot leave it on for later
    // rows.
    LimitArchiveRoom(-1);
    const wxString lead = error.BeforeFirst('\n');
    // ENOSPC is told as a full disk with what to do; EFBIG gets the general write message.
    EXPECT_TRUE(cause == ENOSPC ? lead.Contains("miejsca") && lead.Contains("Zwolnij")
                                : lead == U8("Nie udało się zapisać archiwum ZIP."))
        << error;
    EXPECT_TRUE(error.AfterFirst('\n').Contains(std::strerror(cause))) << error;
    EXPECT_EQ(veldrix::test::ReadFileBytes(Archive()), "poprzednie archiwum");
    EXPECT_EQ(FilesIn(work_.file("kopie")), wxArrayString(1, "archiwum.zip"));
    EXPECT_TRUE(FilesIn(temp_.path()).empty());
  }
  setrlimit(RLIMIT_FSIZE, &old);
}

// A disk with no room (not even for the work file's name), or a few kilobytes, under
// the archive or under the temporary copy: told as full with what to do; one with
// room but no free inode, as one where no new file can be made. The old archive
// stays as it was and nothing else is left, here or in the temporary folder.
TEST_F(ArchiveTest, AFullDiskIsToldAsSuchAndKeepsTheOldArchive) {
  // Rows: the disk under the archive or under the temporary folder, the bytes left free, the tmpfs
  // size and inode count; rooms of 0 and 8 KiB are full disks, the 1 MiB rows with 2 or 3 inodes
  // disks where no file can be made.
  for (const auto& [archiveDisk, room, options] :
       {std::tuple{true, 0, "size=100k"}, {true, 0, "size=100k,nr_inodes=3"}, {true, 8 << 10, "size=100k"},
        {false, 0, "size=100k"}, {true, 1 << 20, "size=2m,nr_inodes=3"}, {false, 1 << 20, "size=2m,nr_inodes=2"}}) {
    const veldrix::test::FullFolder disk((archiveDisk ? work_.file("kopie") : temp_.path()).utf8_string(), options);
    if (!disk.mounted) GTEST_SKIP() << "no tmpfs may be mounted here; the write fault rows stand for it";
    veldrix::test::WriteFileBytes(Archive(), "poprzednie archiwum");
    disk.Fill(room);
    wxString error;
    EXPECT_FALSE(BackupSqliteToTemp(database_, Archive(), "x", &error));
    const wxString lead = error.BeforeFirst('\n');
    // room < 1<<20 picks the full-disk rows: 0 and 8192 yes, 1048576 no.
    EXPECT_EQ(lead.Contains("miejsca") && error.Contains("Zwolnij"), room < (1 << 20)) << room << ": " << error;
    EXPECT_TRUE(lead.Contains(archiveDisk ? work_.file("kopie") : temp_.path())) << error;
    EXPECT_EQ(veldrix::test::ReadFileBytes(Archive()), "poprzednie archiwum");
    // ".filler" is the only file beside the old archive, and only on the disk that was filled.
    EXPECT_EQ(wxJoin(FilesIn(work_.file("kopie")), ' '), archiveDisk ? ".filler archiwum.zip" : "archiwum.zip");
    EXPECT_EQ(wxJoin(FilesIn(temp_.path()), ' '), archiveDisk ? "" : ".filler");
  }
}

// Held by another program: waited for the lock bound, the window served meanwhile,
// told as in use with nothing left behind; once let go, the archive is made.
TEST_F(ArchiveTest, AFileAnotherProgramHoldsIsWaitedForInBoundThenToldAsInUse) {
  veldrix::test::SqliteFileHolder other(database_);
  ASSERT_TRUE(other.Take()) << other.lastError();
  const auto start = other.HoldFor(std::chrono::seconds(30));
  int served = 0;
  wxString error;
  // The callback stands for the window's event loop served during the wait; it counts its calls.
  EXPECT_FALSE(BackupSqliteToTemp(database_, Archive(), "x", &error, [&] { ++served; }));
  // The backup gives up within 2 s of the screens' row lock bound, well before the 30 s hold ends.
  EXPECT_NEAR(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
              SQLData::ScreenWaits().rowLockMs / 1000.0, 2.0);
  other.Release();
  EXPECT_TRUE(error.BeforeFirst('\n').Contains(U8("używany przez inny program"))) << error;
  EXPECT_GT(served, 20);
  EXPECT_TRUE(FilesIn(work_.file("kopie")).empty() && FilesIn(temp_.path()).empty());
  EXPECT_TRUE(BackupSqliteToTemp(database_, Archive(), "x", &error)) << error;
}

TEST_F(ArchiveTest, AMissingDatabaseIsNamedAndNothingIsWritten) {
  wxString error;
  EXPECT_FALSE(BackupSqliteToTemp(work_.file("brak.db"), Archive(), "x", &error));
  EXPECT_EQ(error, U8("Nie znaleziono pliku bazy SQLite: ") + work_.file("brak.db"));
  EXPECT_TRUE(FilesIn(work_.file("kopie")).empty());
  // No file is made at the missing path, not even an empty database.
  EXPECT_FALSE(wxFileName::FileExists(work_.file("brak.db")));
}

TEST_F(ArchiveTest, TheNextArchiveRemovesWhatAKilledOneLeftAndNothingOfARunningOne) {
  using veldrix::test::FilesOf;
  using veldrix::test::StoppedChild;
  // Each child runs a backup to its own archive and stops at the "archive writing" crash point;
  // only the first is killed.
  StoppedChild killed("archive writing", [this] { BackupSqliteToTemp(database_, Archive("a.zip"), "x", nullptr); });
  StoppedChild running("archive writing", [this] { BackupSqliteToTemp(database_, Archive("b.zip"), "x", nullptr); });
  ASSERT_TRUE(killed.stopped());
  ASSERT_TRUE(running.stopped());
  killed.Kill();
  // Each left its copy of the database and its unfinished archive.
  ASSERT_EQ(FilesIn(temp_.path()).size(), 2u);
  ASSERT_EQ(FilesIn(work_.file("kopie")).size(), 2u);

  wxString error;
  // The next backup removes what the killed child left and keeps the running child's files, which
  // FilesOf finds by that child's process id.
  ASSERT_TRUE(BackupSqliteToTemp(database_, Archive("c.zip"), "x", &error)) << error;
  ASSERT_EQ(FilesIn(temp_.path()).size(), 1u);
  EXPECT_EQ(FilesOf(temp_.path(), running.pid()).size(), 1u);
  const wxArrayString archives = FilesIn(work_.file("kopie"));
  ASSERT_EQ(archives.size(), 2u);
  EXPECT_EQ(FilesOf(work_.file("kopie"), running.pid()), std::vector<wxString>{archives[0]});
  EXPECT_EQ(archives[1], "c.zip");
}

TEST(ArchiveNames, FileNamePartsAndDefaultNames) {
  const struct {
    const char* text;
    const char* part;
  } parts[] = {{"  Firma  ", "Firma"}, {"   ", "baza"}, {"\\/:*?\"<>|", "_________"}, {"a]b'c", "a]b'c"}};
  for (const auto& p : parts) EXPECT_EQ(SafeFileNamePart(U8(p.text)), U8(p.part)) << p.text;

  const wxDateTime when(8, wxDateTime::Dec, 2026, 8, 16, 1);
  DbConnectionInfo sqlite;
  sqlite.server = "/dane/firma.db";
  sqlite.options["server_type"] = "SQLite";
  // For SQLite the name part is the file's base name, "firma" from /dane/firma.db; for a server
  // the database field, "Firma"; then date and time with dashes and the server type, its blank
  // kept.
  EXPECT_EQ(DefaultArchiveFileName(sqlite, when), "firma_2026-12-08_08-16-01_SQLite.zip");
  DbConnectionInfo server;
  server.database = "Firma";
  server.options["server_type"] = "SQL Server";
  EXPECT_EQ(DefaultArchiveFileName(server, when), "Firma_2026-12-08_08-16-01_SQL Server.zip");

  EXPECT_EQ(SqliteArchiveEntryName("/dane/firma"), "firma");
  // A different extension is replaced by .zip and a missing one is added.
  EXPECT_EQ(ArchivePathWithZipExtension("/kopie/a.7z"), "/kopie/a.zip");
  EXPECT_EQ(ArchivePathWithZipExtension("/kopie/a"), "/kopie/a.zip");
}

}  // namespace
