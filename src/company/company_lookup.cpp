/*
 * Picks a registry provider and runs its lookup, either directly through LookupCompany or on a
 * worker thread through LookupCompanyAsync. EditorLookupSettings reads the service addresses and
 * the DataPort key from the configuration, falling back to built-in values. A failed lookup gets a
 * lead sentence chosen by the failure kind the provider recorded, followed by the provider's own
 * text. The worker reaches its caller through the target's shared Link, not the target itself: a
 * destroyed target only clears the Link's handler under its mutex, and later outcomes are then
 * dropped.
 */
#include "company/company_lookup.h"

#include "app/common/config_access.h"
#include "app/common/failure_notice.h"
#include "app/common/i18n.h"
#include "app/common/worker_registry.h"
#include "company/bir_lookup.h"
#include "company/dataport_lookup.h"
#include "company/lookup_http.h"

#include <wx/config.h>
#include <wx/event.h>
#include <wx/thread.h>

#include <utility>

const char kDefaultDataPortUrl[] = "https://dataport.veldrix.pl";
const char kDefaultBirUrl[] = "https://wyszukiwarkaregon.stat.gov.pl";
const char kDefaultBirTestUrl[] = "https://wyszukiwarkaregontest.stat.gov.pl";

const char kDataPortUrlKey[] = "/CompanyLookup/DataPortUrl";
const char kDataPortApiKeyKey[] = "/CompanyLookup/DataPortApiKey";
const char kBirUrlKey[] = "/CompanyLookup/BirUrl";
const char kBirTestUrlKey[] = "/CompanyLookup/BirTestUrl";

namespace {

// The program's own DataPort key.
const char kBuiltInDataPortApiKey[] = "Vx7rF4iJ1yPz6rQf5qAi3aYg6kOk5kQa4uLv1sKxTh4DjElPmPuLj9gGf2iGz6aT";

// A missing configuration and an empty stored value both give the fallback.
wxString ConfiguredText(const char* key, const wxString& fallback) {
  veldrix::ConfigAccess config;
  if (!config) return fallback;
  const wxString value = config->Read(key, wxString());
  return value.empty() ? fallback : value;
}

class CompanyLookupWorker : public veldrix::WorkerThread {
 public:
  CompanyLookupWorker(const CompanyLookupSettings& settings, const wxString& nip,
                      std::shared_ptr<CompanyLookupTarget::Link> target, CompanyLookupCallback callback)
      : settings_(settings), nip_(nip), target_(std::move(target)), callback_(std::move(callback)) {}

  // Hands the outcome to the target's thread, or calls the callback here without one.
  static void Deliver(const std::shared_ptr<CompanyLookupTarget::Link>& target, const CompanyLookupCallback& callback,
                      bool ok, const CompanyData& data, const wxString& error) {
    // During shutdown the outcome is dropped, and the callback is never called.
    if (veldrix::Workers().IsShuttingDown()) return;
    // Without a target, the callback runs on the worker thread itself.
    if (!target) {
      if (callback) callback(ok, data, error);
      return;
    }
    // Everything is captured by value, since the call runs later on the handler's thread. A
    // detached Link returns false here, and the call is then dropped.
    target->Deliver([callback, ok, data, error] {
      if (callback) callback(ok, data, error);
    });
  }

 protected:
  ExitCode Entry() override {
    CompanyData data;
    wxString error;
    const bool ok = LookupCompany(settings_, nip_, data, error);
    Deliver(target_, callback_, ok, data, error);
    return static_cast<ExitCode>(nullptr);
  }

 private:
  const CompanyLookupSettings settings_;
  const wxString nip_;
  const std::shared_ptr<CompanyLookupTarget::Link> target_;
  const CompanyLookupCallback callback_;
};

}  // namespace

CompanyLookupSettings::CompanyLookupSettings(int provider, const wxString& apiKey, bool fullFormat,
                                             const wxString& gusUserKey, bool birTest, int resolveTimeoutMs,
                                             int connectTimeoutMs, int sendTimeoutMs, int receiveTimeoutMs)
    : provider(provider),
      apiKey(apiKey),
      fullFormat(fullFormat),
      gusUserKey(gusUserKey),
      birTest(birTest),
      resolveTimeoutMs(resolveTimeoutMs),
      connectTimeoutMs(connectTimeoutMs),
      sendTimeoutMs(sendTimeoutMs),
      receiveTimeoutMs(receiveTimeoutMs) {}

