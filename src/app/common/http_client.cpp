/*
 * Runs one HTTP exchange through libcurl for an HttpRequest and fills an HttpResult. Perform
 * checks the URL, method and headers, then builds the header list. It configures the easy handle
 * for http and https only, with no redirects, peer and host verification, and an optional CA file
 * from configuration. It then runs the transfer synchronously. While the transfer runs, OnBody
 * sends the body to memory, capped by maxBodyBytes, or to the download file once a 2xx status is
 * known. OnProgress enforces the deadline and stall limits and relays progress. Both callbacks
 * record their own failure in Transfer, which takes precedence over the libcurl code mapped by
 * FailureOf.
 */
#include "app/common/http_client.h"

#include "app/common/config_access.h"

#include <curl/curl.h>
#include <wx/config.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace veldrix {

// Configuration key holding a CA bundle path; when it is empty, libcurl's default trust store
// stays in use.
const char kHttpCaFileKey[] = "/Network/CaFile";

namespace {

using Clock = std::chrono::steady_clock;

CURLcode GlobalInit() {
  static std::once_flag once;
  static CURLcode code = CURLE_OK;
  // curl_global_init runs once per process; its result is cached, so a failed init makes every
  // later Perform fail the same way.
  std::call_once(once, [] { code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return code;
}

std::string Utf8(const wxString& text) {
  const wxScopedCharBuffer buffer = text.utf8_str();
  // The length comes from the buffer, not strlen, so an embedded NUL survives for HasLineBreak to
  // catch.
  return std::string(buffer.data(), buffer.length());
}

bool HasLineBreak(const std::string& text) {
  // A count of 3 takes in the literal's terminating NUL, so "a\0b" is rejected as well as CR and
  // LF.
  return text.find_first_of("\r\n", 0, 3) != std::string::npos;  // NUL included
}

// Only an absolute http or https URL with a host; libcurl would otherwise guess a
// scheme or accept other protocols.
bool IsHttpUrl(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  // Short-circuit order means strcmp only runs once both gets succeeded and scheme and host are
  // set.
  bool ok = curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0) && *host != '\0';
  curl_free(scheme);
  curl_free(host);
  return ok;
}

wxString ConfiguredCaFile() {
  // Takes the configuration lock only for this read, so any thread may call it.
  ConfigAccess config;
  if (!config) return wxString();
  return config->Read(kHttpCaFileKey, wxString());
}

struct Transfer {
  CURL* curl = nullptr;
  const HttpRequest* request = nullptr;
  HttpResult* result = nullptr;
  std::FILE* file = nullptr;
  bool bodyTargetChosen = false;
  HttpFailure abortReason = HttpFailure::None;
  wxString abortText;

  Clock::time_point started = Clock::now();
  // Stall tracking: time of the last byte moved in either direction.
  Clock::time_point lastActivity = started;
  // Starting at -1 makes the first progress call always count as activity.
  curl_off_t lastSent = -1;
  curl_off_t lastReceived = -1;

  // Returns false so a callback can return Abort(...) as its failure.
  bool Abort(HttpFailure reason, const wxString& text) {
    abortReason = reason;
    abortText = text;
    return false;
  }

  // Decided once the status is known: a 2xx body of a download goes to the file.
  bool ChooseBodyTarget() {
    if (bodyTargetChosen) return true;
    bodyTargetChosen = true;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Without a download path, or on a non-2xx status, the body stays in memory; a 404 page lands
    // in result->body, not in the file.
    if (request->downloadPath.empty() || status < 200 || status > 299) return true;
    file = std::fopen(request->downloadPath.fn_str(), "wb");
    if (!file) {
      return Abort(HttpFailure::FileCreate,
                   wxString::Format("Cannot create file %s: %s", request->downloadPath, std::strerror(errno)));
    }
    return true;
  }
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // Returning fewer bytes than given makes libcurl stop the transfer with CURLE_WRITE_ERROR.
  if (!transfer->ChooseBodyTarget()) return 0;
  if (transfer->file) {
    if (std::fwrite(data, 1, bytes, transfer->file) != bytes) {
      transfer->Abort(HttpFailure::FileWrite, wxString::Format("Cannot write file %s: %s",
                                                                transfer->request->downloadPath, std::strerror(errno)));
      return 0;
    }
    return bytes;
  }
  std::string& body = transfer->result->body;
  // Written as a subtraction so size plus bytes cannot overflow; body never exceeds the cap
  // because it only grows past this check. With a cap of 10, a body of 8 and 3 new bytes, 3 > 2
  // aborts.
  if (bytes > transfer->request->maxBodyBytes - body.size()) {
    transfer->Abort(HttpFailure::TooLarge,
                    wxString::Format("Response body exceeds %zu bytes", transfer->request->maxBodyBytes));
    return 0;
  }
  body.append(data, bytes);
  return bytes;
}

// The time-outs added up: the longest the whole exchange may take.
long long DeadlineMs(const HttpTimeouts& t) {
  // Negative fields count as 0, and the first is widened before adding so ints cannot overflow;
  // 5000+10000+30000+30000 gives 75000 ms.
  return static_cast<long long>(std::max(t.resolveMs, 0)) + std::max(t.connectMs, 0) + std::max(t.sendMs, 0) +
         std::max(t.receiveMs, 0);
}

// Called at least once a second while the transfer runs. It enforces the deadline
// of the whole exchange, the send and receive time-outs as "no byte moved for that
// long" once the connection is up, and relays progress to the caller, who may cancel.
int OnProgress(void* user, curl_off_t receiveTotal, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto* transfer = static_cast<Transfer*>(user);
  const HttpRequest& request = *transfer->request;
  const Clock::time_point now = Clock::now();
  const long long deadlineMs = DeadlineMs(request.timeouts);
  const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - transfer->started).count();
  // A deadline of 0 means none. Once a download file is open, the whole-exchange deadline no
  // longer applies, so a long download is limited only by stalls.
  if (!transfer->file && deadlineMs > 0 && elapsedMs >= deadlineMs) {
    transfer->Abort(HttpFailure::Timeout,
                    wxString::Format("Operation timed out: the exchange took over %lld ms", deadlineMs));
    return 1;
  }
  curl_off_t connectedAt = 0;
  // The pretransfer time stays 0 until the connection is up, so the idle clock keeps resetting and
  // that phase is left to CURLOPT_CONNECTTIMEOUT_MS.
  curl_easy_getinfo(transfer->curl, CURLINFO_PRETRANSFER_TIME_T, &connectedAt);
  if (connectedAt == 0 || sent != transfer->lastSent || received != transfer->lastReceived) {
    transfer->lastActivity = now;
    transfer->lastSent = sent;
    transfer->lastReceived = received;
  } else {
    // Still sending while fewer bytes have gone out than the body holds, so sendMs applies; after
    // that, receiveMs applies.
    const bool sending = sent < static_cast<curl_off_t>(request.body.size());
    const int limitMs = sending ? request.timeouts.sendMs : request.timeouts.receiveMs;
    const auto idleMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - transfer->lastActivity).count();
    if (limitMs > 0 && idleMs >= limitMs) {
      transfer->Abort(HttpFailure::Timeout,
                      wxString::Format("Operation timed out: no data %s for %d ms", sending ? "sent" : "received", limitMs));
      return 1;
    }
  }
  // A false return from the caller's progress hook cancels; receiveTotal is 0 while libcurl does
  // not know the size.
  if (request.progress && !request.progress(static_cast<std::uint64_t>(received), static_cast<std::uint64_t>(receiveTotal))) {
    transfer->Abort(HttpFailure::Cancelled, "Transfer cancelled");
    return 1;
  }
  return 0;
}

