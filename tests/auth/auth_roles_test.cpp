// Roles, their permissions and each account's role, on a real SQLite program database.
#include "auth/auth_service.h"
#include "auth/permission_catalogue.h"

#include "auth_fixture.h"

using auth_test::Account;
using auth_test::AuthDatabase;
using auth_test::U8;

namespace {

// Each test starts with the administrator account created and logged in, so every service call
// below runs with full rights unless a test logs in as someone else.
class AuthRoles : public AuthDatabase {
 protected:
  // The base setup runs first so the service and database exist. The administrator is created
  // before the login, which needs the account, and a failed login ends the test here.
  void SetUp() override {
    AuthDatabase::SetUp();
    CreateAdministrator();
    wxString error;
    ASSERT_TRUE(service->Login("admin", "haslo-admina", &error)) << error;
  }

  // Reads a role's keys without asking for the error text; a failed read counts as a test failure
  // and gives an empty list, so a bare empty check cannot hide it.
  std::vector<wxString> Permissions(const wxString& role) {
    std::vector<wxString> keys;
    EXPECT_TRUE(service->GetRolePermissions(role, &keys, nullptr));
    return keys;
  }
};

}  // namespace

// The catalogue's order is checked key by key against the array. The labels and groups are checked
// only at indexes 0, 8 and 9.
TEST(PermissionCatalogue, TenKeysInTheirOrder) {
  const std::vector<AuthPermission> catalogue = BuildPermissionCatalogue();
  const char* const keys[] = {"artykuly.view", "kontrahenci.view", "faktury.view",   "ksef.view",
                              "kpir.view",     "jpk_vat.view",     "firma.manage",   "settings.view",
                              "users.manage",  "permissions.manage"};
  ASSERT_EQ(catalogue.size(), 10u);
  for (size_t i = 0; i < catalogue.size(); ++i) EXPECT_EQ(catalogue[i].key, keys[i]);
  EXPECT_EQ(catalogue[0].label, U8("Artykuły"));
  EXPECT_EQ(catalogue[0].group, U8("Moduły"));
  EXPECT_EQ(catalogue[8].label, U8("Użytkownicy"));
  EXPECT_EQ(catalogue[9].group, "Administracja");
}

// The trimmed name "Księgowa" gets a generated key, returned in ksiegowa. users[1] is taken to be
// anna, second after admin in the list order.
TEST_F(AuthRoles, SecondUserWithARoleAndThePermissionAnswers) {
  wxString error;
  wxString ksiegowa;
  ASSERT_TRUE(service->CreateRole(U8("  Księgowa "), &ksiegowa, &error)) << error;
  ASSERT_TRUE(service->SetRolePermissions(ksiegowa, {"kpir.view", "jpk_vat.view"}, &error, 0)) << error;
  ASSERT_TRUE(service->CreateUser(Account("anna", "Anna", false), "haslo-anny", &error)) << error;
  std::vector<AuthUser> users;
  ASSERT_TRUE(service->ListUsers(&users, &error));
  ASSERT_TRUE(service->SetUserRole("anna", ksiegowa, &error, users[1].version)) << error;

  // The administrator holds every permission without any role rows.
  EXPECT_TRUE(HasPermission("kpir.view"));
  EXPECT_TRUE(HasPermission("users.manage"));
  // "cokolwiek" is in no catalogue, yet the administrator holds it: no key is looked up for that
  // account.
  EXPECT_TRUE(HasPermission("cokolwiek"));
  EXPECT_TRUE(Permissions("administrator").empty());

  ASSERT_TRUE(service->Login("anna", "haslo-anny", &error)) << error;
  EXPECT_TRUE(HasPermission("kpir.view"));
  EXPECT_TRUE(HasPermission("jpk_vat.view"));
  EXPECT_FALSE(HasPermission("users.manage"));
  EXPECT_FALSE(HasPermission("faktury.view"));
  // An empty key gives an ordinary user nothing.
  EXPECT_FALSE(HasPermission(""));
  EXPECT_FALSE(service->IsAdministrator());
  service->Logout();
  // After logout no one is logged in, so every key is refused.
  EXPECT_FALSE(HasPermission("kpir.view"));
}

