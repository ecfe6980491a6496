// Making sure a program database exists on the real PostgreSQL and MariaDB
// servers, as the configuration dialog's "Utwórz" does before the worker fills it.
#include "dbsetup/server_database.h"

#include "server_support.h"

#include <gtest/gtest.h>

namespace {

class EnsureOnServer : public veldrix::test::ServerConnectionTest,
                       public ::testing::WithParamInterface<veldrix::test::TestServer> {
 protected:
  EnsureOnServer() : ServerConnectionTest(GetParam().variable) {}

  DbConnectionInfo Named(const wxString& name) {
    DbConnectionInfo info = info_;
    info.database = name;
    DropAtEnd("DROP DATABASE IF EXISTS " + QuotedName(name));
    return info;
  }
  wxString QuotedName(const wxString& name) const {
    return GetParam().engine == std::string("MySQL") ? "`" + name + "`" : "\"" + name + "\"";
  }
};

TEST_P(EnsureOnServer, AMissingDatabaseIsCreatedAndAnExistingOneIsReported) {
  // Mixed case survives: PostgreSQL would fold an unquoted name.
  const DbConnectionInfo info = Named(veldrix::test::UniqueServerName("Nowa"));
  bool existed = true;
  wxString error;
  ASSERT_TRUE(EnsureProgramDatabase(info, &existed, &error)) << error;
  EXPECT_FALSE(existed);
  bool exists = false;
  ASSERT_TRUE(ServerDatabaseExists(info, &exists, &error)) << error;
  EXPECT_TRUE(exists);
  std::shared_ptr<IDbConnection> opened;
  EXPECT_TRUE(OpenConnection(BuildConnectionString(info), &opened, nullptr, &error)) << error;
  if (opened) opened->close();

  ASSERT_TRUE(EnsureProgramDatabase(info, &existed, &error)) << error;
  EXPECT_TRUE(existed);
}

// A server that takes the CREATE DATABASE and answers nothing: the create gives up
// within its waits (the screens' in the window, short ones here), in Polish with
// the reason below, and leaves the window free again.
TEST_P(EnsureOnServer, ACreateTheServerDoesNotAnswerEndsWithinTheBound) {
  veldrix::test::TcpRelay relay(info_.server, info_.port);
  DbConnectionInfo info = ShortWaits(relay.port());
  info.database = Named(veldrix::test::UniqueServerName("cicha")).database;
  relay.HoldOnceSent(veldrix::test::TcpRelay::Sender::Client, "CREATE DATABASE");
  wxString error;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(CreateServerDatabase(info, &error, info.waits));
  const int bound = info.waits.answerMs + 2 * CutCancelMs(info.waits.answerMs);
  EXPECT_LT(veldrix::test::SecondsSince(start), bound / 1000.0 + 1.0);
  EXPECT_FALSE(error.BeforeFirst('\n').IsAscii()) << error;
  EXPECT_FALSE(error.AfterFirst('\n').empty()) << error;
}

INSTANTIATE_TEST_SUITE_P(Servers, EnsureOnServer, ::testing::ValuesIn(veldrix::test::BothTestServers()),
                         veldrix::test::TestServerName);

}  // namespace
