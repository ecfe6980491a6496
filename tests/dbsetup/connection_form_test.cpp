// The connection form of the database configuration dialog read into a saved
// connection and shown again, and the names of saved connections.
#include "dbsetup/connection_form.h"

#include <gtest/gtest.h>

namespace {

// Converts a UTF-8 literal, so expected messages with Polish letters compare equal to what the
// code builds, whatever the narrow-string encoding.
wxString U8(const char* text) { return wxString::FromUTF8(text); }

// Every form gets the same login, a password with a blank inside and rememberPassword on, so each
// test sets only what it checks; port defaults to empty and database to "veldrix".
ConnectionForm Form(const wxString& type, const wxString& server, const wxString& port = "",
                    const wxString& database = "veldrix") {
  ConnectionForm form;
  form.serverType = type;
  form.server = server;
  form.port = port;
  form.database = database;
  form.login = "ksiegowa";
  form.password = "taj ne";
  form.rememberPassword = true;
  return form;
}

// The error of a form that must be refused; the entry handed in stays as it was.
wxString Refusal(const ConnectionForm& form) {
  ConnectionProfile entry;
  // A name the read never writes: still there after the call, it shows a refused form left the
  // entry as it was.
  entry.name = "untouched";
  wxString error;
  EXPECT_FALSE(ReadConnectionForm(form, &entry, &error));
  EXPECT_EQ(entry.name, "untouched");
  return error;
}

ConnectionProfile Read(const ConnectionForm& form) {
  ConnectionProfile entry;
  // Seeded, so a successful read is seen to clear an earlier error rather than leave it.
  wxString error = "stale";
  EXPECT_TRUE(ReadConnectionForm(form, &entry, &error)) << error;
  EXPECT_TRUE(error.empty());
  return entry;
}

ConnectionProfile Named(const wxString& name) {
  ConnectionProfile profile;
  profile.name = name;
  return profile;
}

TEST(ConnectionForm, PortMustBeANumberFrom1To65535OrEmpty) {
  // Zero, one past the top, letters, a sign, a number beyond int range, all zeros, and leading
  // zeros before a value still above 65535: the check is on the value, not on the digit count or a
  // wrapped int.
  for (const char* bad : {"0", "65536", "12a", "-1", "99999999999", "0000", "00065536"}) {
    EXPECT_EQ(Refusal(Form("PostgreSQL", "db1", bad)), U8("Port musi być liczbą od 1 do 65535.")) << bad;
  }
  // Blanks around the port are trimmed and leading zeros dropped, so " 1433 " gives 1433 and
  // "0005432" gives 5432; an empty field reads as port 0.
  EXPECT_EQ(Read(Form("SQL Server", "db1", " 1433 ")).info.port, 1433);
  EXPECT_EQ(Read(Form("PostgreSQL", "db1", "0005432")).info.port, 5432);
  EXPECT_EQ(Read(Form("PostgreSQL", "db1", "65535")).info.port, 65535);
  EXPECT_EQ(Read(Form("PostgreSQL", "db1", "")).info.port, 0);
}

TEST(ConnectionForm, SqlServerInstanceIsSplitOffAndLocalNamesBecomeLocalhost) {
  // Before the backslash is the server, after it the instance; "(LOCAL)" in capitals still maps to
  // localhost, the typed text is kept in server_input, and filling the form back joins the mapped
  // server with the instance instead of restoring the typing.
  const ConnectionProfile named = Read(Form("SQL Server", "(LOCAL)\\SQLEXPRESS", "1433"));
  EXPECT_EQ(named.info.server, "localhost");
  EXPECT_EQ(GetConnectionOption(named.info.options, "server_instance"), "SQLEXPRESS");
  EXPECT_EQ(GetConnectionOption(named.info.options, "server_input"), "(LOCAL)\\SQLEXPRESS");
  EXPECT_EQ(FillConnectionForm(named).server, "localhost\\SQLEXPRESS");

  // " . " is trimmed to "." and mapped to localhost, while ".." is no local name and stays as
  // typed.
  EXPECT_EQ(Read(Form("SQL Server", " . ")).info.server, "localhost");
  EXPECT_EQ(Read(Form("SQL Server", "..")).info.server, "..");
  // Only SQL Server knows instances: another engine keeps the text.
  EXPECT_EQ(Read(Form("PostgreSQL", "host\\x")).info.server, "host\\x");
}

TEST(ConnectionForm, RequiredFieldsAreCheckedInOrder) {
  // For SQLite the server field holds the file path, so a blank one gets the path message, not the
  // server one.
  ConnectionForm form = Form("SQLite", "  ");
  EXPECT_EQ(Refusal(form), U8("Podaj ścieżkę pliku SQLite."));
  EXPECT_EQ(Refusal(Form("MySQL", "")), U8("Podaj nazwę serwera lub adres IP."));
  EXPECT_EQ(Refusal(Form("MySQL", "db1", "", " ")), U8("Podaj nazwę bazy programu."));
  // The port is checked before the server.
  EXPECT_EQ(Refusal(Form("MySQL", "", "x")), U8("Port musi być liczbą od 1 do 65535."));
  // Server and database are given, so this type passes the field checks and is refused for its
  // driver.
  EXPECT_EQ(Refusal(Form("Informix", "db1")),
            U8("Sterownik wybranego rodzaju serwera nie jest dostępny w tej wersji programu."));
}

TEST(ConnectionForm, SqliteAndWindowsAuthenticationStoreNoCredentials) {
  // The form still carries login, password and rememberPassword; SQLite drops them all, with
  // database and port.
  const ConnectionProfile sqlite = Read(Form("SQLite", "/dane/firma.db", ""));
  EXPECT_EQ(sqlite.info.server, "/dane/firma.db");
  EXPECT_TRUE(sqlite.info.database.empty());
  EXPECT_TRUE(sqlite.info.user.empty());
  EXPECT_TRUE(sqlite.info.password.empty());
  EXPECT_EQ(sqlite.info.port, 0);
  EXPECT_FALSE(sqlite.rememberPassword);

  // Windows authentication writes the authentication option and drops the credentials and the
  // remember flag the form had.
  ConnectionForm windows = Form("SQL Server", "srv", "1433");
  windows.windowsAuth = true;
  const ConnectionProfile entry = Read(windows);
  EXPECT_EQ(GetConnectionOption(entry.info.options, "authentication"), "windows");
  EXPECT_TRUE(entry.info.user.empty());
  EXPECT_TRUE(entry.info.password.empty());
  EXPECT_FALSE(entry.rememberPassword);

  // The password is kept as typed, blanks within it included.
  EXPECT_EQ(Read(Form("PostgreSQL", "db1")).info.password, "taj ne");
}

TEST(ConnectionForm, AValueThatWouldBreakTheConnectionStringIsRefused) {
  // "x;Server=inny" would end the password and point the connection elsewhere.
  ConnectionForm form = Form("PostgreSQL", "db1", "5432");
  form.password = "x;Server=inny";
  EXPECT_TRUE(Refusal(form).Contains(U8("Hasło"))) << Refusal(form);
  form = Form("PostgreSQL", "db1;Port=1", "5432");
  EXPECT_TRUE(Refusal(form).Contains("Serwer")) << Refusal(form);
  // The saved connection would log in with the password trimmed, not as tested.
  for (const char* password : {" tajne", "tajne ", "\ttajne", " "}) {
    form = Form("MySQL", "db1", "3306");
    form.password = password;
    EXPECT_TRUE(Refusal(form).Contains(U8("Hasło"))) << password;
    form.serverType = "SQLite";  // which keeps no password
    EXPECT_EQ(Read(form).info.password, "");
  }
}

TEST(ConnectionForm, AnEmptyNameBecomesTheServerTypeAndTheServerAsTyped) {
  // The made name is "<type> - <server>" with the server trimmed, here "MySQL - serwer1"; a typed
  // name is trimmed too.
  const ConnectionProfile entry = Read(Form("MySQL", " serwer1 ", "3306"));
  EXPECT_EQ(entry.name, "MySQL - serwer1");
  ConnectionForm named = Form("MySQL", "serwer1");
  named.name = "  Biuro  ";
  EXPECT_EQ(Read(named).name, "Biuro");
}

TEST(ConnectionForm, TheFormWritesItsOwnOptionsOnlyAndShowsThemBack) {
  // server_type in lower case, "postgresql", still fills the "PostgreSQL" choice; application_name
  // is an option the form does not own.
  ConnectionProfile stored;
  stored.info.driver = DriverNameForChoice("PostgreSQL");
  stored.info.server = "db1";
  stored.info.port = 5433;
  stored.info.database = "biuro";
  stored.info.options["server_type"] = "postgresql";
  stored.info.options["application_name"] = "inny";
  stored.logSqlQueries = true;
  const ConnectionForm form = FillConnectionForm(stored);
  EXPECT_EQ(form.serverType, "PostgreSQL");
  EXPECT_EQ(form.port, "5433");
  EXPECT_TRUE(form.logSqlQueries);

  // Read back, port and database stay but the options are rebuilt: the foreign application_name is
  // gone, charset and authentication take the form's values.
  const ConnectionProfile again = Read(form);
  EXPECT_EQ(again.info.port, 5433);
  EXPECT_EQ(again.info.database, "biuro");
  EXPECT_TRUE(GetConnectionOption(again.info.options, "application_name").empty());
  EXPECT_EQ(GetConnectionOption(again.info.options, "charset"), "UTF-8");
  EXPECT_EQ(GetConnectionOption(again.info.options, "authentication"), "sql");

  // An unknown stored server_type falls back to the "SQL Server" choice, and port 0 shows as an
  // empty field, not "0".
  ConnectionProfile unknown = stored;
  unknown.info.options["server_type"] = "Informix";
  unknown.info.port = 0;
  EXPECT_EQ(FillConnectionForm(unknown).serverType, "SQL Server");
  EXPECT_TRUE(FillConnectionForm(unknown).port.empty());
}

// Over an entry another copy changed, the form keeps what was typed; a field not
// typed, the password among them, shows what that copy stored, but for a password
// it did not remember, which the form keeps.
TEST(ConnectionForm, OverAnotherCopysEntryOnlyWhatWasTypedStays) {
  const ConnectionProfile read = Read(Form("PostgreSQL", "serwer"));
  ConnectionForm typed = FillConnectionForm(read);
  typed.server = "nowy";
  // remembered true: the other copy stored an empty remembered password; false: its password is
  // cleared as a copy that keeps none stores it, and the form's own "taj ne" stays.
  for (const bool remembered : {true, false}) {
    ConnectionForm other = Form("PostgreSQL", "serwer", "", "inna");
    other.password = remembered ? "" : "taj ne";
    other.rememberPassword = remembered;
    ConnectionProfile stored = Read(other);
    if (!remembered) stored.info.password.clear();
    // typed was filled from read and changes only the server, so the server comes from typed and
    // the database, "inna", from stored.
    const ConnectionForm shown = TypingOverStoredEntry(typed, read, stored);
    EXPECT_EQ(shown.server, "nowy");
    EXPECT_EQ(shown.database, "inna");
    EXPECT_EQ(shown.password, remembered ? "" : "taj ne") << remembered;
  }
}

TEST(ConnectionNames, DuplicatesAreNumberedIgnoringCase) {
  std::vector<ConnectionProfile> profiles{Named("Biuro")};
  // The first duplicate gets " kopia", later ones " kopia 2", " kopia 3"; "biuro KOPIA 2" takes
  // number 2 though its case differs, and the base " Biuro " is trimmed.
  EXPECT_EQ(UniqueConnectionName(profiles, "Biuro"), "Biuro kopia");
  profiles.push_back(Named("Biuro kopia"));
  EXPECT_EQ(UniqueConnectionName(profiles, "Biuro"), "Biuro kopia 2");
  profiles.push_back(Named("biuro KOPIA 2"));
  EXPECT_EQ(UniqueConnectionName(profiles, " Biuro "), "Biuro kopia 3");
  EXPECT_EQ(UniqueConnectionName({}, "  "), U8("Połączenie kopia"));
}

TEST(ConnectionNames, AnUnnamedEntryIsLabelledByItsConnection) {
  ConnectionProfile entry = Read(Form("SQLite", "/dane/firma.db"));
  entry.name.clear();
  // With the name cleared, the label is built from type and path, and UniqueConnectionName counts
  // that label as taken by the unnamed entry.
  EXPECT_EQ(ConnectionDisplayLabel(entry), "SQLite - /dane/firma.db");
  EXPECT_EQ(UniqueConnectionName({entry}, ConnectionDisplayLabel(entry)), "SQLite - /dane/firma.db kopia");
}

TEST(ConnectionNames, EachServerTypeHasItsPortAndAnInstalledDriver) {
  const struct {
    const char* type;
    int port;
  } cases[] = {{"SQL Server", 1433}, {"sqlite", 0}, {"MySQL", 3306}, {"postgresql", 5432}, {"Oracle", 1521},
               {"Informix", 0}};
  // "sqlite" and "postgresql" in lower case show the type is matched ignoring case; Informix has
  // port 0 and, below, no driver.
  for (const auto& c : cases) EXPECT_EQ(DefaultPortForChoice(c.type), c.port) << c.type;
  for (const wxString& type : ServerTypeChoices()) {
    const wxString driver = DriverNameForChoice(type);
    // Each offered choice maps to a driver whose name contains the choice's name, both compared in
    // lower case.
    EXPECT_TRUE(driver.Lower().Contains(type.Lower())) << type << " -> " << driver;
  }
  EXPECT_TRUE(DriverNameForChoice("Informix").empty());
}

}  // namespace
