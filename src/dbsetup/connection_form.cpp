/*
 * Converts the connection dialog's fields into a saved connection profile and back.
 * ReadConnectionForm trims and checks the typed values, splits an SQL Server instance off the
 * server name, and clears the fields that SQLite or Windows authentication do not use. It also
 * rejects any value that would break the connection string. FillConnectionForm rebuilds the fields
 * from a profile. ChangedFormFields uses it to compare two profiles as the dialog shows them, and
 * TypingOverStoredEntry uses it to lay the user's edits over a copy stored in the meantime,
 * keeping only the fields the user changed from what was read.
 */
#include "dbsetup/connection_form.h"

#include "app/common/i18n.h"
#include "db/sql_server_address.h"

namespace {

// error may be null: TypingOverStoredEntry passes nullptr to test a form without wanting its
// message.
void Fail(wxString* error, const wxString& text) {
  if (error) *error = text;
}

}  // namespace

bool FitsConnectionString(const wxString& value, const char* label, wxString* error) {
  // A connection string has no quoting: a ";" would end the value and start a pair
  // of its own (a password "x;Server=..." would redirect the connection, and the
  // log's password mask would stop at the ";" and show the rest).
  if (!value.Contains(";")) return true;
  // label is the untranslated field name marked with wxTRANSLATE, so it is translated only here.
  Fail(error, wxString::Format(_("Pole „%s” nie może zawierać znaku „;”."), _(label)));
  return false;
}

bool ReadConnectionForm(const ConnectionForm& form, ConnectionProfile* out, wxString* error) {
  if (!out) return false;
  ConnectionProfile entry;
  entry.name = TrimmedText(form.name);
  DbConnectionInfo& info = entry.info;
  info.driver = DriverNameForChoice(form.serverType);
  const wxString serverInput = TrimmedText(form.server);
  info.options["server_type"] = form.serverType;
  info.options["authentication"] = form.windowsAuth ? "windows" : "sql";
  info.options["charset"] = "UTF-8";
  info.options["server_input"] = serverInput;
  info.server = serverInput;
  info.database = TrimmedText(form.database);
  info.user = TrimmedText(form.login);
  info.password = form.password;
  entry.rememberPassword = form.rememberPassword;
  entry.logSqlQueries = form.logSqlQueries;

  const wxString portText = TrimmedText(form.port);
  // An empty port field leaves 0; any other text must parse as a port, or the form fails.
  info.port = 0;
  if (!portText.empty() && !ParsePortNumber(portText, &info.port)) {
    Fail(error, _("Port musi być liczbą od 1 do 65535."));
    return false;
  }

  const bool sqlite = form.serverType.IsSameAs("SQLite", false);
  if (form.serverType.IsSameAs("SQL Server", false)) {
    // Example: "HOST\SQLEXPRESS" becomes server "HOST" with option server_instance "SQLEXPRESS",
    // and FillConnectionForm joins them back. The "." or "(local)" test runs on the part before
    // the backslash.
    const int slash = info.server.Find('\\');
    if (slash != wxNOT_FOUND) {
      info.options["server_instance"] = info.server.Mid(static_cast<size_t>(slash) + 1);
      info.server = info.server.Left(static_cast<size_t>(slash));
    }
    if (info.server == "." || info.server.IsSameAs("(local)", false)) info.server = "localhost";
  }
  // For SQLite the server field holds the file path, so database and port are dropped.
  if (sqlite) {
    info.database.clear();
    info.port = 0;
  }
  // Clearing happens before the checks below, so a login or password that goes unused is never
  // tested for ";" or spaces.
  if (sqlite || form.windowsAuth) {
    info.user.clear();
    info.password.clear();
    entry.rememberPassword = false;
  }

  // The emptiness checks run after the instance split, so an input like "\INST" fails as an empty
  // server.
  if (info.driver.empty()) {
    Fail(error, _("Sterownik wybranego rodzaju serwera nie jest dostępny w tej wersji programu."));
    return false;
  }
  if (info.server.empty()) {
    Fail(error, sqlite ? _("Podaj ścieżkę pliku SQLite.") : _("Podaj nazwę serwera lub adres IP."));
    return false;
  }
  if (!sqlite && info.database.empty()) {
    Fail(error, _("Podaj nazwę bazy programu."));
    return false;
  }
  // serverInput is checked rather than info.server so that the instance part is covered too. The
  // members are references to the live values.
  const struct {
    const wxString& value;
    const char* label;
  } carried[] = {{serverInput, "Serwer/IP lub plik"}, {info.database, "Baza"}, {info.user, "Login"},
                 {info.password, "Hasło"}};
  for (const auto& field : carried) {
    if (!FitsConnectionString(field.value, field.label, error)) return false;
  }
  // The connection string trims its values: the password tested here must be the
  // password the saved connection logs in with.
  if (info.password != TrimmedText(info.password)) {
    Fail(error, _("Pole „Hasło” nie może zaczynać się ani kończyć spacją."));
    return false;
  }

  // The automatic name is built from the finished entry, after the SQL Server and SQLite
  // adjustments.
  if (entry.name.empty()) entry.name = ConnectionDisplayLabel(entry);
  *out = std::move(entry);
  if (error) error->clear();
  return true;
}

