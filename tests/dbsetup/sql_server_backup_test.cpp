// The SQL Server archive path against a stand-in server on loopback that speaks
// TDS: what is sent, where the server is taken to run, and what is left behind.
// The stand-in writes the .bak itself, as a server on this computer would.
#include "dbsetup/sql_server_backup.h"

#include "../db/fake_tds_server.h"
#include "app/common/paths.h"
#include "db/driver_registry.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/utils.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <memory>

using faketds::Done;
using faketds::Message;
using faketds::Reply;
using veldrix::JoinPath;
using veldrix::test::ScopedEnv;
using veldrix::test::TempDir;

namespace {

bool Has(const std::string& batch, const char* text) { return batch.find(text) != std::string::npos; }

// The path inside the first N'...' of a statement, quotes undoubled.
std::string QuotedPath(const std::string& batch) {
  // Reads from just after the first N' up to the closing quote, turning each doubled quote back
  // into one, so that N'/k/O''Brien/a.bak' gives /k/O'Brien/a.bak; a lone quote ends the path.
  const std::size_t start = batch.find("N'");
  std::string path;
  for (std::size_t i = start + 2; i < batch.size(); ++i) {
    if (batch[i] == '\'') {
      if (i + 1 < batch.size() && batch[i + 1] == '\'') {
        path += '\'';
        ++i;
        continue;
      }
      break;
    }
    path += batch[i];
  }
  return path;
}

// How the stand-in behaves; the defaults make a backup on this computer succeed.
struct ServerScript {
  // The host name of this computer, so with the defaults the backup code takes the server as
  // running here.
  std::string machineName = wxGetHostName().ToStdString();
  bool machineNameFails = false;
  // The IsDirectory value that xp_fileexist returns for the chosen folder; 0 stands for a folder
  // the server's service cannot see.
  int isDirectory = 1;
  bool backupFails = false;
  // With false the server still reports success but no .bak appears, so reading it back on this
  // side fails.
  bool writesFile = true;
  bool verifyFails = false;
};

// Picks the answer by the text the batch contains; the login and any batch matching no case get a
// bare done, so the client goes on.
Reply Answer(const ServerScript& script, const std::string& batch) {
  Reply reply;
  if (batch == faketds::kLogin) return reply;
  if (Has(batch, "SERVERPROPERTY('MachineName')")) {
    reply.tokens = script.machineNameFails ? Message(true, 195, 15, "Not a recognized function.") + Done(0x02)
                                           : faketds::TextRows({""}, {{script.machineName}});
  } else if (Has(batch, "xp_fileexist")) {
    reply.tokens = Done(0x11, 1) + faketds::IntRows({"IsDirectory"}, {{script.isDirectory}});
  } else if (Has(batch, "BACKUP DATABASE")) {
    if (script.backupFails) {
      reply.tokens = Message(true, 3201, 16, "Cannot open backup device. Operating system error 5.") + Done(0x02);
    } else {
      // Writes the .bak at the path named in the BACKUP statement, as a server on this computer
      // would.
      if (script.writesFile) veldrix::test::WriteFileBytes(wxString::FromUTF8(QuotedPath(batch)), "kopia .bak");
      reply.tokens = Message(false, 4035, 0, "Processed 360 pages.") + Done(0);
    }
  } else if (Has(batch, "RESTORE VERIFYONLY")) {
    reply.tokens = script.verifyFails ? Message(true, 3241, 16, "The media family is incorrectly formed.") + Done(0x02)
                                      : Message(false, 3262, 0, "The backup set is valid.") + Done(0);
  } else {
    reply.tokens = Done(0);
  }
  return reply;
}

class SqlServerBackupTest : public ::testing::Test {
 protected:
  // TDSVER is held at 7.1 for the life of each test, and the built-in drivers are registered so
  // that opening a FreeTDS connection string finds its driver.
  SqlServerBackupTest() : tdsVersion_("TDSVER", "7.1") { RegisterBuiltinDrivers(); }

