/*
 * Tests the PostgreSQL connection layer mostly without a live server. It covers how connection
 * details become a libpq keyword string (quoting, defaults, timeouts and PGOPTIONS merging), how
 * PGOPTIONS text is read into settings, and how type OIDs are named. It also covers how a missing
 * library or entry point is reported, and how opening a refused or silent loopback port fails. The
 * last test runs the open on its own thread and bounds the wait with a condition variable, so a
 * hang fails the test instead of stalling it.
 */
#include "db/connection_info.h"
#include "db/libpq_api.h"
#include "db/postgresql_connection.h"

#include "loopback_socket.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

TEST(PostgreSqlConnInfo, QuotesEveryTextValue) {
  EXPECT_EQ(QuotePgConnValue("abc"), "'abc'");
  EXPECT_EQ(QuotePgConnValue(""), "''");
  // Each quote and backslash gets a backslash before it, and the blank stays inside the quotes:
  // a'b\c d becomes 'a\'b\\c d'.
  EXPECT_EQ(QuotePgConnValue("a'b\\c d"), "'a\\'b\\\\c d'");

  DbConnectionInfo info;
  info.server = "db.example";
  info.port = 5433;
  info.database = "firma";
  info.user = "jan";
  info.password = "p'a\\ss";
  info.ssl = true;
  info.waits.connectSeconds = 4;
  info.waits.answerMs = 2500;
  info.waits.rowLockMs = 1200;
  // The answer wait of 2500 shows up as tcp_user_timeout, and rowLockMs as lock_timeout. Here
  // idle_in_transaction_session_timeout is 7500, three times that answer wait. The top-level
  // application_name is empty because the name travels inside options.
  EXPECT_EQ(BuildPgConnInfo(info),
            "host='db.example' port=5433 dbname='firma' user='jan' password='p\\'a\\\\ss' sslmode=require "
            "connect_timeout=4 keepalives=1 keepalives_idle=30 keepalives_interval=10 "
            "keepalives_count=3 tcp_user_timeout=2500 client_encoding='UTF8' application_name='' "
            "options='-c application_name=Veldrix -c standard_conforming_strings=on -c lock_timeout=1200 "
            "-c idle_in_transaction_session_timeout=7500'");
}

// libpq's `options` keyword replaces PGOPTIONS: the administrator's settings are
// kept, before the program's own. A pooler that refuses `options` gets neither.
TEST(PostgreSqlConnInfo, KeepsPgOptionsBeforeTheSessionSettings) {
  DbConnectionInfo info;
  info.waits.rowLockMs = 700;
  // The blanks around PGOPTIONS are dropped, and its text comes first in options, ahead of the
  // program's -c settings.
  veldrix::test::ScopedEnv options("PGOPTIONS", " -c search_path=ksiegi,public --work-mem=8MB ");
  const wxString text = BuildPgConnInfo(info);
  EXPECT_TRUE(text.EndsWith(" application_name='' options='-c search_path=ksiegi,public --work-mem=8MB "
                            "-c application_name=Veldrix -c standard_conforming_strings=on -c lock_timeout=700'"))
      << text;
  // Without options, the name moves to the application_name keyword, so a front that refuses
  // options still sees it.
  const wxString without = BuildPgConnInfo(info, PgStartup::WithoutOptions);
  EXPECT_TRUE(without.EndsWith(" client_encoding='UTF8' application_name='Veldrix' options=''")) << without;
}

