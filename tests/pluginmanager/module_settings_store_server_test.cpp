// Module settings of one company that two workstations save at the same moment, on
// the PostgreSQL and MariaDB servers, in a program database the worker built from
// the shipped scripts.
#include "../dbsetup/server_program_database.h"
#include "pluginmanager/host_application.h"
#include "pluginmanager/module_settings_store.h"
#include "sqldata/sql_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace veldrix {
namespace {

class ModuleSettingsOnServer : public test::ProgramDatabaseOnServer, public IHostApplication {
 protected:
  void TearDown() override {
    InstallHostApplication(nullptr);
    test::ProgramDatabaseOnServer::TearDown();
  }
  wxString GetActiveConnection() const override { return connection_; }
  wxString GetWorkingCompanyId() const override { return "1"; }

  wxString connection_;
};

// The other workstation holds the server's row amid its save when this one saves, or
// has just inserted the token that no row held yet: this save compares with what the
// other stores, never with what was stored before.
TEST_P(ModuleSettingsOnServer, ASaveComparesWithWhatAnotherWorkstationIsStoringAtTheSameMoment) {
  DbConnectionInfo info;
  connection_ = CreateProgramDatabase(&info);
  InstallHostApplication(this);
  SQLData other(connection_);
  // Outside a transaction: PostgreSQL shows a transaction the activity of the others
  // as it was at its first look.
  SQLData observer(connection_);
  ASSERT_TRUE(other.IniciujBazeDanych() && observer.IniciujBazeDanych()) << other.lastError;
  const struct {
    const char* what;
    const char* tokenRead;  // empty: no row
    const char* otherSaves;
    const char* server;  // this user's value
    const char* token;
    const char* conflict;
    const char* stored;  // server|token
  } cases[] = {
      {"the same field", "t-read", "update ksef_ustawienia set wartosc='srv-other' where klucz='server'", "srv-mine",
       "t-read", "server", "srv-other|t-read"},
      {"another field", "t-read", "update ksef_ustawienia set wartosc='srv-other' where klucz='server'", "srv-read",
       "t-mine", "", "srv-other|t-mine"},
      {"a new key, the same value", "", "insert into ksef_ustawienia(id_firmy,sciezka,klucz,wartosc) "
       "values(1,'/KSeF','token','t-mine')", "srv-read", "t-mine", "", "srv-read|t-mine"},
      {"a new key, another value", "", "insert into ksef_ustawienia(id_firmy,sciezka,klucz,wartosc) "
       "values(1,'/KSeF','token','t-other')", "srv-read", "t-mine", "token", "srv-read|t-other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    wxString error;
    ASSERT_TRUE(ModuleSettingsStore::SetValues("/KSeF", {{"server", "srv-read"}, {"token", "t-read"}}, &error))
        << error;
    if (!*c.tokenRead) other.DeleteData("delete from ksef_ustawienia where klucz='token'");
    ModuleSettingsEdit edit;
    edit.defaults = {{"server", ""}, {"token", ""}};
    edit.loaded = {{"server", "srv-read"}, {"token", c.tokenRead}};
    if (wxString(c.server) != "srv-read") edit.edited["server"] = c.server;
    if (wxString(c.token) != c.tokenRead) edit.edited["token"] = c.token;

    other.StartTransaction();
    other.InsertData(c.otherSaves);
    ASSERT_FALSE(other.errorFlag) << other.lastError;
    std::atomic<bool> done{false};
    bool saved = false;
    ModuleSettingsSaveResult result;
    std::thread save([&] {
      saved = ModuleSettingsStore::SaveEdit("/KSeF", edit, &result, &error);
      done = true;
    });
    WaitUntilBlocked(observer, [&] { return done.load(); });
    other.CommitTransaction();
    save.join();
    EXPECT_EQ(saved, !*c.conflict) << error;
    EXPECT_EQ(std::string(wxJoin(result.conflicts, ',').utf8_str()), c.conflict);
    EXPECT_EQ(wxJoin(other.FrameData("select wartosc from ksef_ustawienia where klucz in ('server','token') "
                                     "order by klucz"),
                     '|'),
              c.stored);
    if (saved) {
      // What the page shows after the save.
      EXPECT_EQ(result.stored["server"] + "|" + result.stored["token"], c.stored);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, ModuleSettingsOnServer, ::testing::ValuesIn(test::BothTestServers()),
                         test::TestServerName);

}  // namespace
}  // namespace veldrix
