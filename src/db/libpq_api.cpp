/*
 * Loads libpq at run time into one process-wide LibpqApi whose function-pointer members the
 * drivers call. ProcessLibpq creates that instance on first use from the candidate paths for
 * libpq.so.5, and LoadLibpq loads it through it. load hands the candidates, the table of entry
 * points and the failure texts to RuntimeLibrary::ensureLoaded, which resolves each named symbol
 * into its member and reports a failure through error.
 */
#include "db/libpq_api.h"

LibpqApi::LibpqApi(std::vector<wxString> candidates) : candidates_(std::move(candidates)) {}

bool LibpqApi::load(wxString* error) {
  // Resolution order is the order of the members; the first missing name is reported.
  const RuntimeLibrary::Symbols symbols = {
      EntryPoint("PQconnectdb", &PQconnectdb),
      EntryPoint("PQfinish", &PQfinish),
      EntryPoint("PQstatus", &PQstatus),
      EntryPoint("PQerrorMessage", &PQerrorMessage),
      EntryPoint("PQexec", &PQexec),
      EntryPoint("PQsendQuery", &PQsendQuery),
      EntryPoint("PQgetResult", &PQgetResult),
      EntryPoint("PQclear", &PQclear),
      EntryPoint("PQresultStatus", &PQresultStatus),
      EntryPoint("PQresultErrorMessage", &PQresultErrorMessage),
      EntryPoint("PQresultErrorField", &PQresultErrorField),
      EntryPoint("PQntuples", &PQntuples),
      EntryPoint("PQnfields", &PQnfields),
      EntryPoint("PQfname", &PQfname),
      EntryPoint("PQftype", &PQftype),
      EntryPoint("PQgetisnull", &PQgetisnull),
      EntryPoint("PQgetvalue", &PQgetvalue),
      EntryPoint("PQgetlength", &PQgetlength),
      EntryPoint("PQcmdTuples", &PQcmdTuples),
      EntryPoint("PQgetCancel", &PQgetCancel),
      EntryPoint("PQfreeCancel", &PQfreeCancel),
      EntryPoint("PQcancel", &PQcancel),
      EntryPoint("PQsocket", &PQsocket),
      EntryPoint("PQconsumeInput", &PQconsumeInput),
      EntryPoint("PQisBusy", &PQisBusy),
      EntryPoint("PQtransactionStatus", &PQtransactionStatus),
      EntryPoint("PQsetNoticeReceiver", &PQsetNoticeReceiver),
      EntryPoint("PQparameterStatus", &PQparameterStatus),
      EntryPoint("PQbackendPID", &PQbackendPID),
  };
  // The first text is for when no candidate path loads; the second is a format whose %s takes the
  // name of the entry point that is missing.
  const RuntimeLibrary::Texts texts = {
      "PostgreSQL client library libpq was not found. Place libpq.so.5 next to the program executable or "
      "install the PostgreSQL client library (libpq5).",
      "PostgreSQL client library is missing symbol: %s",
  };
  return library_.ensureLoaded(candidates_, symbols, texts, error);
}

std::vector<wxString> LibpqCandidatePaths() { return LibraryCandidatePaths("libpq.so.5"); }

LibpqApi& ProcessLibpq() {
  // Never unloaded: a give-up's thread may still be inside libpq as the process exits.
  static auto* api = new LibpqApi(LibpqCandidatePaths());
  return *api;
}

// Goes through ProcessLibpq, so the first call also creates the shared instance that every later
// call loads.
bool LoadLibpq(wxString* error) { return ProcessLibpq().load(error); }
