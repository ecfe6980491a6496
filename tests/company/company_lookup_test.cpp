// LookupCompany's provider choice and the worker thread of LookupCompanyAsync: its
// place in the worker registry, where the outcome goes, and shutdown.
#include "company/company_lookup.h"
#include "company/dataport_lookup.h"

#include "app/common/worker_registry.h"
#include "http_test_server.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using veldrix::test::HttpTestRequest;
using veldrix::test::HttpTestResponse;
using veldrix::test::HttpTestServer;

// Counts the calls queued to it; none is ever run (unit tests have no event loop).
class CountingHandler : public wxEvtHandler {
 public:
  // The counter belongs to the test and must outlive the handler.
  explicit CountingHandler(std::atomic<int>* queued) : queued_(queued) {}
  // Deletes the event it receives, since a queued event is owned by its receiver, so the count is
  // the number of outcomes delivered.
  void QueueEvent(wxEvent* event) override {
    ++*queued_;
    delete event;
  }

 private:
  std::atomic<int>* queued_;
};

// Polls every 10 ms up to 500 times, about five seconds, then returns the condition's last value
// so a success at the final moment still counts.
bool WaitUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 500 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return condition();
}

class CompanyLookupAsync : public ::testing::Test {
 protected:
  // The registry is installed before any lookup starts so workers register in it; holding the
  // server keeps each request pending until a test releases it.
  void SetUp() override {
    veldrix::InstallWorkerRegistry(&workers);
    server.Hold(true);
  }
  // Releases held requests and waits for every worker to end before the registry, a fixture
  // member, is uninstalled and destroyed.
  void TearDown() override {
    server.Hold(false);
    EXPECT_TRUE(WaitUntil([this] { return workers.RunningCount() == 0; }));
    veldrix::InstallWorkerRegistry(nullptr);
  }

  // The receive time-out defaults to 2 s; the shutdown test raises it to 60 s so only shutdown can
  // end the wait in time.
  CompanyLookupSettings Settings(int receiveMs = 2000) {
    CompanyLookupSettings settings(CompanyLookupDataPort, "key", true, wxString(), false, 1000, 1000, 1000, receiveMs);
    settings.dataPortUrl = server.BaseUrl();
    return settings;
  }

  veldrix::WorkerRegistry workers;
  HttpTestServer server{[](const HttpTestRequest&) {
                          return HttpTestResponse{200, {}, R"({"success":true,"data":{"nazwa":"Firma"}})"};
                        },
                        HttpTestServer::Tls::Trusted};
  veldrix::test::ScopedCaFile trust{server.CaFile()};
};

TEST(CompanyLookup, UnknownProviderLeavesTheRecordAlone) {
  // Provider value 2 is not one LookupCompany handles, so it fails at once and must leave the
  // record untouched.
  CompanyLookupSettings settings(2, "key", true, "user", false, 1, 1, 1, 1);
  CompanyData data;
  data.city = "Kept";
  wxString error;
  EXPECT_FALSE(LookupCompany(settings, "5261040828", data, error));
  EXPECT_EQ(error, "Nieznany provider.");
  EXPECT_EQ(data.city, "Kept");
}

