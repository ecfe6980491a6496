/*
 * Names, compares and matches saved connection entries for the configuration dialog.
 * SameStoredConnection compares entries by display label, password-free connection string, flags
 * and any remembered password. MatchStoredConnections uses that comparison to pair the dialog's
 * loaded list with the store's current one. StoredEntryOf falls back to name, then to connection,
 * but only among stored entries left unpaired. UniqueConnectionName and IsAutomaticConnectionName
 * share the translated " kopia" suffix, so a generated copy name is recognised later and
 * FollowingConnectionName can rename it as its connection changes.
 */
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

// When both parts are empty the result is empty.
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

namespace {

// The info is taken by value, so clearing the password leaves the caller's copy intact.
wxString ConnectionWithoutPassword(DbConnectionInfo info) {
  info.password.clear();
  return BuildConnectionString(info);
}

}  // namespace

bool SameStoredConnection(const ConnectionProfile& a, const ConnectionProfile& b) {
  // A password counts only when it is remembered and non-empty, so entries that differ only in an
  // unremembered password still compare alike.
  const auto stored = [](const ConnectionProfile& profile) {
    const bool remembered = profile.rememberPassword && !profile.info.password.empty();
    const wxString password = remembered ? profile.info.password : wxString();
    return std::make_tuple(ConnectionDisplayLabel(profile), ConnectionWithoutPassword(profile.info),
                           profile.logSqlQueries, remembered, password);
  };
  return stored(a) == stored(b);
}

bool SameConnectionName(const ConnectionProfile& a, const ConnectionProfile& b) {
  return ConnectionDisplayLabel(a).IsSameAs(ConnectionDisplayLabel(b), false);
}

std::vector<int> MatchStoredConnections(const std::vector<ConnectionProfile>& loaded,
                                        const std::vector<ConnectionProfile>& stored) {
  std::vector<int> match(loaded.size(), -1);
  std::vector<bool> taken(stored.size(), false);
  // Identical entries are told apart by order: each loaded one takes the first free.
  for (std::size_t index = 0; index < loaded.size(); ++index) {
    // The search stops at the first free match, so one loaded entry never claims two stored ones.
    for (std::size_t found = 0; found < stored.size() && match[index] < 0; ++found) {
      if (taken[found] || !SameStoredConnection(stored[found], loaded[index])) continue;
      taken[found] = true;
      match[index] = static_cast<int>(found);
    }
  }
  return match;
}

int StoredEntryOf(const std::vector<ConnectionProfile>& loaded, int position,
                  const std::vector<ConnectionProfile>& stored) {
  // An out-of-range position gives -1 before any matching is done.
  if (position < 0 || static_cast<std::size_t>(position) >= loaded.size()) return -1;
  const std::vector<int> match = MatchStoredConnections(loaded, stored);
  if (match[static_cast<std::size_t>(position)] >= 0) return match[static_cast<std::size_t>(position)];
  // Only stored entries no loaded entry matched stay free, so the fallbacks below cannot hand out
  // an entry another loaded one already accounts for.
  std::vector<bool> free(stored.size(), true);
  for (const int found : match) {
    if (found >= 0) free[static_cast<std::size_t>(found)] = false;
  }
  const ConnectionProfile& read = loaded[static_cast<std::size_t>(position)];
  const auto first = [&](const auto& same) {
    for (std::size_t index = 0; index < stored.size(); ++index) {
      if (free[index] && same(stored[index])) return static_cast<int>(index);
    }
    return -1;
  };
  const int named = first([&](const ConnectionProfile& entry) { return SameConnectionName(entry, read); });
  if (named >= 0) return named;
  const wxString connection = ConnectionWithoutPassword(read.info);
  return first([&](const ConnectionProfile& entry) { return ConnectionWithoutPassword(entry.info) == connection; });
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
  // With "Baza kopia" and "Baza kopia 2" already taken, base "Baza" yields "Baza kopia 3"; no name
  // ever gets "kopia 1".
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

wxString FollowingConnectionName(const wxString& name, const DbConnectionInfo& before,
                                 const DbConnectionInfo& after) {
  const wxString described = DescribeConnection(after);
  // A typed name, or a description the change leaves the same, returns the name untouched.
  if (described == DescribeConnection(before) || !IsAutomaticConnectionName(name, before)) return name;
  return described;
}

wxString DriverNameForChoice(const wxString& serverType) {
  // Driver names are matched case-insensitively by substring, and the first one not marked
  // "unavailable" wins, in registry order.
  RegisterBuiltinDrivers();
  const wxString wanted = serverType.Lower();
  for (const wxString& name : DriverRegistry::instance().names()) {
    const wxString lower = name.Lower();
    if (lower.Contains(wanted) && !lower.Contains("unavailable")) return name;
  }
  return wxString();
}

int DefaultPortForChoice(const wxString& serverType) {
  // Types are compared ignoring case. SQLite and any unlisted type fall through to 0, which the
  // form shows as an empty port field.
  if (serverType.IsSameAs("SQL Server", false)) return 1433;
  if (serverType.IsSameAs("MySQL", false)) return 3306;
  if (serverType.IsSameAs("PostgreSQL", false)) return 5432;
  if (serverType.IsSameAs("Oracle", false)) return 1521;
  return 0;
}
