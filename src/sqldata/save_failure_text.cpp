#include "sqldata/save_failure_text.h"

#include "app/common/failure_notice.h"
#include "app/common/i18n.h"
#include "sqldata/sql_data.h"

#include <wx/file.h>
#include <wx/filefn.h>

namespace {

// The pooler in front of the server and what it tells of its server sessions: that
// it had none free (its own word), or only that none answered, which a pool whose
// sessions are all busy and a server behind it that went silent both show; with
// what to do.
struct PoolerText {
  wxString cause;
  wxString remedy;
};

PoolerText PoolerCause(FailureCause cause) {
  if (cause == FailureCause::PoolFull) {
    return {_("Pośrednik połączeń (pooler) przed serwerem bazy danych nie ma wolnej sesji serwera: wszystkie "
              "zajmują inne stanowiska lub programy."),
            _("Jeśli to się powtarza, poproś administratora o zwiększenie puli sesji poolera.")};
  }
  return {_("Pośrednik połączeń (pooler) przed serwerem bazy danych przyjął połączenie, ale żadna sesja serwera nie "
            "odpowiedziała: albo wszystkie sesje jego puli zajmują inne stanowiska lub programy, albo serwer bazy "
            "danych za poolerem nie odpowiada."),
          _("Jeśli to się powtarza, poproś administratora o sprawdzenie, czy serwer bazy danych działa i czy pooler "
            "się z nim łączy, a jeśli tak, o zwiększenie puli sesji poolera.")};
}

wxString PoolerLead(FailureCause cause, ConnectionFailure failure) {
  const PoolerText pooler = PoolerCause(cause);
  const wxString outcome =
      failure == ConnectionFailure::Unknown
          ? _("Nie wiadomo, czy zmiany zostały zapisane: odśwież dane i sprawdź je, zanim zapiszesz je ponownie.")
          : _("Zmiany nie zostały zapisane; spróbuj ponownie za chwilę.");
  return pooler.cause + " " + outcome + " " + pooler.remedy;
}

// Why the server stopped a statement, and what to do, after what it stopped.
wxString ServerTimeLimitText() {
  return _("trwał dłużej, niż pozwala limit czasu polecenia ustawiony na serwerze (statement_timeout), albo przerwał "
           "go administrator. Spróbuj ponownie; jeśli to się powtarza, poproś administratora serwera o wydłużenie "
           "tego limitu.");
}

// What keeps a SQLite file from being written now, with what to do; empty where
// the folder and the file look as they should.
wxString UnreachableFileText(const wxString& file) {
  const wxString folder = wxPathOnly(file);
  if (!wxDirExists(folder)) {
    return wxString::Format(_("Zmiany nie zostały zapisane, bo nie ma już katalogu „%s”, w którym był plik bazy danych "
                              "(przeniesiony, usunięty albo na odłączonym dysku). Przywróć ten katalog razem z plikiem "
                              "bazy; jeśli to nie pomoże, uruchom program ponownie."),
                            folder);
  }
  if (!wxFileExists(file)) {
    return wxString::Format(_("Zmiany nie zostały zapisane, bo nie ma już pliku bazy danych „%s” (przeniesiony lub "
                              "usunięty). Przywróć ten plik; jeśli to nie pomoże, uruchom program ponownie."),
                            file);
  }
  if (!wxFile::Access(folder, wxFile::read_write)) {
    return wxString::Format(_("Zmiany nie zostały zapisane, bo do katalogu „%s”, w którym leży plik bazy danych, "
                              "nie ma prawa zapisu (SQLite zapisuje tam dziennik zmian). Nadaj prawo zapisu do tego "
                              "katalogu albo przenieś plik bazy do katalogu z prawem zapisu."),
                            folder);
  }
  return wxString();
}

}  // namespace