// Set for the DataPort provider in full format, with no GUS key and the production BIR host.
// Timeouts: 4000 ms resolve, 4000 ms connect, 6000 ms send and 6000 ms receive.
CompanyLookupSettings EditorLookupSettings() {
  CompanyLookupSettings settings(CompanyLookupDataPort, ConfiguredText(kDataPortApiKeyKey, kBuiltInDataPortApiKey),
                                 true, wxString(), false, 4000, 4000, 6000, 6000);
  settings.dataPortUrl = ConfiguredText(kDataPortUrlKey, kDefaultDataPortUrl);
  settings.birUrl = ConfiguredText(kBirUrlKey, kDefaultBirUrl);
  settings.birTestUrl = ConfiguredText(kBirTestUrlKey, kDefaultBirTestUrl);
  return settings;
}

// An unknown provider returns its own short text with no lead sentence, as does an Input failure.
bool LookupCompany(const CompanyLookupSettings& settings, const wxString& nip, CompanyData& out, wxString& error) {
  bool found = false;
  CompanyLookupFailure failure = CompanyLookupFailure::Input;
  switch (settings.provider) {
    case CompanyLookupDataPort:
      found = LookupCompanyDataPort(settings, nip, out, error, &failure);
      break;
    case CompanyLookupGusBir:
      found = LookupCompanyGusBir(settings, nip, out, error, &failure);
      break;
    default:
      error = _("Nieznany provider.");
      return false;
  }
  if (found) return true;
  // A NIP or key refused before the service is asked is told as it is; what the
  // service (or the way to it) answered follows what did not happen.
  if (failure == CompanyLookupFailure::Input) return false;
  wxString lead;
  switch (failure) {
    case CompanyLookupFailure::Refused:
      lead = _("Rejestr odmówił podania danych firmy. Sprawdź NIP i klucz dostępu do usługi.");
      break;
    case CompanyLookupFailure::Unavailable:
      lead = _("Rejestr jest chwilowo niedostępny lub przeciążony i dane firmy nie zostały pobrane. Spróbuj ponownie "
               "za chwilę.");
      break;
    case CompanyLookupFailure::Unanswered:
      lead = _("Rejestr nie odpowiedział w wyznaczonym czasie i dane firmy nie zostały pobrane. Spróbuj ponownie "
               "za chwilę.");
      break;
    case CompanyLookupFailure::Unreadable:
      lead = _("Rejestr odpowiedział w nieoczekiwany sposób i dane firmy nie zostały pobrane. Spróbuj ponownie za "
               "chwilę.");
      break;
    // Any other kind, including a transport failure, gets the general connection advice.
    default:
      lead = _("Nie udało się pobrać danych firmy z rejestru. Sprawdź połączenie z internetem i spróbuj ponownie za "
               "chwilę.");
      break;
  }
  error = veldrix::FailureText(lead, error);
  return false;
}

// out and error are reset even when the check fails. The NIP is checked before the key, so a bad
// NIP is reported first. For example, "123-456-32-18" keeps its ten digits and passes.
bool PrepareLookup(const wxString& nip, const wxString& key, const wxString& missingKeyError, CompanyData& out,
                   wxString& digits, wxString& error) {
  error.clear();
  out = CompanyData();
  digits = DigitsOnly(nip);
  if (digits.length() != 10) {
    error = _("Podaj poprawny NIP (10 cyfr).");
    return false;
  }
  if (key.empty()) {
    error = missingKeyError;
    return false;
  }
  return true;
}

CompanyLookupTarget::CompanyLookupTarget(wxEvtHandler* handler) : link_(std::make_shared<Link>()) {
  link_->handler = handler;
}

CompanyLookupTarget::~CompanyLookupTarget() { Detach(); }

void CompanyLookupTarget::Detach() {
  // Waits for a worker that is queueing its call right now; a call already queued
  // is dropped with the handler's pending events.
  std::lock_guard<std::mutex> guard(link_->lock);
  link_->handler = nullptr;
}

// The lock covers both the check and the CallAfter, so Detach cannot clear the handler between
// them.
bool CompanyLookupTarget::Link::Deliver(std::function<void()> call) {
  std::lock_guard<std::mutex> guard(lock);
  if (!handler) return false;
  handler->CallAfter(std::move(call));
  return true;
}

// Without a target, the outcome arrives on the worker thread; with one, it is queued to the
// target's handler.
void LookupCompanyAsync(const CompanyLookupSettings& settings, const wxString& nip, CompanyLookupTarget* target,
                        CompanyLookupCallback callback) {
  std::shared_ptr<CompanyLookupTarget::Link> link = target ? target->link() : nullptr;
  // If the thread does not start, the failure is delivered at once from the calling thread,
  // through the link when there is one.
  if (veldrix::StartWorker(new CompanyLookupWorker(settings, nip, link, callback)) != wxTHREAD_NO_ERROR) {
    CompanyLookupWorker::Deliver(link, callback, false, CompanyData(),
                                 _("Nie udało się uruchomić wyszukiwania danych firmy."));
  }
}