  DbConnectionInfo At(const faketds::Server& server) {
    DbConnectionInfo info;
    info.driver = "SQL Server (FreeTDS)";
    info.server = "127.0.0.1";
    info.port = server.port();
    info.user = "sa";
    info.password = "secret";
    // The ']' makes the quoting visible: the BACKUP statement must name it [Firma]]1], as checked
    // below.
    info.database = "Firma]1";
    info.options["server_type"] = "SQL Server";
    return info;
  }

  // Runs the backup against a stand-in following the script.
  bool Backup(const ServerScript& script, wxString* error, std::vector<std::string>* batches = nullptr) {
    faketds::Server server([&script](const std::string& batch) { return Answer(script, batch); });
    EXPECT_TRUE(server.ok());
    const bool done = BackupSqlServerDatabase(At(server), archive_, "opis", error);
    if (batches) *batches = server.batches();
    return done;
  }

  std::vector<wxString> FilesLeft() const { return veldrix::SortedFolderEntries(folder_.path(), wxDIR_FILES); }

  TempDir folder_;
  // Declared after folder_, so folder_ already holds its path when this is initialised.
  wxString archive_ = JoinPath(folder_.path(), "Firma_archiwum.zip");
  ScopedEnv tdsVersion_;
};

TEST_F(SqlServerBackupTest, ALocalServerBacksUpVerifiesAndTheBakIsZippedAndRemoved) {
  wxString error;
  std::vector<std::string> batches;
  ASSERT_TRUE(Backup(ServerScript(), &error, &batches)) << error;

  // The temporary .bak sits beside the archive: the archive's name with _veldrix_temp.bak in place
  // of .zip.
  const std::string bak = JoinPath(folder_.path(), "Firma_archiwum_veldrix_temp.bak").ToStdString();
  std::vector<std::string> sent;
  for (const std::string& batch : batches) {
    // Keeps only the four batches of the backup path, in the order they were sent: machine name,
    // folder check, backup and verify.
    if (Has(batch, "MachineName") || Has(batch, "xp_fileexist") || Has(batch, "BACKUP") || Has(batch, "RESTORE")) {
      sent.push_back(batch);
    }
  }
  ASSERT_EQ(sent.size(), 4u);
  // The folder check asks about the folder that holds the archive, since the server writes the
  // .bak there.
  EXPECT_TRUE(Has(sent[1], ("xp_fileexist N'" + folder_.path().ToStdString() + "'").c_str())) << sent[1];
  EXPECT_EQ(sent[2], "BACKUP DATABASE [Firma]]1] TO DISK = N'" + bak + "' WITH COPY_ONLY, INIT, CHECKSUM");
  EXPECT_EQ(sent[3], "RESTORE VERIFYONLY FROM DISK = N'" + bak + "'");

  wxFFileInputStream file(archive_);
  wxZipInputStream zip(file);
  std::unique_ptr<wxZipEntry> first(zip.GetNextEntry());
  ASSERT_TRUE(first);
  // The entry is named after the database, not after the temporary file.
  EXPECT_EQ(first->GetName(), "Firma]1.bak");
  // Zeroed and read to at most 63 bytes, so the buffer stays terminated for the string comparison.
  char content[64] = {};
  zip.Read(content, sizeof content - 1);
  EXPECT_STREQ(content, "kopia .bak");
  std::unique_ptr<wxZipEntry> second(zip.GetNextEntry());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->GetName(), "informacje.txt");
  // Only the archive remains: the temporary .bak has been removed.
  EXPECT_EQ(FilesLeft(), std::vector<wxString>{"Firma_archiwum.zip"});
}

