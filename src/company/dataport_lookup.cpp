/*
 * Fetches a company's registry record by its tax number with one GET to the DataPort service and
 * fills the record from the JSON answer. PrepareLookup runs first and empties the record; the
 * shared HTTP helpers send the request and sort each failure into its kind; ReadSuccess then
 * decides whether the answer is a hit before any field is read. The format setting picks both the
 * query and which address fields are read.
 */
#include "company/dataport_lookup.h"

#include "app/common/i18n.h"
#include "company/json_field_scanner.h"
#include "company/lookup_http.h"

namespace {

// The value of "success" when it is the bare word true or false.
bool ReadSuccess(const wxString& answer, bool* success) {
  std::size_t at = 0;
  // False when the key is absent, has no colon after it, or holds anything but bare true or false
  // (a quoted "true" or 1, say); the caller then reports the answer as unreadable.
  if (!FindJsonKey(answer, "success", at)) return false;
  SkipJsonWhitespace(answer, at);
  if (at >= answer.length() || answer[at] != ':') return false;
  ++at;
  SkipJsonWhitespace(answer, at);
  if (answer.compare(at, 4, "true") == 0) {
    *success = true;
    return true;
  }
  if (answer.compare(at, 5, "false") == 0) {
    *success = false;
    return true;
  }
  return false;
}

}  // namespace

bool LookupCompanyDataPort(const CompanyLookupSettings& settings, const wxString& nip, CompanyData& out,
                           wxString& error, CompanyLookupFailure* failure) {
  // Input stands until a later step overwrites it, so a refusal by PrepareLookup reports that
  // kind.
  NoteLookupFailure(failure, CompanyLookupFailure::Input);
  wxString digits;
  if (!PrepareLookup(nip, settings.apiKey, _("Brak klucza DataPort API (X-API-Key)."), out, digits, error)) {
    return false;
  }
  const wxString url = ServiceUrl(settings.dataPortUrl, "/api/v1/company/" + digits +
                                                        (settings.fullFormat ? "?format=full" : "?format=simple"));
  const HttpHeaderList headers = {{"X-API-Key", settings.apiKey}, {"Accept", "application/json"}};
  HttpResponse response;
  if (!PerformHttpRequest("GET", url, headers, std::string(), settings.resolveTimeoutMs, settings.connectTimeoutMs,
                          settings.sendTimeoutMs, settings.receiveTimeoutMs, response)) {
    error = "DataPort: " + response.error;
    NoteLookupFailure(failure, TransportFailure(response));
    return false;
  }

  const wxString& answer = response.body;
  bool success = false;
  if (!ReadSuccess(answer, &success)) {
    error = _("DataPort: nie udało się sparsować odpowiedzi (brak pola 'success'). Odpowiedź: ") + answer.Left(400);
    NoteLookupFailure(failure, UnreadableAnswerFailure(response));
    return false;
  }
  if (!success) {
    wxString message;
    if (!GetJsonStringField(answer, "message", message)) message = _("Nieznany błąd DataPort.");
    error = wxString::Format("DataPort (%lu): %s", response.statusCode, message);
    // A busy or unavailable service answers "success": false too.
    NoteLookupFailure(failure, RefusalFailure(response));
    return false;
  }

  wxString fields;
  // Fields sit under a "data" object when there is one, else at the top level of the answer.
  if (!GetJsonObjectField(answer, "data", fields)) fields = answer;
  GetJsonStringField(fields, "nip", out.nip);
  GetJsonStringField(fields, "regon", out.regon);
  GetJsonStringField(fields, "nazwa", out.name);
  out.shortName = out.name;
  if (settings.fullFormat) {
    GetJsonStringField(fields, "ulica", out.street);
    GetJsonStringField(fields, "numer_budynku", out.buildingNumber);
    GetJsonStringField(fields, "numer_lokalu", out.flatNumber);
    GetJsonStringField(fields, "kod_pocztowy", out.postalCode);
    GetJsonStringField(fields, "miasto", out.city);
  } else {
    // The simple format gives one "adres" text, kept whole in street; the other address fields
    // stay empty.
    GetJsonStringField(fields, "adres", out.street);
  }
  return true;
}