// Role names are trimmed on creation, and the returned key is built from the clock and a counter.
TEST_F(AuthRoles, CreateAndListRoles) {
  wxString error;
  wxString first, second;
  ASSERT_TRUE(service->CreateRole("  Magazyn  ", &first, &error)) << error;
  ASSERT_TRUE(service->CreateRole("Handel", &second, &error)) << error;
  EXPECT_NE(first, second);
  EXPECT_TRUE(first.StartsWith("rola_")) << first;
  // rola_<seconds>_<counter>: the counter keeps roles of the same second apart.
  unsigned long firstSerial = 0, secondSerial = 0;
  ASSERT_TRUE(first.AfterLast('_').ToULong(&firstSerial)) << first;
  ASSERT_TRUE(second.AfterLast('_').ToULong(&secondSerial)) << second;
  EXPECT_EQ(secondSerial, firstSerial + 1);
  // The part between the first and last underscore is the seconds count, 10 digits long.
  EXPECT_EQ(first.BeforeLast('_').AfterFirst('_').length(), 10u) << first;
  // "Magazyn" clashes with the trimmed "  Magazyn  " made above.
  EXPECT_FALSE(service->CreateRole("Magazyn", nullptr, &error));
  EXPECT_EQ(error, U8("Rola o takiej nazwie już istnieje."));
  EXPECT_FALSE(service->CreateRole(" \t ", nullptr, &error));
  EXPECT_EQ(error, U8("Nazwa roli jest wymagana."));
  std::vector<AuthRole> roles;
  ASSERT_TRUE(service->ListRoles(&roles, &error));
  // Four roles: administrator first, then Handel and Magazyn; the fourth is not checked here.
  ASSERT_EQ(roles.size(), 4u);
  EXPECT_EQ(roles[0].role_key, "administrator");
  EXPECT_TRUE(roles[0].is_system);
  EXPECT_EQ(roles[1].role_name, "Handel");
  EXPECT_EQ(roles[2].role_name, "Magazyn");
  EXPECT_FALSE(roles[2].is_system);
  // A new role starts at version 1.
  EXPECT_EQ(roles[2].version, 1);
  // A null output list is refused rather than ignored.
  EXPECT_FALSE(service->ListRoles(nullptr, &error));
}

// Case variants, unknown keys and repeats collapse to one stored "users.manage". The write with
// version 1 succeeds and steps the role to 2.
TEST_F(AuthRoles, PermissionKeysAreStoredOnceAndVersionsChecked) {
  wxString error, role;
  ASSERT_TRUE(service->CreateRole("Kadry", &role, &error));
  ASSERT_TRUE(service->SetRolePermissions(role, {"users.manage", "Users.Manage", "nieznane", "users.manage"}, &error,
                                          1))
      << error;
  EXPECT_EQ(Permissions(role), std::vector<wxString>{"users.manage"});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM veldrix_role_permissions WHERE role_key='" + role + "'"), 1);
  EXPECT_EQ(Count("SELECT wersja_rekordu FROM veldrix_roles WHERE role_key='" + role + "'"), 2);

  // Version 1 is now stale (the row holds 2), so the write is refused and the list is left as it
  // was.
  EXPECT_FALSE(service->SetRolePermissions(role, {"kpir.view"}, &error, 1));
  EXPECT_EQ(error, U8("Ta rola została zmieniona przez innego użytkownika. Odśwież listę i spróbuj ponownie."));
  EXPECT_EQ(Permissions(role), std::vector<wxString>{"users.manage"});

  // The administrator role is refused whatever version is given.
  EXPECT_FALSE(service->SetRolePermissions("administrator", {"kpir.view"}, &error, 0));
  EXPECT_EQ(error, "Administrator zawsze ma wszystkie uprawnienia.");
  // A role that does not exist fails and leaves no orphan permission rows.
  EXPECT_FALSE(service->SetRolePermissions("brak_roli", {"kpir.view"}, &error, 0));
  EXPECT_EQ(error, U8("Nie można zapisać uprawnień roli."));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM veldrix_role_permissions WHERE role_key='brak_roli'"), 0);
  EXPECT_TRUE(Permissions("brak_roli").empty());
}

// Version 0 passes the check here while the row holds 1: the first write succeeds and steps the
// role to 2.
TEST_F(AuthRoles, FailedPermissionWriteKeepsTheOldPermissions) {
  wxString error, role;
  ASSERT_TRUE(service->CreateRole("Kadry", &role, &error));
  ASSERT_TRUE(service->SetRolePermissions(role, {"kpir.view", "ksef.view"}, &error, 0));
  // The trigger aborts only the insert of "firma.manage". Any row written before it in the same
  // save must be rolled back for the old list to survive.
  ASSERT_GE(db->DeleteData("CREATE TRIGGER no_ksef BEFORE INSERT ON veldrix_role_permissions "
                           "WHEN NEW.permission_key='firma.manage' BEGIN SELECT RAISE(ABORT, 'closed'); END"),
            0);
  EXPECT_FALSE(service->SetRolePermissions(role, {"artykuly.view", "firma.manage"}, &error, 0));
  EXPECT_EQ(error, U8("Nie można zapisać uprawnień roli."));
  EXPECT_EQ(Permissions(role), (std::vector<wxString>{"kpir.view", "ksef.view"}));
  // The failed save does not step the version: it stays at 2.
  EXPECT_EQ(Count("SELECT wersja_rekordu FROM veldrix_roles WHERE role_key='" + role + "'"), 2);
}