TEST(PostgreSqlConnInfo, ReadsTheSettingsOfPgOptions) {
  struct Case {
    const char* options;
    std::vector<std::pair<const char*, const char*>> settings;
  };
  // Covered: -c with or without a blank, and --name=value with dashes turned into underscores. A
  // backslash keeps a blank or a backslash in a value. Anything that is not a whole setting is
  // skipped: a stray word, -d 2, a trailing -c or the nameless =x.
  const Case cases[] = {
      {"", {}},
      {"-c search_path=a,b", {{"search_path", "a,b"}}},
      {"  -csearch_path=x --work-mem=8MB\tx -c  lock_timeout=5",
       {{"search_path", "x"}, {"work_mem", "8MB"}, {"lock_timeout", "5"}}},
      {"-c a.b=with\\ blank\\\\ -d 2 -c", {{"a.b", "with blank\\"}}},
      {"--statement-timeout=1-2 -c =x", {{"statement_timeout", "1-2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::vector<PgSessionSetting> settings = PgOptionsSettings(c.options);
    ASSERT_EQ(settings.size(), c.settings.size());
    for (std::size_t i = 0; i < settings.size(); ++i) {
      EXPECT_EQ(settings[i].name, c.settings[i].first);
      EXPECT_EQ(settings[i].value, c.settings[i].second);
    }
  }
}

TEST(PostgreSqlConnInfo, FillsDefaultsAndLeavesOutEmptyCredentials) {
  DbConnectionInfo info;
  // Port 0 falls back to 5432. The empty user and password are left out, ssl off gives
  // sslmode=prefer, and no tcp_user_timeout or lock_timeout appears.
  info.port = 0;
  EXPECT_EQ(BuildPgConnInfo(info),
            "host='localhost' port=5432 dbname='postgres' sslmode=prefer connect_timeout=15 "
            "keepalives=1 keepalives_idle=30 keepalives_interval=10 keepalives_count=3 client_encoding='UTF8' "
            "application_name='' options='-c application_name=Veldrix -c standard_conforming_strings=on'");
}

TEST(PostgreSqlTypes, NamesKnownOidsAndNumbersTheRest) {
  EXPECT_EQ(PgTypeName(23), "integer");
  EXPECT_EQ(PgTypeName(1184), "timestamp with time zone");
  EXPECT_EQ(PgTypeName(2950), "uuid");
  // An OID with no name comes back as oid: followed by its number.
  EXPECT_EQ(PgTypeName(1186), "oid:1186");
}

TEST(PostgreSqlLibrary, MissingLibraryIsAnErrorOfTheConnectionAndIsNotRetried) {
  // The only candidate path cannot exist, so loading the library fails on the first open.
  LibpqApi api({"/nonexistent/folder/libpq.so.5"});
  auto connection = MakePostgreSqlConnection(&api);
  DbConnectionInfo info;
  wxString error;
  EXPECT_FALSE(connection->open(info, &error));
  const wxString expected =
      "PostgreSQL client library libpq was not found. Place libpq.so.5 next to the program executable or install the "
      "PostgreSQL client library (libpq5).";
  EXPECT_EQ(error, expected);
  EXPECT_FALSE(connection->isConnected());
  error.clear();
  // The second open reports the same message as the first.
  EXPECT_FALSE(connection->open(info, &error));
  EXPECT_EQ(error, expected);
  DbQueryResult result;
  // A connection that never opened gives the not-connected message here, not the library one.
  EXPECT_FALSE(connection->execute("SELECT 1", &result, &error));
  EXPECT_EQ(error, "PostgreSQL is not connected.");
}

TEST(PostgreSqlLibrary, NamesTheFirstMissingEntryPoint) {
  // The C library loads but has none of libpq's entry points.
  LibpqApi api({"libc.so.6"});
  wxString error;
  EXPECT_FALSE(api.load(&error));
  EXPECT_EQ(error, "PostgreSQL client library is missing symbol: PQconnectdb");
  // After the failed lookup the entry point pointer is left null.
  EXPECT_EQ(api.PQconnectdb, nullptr);
}

TEST(PostgreSqlLibrary, SearchesTheProgramFolderFirst) {
  // The full path in the program's folder comes first, then the bare name for the system loader to
  // search.
  const std::vector<wxString> paths = LibpqCandidatePaths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_TRUE(paths[0].EndsWith("/libpq.so.5"));
  EXPECT_EQ(paths[1], "libpq.so.5");
}

TEST(PostgreSqlConnection, AClosedPortGivesLibpqsMessage) {
  std::shared_ptr<IDbConnection> connection;
  wxString error;
  // Port 1 on loopback: nothing listens there.
  EXPECT_FALSE(OpenConnection("ServerType=PostgreSQL;Driver=PostgreSQL (libpq);Server=127.0.0.1;Port=1;User ID=x",
                              &connection, nullptr, &error));
  EXPECT_TRUE(error.Contains("Connection refused")) << error;
  // A failed OpenConnection leaves the out pointer null.
  EXPECT_EQ(connection, nullptr);
}

// A port where something accepts the connection but never speaks (another service, a
// stalled server) must end in an error, not keep the login window waiting for good.
TEST(PostgreSqlConnection, AServerThatNeverAnswersEndsInAnErrorInTime) {
  int port = 0;
  // The listener accepts connections but is never read or written, so the login never gets a
  // reply.
  const int listener = BindLoopback(AF_INET, SOCK_STREAM, &port);
  ASSERT_GE(listener, 0);
  ASSERT_EQ(listen(listener, 4), 0);

  std::mutex lock;
  std::condition_variable changed;
  bool done = false;
  // This starts true, so an open that never reports back leaves it true and the check below fails.
  bool opened = true;
  wxString error;
  // The open runs on its own thread so the main thread can bound the wait at 60 seconds.
  std::thread opener([&] {
    std::shared_ptr<IDbConnection> connection;
    wxString message;
    const bool ok = OpenConnection(wxString::Format("ServerType=PostgreSQL;Driver=PostgreSQL (libpq);Server=127.0.0.1;"
                                                    "Port=%d;User ID=x;Password=y",
                                                    port),
                                   &connection, nullptr, &message);
    std::lock_guard<std::mutex> guard(lock);
    opened = ok;
    error = message;
    done = true;
    changed.notify_all();
  });
  bool inTime;
  {
    std::unique_lock<std::mutex> guard(lock);
    // The predicate covers a notify that lands before the wait starts, and spurious wakeups.
    inTime = changed.wait_for(guard, std::chrono::seconds(60), [&] { return done; });
  }
  close(listener);  // frees a connection attempt still waiting, so the test ends either way
  opener.join();
  EXPECT_TRUE(inTime);
  EXPECT_FALSE(opened);
  EXPECT_FALSE(error.empty());
}