// A service out of reach, one that refuses (a wrong key; a gateway's page before
// it), and one that took the connection and never answered are each told under a
// Polish sentence of their own, with the provider's text below; a NIP refused
// before any request is the whole answer.
TEST(CompanyLookup, AServiceOutOfReachAndARefusalLeadWithPolishEachAsWhatItIs) {
  // Refuses every request with 403, answering JSON for NIP 1111111111 and an HTML page otherwise,
  // so both shapes of a refusal are compared.
  HttpTestServer refusing([](const HttpTestRequest& request) {
    const bool json = request.target.find("/1111111111") != std::string::npos;
    return HttpTestResponse{403, {}, json ? R"({"success":false,"message":"Invalid API key"})" : "<h1>Forbidden</h1>"};
  }, HttpTestServer::Tls::Trusted);
  veldrix::test::ScopedCaFile trust{refusing.CaFile()};
  // Accepts the connection and never answers.
  HttpTestServer silent;
  silent.SetMode(HttpTestServer::Mode::Silent);
  CompanyLookupSettings settings(CompanyLookupDataPort, "key", true, wxString(), false, 1000, 1000, 1000, 1000);
  CompanyData data;
  wxString error;
  wxString leads[4];
  const char* nips[] = {"5261040828", "1111111111", "2222222222", "5261040828"};
  const std::string urls[] = {"https://127.0.0.1:1", refusing.BaseUrl(), refusing.BaseUrl(), silent.BaseUrl()};
  // Rows: port 1 on loopback as the unreachable case, the JSON refusal, the HTML refusal, and the
  // silent server.
  for (int row = 0; row < 4; ++row) {
    settings.dataPortUrl = wxString::FromUTF8(urls[row]);
    wxString own;
    EXPECT_FALSE(LookupCompanyDataPort(settings, nips[row], data, own));
    EXPECT_FALSE(LookupCompany(settings, nips[row], data, error));
    leads[row] = error.BeforeFirst('\n');
    EXPECT_NE(leads[row].find_first_of(wxString::FromUTF8("ąćęłńóśźż")), wxString::npos) << error.utf8_str().data();
    EXPECT_FALSE(leads[row].Contains("DataPort"));
    // LookupCompany adds its own first line above the provider's message, which ends the full text
    // after a newline.
    EXPECT_TRUE(error.EndsWith("\n" + own)) << error.utf8_str().data();
  }
  EXPECT_NE(leads[0], leads[1]);
  // Both refusals share one first line; unreachable, refused and silent each get a different one.
  EXPECT_EQ(leads[1], leads[2]);
  EXPECT_NE(leads[3], leads[0]);
  EXPECT_NE(leads[3], leads[1]);

  // Nine digits: the whole error is the input message, with no lead line.
  EXPECT_FALSE(LookupCompany(settings, "526104082", data, error));
  EXPECT_EQ(error, "Podaj poprawny NIP (10 cyfr).");
}

TEST_F(CompanyLookupAsync, RunsOnARegisteredWorkerAndCallsBackThereWithoutTarget) {
  std::atomic<bool> called{false};
  std::thread::id callbackThread;
  wxString name;
  LookupCompanyAsync(Settings(), "5261040828", nullptr, [&](bool ok, const CompanyData& data, const wxString&) {
    callbackThread = std::this_thread::get_id();
    name = ok ? data.name : wxString("failed");
    called = true;
  });
  // The lookup has registered its worker while the held server delays the answer.
  EXPECT_EQ(workers.RunningCount(), 1u);
  server.Hold(false);
  ASSERT_TRUE(WaitUntil([&] { return called.load(); }));
  EXPECT_EQ(name, "Firma");
  EXPECT_NE(callbackThread, std::this_thread::get_id());
}

TEST_F(CompanyLookupAsync, OutcomeReachesTheTargetOnlyWhileItIsAttached) {
  std::atomic<int> queued{0};
  CountingHandler kept(&queued);
  CompanyLookupTarget attached(&kept);
  LookupCompanyAsync(Settings(), "5261040828", &attached, {});

  std::atomic<int> queuedToGone{0};
  auto gone = std::make_unique<CountingHandler>(&queuedToGone);
  auto detached = std::make_unique<CompanyLookupTarget>(gone.get());
  // This target and its handler are destroyed once the request is known to be out, before the
  // reply; the target goes first, then the handler.
  LookupCompanyAsync(Settings(), "5261040828", detached.get(), {});
  ASSERT_TRUE(WaitUntil([this] { return server.Requests().size() == 2; }));
  detached.reset();  // the window closes while its lookup runs
  gone.reset();

  server.Hold(false);
  ASSERT_TRUE(WaitUntil([this] { return workers.RunningCount() == 0; }));
  // Only the attached target got its single outcome.
  EXPECT_EQ(queued, 1);
  EXPECT_EQ(queuedToGone, 0);
}

TEST_F(CompanyLookupAsync, ShutdownEndsTheWaitAndDeliversNothing) {
  server.SetMode(HttpTestServer::Mode::Silent);
  std::atomic<bool> called{false};
  LookupCompanyAsync(Settings(60000), "5261040828", nullptr,
                     [&](bool, const CompanyData&, const wxString&) { called = true; });
  ASSERT_TRUE(WaitUntil([this] { return server.Requests().size() == 1; }));
  workers.RequestShutdown();
  // Shutdown must end the 60 s receive wait within 5 s, and the callback must not run afterwards.
  EXPECT_TRUE(workers.WaitAllDone(5000)) << "the worker kept waiting for the server";
  EXPECT_FALSE(called);
}

}  // namespace
