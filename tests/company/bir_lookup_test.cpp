// The BIR provider against loopback HTTPS stand-ins of the production and test
// services, and the XML readers it uses.
#include "company/bir_lookup.h"
#include "company/lookup_http.h"

#include "http_test_server.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

using veldrix::test::HttpTestRequest;
using veldrix::test::HttpTestResponse;
using veldrix::test::HttpTestServer;

// Wraps a fragment in a SOAP 1.2 envelope and body; the fragment goes in exactly as given, so
// callers pass text that is already XML or already escaped.
std::string SoapAnswer(const std::string& body) {
  return R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body>)" + body + "</s:Body></s:Envelope>";
}

// The service's operation named by the request's wsa:Action.
std::string Operation(const HttpTestRequest& request) {
  const std::string& body = request.body;
  // Takes the text between the last '/' before the first "</wsa:Action>" and that tag; an Action
  // ending in ".../IUslugaBIRzewnPubl/DaneSzukaj" gives "DaneSzukaj". A body with no closing
  // Action tag gives an empty name, which the service answers as logout.
  const std::size_t end = body.find("</wsa:Action>");
  const std::size_t start = body.rfind('/', end);
  return end == std::string::npos ? std::string() : body.substr(start + 1, end - start - 1);
}

// A stand-in answering each operation with the text set for it.
struct BirService {
  // Held by the handler while it reads login, search and status and builds the answer.
  std::mutex lock;
  // The sid has spaces around it and an escaped ampersand, so the "sid&42" header checked later
  // shows the client both trims and entity-decodes the login result.
  std::string login = SoapAnswer(R"(<ZalogujResponse xmlns="http://CIS/BIR/PUBL/2014/07"><ZalogujResult> )"
                                 R"(sid&amp;42 </ZalogujResult></ZalogujResponse>)");
  // Left empty; only tests that expect a search to succeed fill it.
  std::string search;
  int status = 200;  // of every answer
  // Routes on the operation name alone: Zaloguj gets login, DaneSzukaj gets search, and any other
  // operation, Wyloguj included, gets a logout reply.
  HttpTestServer server{[this](const HttpTestRequest& request) {
                          std::lock_guard<std::mutex> guard(lock);
                          const std::string operation = Operation(request);
                          if (operation == "Zaloguj") return HttpTestResponse{status, {}, login};
                          if (operation == "DaneSzukaj") return HttpTestResponse{status, {}, search};
                          return HttpTestResponse{status, {}, SoapAnswer("<WylogujResult>true</WylogujResult>")};
                        },
                        HttpTestServer::Tls::Trusted};
};

// The result document as the service sends it: escaped, one element per line.
std::string SearchAnswer(const std::string& record) {
  // Wraps the record in root/dane with CRLF line ends, then escapes '<', '>' and '&' so the whole
  // document travels as text inside DaneSzukajResult. Entities already in the record are escaped
  // again: "A &amp; B" goes out as "A &amp;amp; B", so the client must decode once to get the
  // inner XML and again for the field value.
  std::string escaped;
  for (char c : "<root>\r\n  <dane>\r\n" + record + "\r\n  </dane>\r\n</root>") {
    if (c == '<') {
      escaped += "&lt;";
    } else if (c == '>') {
      escaped += "&gt;";
    } else if (c == '&') {
      escaped += "&amp;";
    } else {
      escaped += c;
    }
  }
  return SoapAnswer("<DaneSzukajResponse><DaneSzukajResult>" + escaped + "</DaneSzukajResult></DaneSzukajResponse>");
}

// Runs two servers, one for the production URL and one for the test URL. Only the production CA is
// trusted for every test; the test that uses the second server trusts its CA itself.
class BirLookup : public ::testing::Test {
 protected:
  CompanyLookupSettings Settings(bool test = false) {
    // The user key "key&<1>" holds XML-special characters, so the login body must carry it escaped
    // as key&amp;&lt;1&gt;.
    CompanyLookupSettings settings(CompanyLookupGusBir, wxString(), true, "key&<1>", test, 1000, 1000, 1000, 1000);
    settings.birUrl = production.server.BaseUrl();
    // Only the test URL gets a trailing slash, and the test-service test expects a single slash
    // before "wsBIR/", so the lookup must join base and path without doubling it.
    settings.birTestUrl = testing.server.BaseUrl() + "/";
    return settings;
  }