// Used only when no callback recorded its own reason; a callback abort alone would map to
// Cancelled or SendReceive.
HttpFailure FailureOf(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return HttpFailure::BadUrl;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
      return HttpFailure::Resolve;
    case CURLE_COULDNT_CONNECT:
      return HttpFailure::Connect;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailure::Timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
      return HttpFailure::Tls;
    case CURLE_ABORTED_BY_CALLBACK:
      return HttpFailure::Cancelled;
    default:
      return HttpFailure::SendReceive;
  }
}

struct CurlList {
  curl_slist* list = nullptr;
  ~CurlList() { curl_slist_free_all(list); }
  bool Add(const std::string& line) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    // On failure curl_slist_append leaves the old list intact, so it is kept for the destructor to
    // free.
    if (!grown) return false;
    list = grown;
    return true;
  }
};

bool Fail(HttpResult* result, HttpFailure failure, const wxString& text) {
  result->failure = failure;
  result->error = text;
  return false;
}

}  // namespace

bool CurlHttpTransport::Perform(const HttpRequest& request, HttpResult* result) {
  *result = HttpResult();
  if (GlobalInit() != CURLE_OK) return Fail(result, HttpFailure::SendReceive, "libcurl could not be initialised");

  const std::string url = Utf8(request.url);
  const std::string method = Utf8(request.method);
  if (!IsHttpUrl(url)) return Fail(result, HttpFailure::BadUrl, "Not an absolute http or https URL");
  if (method.empty() || HasLineBreak(method) || method.find(' ') != std::string::npos) {
    return Fail(result, HttpFailure::BadHeader, "Invalid request method");
  }

  // Our own lines first, so a caller's header of the same name replaces them;
  // a header without a value removes libcurl's default.
  CurlList headers;
  bool hasAccept = false, hasContentType = false, hasExpect = false;
  std::vector<std::string> lines;
  for (const auto& [name, value] : request.headers) {
    const std::string n = Utf8(name);
    const std::string v = Utf8(value);
    // A colon inside the name would split it into a different header, so such a name is rejected.
    if (n.empty() || HasLineBreak(n) || HasLineBreak(v) || n.find(':') != std::string::npos) {
      // The name is safe to report; the value may hold a key.
      return Fail(result, HttpFailure::BadHeader,
                  wxString::Format("Header %s holds a line break or is malformed", HasLineBreak(n) ? wxString("name") : name));
    }
    // Matched case-insensitively, as HTTP header names are.
    hasAccept |= name.IsSameAs("Accept", false);
    hasContentType |= name.IsSameAs("Content-Type", false);
    hasExpect |= name.IsSameAs("Expect", false);
    lines.push_back(n + ": " + v);
  }
  // A valueless line removes libcurl's own header of that name, such as Expect: 100-continue on
  // larger POST bodies.
  if (!hasAccept) lines.push_back("Accept:");
  if (!hasContentType) lines.push_back("Content-Type:");
  if (!hasExpect) lines.push_back("Expect:");
  for (const std::string& line : lines) {
    if (!headers.Add(line)) return Fail(result, HttpFailure::SendReceive, "Out of memory");
  }

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return Fail(result, HttpFailure::SendReceive, "libcurl could not start a transfer");
  CURL* handle = curl.get();
  Transfer transfer;
  transfer.curl = handle;
  transfer.request = &request;
  transfer.result = result;

  // Filled by libcurl on failure; zeroed so an empty first byte means it wrote nothing.
  char errorText[CURL_ERROR_SIZE] = {};
  const std::string userAgent = Utf8(request.userAgent);
  const std::string caFile = Utf8(ConfiguredCaFile());
  const HttpTimeouts& t = request.timeouts;

  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are not followed: a 3xx comes back as the result's status.
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // signals cannot be used off the main thread
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.c_str());
    // The CA path is cleared so only the configured file is trusted.
    curl_easy_setopt(handle, CURLOPT_CAPATH, static_cast<char*>(nullptr));
  }
  if (!userAgent.empty()) curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.list);
  if (t.resolveMs > 0 || t.connectMs > 0) {
    // Resolving and connecting share one libcurl limit: 2000 + 5000 gives 7000 ms; it is set only
    // when either value is positive.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(t.resolveMs, 0)) + std::max(t.connectMs, 0));
  }

  // HEAD sends no body; a bodiless GET is plain. POST with a body needs no custom verb. Any other
  // method is sent by name, with a body if one is given: PUT with data, or POST with an empty
  // body, which sends size 0.
  if (method == "HEAD") {
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  } else if (method == "GET" && request.body.empty()) {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  } else {
    if (method != "POST" || request.body.empty()) curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (!request.body.empty() || method == "POST") {
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      // libcurl does not copy POSTFIELDS; request.body is the caller's and outlives
      // curl_easy_perform.
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
    }
  }

  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

  CURLcode code = curl_easy_perform(handle);
  // Read even on failure; the status stays 0 when no response arrived.
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result->status);
  curl_off_t connectedAt = 0;
  curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME_T, &connectedAt);
  // Tells the caller whether the server was reached at all.
  result->connected = connectedAt > 0;
  // An empty 2xx body still creates the download file.
  if (code == CURLE_OK && !transfer.ChooseBodyTarget()) code = CURLE_WRITE_ERROR;
  if (transfer.file) {
    // A close error only changes the outcome when the transfer had otherwise succeeded.
    if (std::fclose(transfer.file) != 0 && code == CURLE_OK) {
      transfer.Abort(HttpFailure::FileWrite,
                     wxString::Format("Cannot write file %s: %s", request.downloadPath, std::strerror(errno)));
      code = CURLE_WRITE_ERROR;
    }
    // A download that failed leaves no partial file behind.
    if (code != CURLE_OK) std::remove(request.downloadPath.fn_str());
  }
  if (code == CURLE_OK) return true;

  // A reason recorded by a callback wins over libcurl's generic abort or write-error code.
  if (transfer.abortReason != HttpFailure::None) return Fail(result, transfer.abortReason, transfer.abortText);
  // libcurl's detailed buffer text is preferred, with the code's generic description as the
  // fallback.
  return Fail(result, FailureOf(code), wxString::FromUTF8(errorText[0] ? errorText : curl_easy_strerror(code)));
}

IHttpTransport& DefaultHttpTransport() {
  // Function-local static, built on first use and shared by every caller.
  static CurlHttpTransport transport;
  return transport;
}

}  // namespace veldrix
