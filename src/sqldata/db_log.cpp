/*
 * Writes the database log and the SQL trace files, and builds the error texts that go into them.
 * Messages and errors are masked for connection passwords and appended while holding one
 * process-wide mutex. LogSqlStatement, while SqlTraceEnabled is set, writes each entry to the
 * general trace and again to the area file that SqlLogAreaOf picks, holding the same mutex for
 * both. Error texts are normalised before being paired with the statement that failed, and errors,
 * unlike warnings, also reach wxLogError. WriteSqlLogEntry takes no lock of its own.
 */
#include "sqldata/db_log.h"

#include "app/common/message_box.h"
#include "app/common/paths.h"
#include "app/common/private_file.h"
#include "sqldata/db_number.h"

#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/tokenzr.h>
#include <wx/wxsqlite3.h>

#include <mutex>
#include <set>

std::atomic<bool> SqlTraceEnabled{false};

namespace {

// Serialises every append to the database log and every trace entry (all its files).
std::mutex& SqlLogLock() {
  // A function-local static is built on first call, and C++11 makes that construction thread-safe,
  // so the first writer from any thread gets the same mutex.
  static std::mutex lock;
  return lock;
}

// The logs hold statements and connection details: the user's only (0600). A log
// that cannot be opened is skipped without a message of its own.
void AppendToFile(const wxString& path, const wxString& text) {
  const wxScopedCharBuffer bytes = text.utf8_str();
  veldrix::AppendToPrivateFile(path, bytes.data(), bytes.length());
}

void AppendDbLogLines(const wxString& first, const wxString& second) {
  // Masking is done before the lock is taken. Both lines go in one append, so no other writer's
  // line can fall between a message and its QUERY line.
  wxString text = MaskConnectionPasswords(first) + "\n";
  if (!second.empty()) text << MaskConnectionPasswords(second) << "\n";
  std::lock_guard<std::mutex> guard(SqlLogLock());
  AppendToFile(DbLogFilePath(), text);
}

void LogErrorPair(const wxString& message, const wxString& sql) {
  // One stamp is shared, so an error and its query carry the same time.
  const wxString stamp = DbLogTimestamp();
  AppendDbLogLines(stamp + " " + message, sql.empty() ? wxString() : stamp + " QUERY: " + sql);
}

bool IsKeyLetter(wxUniChar ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

// What the connection-string reader trims around keys and values (wxString::Trim).
bool IsTrimmedBlank(wxUniChar ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

}  // namespace

wxString DbLogFilePath() { return veldrix::JoinPath(veldrix::UserDataFolder(), "veldrix_db.log"); }

wxString DbLogTimestamp() { return wxDateTime::Now().FormatISOCombined(' '); }

void AppendDbLogLine(const wxString& line) { AppendDbLogLines(line, wxString()); }

void LogDbMessage(const wxString& text) { AppendDbLogLine(DbLogTimestamp() + " " + text); }

wxString MaskConnectionPasswords(const wxString& text) {
  // A text without "=" can hold no pair, so it is returned as is.
  if (text.find('=') == wxString::npos) return text;
  wxString result;
  result.reserve(text.length());
  const size_t length = text.length();
  size_t i = 0;
  while (i < length) {
    const wxUniChar ch = text[i];
    // The "=" itself is copied; only the value after it is replaced.
    result << ch;
    ++i;
    if (ch != '=') continue;
    // The key is the run of letters before "=" (blanks allowed in between) that
    // starts a pair: at the text's start, after ";", ":" or a blank. The value is
    // what the connection-string reader takes: everything up to the next ";",
    // line breaks included.
    size_t end = i - 1;
    while (end > 0 && IsTrimmedBlank(text[end - 1])) --end;
    size_t start = end;
    while (start > 0 && IsKeyLetter(text[start - 1])) --start;
    // Nothing is masked when no letters stand before "=", as in "==" or "1=".
    if (start == end) continue;
    if (start > 0) {
      const wxUniChar before = text[start - 1];
      // A key that ends a longer token is left alone: in "old_pwd=1" the scan stops at "_", so the
      // value stays.
      if (before != ';' && before != ':' && !IsTrimmedBlank(before)) continue;
    }
    const wxString key = text.substr(start, end - start);
    if (!key.IsSameAs("password", false) && !key.IsSameAs("pwd", false)) continue;
    while (i < length && text[i] != ';') ++i;
    // An empty value is replaced too: "Pwd=;" becomes "Pwd=***;".
    result << "***";
  }
  return result;
}

wxString SqlLogFilePath(const wxString& area) {
  // Example: area "kpir" gives veldrix_sql_kpir.log.
  const wxString name = area.empty() ? wxString("veldrix_sql.log") : "veldrix_sql_" + area + ".log";
  return veldrix::JoinPath(veldrix::UserDataFolder(), name);
}

wxString SqlLogAreaOf(const wxString& sql) {
  struct Rule {
    std::vector<const char*> needles;
    const char* area;
  };
  // The first rule that matches wins: an invoice line naming an article is "faktury".
  static const Rule kRules[] = {
      {{"dokument_handlowy", "dokument_pozycja", "tmp_dok", "dokument_numeracja"}, "faktury"},
      {{"ksef_", " ksef"}, "ksef"},
      {{"artykul"}, "artykuly"},
      {{"kontrahent"}, "kontrahenci"},
      {{"kpir"}, "kpir"},
      {{"jpk"}, "jpk_vat"},
      {{"uzytkownik"}, "uzytkownicy"},
      {{"uprawn", "rola"}, "uprawnienia"},
  };
  // The needles are all lower case, so matching on the lowered text ignores case; Contains matches
  // substrings, so a needle also hits inside longer identifiers.
  const wxString lower = sql.Lower();
  for (const Rule& rule : kRules) {
    for (const char* needle : rule.needles) {
      if (lower.Contains(needle)) return rule.area;
    }
  }
  return wxString();
}

wxString FormatSqlParams(const std::vector<SqlValue>& params) {
  wxString text;
  for (size_t i = 0; i < params.size(); ++i) {
    const SqlValue& value = params[i];
    if (i > 0) text << ", ";
    // Parameters are numbered from 1.
    text << wxString::Format("%zu=", i + 1);
    if (value.secret) {
      text << "***";
      continue;
    }
    switch (value.kind) {
      case SqlValueNull:
        text << "NULL";
        break;
      case SqlValueInt:
        text << wxString::Format("%ld", static_cast<long>(value.intValue));
        break;
      case SqlValueInt64:
        text << wxString::Format("%lld", static_cast<long long>(value.int64Value));
        break;
      case SqlValueDouble:
        text << FormatDbNumber(value.doubleValue, 10);
        break;
      case SqlValueBool:
        text << (value.boolValue ? "true" : "false");
        break;
      default: {
        wxString escaped = value.textValue;
        // Quotes are doubled as in an SQL literal: O'Neil prints as 'O''Neil'.
        escaped.Replace("'", "''");
        text << "'" << escaped << "'";
        break;
      }
    }
  }
  return text;
}

void WriteSqlLogEntry(const wxString& path, const wxString& context, const wxString& engine, const wxString& sql,
                      const std::vector<SqlValue>* params) {
  wxString entry;
  // An empty engine prints as "?". Each entry ends with a blank line, which separates it from the
  // next.
  entry << DbLogTimestamp() << " SQL " << context << " [" << (engine.empty() ? wxString("?") : engine) << "]\n";
  entry << sql << "\n";
  if (params && !params->empty()) entry << "PARAMS: " << FormatSqlParams(*params) << "\n";
  entry << "\n";
  AppendToFile(path, entry);
}

void LogSqlStatement(const wxString& context, const wxString& engine, const wxString& sql,
                     const std::vector<SqlValue>* params) {
  // The check comes before any string work, so a disabled trace costs one relaxed load.
  if (!SqlTraceEnabled.load(std::memory_order_relaxed) || sql.empty()) return;
  const wxString area = SqlLogAreaOf(sql);
  std::lock_guard<std::mutex> guard(SqlLogLock());
  WriteSqlLogEntry(SqlLogFilePath(wxString()), context, engine, sql, params);
  // Both files are written under a single hold of the lock, so their entries keep the same order.
  if (!area.empty()) WriteSqlLogEntry(SqlLogFilePath(area), context, engine, sql, params);
}

wxString NormalizeDbErrorText(const wxString& error) {
  wxString text = error;
  // CRLF is replaced before lone CR; otherwise "\r\n" would become two breaks.
  text.Replace("\r\n", "\n");
  text.Replace("\r", "\n");
  // Passing '\0' as the escape character turns escaping off, so backslashes in server messages
  // split nothing.
  const wxArrayString pieces = wxSplit(text, '\n', '\0');
  wxString result;
  std::set<wxString> seen;
  bool breakPending = false;
  for (wxString piece : pieces) {
    piece.Trim(true);
    // The blanks before a caret put it under the place an error names in the line
    // above (PostgreSQL's "LINE n:"); other lines lose theirs.
    if (!veldrix::IsCaretLine(piece)) piece.Trim(false);
    if (piece.empty()) {
      // Runs of blank lines collapse to one empty line, and leading blanks add nothing: "a\n\n\nb"
      // becomes "a\n\nb".
      if (!result.empty() && !breakPending) {
        result << "\n";
        breakPending = true;
      }
      continue;
    }
    // A line already seen is dropped wherever it recurs, even after a break.
    if (seen.count(piece)) continue;
    if (!result.empty() && !breakPending) result << "\n";
    result << piece;
    seen.insert(piece);
    breakPending = false;
  }
  // This removes the break that blank lines at the very end would leave.
  result.Trim(true);
  // An error made only of blanks comes back unchanged rather than empty.
  return result.empty() ? error : result;
}

wxString FormatDbError(const wxString& context, const wxString& error) {
  return wxString::Format("%s | %s", context, NormalizeDbErrorText(error));
}

wxString FormatSqliteError(const wxString& context, const wxSQLite3Exception& exception) {
  return wxString::Format("%s | SQL error %d: %s", context, exception.GetErrorCode(), exception.GetMessage());
}

void LogDbError(const wxString& context, const wxString& sql, const wxString& error) {
  const wxString message = FormatDbError(context, error);
  LogErrorPair(message, sql);
  // The file copy is masked inside AppendDbLogLines; wxLogError gets its own masked copy.
  wxLogError("%s", MaskConnectionPasswords(message));
}

void LogDbWarning(const wxString& context, const wxString& sql, const wxString& error) {
  // A warning goes only to the log file, with no wxLogError.
  LogErrorPair(FormatDbError(context, error), sql);
}

void LogSqlException(const wxString& context, const wxString& sql, const wxSQLite3Exception& exception) {
  const wxString message = FormatSqliteError(context, exception);
  LogErrorPair(message, sql);
  wxLogError("%s", MaskConnectionPasswords(message));
}