  BirService production;
  BirService testing;
  // Declared after production because members are built in declaration order; the server must
  // exist before its CA file is taken.
  veldrix::test::ScopedCaFile trustProduction{production.server.CaFile()};
  CompanyData data;
  wxString error;
};

TEST_F(BirLookup, LogsInSearchesAndLogsOutWithTheSession) {
  // The record keeps the service's indentation and CRLFs and holds entities and UTF-8 letters, so
  // parsing must tolerate whitespace and decode the name.
  production.search = SearchAnswer(
      "    <Regon>000331501</Regon>\r\n    <Nip>0000000000</Nip>\r\n"
      "    <Nazwa>A &amp; B \"Spółka\" &lt;Z&gt;</Nazwa>\r\n    <Wojewodztwo>MAZOWIECKIE</Wojewodztwo>\r\n"
      "    <Miejscowosc>Warszawa</Miejscowosc>\r\n    <KodPocztowy>00-950</KodPocztowy>\r\n"
      "    <Ulica>ul. Test-Krucza</Ulica>\r\n    <NrNieruchomosci>5</NrNieruchomosci>\r\n"
      "    <NrLokalu>2</NrLokalu>");
  // The NIP is given with dashes; data.nip and the DaneSzukaj body show it reduced to ten digits,
  // and the record's own Nip of zeros does not end up in data.nip.
  ASSERT_TRUE(LookupCompanyGusBir(Settings(), "526-104-08-28", data, error)) << error;
  EXPECT_EQ(data.nip, "5261040828");
  EXPECT_EQ(data.regon, "000331501");
  EXPECT_EQ(data.name, wxString::FromUTF8("A & B \"Spółka\" <Z>"));
  // With no NazwaSkrocona in the record, the short name falls back to the full name.
  EXPECT_EQ(data.shortName, data.name);
  EXPECT_EQ(data.street, "ul. Test-Krucza");
  EXPECT_EQ(data.buildingNumber, "5");
  EXPECT_EQ(data.flatNumber, "2");
  EXPECT_EQ(data.postalCode, "00-950");
  EXPECT_EQ(data.city, "Warszawa");
  EXPECT_EQ(data.voivodeship, "MAZOWIECKIE");

  const auto requests = production.server.Requests();
  // Exactly three calls, login, search and logout, in that order, all to the same endpoint.
  ASSERT_EQ(requests.size(), 3u);
  const std::string endpoint = production.server.BaseUrl() + "/wsBIR/UslugaBIRzewnPubl.svc";
  const char* operations[] = {"Zaloguj", "DaneSzukaj", "Wyloguj"};
  for (size_t i = 0; i < 3; ++i) {
    const HttpTestRequest& r = requests[i];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/wsBIR/UslugaBIRzewnPubl.svc");
    EXPECT_EQ(Operation(r), operations[i]);
    EXPECT_NE(r.body.find("<wsa:Action>http://CIS/BIR/PUBL/2014/07/IUslugaBIRzewnPubl/"), std::string::npos);
    EXPECT_NE(r.body.find("<wsa:To>" + endpoint + "</wsa:To>"), std::string::npos);
    // Collects only Content-Type and sid in the order sent, ignoring any other headers: the login
    // sends Content-Type alone, later calls send Content-Type then sid.
    std::vector<std::string> ours;
    for (const auto& header : r.headers) {
      if (header.first == "Content-Type" || header.first == "sid") ours.push_back(header.first);
    }
    const std::vector<std::string> expected = {"Content-Type", "sid"};
    EXPECT_EQ(ours, std::vector<std::string>(expected.begin(), expected.begin() + (i == 0 ? 1 : 2)));
    EXPECT_EQ(r.Header("Content-Type"), "application/soap+xml; charset=utf-8");
    EXPECT_EQ(r.Header("sid"), i == 0 ? "" : "sid&42");  // trimmed and decoded
  }
  EXPECT_NE(requests[0].body.find("<ns:pKluczUzytkownika>key&amp;&lt;1&gt;</ns:pKluczUzytkownika>"), std::string::npos);
  EXPECT_NE(requests[1].body.find("<ns:Nip>5261040828</ns:Nip>"), std::string::npos);
  EXPECT_NE(requests[2].body.find("<ns:Wyloguj/>"), std::string::npos);
  // With the test flag off, the test service receives nothing.
  EXPECT_TRUE(testing.server.Requests().empty());
}

