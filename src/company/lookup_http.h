// The company lookup's one HTTP request and the tax-number normaliser. Both run on
// the lookup's worker thread and keep no state between calls.
#pragma once

#include "company/company_lookup.h"

#include <wx/string.h>

#include <string>
#include <utility>
#include <vector>

// The outcome of one lookup request.
struct HttpResponse {
  unsigned long statusCode = 0;  // 0 when no answer came
  wxString body;                 // the answer decoded from UTF-8
  wxString error;                // English text of a transport failure, empty on success
  bool unanswered = false;       // connected, but no answer came within the time-outs
};

using HttpHeaderList = std::vector<std::pair<wxString, wxString>>;

// The largest answer a lookup reads; a larger one is a transport failure.
constexpr std::size_t kLookupMaxBodyBytes = 4 * 1024 * 1024;

// True when a request was sent and an answer received, whatever its status; false on
// a transport failure with the reason in out.error. Headers go in the given order;
// one holding a line break is refused before anything is sent.
bool PerformHttpRequest(const wxString& method, const wxString& url, const HttpHeaderList& headers,
                        const std::string& body, int resolveMs, int connectMs, int sendMs, int receiveMs,
                        HttpResponse& out);

// The kind of a request that got no answer: a service that took the connection
// and stayed silent did not answer; otherwise the way to it failed.
CompanyLookupFailure TransportFailure(const HttpResponse& response);

// The kind of an answer in which the service said no: a refusal, unless its status
// says the service could not serve the request now, whatever the body says (408,
// 429, 5xx): asked again later, the same request may well be answered.
CompanyLookupFailure RefusalFailure(const HttpResponse& response);

// The kind of an answer the lookup could not read: unavailable as above; a refusal
// when its status says the request was refused (another 4xx, as a gateway's own page
// before the service); otherwise unreadable.
CompanyLookupFailure UnreadableAnswerFailure(const HttpResponse& response);

// Stores the kind where the caller asked for it (failure may be null).
inline void NoteLookupFailure(CompanyLookupFailure* failure, CompanyLookupFailure kind) {
  if (failure) *failure = kind;
}

// A service's address (scheme and host, as configured) with the path appended; the
// address's trailing "/" are dropped.
wxString ServiceUrl(const wxString& address, const wxString& path);

// The characters 0 to 9 of the text, in order.
wxString DigitsOnly(const wxString& text);