wxString SaveFailureText(const SQLData& db, const wxString& error) {
  // SQLite opened a file the user may not write read-only: no change can be stored,
  // whatever was typed.
  if (db.errorFlag && db.IsReadOnlyFile()) {
    return veldrix::FailureText(
        wxString::Format(_("Zmiany nie zostały zapisane, bo plik bazy danych „%s” jest tylko do odczytu. Nadaj prawo "
                           "zapisu do tego pliku albo wskaż inny plik w oknie „Konfiguracja bazy danych”."),
                         db.GetServer()),
        db.ErrorReason());
  }
  // A SQLite file is locked by whoever writes it, a whole program or another copy.
  if (db.IsSQLite() && db.LastFailureWasRowLock()) {
    return veldrix::FailureText(_("Zmiany nie zostały zapisane, bo plik bazy danych jest używany przez inny program "
                                  "lub stanowisko. Spróbuj ponownie za chwilę."),
                                db.ErrorReason());
  }
  // A deadlock that came back after the one retry: to the user, as a lock wait,
  // another workstation saving the same data at the same moment.
  if (db.LastFailureWasRowLock() || db.LastFailureWasDeadlock()) {
    return veldrix::FailureText(_("Ten rekord jest właśnie zapisywany na innym stanowisku. Spróbuj ponownie za chwilę."),
                                db.ErrorReason());
  }
  switch (db.LastFailureCause()) {
    case FailureCause::DiskFull:
      return veldrix::FailureText(
          wxString::Format(_("Zmiany nie zostały zapisane, bo na dysku z plikiem bazy danych „%s” nie ma wolnego "
                             "miejsca. Zwolnij miejsce na tym dysku (usuń lub przenieś zbędne pliki) i zapisz "
                             "ponownie."),
                           db.GetServer()),
          db.ErrorReason());
    case FailureCause::FileUnreachable:
      if (!UnreachableFileText(db.GetServer()).empty()) {
        return veldrix::FailureText(UnreachableFileText(db.GetServer()), db.ErrorReason());
      }
      break;
    case FailureCause::ServerTimeLimit:
      return veldrix::FailureText(_("Zmiany nie zostały zapisane, bo serwer bazy danych przerwał zapis: ") +
                                      ServerTimeLimitText(),
                                  db.ErrorReason());
    case FailureCause::PoolFull:
    case FailureCause::PoolerWithoutSession:
      return veldrix::FailureText(PoolerLead(db.LastFailureCause(), db.LastConnectionFailure()), db.ErrorReason());
    case FailureCause::None:
      break;
  }
  switch (db.LastConnectionFailure()) {
    case ConnectionFailure::Lost:
      return veldrix::FailureText(
          _("Połączenie z serwerem bazy danych zostało przerwane. Zmiany nie zostały zapisane; spróbuj ponownie."),
          db.ErrorReason());
    case ConnectionFailure::Unknown:
      return veldrix::FailureText(
          _("Połączenie z serwerem bazy danych zostało przerwane w chwili zapisu. Nie wiadomo, czy zmiany zostały "
            "zapisane: odśwież dane i sprawdź je, zanim zapiszesz je ponownie."),
          db.ErrorReason());
    case ConnectionFailure::None:
      break;
  }
  return error;
}

wxString ReadFailureText(const SQLData& db, const wxString& error) {
  if (db.IsSQLite() && db.LastFailureWasRowLock()) {
    return veldrix::FailureText(_("Dane nie zostały odczytane, bo plik bazy danych jest używany przez inny program "
                                  "lub stanowisko. Spróbuj ponownie za chwilę."),
                                db.ErrorReason());
  }
  const FailureCause cause = db.LastFailureCause();
  if (cause == FailureCause::PoolFull || cause == FailureCause::PoolerWithoutSession) {
    const PoolerText pooler = PoolerCause(cause);
    return veldrix::FailureText(_("Dane nie zostały odczytane.") + " " + pooler.cause + " " +
                                    _("Spróbuj ponownie za chwilę.") + " " + pooler.remedy,
                                db.ErrorReason());
  }
  if (cause == FailureCause::ServerTimeLimit) {
    return veldrix::FailureText(_("Dane nie zostały odczytane, bo serwer bazy danych przerwał odczyt: ") +
                                    ServerTimeLimitText(),
                                db.ErrorReason());
  }
  if (db.LastConnectionFailure() == ConnectionFailure::None) return error;
  return veldrix::FailureText(_("Połączenie z serwerem bazy danych zostało przerwane. Spróbuj ponownie za chwilę."),
                              db.ErrorReason());
}