TEST_F(SqlServerBackupTest, EachFailureIsExplainedAndLeavesNothingBehind) {
  // Each case changes one field of the default script and says which part of the error is expected
  // and whether a BACKUP statement was sent.
  const struct {
    const char* what;
    void (*change)(ServerScript&);
    const char* errorPart;
    bool backupSent;
  } cases[] = {
      {"remote server, local folder", [](ServerScript& s) { s.machineName = "zdalny-serwer.firma.local"; },
       "(zdalny-serwer.firma.local)", false},
      {"folder not seen by the service", [](ServerScript& s) { s.isDirectory = 0; }, "nie widzi wybranego katalogu",
       false},
      {"backup refused", [](ServerScript& s) { s.backupFails = true; }, "Operating system error 5", true},
      {"verification failed", [](ServerScript& s) { s.verifyFails = true; }, "RESTORE VERIFYONLY: ", true},
      {"file not readable here", [](ServerScript& s) { s.writesFile = false; }, "nie może odczytać", true},
  };
  for (const auto& c : cases) {
    wxString error;
    std::vector<std::string> batches;
    ServerScript script;
    c.change(script);
    // The first two cases stop before the BACKUP statement; the other three fail at or after it.
    EXPECT_FALSE(Backup(script, &error, &batches)) << c.what;
    EXPECT_TRUE(error.Contains(wxString::FromUTF8(c.errorPart))) << c.what << ": " << error;
    bool backupSent = false;
    for (const std::string& batch : batches) backupSent = backupSent || Has(batch, "BACKUP DATABASE");
    EXPECT_EQ(backupSent, c.backupSent) << c.what;
    // A failure removes the temporary .bak and leaves no archive behind.
    EXPECT_TRUE(FilesLeft().empty()) << c.what;
  }
}

TEST_F(SqlServerBackupTest, WithoutTheMachineNameTheServerFieldDecidesWhetherTheServerIsLocal) {
  ServerScript script;
  script.machineNameFails = true;
  faketds::Server server([&script](const std::string& batch) { return Answer(script, batch); });
  ASSERT_TRUE(server.ok());
  std::shared_ptr<IDbConnection> connection;
  wxString error;
  ASSERT_TRUE(OpenConnection(BuildConnectionString(At(server)), &connection, nullptr, &error)) << error;
  const struct {
    wxString server;
    bool local;
  } cases[] = {{"localhost\\SQLEXPRESS", true}, {".", true},  {"(local)\\X", true},  {"127.0.0.1", true},
               {"::1", true},                   {wxGetHostName() + ".firma.local", true}, {"zdalny", false}};
  for (const auto& c : cases) {
    bool known = false;
    // Preset so that the test sees the function clear the machine name it could not learn.
    wxString machine = "stale";
    EXPECT_EQ(IsLocalSqlServer(connection.get(), c.server, &known, &machine), c.local) << c.server;
    // When no machine name is known, the server field alone decides, and known is set only when
    // that field shows a local server.
    EXPECT_EQ(known, c.local) << c.server;
    EXPECT_TRUE(machine.empty());
  }
  connection->close();

  // A remote server that does not tell its name: the folder check and the backup decide.
  wxString backupError;
  std::vector<std::string> batches;
  // The failing name lookup does not stop the backup, which succeeds here because the folder check
  // and the BACKUP statement both succeed.
  EXPECT_TRUE(Backup(script, &backupError, &batches)) << backupError;
}

TEST(SqlServerBackupNames, TemporaryPathHostNamesAndQuoting) {
  EXPECT_EQ(SqlServerBackupTempPath("/kopie/Firma_2026.zip"), "/kopie/Firma_2026_veldrix_temp.bak");
  // Surrounding spaces are trimmed, the name is lowercased, and only its first label is kept.
  EXPECT_EQ(ShortHostName("  Serwer.Firma.LOCAL "), "serwer");
  // The quote inside the path is doubled within the N'...' literal.
  EXPECT_EQ(SqlServerVerifySql("/kopie/O'Brien/a.bak"), "RESTORE VERIFYONLY FROM DISK = N'/kopie/O''Brien/a.bak'");
}

}  // namespace
