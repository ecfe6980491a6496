// Opening a connection of the MySQL driver, alone and with its first statement (what
// every screen does once), against a plain Connector/C open with the same options,
// the same session settings and the same statement, on the MariaDB server named by
// VELDRIX_TEST_MYSQL (scripts/test-servers.sh).
// Goal: "time_ratio" (driver / plain, same run) at most 1.15 for each.
#include "db/connection_info.h"
#include "db/db_connection.h"
#include "db/driver_registry.h"
#include "db/mysql_connection.h"

#include <benchmark/benchmark.h>
#include <mysql.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool ServerInfo(DbConnectionInfo* info) {
  wxString text;
  if (!wxGetEnv("VELDRIX_TEST_MYSQL", &text)) return false;
  RegisterBuiltinDrivers();
  if (!ParseConnectionInfo(text, info, nullptr)) return false;
  info->waits.answerMs = 25000;
  info->waits.rowLockMs = 10000;
  return true;
}

// A screen's first statement: short, so that what goes with it weighs the most.
constexpr const char* kFirstStatement = "SELECT 1";

// first: the open runs kFirstStatement after its settings.
bool PlainOpen(const DbConnectionInfo& info, bool first) {
  const std::string host = info.server.utf8_string();
  const std::string user = info.user.utf8_string();
  const std::string password = info.password.utf8_string();
  const std::string database = info.database.utf8_string();
  const std::string settings = MySqlSessionSettings(info.waits);
  MYSQL* handle = mysql_init(nullptr);
  ApplyMySqlOptions(info.ssl, info.waits, handle);
  const bool open = mysql_real_connect(handle, host.c_str(), user.c_str(), password.c_str(), database.c_str(),
                                       static_cast<unsigned>(info.port), nullptr, CLIENT_MULTI_STATEMENTS) &&
                    mysql_real_query(handle, settings.c_str(), static_cast<unsigned long>(settings.size())) == 0;
  bool ran = !first;
  if (open && first && mysql_real_query(handle, kFirstStatement, std::strlen(kFirstStatement)) == 0) {
    MYSQL_RES* rows = mysql_store_result(handle);
    ran = rows && mysql_fetch_row(rows);
    mysql_free_result(rows);
  }
  mysql_close(handle);
  return open && ran;
}

bool DriverOpen(IDatabaseDriver* driver, const DbConnectionInfo& info, bool first) {
  std::shared_ptr<IDbConnection> connection = driver->createConnection();
  wxString error;
  DbQueryResult result;
  return connection->open(info, &error) && (!first || connection->execute(kFirstStatement, &result, &error));
}

// Each iteration opens both ways, in the order A B B A, so that what the machine
// does meanwhile weighs on both alike.
void DriverAgainstPlain(benchmark::State& state, bool first) {
  DbConnectionInfo info;
  if (!ServerInfo(&info)) {
    state.SkipWithError("VELDRIX_TEST_MYSQL is not set: source scripts/test-servers.sh");
    return;
  }
  IDatabaseDriver* driver = DriverRegistry::instance().find(info.driver);
  double plain = 0;
  double program = 0;
  for (auto _ : state) {
    for (int round = 0; round < 4; ++round) {
      const bool plainTurn = round == 0 || round == 3;
      const auto start = std::chrono::steady_clock::now();
      const bool open = plainTurn ? PlainOpen(info, first) : DriverOpen(driver, info, first);
      (plainTurn ? plain : program) += SecondsSince(start);
      if (!open) state.SkipWithError("an open failed");
    }
  }
  const double iterations = static_cast<double>(state.iterations()) * 2;
  state.counters["plain_ms"] = plain / iterations * 1000;
  state.counters["driver_ms"] = program / iterations * 1000;
  if (plain > 0) state.counters["time_ratio"] = program / plain;
}

void DriverAgainstPlainOpen(benchmark::State& state) { DriverAgainstPlain(state, false); }
void DriverAgainstPlainOpenAndFirstStatement(benchmark::State& state) { DriverAgainstPlain(state, true); }

}  // namespace

BENCHMARK(DriverAgainstPlainOpen)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(DriverAgainstPlainOpenAndFirstStatement)->Unit(benchmark::kMillisecond)->Iterations(300);

int main(int argc, char** argv) {
  wxInitializer initializer;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
