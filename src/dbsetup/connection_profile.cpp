#include "dbsetup/connection_profile.h"

#include "app/common/i18n.h"
#include "db/driver_registry.h"

#include <tuple>

const std::vector<wxString>& ServerTypeChoices() {
  static const std::vector<wxString> types{"SQL Server", "SQLite", "MySQL", "PostgreSQL", "Oracle"};
  return types;
}

wxString TrimmedText(const wxString& text) {
  wxString trimmed = text;
  trimmed.Trim(true).Trim(false);
  return trimmed;
}

wxString DescribeConnection(const DbConnectionInfo& info) {
  const wxString type = ServerTypeOf(info);
  const wxString input = ServerInputOf(info);
  if (type.empty()) return input;
  if (input.empty()) return type;
  return type + " - " + input;
}

wxString ConnectionDisplayLabel(const ConnectionProfile& profile) {
  const wxString name = TrimmedText(profile.name);
  return name.empty() ? DescribeConnection(profile.info) : name;
}

bool SameStoredConnection(const ConnectionProfile& a, const ConnectionProfile& b) {
  const auto stored = [](const ConnectionProfile& profile) {
    DbConnectionInfo info = profile.info;
    const bool remembered = profile.rememberPassword && !info.password.empty();
    const wxString password = remembered ? info.password : wxString();
    info.password.clear();
    return std::make_tuple(ConnectionDisplayLabel(profile), BuildConnectionString(info), profile.logSqlQueries,
                           remembered, password);
  };
  return stored(a) == stored(b);
}

wxString UniqueConnectionName(const std::vector<ConnectionProfile>& profiles, const wxString& base) {
  wxString stem = TrimmedText(base);
  if (stem.empty()) stem = _("Połączenie");
  const auto taken = [&profiles](const wxString& candidate) {
    for (const ConnectionProfile& profile : profiles) {
      if (ConnectionDisplayLabel(profile).IsSameAs(candidate, false)) return true;
    }
    return false;
  };
  wxString candidate = stem + " " + _("kopia");
  for (int number = 2; taken(candidate); ++number) {
    candidate = wxString::Format("%s %s %d", stem, _("kopia"), number);
  }
  return candidate;
}

bool IsAutomaticConnectionName(const wxString& name, const DbConnectionInfo& info) {
  const wxString described = DescribeConnection(info);
  const wxString copy = " " + _("kopia");
  wxString rest = TrimmedText(name);
  // Each copy added " kopia", or " kopia <n>" with n from 2, to the name it copied.
  while (rest != described) {
    const size_t at = rest.rfind(copy);
    if (at == wxString::npos) return false;
    wxString number;
    unsigned long n = 0;
    if (at + copy.size() < rest.size() &&
        !(rest.substr(at + copy.size()).StartsWith(" ", &number) && number.ToULong(&n) && n >= 2 &&
          number == wxString::Format("%lu", n))) {
      return false;
    }
    rest.Truncate(at);
  }
  return true;
}

wxString DriverNameForChoice(const wxString& serverType) {
  RegisterBuiltinDrivers();
  const wxString wanted = serverType.Lower();
  for (const wxString& name : DriverRegistry::instance().names()) {
    const wxString lower = name.Lower();
    if (lower.Contains(wanted) && !lower.Contains("unavailable")) return name;
  }
  return wxString();
}

int DefaultPortForChoice(const wxString& serverType) {
  if (serverType.IsSameAs("SQL Server", false)) return 1433;
  if (serverType.IsSameAs("MySQL", false)) return 3306;
  if (serverType.IsSameAs("PostgreSQL", false)) return 5432;
  if (serverType.IsSameAs("Oracle", false)) return 1521;
  return 0;
}
