/*
 * Settles the logged-out and administrator cases without touching the database, then asks one
 * query whether any of the user's roles grants the key.
 */
#include "auth/user_permission.h"

#include "app/common/failure_notice.h"
#include "app/common/i18n.h"
#include "auth/auth_service.h"
#include "sqldata/save_failure_text.h"
#include "sqldata/sql_data.h"
#include "sqldata/sql_literals.h"

wxString UserPermissionSql(const wxString& username, const wxString& key) {
  return "SELECT rp.permission_key FROM veldrix_user_roles ur JOIN veldrix_role_permissions rp ON "
         "rp.role_key=ur.role_key WHERE ur.username='" +
         EscapeSqlText(username) + "' AND rp.permission_key='" + EscapeSqlText(key) + "'";
}

bool UserHasPermission(const AuthService* service, const wxString& key, wxString* readFailure) {
  // Cleared first, so every early false return leaves it empty.
  if (readFailure) readFailure->clear();
  if (!service || !service->loggedIn) return false;
  if (service->currentUser.is_admin) return true;
  if (key.empty() || !service->database) return false;
  SQLData& db = *service->database;
  bool found = false;
  // A true return means the query ran, and found is then the answer. Only a false return counts as
  // a failed read and fills readFailure.
  if (db.IsExistsData(UserPermissionSql(service->currentUser.username, key), &found)) return found;
  if (readFailure) {
    *readFailure = ReadFailureText(
        db, veldrix::FailureText(_("Nie udało się sprawdzić uprawnień w bazie programu, więc nic nie zostało "
                                   "otwarte. Spróbuj ponownie za chwilę."),
                                 db.ErrorReason()));
  }
  return false;
}
