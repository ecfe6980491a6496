#include "app/program_database.h"

#include "app/common/failure_notice.h"
#include "app/common/i18n.h"
#include "db/connection_info.h"
#include "dbsetup/database_probe.h"
#include "dbsetup/initial_database.h"
#include "dbsetup/server_database.h"
#include "sqldata/save_failure_text.h"
#include "sqldata/sql_data.h"

#include <wx/filefn.h>
#include <wx/utils.h>

#include <chrono>

namespace {

bool Fail(const wxString& text, wxString* error) {
  if (error) *error = text;
  return false;
}

// The structure check's text on its own line, unless it says nothing or "OK".
wxString WithCheckText(const wxString& text, const wxString& checkText) {
  if (checkText.empty() || checkText == "OK") return text;
  return text + "\n" + checkText;
}

// The structure check. A SQLite file another program holds is mostly a transaction
// that ends soon: the check is tried again until the lock bound has passed since the
// first try, which a try made during the pause after a wait given up needs.
bool CheckStructure(SQLData* db, wxString* text, DatabaseCheck* check) {
  const auto bound = std::chrono::milliseconds(SQLData::ScreenWaits().rowLockMs);
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    text->clear();
    if (db->SprawdzBazeDanych(*text, check)) return true;
    if (*check != DatabaseCheck::InUse || std::chrono::steady_clock::now() - start >= bound) return false;
    wxMilliSleep(100);
  }
}

}  // namespace

bool PrepareProgramDatabaseFor(const wxString& connection, const DbConnectionInfo& info,
                               PreparedProgramDatabase* out, wxString* error) {
  PreparedProgramDatabase prepared;
  prepared.database = std::make_unique<SQLData>(connection);
  SQLData* db = prepared.database.get();
  prepared.isSqlite = db->GetEngine().IsSameAs("SQLite", false);
  const bool isSqlServer = db->GetEngine().IsSameAs("SQL Server", false);

  bool fileExisted = false;
  if (prepared.isSqlite) {
    prepared.sqliteFile = db->GetServer();
    fileExisted = wxFileExists(prepared.sqliteFile);
    wxString text;
    if (!fileExisted && !PrepareInitialDatabase(prepared.sqliteFile, &text)) return Fail(text, error);
  } else if (isSqlServer) {
    bool exists = false;
    wxString text;
    if (!SqlServerDatabaseExists(info, &exists, &text)) return Fail(text, error);
    if (!exists) {
      return Fail(_("Baza programu nie istnieje na SQL Server. Utwórz ją w oknie „Konfiguracja bazy danych” po "
                    "odblokowaniu trybu administratora."),
                  error);
    }
  }

  wxString checkText;
  DatabaseCheck check = DatabaseCheck::Usable;
  const bool structureOk = CheckStructure(db, &checkText, &check);
  const wxString checkReason = db->ErrorReason();
  if (structureOk || prepared.isSqlite) db->IniciujBazeDanych();

  // Read with every digit: the list shows a SQLite REAL rounded to two decimals.
  double version = 0.0;
  bool noVersion = false;
  db->ClearError();
  if (structureOk) ReadDatabaseVersion(db, &version, &noVersion);
  // Read as 0, the version would ask for an upgrade the database does not need.
  if (db->errorFlag) return Fail(ReadFailureText(*db, _("Nie udało się otworzyć bazy programu.")), error);
  // Nor is a base table without its row one to upgrade or log in to, nor a file
  // without it: told as the configuration window's test tells them, another's
  // objects under the program's table names as such, the program's tables as a
  // create that never finished.
  const bool sqliteUnversioned =
      !structureOk && check == DatabaseCheck::StructureMissing && prepared.isSqlite && fileExisted;
  if (noVersion || sqliteUnversioned) {
    wxString text;
    switch (ReadUnversionedState(db, false, &text)) {
      case UnversionedState::ForeignObjects:
        return Fail(text, error);
      case UnversionedState::Unreadable:
        return Fail(veldrix::FailureText(_("Nie udało się otworzyć bazy programu."), text), error);
      case UnversionedState::NoProgramTables:
        // Said so that it can be done in the configuration window start-up opens
        // next, where the administrator mode is already on.
        if (sqliteUnversioned) {
          return Fail(wxString::Format(_("Plik „%s” nie zawiera tabel programu. Aby je utworzyć, wpisz w oknie "
                                         "„Konfiguracja bazy danych” w polu „Baza:” nazwę tego pliku albo nowego "
                                         "pliku i kliknij „Utwórz”."),
                                       prepared.sqliteFile),
                      error);
        }
        break;
      case UnversionedState::Unfinished:
        break;
    }
    return Fail(prepared.isSqlite
                    ? _("Tworzenie struktury bazy programu nie zostało dokończone: baza nie ma zapisanej wersji (na "
                        "przykład po przerwanym tworzeniu). Aby je dokończyć, kliknij w oknie „Konfiguracja bazy "
                        "danych” przycisk „Połącz”, a potem „Utwórz”, zostawiając puste pole „Baza:”.")
                    : _("Tworzenie struktury bazy programu nie zostało dokończone: baza nie ma zapisanej wersji (na "
                        "przykład po przerwanym tworzeniu). Aby je dokończyć, kliknij w oknie „Konfiguracja bazy "
                        "danych” przycisk „Połącz”, a potem „Utwórz” z nazwą tej bazy w polu „Baza:”."),
                error);
  }

  if (!structureOk) {
    // Only a database without the program's tables is told as one: a connection
    // that failed, or a file that is no database, is told as what it is.
    if (check == DatabaseCheck::ConnectionFailed || check == DatabaseCheck::ReadRefused ||
        (prepared.isSqlite && fileExisted && check != DatabaseCheck::StructureMissing)) {
      return Fail(veldrix::FailureText(checkText, checkReason), error);
    }
    if (prepared.isSqlite) return Fail(_("Nie udało się utworzyć pliku bazy programu."), error);
    if (isSqlServer) {
      return Fail(WithCheckText(_("Nie udało się utworzyć lub potwierdzić struktury bazy SQL Server."), checkText),
                  error);
    }
    return Fail(WithCheckText(_("Nie udało się potwierdzić struktury skonfigurowanej bazy SQL. Sprawdź połączenie "
                                "albo poproś administratora o utworzenie i aktualizację bazy programu."),
                              checkText),
                error);
  }

  // Every engine: the update scripts have steps for the servers too, and the screens
  // would write columns that an older database lacks.
  wxString upgradeText;
  if (IsDatabaseUpgradeRequired(db, &upgradeText, version)) {
    prepared.upgradeRequired = true;
  } else if (!upgradeText.empty()) {
    return Fail(upgradeText, error);
  }

  if (!prepared.upgradeRequired) {
    checkText.clear();
    if (!CheckStructure(db, &checkText, &check)) {
      if (check != DatabaseCheck::StructureMissing) {
        return Fail(veldrix::FailureText(checkText, db->ErrorReason()), error);
      }
      return Fail(checkText.empty() ? _("Nie udało się otworzyć bazy programu.") : checkText, error);
    }
    db->IniciujBazeDanych();
  }
  if (db->IsReadOnlyFile()) {
    prepared.notice = wxString::Format(_("Zmiany nie będą zapisywane, bo plik bazy danych „%s” jest tylko do "
                                         "odczytu. Dane można przeglądać; aby je zmieniać, nadaj prawo zapisu do "
                                         "tego pliku albo wskaż inny plik w oknie „Konfiguracja bazy danych”."),
                                       prepared.sqliteFile);
  }
  *out = std::move(prepared);
  return true;
}
