// The login's preparation of a program database kept on the PostgreSQL and MariaDB
// servers.
#include "../dbsetup/server_program_database.h"
#include "app/program_database.h"
#include "dbsetup/database_probe.h"
#include "sqldata/sql_data.h"

#include <gtest/gtest.h>

namespace {

using PreparationOnServer = veldrix::test::ProgramDatabaseOnServer;

// A database an older program left behind (without the logo columns its screens
// now write) must be updated before anyone logs in, as on the other engines.
TEST_P(PreparationOnServer, ADatabaseOfAnOlderSchemaAsksForTheUpdate) {
  DbConnectionInfo info;
  const wxString connection = CreateProgramDatabase(&info);
  PreparedProgramDatabase prepared;
  wxString error;
  ASSERT_TRUE(PrepareProgramDatabaseFor(connection, info, &prepared, &error)) << error;
  EXPECT_FALSE(prepared.upgradeRequired);

  {
    SQLData db(connection);
    ASSERT_TRUE(db.IniciujBazeDanych()) << db.lastError;
    ASSERT_GE(db.DeleteData("alter table firma drop column logo_base64"), 0) << db.lastError;
    ASSERT_GE(db.DeleteData("update baza set wersja=0.9"), 0) << db.lastError;
  }
  PreparedProgramDatabase older;
  ASSERT_TRUE(PrepareProgramDatabaseFor(connection, info, &older, &error)) << error;
  EXPECT_TRUE(older.upgradeRequired);
}

// A login that may not read the program's tables is told so with the server's
// reason, at start-up and in the configuration window's test, which offers nothing to
// be created over them; a database without its base table is told as one whose
// structure is not whole.
TEST_P(PreparationOnServer, ALoginThatMayNotReadTheTablesIsToldSoAndOfferedNoCreate) {
  DbConnectionInfo info;
  const wxString connection = CreateProgramDatabase(&info);
  const wxString login = veldrix::test::UniqueServerName("ograniczony");
  DbConnectionInfo limited = info;
  limited.user = login;
  limited.password = "haslo-ograniczone";
  if (GetParam().engine == wxString("MySQL")) {
    // A right on another table lets the login into the database, as one granted less.
    Run("CREATE USER '" + login + "'@'%' IDENTIFIED BY '" + limited.password + "'");
    DropAtEnd("DROP USER IF EXISTS '" + login + "'@'%'");
    Run("GRANT SELECT ON " + info.database + ".firma TO '" + login + "'@'%'");
  } else {
    Run("CREATE ROLE " + login + " LOGIN PASSWORD '" + limited.password + "'");
    DropAtEnd("DROP ROLE IF EXISTS " + login);
  }

  PreparedProgramDatabase prepared;
  wxString error;
  EXPECT_FALSE(PrepareProgramDatabaseFor(BuildConnectionString(limited), limited, &prepared, &error));
  const wxString refusal = GetParam().engine == wxString("MySQL") ? "SELECT command denied" : "permission denied";
  EXPECT_TRUE(error.BeforeFirst('\n').Contains(wxString::FromUTF8("uprawnień"))) << error;
  EXPECT_TRUE(error.AfterFirst('\n').Contains(refusal)) << error;
  DatabaseProbeResult probe;
  wxString probeError;
  ASSERT_TRUE(ProbeDatabase(limited, &probe, &probeError)) << probeError;
  EXPECT_TRUE(probe.exists);
  EXPECT_TRUE(probe.status.Contains(wxString::FromUTF8("uprawnień"))) << probe.status;
  EXPECT_TRUE(probeError.Contains(refusal)) << probeError;

  {
    SQLData owner(connection);
    ASSERT_TRUE(owner.IniciujBazeDanych()) << owner.lastError;
    ASSERT_GE(owner.DeleteData("drop table baza"), 0) << owner.lastError;
  }
  EXPECT_FALSE(PrepareProgramDatabaseFor(connection, info, &prepared, &error));
  EXPECT_TRUE(error.Contains("Brak wymaganych struktur bazy danych")) << error;
  ASSERT_TRUE(ProbeDatabase(info, &probe, &probeError)) << probeError;
  EXPECT_EQ(probe.status, wxString::FromUTF8("Niedokończona struktura programu"));
}

INSTANTIATE_TEST_SUITE_P(Servers, PreparationOnServer, ::testing::ValuesIn(veldrix::test::BothTestServers()),
                         veldrix::test::TestServerName);

}  // namespace