TEST_F(BirLookup, TestFlagSendsEverythingToTheTestService) {
  // Only this test trusts the test service's CA.
  veldrix::test::ScopedCaFile trustTest(testing.server.CaFile());
  // NazwaSkrocona is present here, so the short name comes from it rather than from the name.
  testing.search = SearchAnswer("<Nazwa>Testowa</Nazwa><NazwaSkrocona>T</NazwaSkrocona>");
  ASSERT_TRUE(LookupCompanyGusBir(Settings(true), "5261040828", data, error)) << error;
  EXPECT_EQ(data.shortName, "T");
  const auto requests = testing.server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& r : requests) {
    EXPECT_NE(r.body.find("<wsa:To>" + testing.server.BaseUrl() + "/wsBIR/"), std::string::npos);
  }
  EXPECT_TRUE(production.server.Requests().empty());
}

TEST_F(BirLookup, FailuresGiveTheirTextsAndAFailedSearchStillLogsOut) {
  // Kept so rows that must get past login can reuse the default successful login reply.
  const std::string loggedIn = production.login;
  using Kind = CompanyLookupFailure;
  // Each row sets the login and search replies and the HTTP status, then gives the expected error
  // text, the operations sent and the failure kind.
  struct Case {
    std::string login, search;
    const char* error;
    std::vector<std::string> operations;
    Kind kind;  // a busy or unavailable service is told apart from a refusal
    int status = 200;
  } cases[] = {
      {SoapAnswer("<ZalogujResult>  \t </ZalogujResult>"), "", "GUS: pusty sid (błędny klucz lub problem usługi).",
       {"Zaloguj"}, Kind::Refused},
      {SoapAnswer("<s:Fault>bad</s:Fault>"), "", "GUS: brak ZalogujResult.", {"Zaloguj"}, Kind::Unreadable},
      {loggedIn, SoapAnswer("<DaneSzukajResult>  </DaneSzukajResult>"), "GUS: brak danych dla NIP.",
       {"Zaloguj", "DaneSzukaj", "Wyloguj"}, Kind::Refused},
      {loggedIn, SoapAnswer("<s:Fault>sid</s:Fault>"), "GUS: brak DaneSzukajResult.",
       {"Zaloguj", "DaneSzukaj", "Wyloguj"}, Kind::Unreadable},
      {"<html><h1>Service Unavailable</h1></html>", "", "GUS: brak ZalogujResult.", {"Zaloguj"}, Kind::Unavailable,
       503},
      {SoapAnswer("<ZalogujResult></ZalogujResult>"), "", "GUS: pusty sid (błędny klucz lub problem usługi).",
       {"Zaloguj"}, Kind::Unavailable, 429},
      {"<html><h1>Forbidden</h1></html>", "", "GUS: brak ZalogujResult.", {"Zaloguj"}, Kind::Refused, 403},
  };
  // The server records every request across rows; seen marks where the current row's requests
  // begin so each row checks only its own.
  size_t seen = 0;
  // The rows show the text follows the body while the kind follows the status: a whitespace-only
  // sid is Refused at 200 but Unavailable at 429, and a missing ZalogujResult is Unreadable at
  // 200, Unavailable at 503 and Refused at 403. A failed search is still followed by Wyloguj.
  for (const Case& c : cases) {
    production.login = c.login;
    production.search = c.search;
    production.status = c.status;
    // Starts at Input, which no row expects, so each check proves the lookup set the kind.
    Kind kind = Kind::Input;
    EXPECT_FALSE(LookupCompanyGusBir(Settings(), "5261040828", data, error, &kind));
    EXPECT_EQ(error, wxString::FromUTF8(c.error));
    EXPECT_EQ(kind, c.kind) << c.error << " " << c.status;
    const auto requests = production.server.Requests();
    std::vector<std::string> operations;
    for (size_t i = seen; i < requests.size(); ++i) operations.push_back(Operation(requests[i]));
    seen = requests.size();
    EXPECT_EQ(operations, c.operations) << c.error;
  }

  // A server whose certificate is not trusted fails the TLS handshake; the error still carries the
  // provider prefix.
  HttpTestServer untrusted({}, HttpTestServer::Tls::Untrusted);
  CompanyLookupSettings settings = Settings();
  settings.birUrl = untrusted.BaseUrl();
  EXPECT_FALSE(LookupCompanyGusBir(settings, "5261040828", data, error));
  EXPECT_TRUE(error.StartsWith("GUS: ")) << error;

  // With the user key cleared the lookup stops before any request, with its own message.
  settings.gusUserKey.clear();
  EXPECT_FALSE(LookupCompanyGusBir(settings, "5261040828", data, error));
  EXPECT_TRUE(error.StartsWith("Brak klucza GUS BIR")) << error;
  // A three-digit NIP is refused before login; the request count still equal to seen proves it
  // sent nothing to production.
  EXPECT_FALSE(LookupCompanyGusBir(Settings(), "123", data, error));
  EXPECT_EQ(production.server.Requests().size(), seen);
}