ConnectionForm FillConnectionForm(const ConnectionProfile& profile) {
  const DbConnectionInfo& info = profile.info;
  ConnectionForm form;
  form.name = profile.name;
  const wxString type = ServerTypeOf(info);
  // A type that matches no choice falls back to the first one; the match ignores case, and the
  // list's spelling is kept.
  form.serverType = ServerTypeChoices().front();
  for (const wxString& choice : ServerTypeChoices()) {
    if (choice.IsSameAs(type, false)) form.serverType = choice;
  }
  form.server = info.server;
  const wxString instance = GetConnectionOption(info.options, "server_instance");
  if (!instance.empty()) form.server << "\\" << instance;
  if (info.port > 0) form.port = wxString::Format("%d", info.port);
  form.login = info.user;
  form.password = info.password;
  form.database = info.database;
  form.windowsAuth = GetConnectionOption(info.options, "authentication").IsSameAs("windows", false);
  form.rememberPassword = profile.rememberPassword;
  form.logSqlQueries = profile.logSqlQueries;
  return form;
}

wxString ChangedFormFields(const ConnectionProfile& before, const ConnectionProfile& after) {
  const ConnectionForm was = FillConnectionForm(before);
  const ConnectionForm is = FillConnectionForm(after);
  wxString changed;
  // A text value quoted, a check box's or an empty field's state after a dash.
  const auto add = [&](const char* label, const wxString& value, bool quoted) {
    const wxString shown = wxString::Format(quoted ? _("%s „%s”") : _("%s – %s"), _(label), value);
    changed << (changed.empty() ? "" : ", ") << shown;
  };
  const auto text = [&](const wxString ConnectionForm::*field, const char* label) {
    // An emptied field is shown as "puste", without quotes.
    if (was.*field != is.*field) add(label, (is.*field).empty() ? _("puste") : is.*field, !(is.*field).empty());
  };
  const auto flag = [&](bool ConnectionForm::*field, const char* label) {
    if (was.*field != is.*field) add(label, is.*field ? _("tak") : _("nie"), false);
  };
  text(&ConnectionForm::name, wxTRANSLATE("Nazwa"));
  text(&ConnectionForm::serverType, wxTRANSLATE("Rodzaj serwera"));
  text(&ConnectionForm::server, wxTRANSLATE("Serwer/IP lub plik"));
  text(&ConnectionForm::port, wxTRANSLATE("Port"));
  text(&ConnectionForm::login, wxTRANSLATE("Login"));
  text(&ConnectionForm::database, wxTRANSLATE("Baza"));
  flag(&ConnectionForm::windowsAuth, wxTRANSLATE("Uwierzytelnianie Windows"));
  flag(&ConnectionForm::rememberPassword, wxTRANSLATE("Zapamiętaj hasło"));
  flag(&ConnectionForm::logSqlQueries, wxTRANSLATE("Loguj zapytania SQL"));
  // The password counts only when both profiles remember it, and only "inne" is shown, never its
  // text.
  if (was.rememberPassword && is.rememberPassword && was.password != is.password) {
    add(wxTRANSLATE("Hasło"), _("inne"), false);
  }
  return changed;
}

ConnectionForm TypingOverStoredEntry(const ConnectionForm& typed, const ConnectionProfile& read,
                                     const ConnectionProfile& stored) {
  const ConnectionForm was = FillConnectionForm(read);
  ConnectionForm form = FillConnectionForm(stored);
  // Generic lambda: the same check serves both the wxString and the bool members, comparing the
  // typed value with what was read.
  const auto keepTyped = [&](auto field) {
    if (typed.*field != was.*field) form.*field = typed.*field;
  };
  keepTyped(&ConnectionForm::serverType);
  keepTyped(&ConnectionForm::server);
  keepTyped(&ConnectionForm::port);
  keepTyped(&ConnectionForm::login);
  keepTyped(&ConnectionForm::password);
  keepTyped(&ConnectionForm::database);
  keepTyped(&ConnectionForm::windowsAuth);
  keepTyped(&ConnectionForm::rememberPassword);
  keepTyped(&ConnectionForm::logSqlQueries);
  // A password not remembered is not stored: that copy's empty one tells nothing.
  if (form.password.empty() && !stored.rememberPassword) form.password = typed.password;
  ConnectionProfile mine;
  // If the name read was an automatic label and the typed form still yields an automatic label,
  // the name was generated rather than typed. The stored copy's name then stays. A form that fails
  // to read keeps the typed name.
  const bool made = IsAutomaticConnectionName(read.name, read.info) && ReadConnectionForm(typed, &mine, nullptr) &&
                    IsAutomaticConnectionName(typed.name, mine.info);
  if (!made) keepTyped(&ConnectionForm::name);
  return form;
}