// A read that failed is told, the database's reason below a lead: never an empty
// permission list, which a role page would save back, nor a user without a role.
TEST_F(AuthRoles, AFailedReadIsToldNotTakenForNoPermissionsOrNoRole) {
  wxString error, role, current;
  ASSERT_TRUE(service->CreateRole("Kadry", &role, &error));
  ASSERT_TRUE(service->SetRolePermissions(role, {"kpir.view"}, &error, 0));
  // Renaming both tables makes each later read fail in the database.
  ASSERT_GE(db->DeleteData("ALTER TABLE veldrix_role_permissions RENAME TO niedostepna"), 0);
  ASSERT_GE(db->DeleteData("ALTER TABLE veldrix_user_roles RENAME TO nieczytelna"), 0);
  std::vector<wxString> keys;
  EXPECT_FALSE(service->GetRolePermissions(role, &keys, &error));
  // The message's first line is the lead; the text after the first newline is the database's
  // reason, naming the missing table.
  EXPECT_TRUE(keys.empty() && error.AfterFirst('\n').Contains("veldrix_role_permissions")) << error;
  EXPECT_FALSE(service->GetUserRole("admin", &current, &error));
  EXPECT_TRUE(error.AfterFirst('\n').Contains("veldrix_user_roles")) << error;
}

// A role still assigned to a user, a system role and an unknown key are each refused with their
// own message.
TEST_F(AuthRoles, DeleteRoleRules) {
  wxString error, role, other;
  ASSERT_TRUE(service->CreateRole("Kadry", &role, &error));
  ASSERT_TRUE(service->CreateRole("Inna", &other, &error));
  ASSERT_TRUE(service->SetRolePermissions(role, {"kpir.view"}, &error, 0));
  ASSERT_TRUE(service->CreateUser(Account("anna", "Anna", false), "haslo-anny", &error));
  ASSERT_TRUE(service->SetUserRole("anna", role, &error, 0)) << error;

  EXPECT_FALSE(service->DeleteRole(role, &error));
  EXPECT_EQ(error, U8("Nie można usunąć roli przypisanej do użytkownika."));
  EXPECT_FALSE(service->DeleteRole("uzytkownik", &error));
  EXPECT_EQ(error, U8("Nie można usunąć roli systemowej."));
  EXPECT_FALSE(service->DeleteRole("brak", &error));
  EXPECT_EQ(error, "Nie znaleziono roli.");

  // Once anna moves to another role, the deletion succeeds and removes the role's permission rows
  // too.
  ASSERT_TRUE(service->SetUserRole("anna", other, &error, 0)) << error;
  EXPECT_TRUE(service->DeleteRole(role, &error)) << error;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM veldrix_role_permissions WHERE role_key='" + role + "'"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM veldrix_roles WHERE role_key='" + role + "'"), 0);
}

// The administrator account must keep the administrator role, and only administrator accounts may
// take it.
TEST_F(AuthRoles, UserRoleRules) {
  wxString error, role;
  ASSERT_TRUE(service->CreateRole("Kadry", &role, &error));
  ASSERT_TRUE(service->CreateUser(Account("anna", "Anna", false), "haslo-anny", &error));
  EXPECT_FALSE(service->SetUserRole("admin", "uzytkownik", &error, 0));
  EXPECT_EQ(error, U8("Konto administratora musi mieć rolę Administrator."));
  EXPECT_FALSE(service->SetUserRole("anna", "administrator", &error, 0));
  EXPECT_EQ(error, U8("Rola Administrator jest przeznaczona tylko dla kont administratorów."));
  EXPECT_FALSE(service->SetUserRole("anna", "brak", &error, 0));
  EXPECT_EQ(error, U8("Wybrana rola nie istnieje."));
  EXPECT_FALSE(service->SetUserRole("nikt", role, &error, 0));
  // An unknown user gets the same message as a failed login.
  EXPECT_EQ(error, U8("Nieprawidłowy użytkownik lub hasło."));

  // A role change steps the account's version: a list read before it is stale.
  EXPECT_FALSE(service->SetUserRole("anna", role, &error, 1));
  EXPECT_EQ(error, U8("Ten użytkownik został zmieniony przez innego użytkownika. Odśwież listę i spróbuj ponownie."));
  // This succeeds and steps anna to 3, so the UpdateUser call below, still passing 2, is stale and
  // refused.
  ASSERT_TRUE(service->SetUserRole("anna", role, &error, 2)) << error;
  EXPECT_FALSE(service->UpdateUser("anna", "Anna", false, true, wxString(), &error, 2));
  wxString current;
  ASSERT_TRUE(service->GetUserRole("anna", &current, &error));
  EXPECT_EQ(current, role);
  // For an account that does not exist, the message reads as a missing role.
  EXPECT_FALSE(service->GetUserRole("nikt", &current, &error));
  EXPECT_EQ(error, U8("Użytkownik nie ma przypisanej roli."));

  // The logged-in account's version follows its own role change.
  ASSERT_TRUE(service->Login("anna", "haslo-anny", &error));
  // Version 0 passes the check, and anna steps from 3 to 4. The logged-in copy in currentUser
  // takes the same 4 as the stored row.
  ASSERT_TRUE(service->SetUserRole("anna", "uzytkownik", &error, 0)) << error;
  EXPECT_EQ(service->currentUser.version, 4);
  EXPECT_EQ(Count("SELECT wersja_rekordu FROM veldrix_users WHERE username='anna'"), 4);
}