// A reply as large as a lookup reads, made of result tags that never close, is read
// in one pass: the lookup ends with its error instead of working for hours.
TEST_F(BirLookup, AHostileReplyOfUnclosedTagsEndsTheLookup) {
  const std::string loggedIn = production.login;
  std::string tags;
  while (tags.size() < kLookupMaxBodyBytes - 512) tags += "<a:ZalogujResult x=\"1\"><Nip>";
  production.login = SoapAnswer(tags);
  EXPECT_FALSE(LookupCompanyGusBir(Settings(), "5261040828", data, error));
  EXPECT_EQ(error, "GUS: brak ZalogujResult.");

  // Login is restored so the second half exercises the search reply instead.
  production.login = loggedIn;
  std::string escaped;
  while (escaped.size() < kLookupMaxBodyBytes - 512) escaped += "&lt;Nip&gt;&lt;Regon&gt;";
  production.search = SoapAnswer("<DaneSzukajResult>" + escaped + "</DaneSzukajResult>");
  ASSERT_TRUE(LookupCompanyGusBir(Settings(), "5261040828", data, error)) << error;
  EXPECT_EQ(data.regon, "");
  EXPECT_EQ(data.name, "");
}

TEST(BirXml, ElementsAreFoundByLocalNameAndDecodedOneLevel) {
  wxString out;
  // The prefix and xmlns attribute do not stop the match on the local name.
  ASSERT_TRUE(ExtractXmlElement(R"(<a:ZalogujResult xmlns:a="urn:x">abc</a:ZalogujResult>)", "ZalogujResult", out));
  EXPECT_EQ(out, "abc");
  // Of two matching elements the first is returned.
  ASSERT_TRUE(ExtractXmlElement("<r><x>1</x><x>2</x></r>", "x", out));
  EXPECT_EQ(out, "1");
  ASSERT_TRUE(ExtractXmlElement("<x>line one\nline two</x>", "x", out));
  EXPECT_EQ(out, "line one\nline two");
  // An element that never closes is not found.
  EXPECT_FALSE(ExtractXmlElement("<x>open", "x", out));

  // ExtractSimpleXmlElement matches neither the prefixed tag nor the one with an attribute,
  // returns false, and leaves out as it was.
  out = "kept";
  EXPECT_FALSE(ExtractSimpleXmlElement(R"(<p:Nazwa>a</p:Nazwa><Nazwa attr="1">b</Nazwa>)", "Nazwa", out));
  EXPECT_EQ(out, "kept");

  // Decoding runs once: "&amp;lt;" becomes "&lt;", not "<", and numeric references such as "&#65;"
  // are left as they are.
  EXPECT_EQ(DecodeXmlEntities("&amp;lt; &lt;&gt;&quot;&apos;&amp; &#65;"), "&lt; <>\"'& &#65;");
}

}  // namespace
