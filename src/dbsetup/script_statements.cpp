#include "dbsetup/script_statements.h"

#include "app/common/i18n.h"
#include "dbsetup/schema_checks.h"

#include <algorithm>

namespace {

bool IsBlank(wxUniChar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The word that starts at *at (blanks before it skipped), a quoted name whole; it
// ends at a blank, "(" or ";". *at is left just past it.
wxString NextWord(const wxString& sql, size_t* at) {
  size_t i = *at;
  while (i < sql.length() && IsBlank(sql[i])) ++i;
  const size_t start = i;
  while (i < sql.length() && !IsBlank(sql[i]) && sql[i] != '(' && sql[i] != ';') {
    if (sql[i] == '`' || sql[i] == '"') {
      const wxUniChar quote = sql[i];
      for (++i; i < sql.length() && sql[i] != quote; ++i) {
      }
    }
    if (i < sql.length()) ++i;
  }
  *at = i;
  return sql.Mid(start, i - start);
}

// The program's sessions read a backslash in a plain '...' as an ordinary character
// (MySQL's set NO_BACKSLASH_ESCAPES, PostgreSQL's standard_conforming_strings);
// PostgreSQL's E'...' takes backslash escapes and its $tag$...$tag$ runs to its tag;
// MySQL's "#" begins a comment.
bool IsIdentifierChar(wxUniChar c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c.GetValue() >= 0x80;
}

// The index just past the quoted text or name that opens at i, `end` where it is
// not closed before it; i where none opens there.
size_t PastQuoted(const wxString& sql, size_t i, SqlQuoting quoting, size_t end = wxString::npos) {
  end = std::min(end, sql.length());
  if (i >= end) return i;
  const wxUniChar c = sql[i];
  const bool afterWord = i > 0 && IsIdentifierChar(sql[i - 1]);
  if (quoting == SqlQuoting::PostgreSql && !afterWord) {
    if ((c == 'e' || c == 'E') && i + 1 < end && sql[i + 1] == '\'') {
      for (size_t j = i + 2; j < end; ++j) {
        if (sql[j] == '\\') {
          ++j;
        } else if (sql[j] == '\'') {
          if (j + 1 < end && sql[j + 1] == '\'') {
            ++j;
            continue;
          }
          return j + 1;
        }
      }
      return end;
    }
    if (c == '$') {
      size_t j = i + 1;
      while (j < end && sql[j] != '$' && IsIdentifierChar(sql[j]) && !(j == i + 1 && sql[j] >= '0' && sql[j] <= '9')) {
        ++j;
      }
      if (j >= end || sql[j] != '$') return i;  // a parameter such as $1
      const wxString tag = sql.Mid(i, j - i + 1);
      const size_t close = sql.find(tag, j + 1);
      return close == wxString::npos || close + tag.length() > end ? end : close + tag.length();
    }
  }
  if (c != '\'' && c != '"' && c != '`' && !(c == '[' && quoting == SqlQuoting::TransactSql)) return i;
  const wxUniChar close = c == '[' ? wxUniChar(']') : c;
  for (size_t j = i + 1; j < end; ++j) {
    if (sql[j] != close) continue;
    if (j + 1 < end && sql[j + 1] == close) {
      ++j;  // doubled, it stays inside
      continue;
    }
    return j + 1;
  }
  return end;
}

// The index just past the comment that opens at i (a line comment with its line
// break), the text's length where it is not closed; i where none opens there.
size_t PastComment(const wxString& sql, size_t i, SqlQuoting quoting) {
  const size_t n = sql.length();
  if (i >= n) return i;
  // MySQL takes "--" for a comment only before a blank.
  const bool dashes = sql.compare(i, 2, "--") == 0 &&
                      (quoting != SqlQuoting::MySql || i + 2 >= n || sql[i + 2] <= ' ');
  if (dashes || (quoting == SqlQuoting::MySql && sql[i] == '#')) {
    const size_t line = sql.find('\n', i);
    return line == wxString::npos ? n : line + 1;
  }
  if (sql.compare(i, 2, "/*") != 0) return i;
  // MySQL runs what stands in /*! ... */ (MariaDB's /*M! ... */ too).
  if (quoting == SqlQuoting::MySql && (sql.compare(i, 3, "/*!") == 0 || sql.compare(i, 4, "/*M!") == 0)) return i;
  // PostgreSQL's block comments nest.
  int depth = 0;
  for (size_t j = i; j + 1 < n; ++j) {
    if (sql[j] == '/' && sql[j + 1] == '*' && (depth == 0 || quoting == SqlQuoting::PostgreSql)) {
      ++depth;
      ++j;
    } else if (sql[j] == '*' && sql[j + 1] == '/' && --depth == 0) {
      return j + 2;
    } else if (sql[j] == '*' && sql[j + 1] == '/') {
      ++j;
    }
  }
  return n;
}

// The index just past the ")" that closes the "(" at open; quoted texts and
// names are passed over whole. npos when it is never closed.
size_t PastClosingParen(const wxString& sql, size_t open, SqlQuoting quoting = SqlQuoting::Plain) {
  int depth = 0;
  for (size_t i = open; i < sql.length(); ++i) {
    const size_t past = PastQuoted(sql, i, quoting);
    if (past != i) {
      i = past - 1;
      continue;
    }
    const wxUniChar c = sql[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return wxString::npos;
}

// The text without its comments ("-- ..." to the end of the line, "/* ... */"),
// quoted texts and names kept whole.
wxString WithoutComments(const wxString& sql, SqlQuoting quoting = SqlQuoting::Plain) {
  wxString text;
  for (size_t i = 0; i < sql.length();) {
    size_t past = PastQuoted(sql, i, quoting);
    if (past != i) {
      text += sql.Mid(i, past - i);
      i = past;
    } else if ((past = PastComment(sql, i, quoting)) != i) {
      text += ' ';
      i = past;
    } else {
      text += sql[i++];
    }
  }
  return text;
}

// The index of the first word of the text, past the blanks and comments before it.
size_t PastLeadingComments(const wxString& sql) {
  size_t i = 0;
  for (;;) {
    while (i < sql.length() && IsBlank(sql[i])) ++i;
    if (sql.compare(i, 2, "--") == 0) {
      const size_t end = sql.find('\n', i);
      i = end == wxString::npos ? sql.length() : end + 1;
    } else if (sql.compare(i, 2, "/*") == 0) {
      const size_t end = sql.find("*/", i + 2);
      i = end == wxString::npos ? sql.length() : end + 2;
    } else {
      return i;
    }
  }
}

bool IsOneOf(const wxString& word, std::initializer_list<const char*> words) {
  for (const char* each : words) {
    if (word.CmpNoCase(each) == 0) return true;
  }
  return false;
}

// A word that begins a key or a constraint where a column could stand.
bool IsKeyOrConstraint(const wxString& word) {
  return IsOneOf(word, {"constraint", "primary", "unique", "foreign", "check", "key", "index", "fulltext", "spatial",
                        "exclude", "partition", "default"});
}

}  // namespace

SqlQuoting QuotingOf(const wxString& engine) {
  if (SameEngine(engine, "PostgreSQL")) return SqlQuoting::PostgreSql;
  if (SameEngine(engine, "SQL Server")) return SqlQuoting::TransactSql;
  return SameEngine(engine, "MySQL") ? SqlQuoting::MySql : SqlQuoting::Plain;
}

namespace {

// Where a ";" ends a statement: outside parentheses and outside the body of a
// trigger, routine or block (BEGIN ... END, a CASE ... END inside it counted too;
// END IF, END LOOP and the like close what did not open a body).
class StatementEnds {
 public:
  // transactSql: every BEGIN but a transaction's opens a block.
  explicit StatementEnds(bool transactSql = false) : bodied_(transactSql), transactSql_(transactSql) {}

  void Word(const wxString& word, const wxString& next) {
    if (words_ == 0) {
      kindPending_ = word.CmpNoCase("create") == 0 || (transactSql_ && word.CmpNoCase("alter") == 0);
      // MariaDB's compound statement outside a routine.
      if (!transactSql_ && word.CmpNoCase("begin") == 0 && next.CmpNoCase("not") == 0) {
        bodied_ = true;
        ++depth_;
      }
      ++words_;
      if (!transactSql_) return;
    } else if (kindPending_) {
      // What stands between CREATE and the kind of what it makes.
      if (!IsOneOf(word, {"or", "replace", "alter", "temp", "temporary", "constraint", "definer", "current_user",
                          "aggregate"})) {
        kindPending_ = false;
        if (IsOneOf(word, {"trigger", "procedure", "proc", "function"})) {
          // A routine of SQL Server runs to the end of its batch, BEGIN ... END or not.
          (transactSql_ ? toEnd_ : bodied_) = true;
        } else if (!transactSql_ && IsOneOf(word, {"event", "package"})) {
          bodied_ = true;
        }
      }
    }
    if (!bodied_) return;
    if (transactSql_ && word.CmpNoCase("begin") == 0 && IsOneOf(next, {"tran", "transaction", "distributed"})) return;
    // END IF, END LOOP and the like close what opened no body; SQL Server has none.
    const bool closesOther = !transactSql_ && IsOneOf(next, {"if", "loop", "while", "repeat", "for"});
    if (word.CmpNoCase("begin") == 0 || (depth_ > 0 && word.CmpNoCase("case") == 0)) {
      ++depth_;
    } else if (word.CmpNoCase("end") == 0 && depth_ > 0 && !closesOther) {
      --depth_;
    }
  }
  void Paren(wxUniChar c) {
    if (c == '(') ++parens_;
    if (c == ')' && parens_ > 0) --parens_;
  }
  bool EndsAt(wxUniChar c) const { return c == ';' && parens_ == 0 && depth_ == 0 && !toEnd_; }

 private:
  int words_ = 0;
  bool kindPending_ = false;  // CREATE read, the kind of what it makes not yet
  bool bodied_ = false;
  bool transactSql_ = false;
  bool toEnd_ = false;
  int depth_ = 0;
  int parens_ = 0;
};

// Whether the text holds anything but blanks and comments.
bool HoldsStatement(const wxString& sql, SqlQuoting quoting) {
  for (size_t i = 0; i < sql.length();) {
    const size_t past = PastComment(sql, i, quoting);
    if (past != i) {
      i = past;
    } else if (IsBlank(sql[i]) || sql[i] == ';') {
      ++i;
    } else {
      return true;
    }
  }
  return false;
}

}  // namespace

wxArrayString SplitStatements(const wxString& sql, const wxString& engine) {
  const SqlQuoting quoting = QuotingOf(engine);
  wxArrayString statements;
  const bool transactSql = quoting == SqlQuoting::TransactSql;
  StatementEnds ends(transactSql);
  size_t from = 0;
  const auto add = [&](size_t to) {
    const wxString statement = sql.Mid(from, to - from);
    if (HoldsStatement(statement, quoting)) statements.Add(wxString(statement).Trim(true).Trim(false));
    from = to + 1;
    ends = StatementEnds(transactSql);
  };
  for (size_t i = 0; i < sql.length();) {
    size_t past = PastQuoted(sql, i, quoting);
    if (past == i) past = PastComment(sql, i, quoting);
    if (past != i) {
      i = past;
      continue;
    }
    const wxUniChar c = sql[i];
    if (IsIdentifierChar(c) && c != '$' && (i == 0 || !IsIdentifierChar(sql[i - 1]))) {
      size_t end = i;
      while (end < sql.length() && IsIdentifierChar(sql[end])) ++end;
      size_t after = end;
      for (;;) {
        while (after < sql.length() && IsBlank(sql[after])) ++after;
        const size_t comment = PastComment(sql, after, quoting);
        if (comment == after) break;
        after = comment;
      }
      size_t nextEnd = after;
      while (nextEnd < sql.length() && IsIdentifierChar(sql[nextEnd])) ++nextEnd;
      ends.Word(sql.Mid(i, end - i), sql.Mid(after, nextEnd - after));
      i = end;
      continue;
    }
    ends.Paren(c);
    if (ends.EndsAt(c)) add(i);
    ++i;
  }
  add(sql.length());
  if (statements.size() <= 1) return wxArrayString(1, &sql);
  return statements;
}

wxString CreatedObjectName(const wxString& sql, bool* view, size_t* columnsEnd, wxString* plain) {
  if (view) *view = false;
  if (columnsEnd) *columnsEnd = wxString::npos;
  size_t at = PastLeadingComments(sql);
  if (NextWord(sql, &at).CmpNoCase("create") != 0) return wxString();
  // Between CREATE and TABLE or VIEW: OR REPLACE, a view's ALGORITHM, DEFINER and
  // SQL SECURITY clauses.
  size_t from = at;
  size_t orFrom = wxString::npos;
  size_t orTo = wxString::npos;
  wxString word = NextWord(sql, &at);
  for (int skipped = 0; !word.empty() && word.CmpNoCase("table") != 0 && word.CmpNoCase("view") != 0; ++skipped) {
    if (skipped == 8 || word.CmpNoCase("temporary") == 0) return wxString();
    if (word.CmpNoCase("or") == 0) orFrom = from;
    if (word.CmpNoCase("replace") == 0 && orFrom != wxString::npos) orTo = at;
    from = at;
    word = NextWord(sql, &at);
  }
  if (word.empty()) return wxString();
  const bool isView = word.CmpNoCase("view") == 0;
  size_t afterName = at;
  wxString name = NextWord(sql, &afterName);
  size_t ifTo = at;
  if (name.CmpNoCase("if") == 0) {
    if (NextWord(sql, &afterName).CmpNoCase("not") != 0 || NextWord(sql, &afterName).CmpNoCase("exists") != 0) {
      return wxString();
    }
    ifTo = afterName;
    name = NextWord(sql, &afterName);
  }
  name = CleanSqlIdentifier(name);
  if (name.empty() || name.Contains(".")) return wxString();
  if (view) *view = isView;
  if (plain) {
    *plain = sql.Left(at) + sql.Mid(ifTo);
    if (orTo != wxString::npos) *plain = plain->Left(orFrom) + plain->Mid(orTo);
  }
  while (afterName < sql.length() && IsBlank(sql[afterName])) ++afterName;
  if (!isView && columnsEnd && afterName < sql.length() && sql[afterName] == '(') {
    *columnsEnd = PastClosingParen(sql, afterName);
  }
  return name;
}

wxArrayString CreatedTableColumns(const wxString& sql) {
  wxArrayString columns;
  bool view = false;
  size_t end = wxString::npos;
  if (CreatedObjectName(sql, &view, &end).empty() || view || end == wxString::npos) return columns;
  const size_t open = sql.find('(', PastLeadingComments(sql));
  if (open == wxString::npos || PastClosingParen(sql, open) != end) return columns;
  size_t from = open + 1;
  int depth = 0;
  for (size_t i = from; i < end; ++i) {
    const size_t past = PastQuoted(sql, i, SqlQuoting::Plain, end);
    if (past != i) {
      i = past - 1;
      continue;
    }
    const wxUniChar c = sql[i];
    if (c == '(') ++depth;
    if (c == ')' && depth > 0 && i + 1 < end) --depth;
    if ((c != ',' || depth > 0) && i + 1 < end) continue;
    const wxString element = sql.Mid(from, i - from);
    from = i + 1;
    size_t at = 0;
    const wxString word = NextWord(element, &at);
    const wxString name = CleanSqlIdentifier(word);
    if (!IsKeyOrConstraint(word) && !name.empty()) columns.Add(name);
  }
  return columns;
}

bool MadeWithRows(const wxString& statement) {
  const wxString sql = WithoutComments(statement);
  bool view = false;
  size_t end = wxString::npos;
  if (CreatedObjectName(sql, &view, &end).empty() || view) return false;
  if (end == wxString::npos) return true;
  for (size_t at = end; at < sql.length();) {
    const wxString word = NextWord(sql, &at);
    if (word.empty()) {
      ++at;
    } else if (word.CmpNoCase("select") == 0) {
      return true;
    }
  }
  return false;
}

namespace {

// A "CREATE [UNIQUE] INDEX [name] ... ON table" or "CREATE [DEFINER=...] TRIGGER name
// ... ON table": whether it is one, *trigger telling which, with its name (empty for
// an index without one) and table.
bool ReadIndexOrTrigger(const wxString& statement, bool* trigger, wxString* name, wxString* table) {
  const wxString sql = WithoutComments(statement);
  size_t at = 0;
  if (NextWord(sql, &at).CmpNoCase("create") != 0) return false;
  wxString word = NextWord(sql, &at);
  for (int skipped = 0; skipped < 4 && !word.empty() && word.CmpNoCase("index") != 0 &&
                        word.CmpNoCase("trigger") != 0;
       ++skipped) {
    // UNIQUE, DEFINER=..., TEMP: nothing else stands before the kind.
    if (!IsOneOf(word, {"unique", "temp", "temporary"}) && !word.Lower().StartsWith("definer")) return false;
    word = NextWord(sql, &at);
  }
  *trigger = word.CmpNoCase("trigger") == 0;
  if (!*trigger && word.CmpNoCase("index") != 0) return false;
  *name = NextWord(sql, &at);
  if (name->CmpNoCase("concurrently") == 0) *name = NextWord(sql, &at);
  if (name->CmpNoCase("if") == 0) {
    if (NextWord(sql, &at).CmpNoCase("not") != 0 || NextWord(sql, &at).CmpNoCase("exists") != 0) return false;
    *name = NextWord(sql, &at);
  }
  if (name->CmpNoCase("on") == 0) {
    name->clear();
  } else {
    for (word = NextWord(sql, &at); !word.empty() && word.CmpNoCase("on") != 0; word = NextWord(sql, &at)) {
    }
  }
  word = NextWord(sql, &at);
  if (word.CmpNoCase("only") == 0) word = NextWord(sql, &at);
  *table = CleanSqlIdentifier(word);
  *name = CleanSqlIdentifier(*name);
  return true;
}

}  // namespace

bool MakesIndex(const wxString& statement, wxString* table) {
  bool trigger = false;
  wxString name;
  return ReadIndexOrTrigger(statement, &trigger, &name, table) && !trigger;
}

wxString CreatedIndexOrTrigger(const wxString& statement, bool* trigger, wxString* table) {
  wxString name;
  if (!ReadIndexOrTrigger(statement, trigger, &name, table)) return wxString();
  return name.empty() || name.Contains(".") || table->empty() || table->Contains(".") ? wxString() : name;
}

bool ReplacesWhatIsThere(const wxString& statement) {
  const wxString sql = WithoutComments(statement);
  size_t at = 0;
  return NextWord(sql, &at).CmpNoCase("create") == 0 && NextWord(sql, &at).CmpNoCase("or") == 0 &&
         NextWord(sql, &at).CmpNoCase("replace") == 0;
}

wxString GuardedCreate(const wxString& sql, bool fresh, const wxString& tableOption) {
  wxString plain;
  if (CreatedObjectName(sql, nullptr, nullptr, &plain).empty()) return sql;
  const wxString text = fresh ? plain : sql;
  bool view = false;
  size_t end = wxString::npos;
  CreatedObjectName(text, &view, &end);
  if (view || tableOption.empty() || end == wxString::npos) return text;
  // A character set or a collation of its own is the statement's choice; utf8mb4
  // beside another's collation would fail it.
  const wxString options = text.Mid(end).Lower();
  if (options.Contains("charset") || options.Contains("character set") || options.Contains("collate")) return text;
  return text.Left(end) + tableOption + text.Mid(end);
}

namespace {

// The clauses of a statement's text from `at`, split at the commas outside
// parentheses and quotes.
wxArrayString Clauses(const wxString& sql, size_t at, SqlQuoting quoting = SqlQuoting::Plain) {
  wxArrayString clauses;
  size_t from = at;
  int depth = 0;
  for (size_t i = at; i <= sql.length(); ++i) {
    const size_t past = PastQuoted(sql, i, quoting);
    if (past != i) {
      i = past - 1;
      continue;
    }
    const wxUniChar c = i < sql.length() ? sql[i] : wxUniChar(',');
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c != ',' || depth > 0) continue;
    clauses.Add(sql.Mid(from, i - from));
    from = i + 1;
  }
  return clauses;
}

}  // namespace

bool AlteredColumns(const wxString& statement, wxString* table, wxArrayString* columns, bool* onlyAdds) {
  columns->clear();
  if (onlyAdds) *onlyAdds = true;
  const wxString sql = WithoutComments(statement);
  size_t at = 0;
  if (NextWord(sql, &at).CmpNoCase("alter") != 0 || NextWord(sql, &at).CmpNoCase("table") != 0) return false;
  wxString name = NextWord(sql, &at);
  if (name.CmpNoCase("if") == 0 && NextWord(sql, &at).CmpNoCase("exists") == 0) name = NextWord(sql, &at);
  if (name.CmpNoCase("only") == 0) name = NextWord(sql, &at);
  *table = CleanSqlIdentifier(name);
  if (table->empty()) return false;
  const auto add = [columns](const wxString& column) {
    const wxString clean = CleanSqlIdentifier(column).Lower();
    if (!clean.empty() && columns->Index(clean) == wxNOT_FOUND) columns->Add(clean);
  };
  // A clause without a verb goes on with the one before it (SQL Server's "ADD a INT,
  // b INT", "DROP COLUMN a, b").
  wxString verb;
  for (const wxString& clause : Clauses(sql, at)) {
    size_t in = 0;
    wxString word = NextWord(clause, &in);
    if (IsOneOf(word, {"add", "drop", "modify", "alter", "change", "rename"})) {
      verb = word.Lower();
      word = NextWord(clause, &in);
    }
    const bool columnWord = word.CmpNoCase("column") == 0;
    if (columnWord) word = NextWord(clause, &in);
    while (IsOneOf(word, {"if", "not", "exists"})) word = NextWord(clause, &in);
    if (verb != "add" && onlyAdds) *onlyAdds = false;
    if (verb == "add" && word.empty() && clause.find('(', in) != wxString::npos) {
      // ADD (a INT, b INT): the columns of a list.
      for (const wxString& column : CreatedTableColumns("CREATE TABLE t " + clause.Mid(clause.find('(', in)))) {
        add(column);
      }
    } else if (verb == "change") {
      add(word);
      add(NextWord(clause, &in));
    } else if (verb == "rename") {
      if (!columnWord) continue;  // the table's own new name
      add(word);
      NextWord(clause, &in);  // TO
      add(NextWord(clause, &in));
    } else if (!verb.empty() && (columnWord || !IsKeyOrConstraint(word))) {
      add(word);
    }
  }
  return true;
}

StatementEffect EffectOf(const wxString& statement) {
  const wxString sql = WithoutComments(statement);
  size_t at = 0;
  const wxString word = NextWord(sql, &at);
  // What MySQL commits at once, with everything before it; SQLite's switches too.
  if (IsOneOf(word, {"create", "alter", "drop", "rename", "truncate", "grant", "revoke", "lock", "unlock", "analyze",
                     "optimize", "repair", "flush", "pragma"})) {
    return StatementEffect::Structure;
  }
  if (IsOneOf(word, {"select", "show", "explain", "describe", "desc", "set", "do", "values"})) {
    return StatementEffect::Nothing;
  }
  return StatementEffect::Rows;
}

bool TableNameParts(const wxString& written, wxString* schema, wxString* name) {
  schema->clear();
  const wxString text = wxString(written).Trim(true).Trim(false);
  size_t dot = wxString::npos;
  for (size_t i = 0; i < text.length(); ++i) {
    const wxUniChar c = text[i];
    if (c == '"' || c == '`' || c == '[') {
      const size_t close = text.find(c == '[' ? wxUniChar(']') : c, i + 1);
      if (close == wxString::npos) return false;
      i = close;
    } else if (c == '.') {
      if (dot != wxString::npos) return false;
      dot = i;
    }
  }
  *name = text.Mid(dot == wxString::npos ? 0 : dot + 1);
  if (dot != wxString::npos) *schema = text.Left(dot);
  return !CleanSqlIdentifier(*name).empty() && (dot == wxString::npos || !CleanSqlIdentifier(*schema).empty());
}

wxString ChangedRowsTable(const wxString& statement, wxString* schema) {
  const wxString sql = WithoutComments(statement);
  size_t at = 0;
  const wxString verb = NextWord(sql, &at);
  const bool insert = verb.CmpNoCase("insert") == 0;
  if (!insert && verb.CmpNoCase("replace") != 0 && verb.CmpNoCase("update") != 0 && verb.CmpNoCase("delete") != 0) {
    return wxString();
  }
  wxString word = NextWord(sql, &at);
  // INSERT OR REPLACE INTO, INSERT IGNORE INTO, UPDATE ONLY, DELETE FROM ...
  for (int skipped = 0; skipped < 3 && IsOneOf(word, {"or", "replace", "ignore", "abort", "fail", "rollback", "into",
                                                      "from", "only", "low_priority", "delayed", "high_priority"});
       ++skipped) {
    if (word.CmpNoCase("or") == 0) NextWord(sql, &at);  // the conflict clause's word
    word = NextWord(sql, &at);
  }
  wxString qualifier, name;
  if (!TableNameParts(word, &qualifier, &name) || (!qualifier.empty() && !schema)) return wxString();
  if (schema) *schema = qualifier;
  const wxString table = CleanSqlIdentifier(name);
  return table.Contains(".") ? wxString() : table;
}

namespace {

// Whether the text after an INSERT's rows is a clause that acts on each row alone,
// and so holds on any part of them: ON CONFLICT, ON DUPLICATE KEY UPDATE, RETURNING;
// never one that ends the statement and begins another.
bool IsRowByRowTail(const wxString& tail, SqlQuoting quoting) {
  size_t at = 0;
  const wxString word = NextWord(tail, &at);
  const bool onConflict = word.CmpNoCase("on") == 0 && IsOneOf(NextWord(tail, &at), {"conflict", "duplicate"});
  if (!onConflict && word.CmpNoCase("returning") != 0) return false;
  for (size_t i = 0; i < tail.length(); ++i) {
    const size_t past = PastQuoted(tail, i, quoting);
    if (past != i) {
      i = past - 1;
    } else if (tail[i] == ';') {
      return false;
    }
  }
  return true;
}

}  // namespace

bool InsertedRows(const wxString& statement, wxString* head, wxArrayString* rows, wxString* table,
                  wxArrayString* columns, const wxString& engine, wxString* tail) {
  rows->clear();
  columns->clear();
  if (tail) tail->clear();
  const SqlQuoting quoting = QuotingOf(engine);
  const wxString sql = WithoutComments(statement, quoting);
  size_t at = 0;
  if (NextWord(sql, &at).CmpNoCase("insert") != 0) return false;
  wxString word = NextWord(sql, &at);
  if (word.CmpNoCase("ignore") == 0 || (word.CmpNoCase("or") == 0 && NextWord(sql, &at).CmpNoCase("ignore") == 0)) {
    word = NextWord(sql, &at);
  }
  if (word.CmpNoCase("into") != 0) return false;
  *table = NextWord(sql, &at);
  wxString schema, name;
  if (!TableNameParts(*table, &schema, &name) || CleanSqlIdentifier(name).Contains(".")) return false;
  while (at < sql.length() && IsBlank(sql[at])) ++at;
  if (at < sql.length() && sql[at] == '(') {
    const size_t end = PastClosingParen(sql, at, quoting);
    if (end == wxString::npos) return false;
    for (wxString column : Clauses(sql.Mid(at + 1, end - at - 2), 0, quoting)) columns->Add(column.Trim(true).Trim(false));
    at = end;
  }
  if (NextWord(sql, &at).CmpNoCase("values") != 0) return false;
  *head = sql.Left(at);
  for (;;) {
    while (at < sql.length() && IsBlank(sql[at])) ++at;
    if (at >= sql.length() || sql[at] != '(') return false;
    const size_t end = PastClosingParen(sql, at, quoting);
    if (end == wxString::npos) return false;
    rows->Add(sql.Mid(at, end - at));
    at = end;
    while (at < sql.length() && IsBlank(sql[at])) ++at;
    if (at < sql.length() && sql[at] == ',') {
      ++at;
      continue;
    }
    wxString rest = sql.Mid(at);
    rest.Trim(true);
    if (rest.EndsWith(";")) rest.RemoveLast().Trim(true);
    if (rest.empty()) return true;
    if (!tail || !IsRowByRowTail(rest, quoting)) return false;
    *tail = " " + rest;
    return true;
  }
}

wxArrayString RowValues(const wxString& row, const wxString& engine) {
  wxArrayString values;
  const wxString inner = row.Mid(1, row.length() >= 2 ? row.length() - 2 : 0);
  for (wxString value : Clauses(inner, 0, QuotingOf(engine))) values.Add(value.Trim(true).Trim(false));
  return values;
}

wxString WorkedOnTable(const wxString& statement) {
  wxString table = ChangedRowsTable(statement);
  wxArrayString columns;
  if (!table.empty() || AlteredColumns(statement, &table, &columns) || MakesIndex(statement, &table)) return table;
  table = CreatedObjectName(statement);
  if (!table.empty()) return table;
  const wxString sql = WithoutComments(statement);
  size_t at = 0;
  const wxString verb = NextWord(sql, &at);
  // LOCK TABLES of one table, as a clean-up locks the table it drops.
  if (verb.CmpNoCase("lock") == 0) {
    const wxString kind = NextWord(sql, &at);
    if (kind.CmpNoCase("tables") != 0 && kind.CmpNoCase("table") != 0) return wxString();
    table = CleanSqlIdentifier(NextWord(sql, &at));
    const wxString mode = NextWord(sql, &at);
    return IsOneOf(mode, {"read", "write"}) && NextWord(sql, &at).empty() ? table : wxString();
  }
  if (verb.CmpNoCase("drop") != 0) return wxString();
  const wxString kind = NextWord(sql, &at);
  if (kind.CmpNoCase("table") != 0 && kind.CmpNoCase("view") != 0) return wxString();
  wxString name = NextWord(sql, &at);
  if (name.CmpNoCase("if") == 0 && NextWord(sql, &at).CmpNoCase("exists") == 0) name = NextWord(sql, &at);
  return CleanSqlIdentifier(name);
}

wxString FirstWord(const wxString& sql) {
  size_t at = PastLeadingComments(sql);
  return NextWord(sql, &at);
}

wxString OnlyTableOf(const wxString& statement, const wxString& engine) {
  const SqlQuoting quoting = QuotingOf(engine);
  // The words outside quoted texts and comments, a name quoted as a word.
  wxArrayString words;
  for (size_t i = 0; i < statement.length();) {
    size_t past = PastComment(statement, i, quoting);
    if (past != i) {
      i = past;
      continue;
    }
    const wxUniChar c = statement[i];
    past = PastQuoted(statement, i, quoting);
    if (past != i) {
      if (c == '"' || c == '`') words.Add(statement.Mid(i, past - i));
      i = past;
    } else if (IsIdentifierChar(c)) {
      for (past = i; past < statement.length() && (IsIdentifierChar(statement[past]) || statement[past] == '.');) {
        ++past;
      }
      words.Add(statement.Mid(i, past - i));
      i = past;
    } else {
      if (c == ',' || c == '(') words.Add(wxString(c));
      ++i;
    }
  }
  for (const wxString& word : words) {
    if (IsOneOf(word, {"join", "union", "references", "intersect", "except"})) return wxString();
  }
  const auto selects = std::count_if(words.begin(), words.end(), [](const wxString& w) { return w.CmpNoCase("select") == 0; });
  if (words.empty() || words[0].CmpNoCase("select") != 0) return selects == 0 ? WorkedOnTable(statement) : wxString();
  if (selects != 1) return wxString();
  // SELECT ... FROM table, and nothing but its clauses after it.
  for (size_t i = 1; i + 1 < words.size(); ++i) {
    if (words[i].CmpNoCase("from") != 0) continue;
    const wxString table = CleanSqlIdentifier(words[i + 1]);
    const bool alone = i + 2 >= words.size() || IsOneOf(words[i + 2], {"where", "limit", "order", "group", "for"});
    return alone && !table.Contains(".") ? table : wxString();
  }
  return wxString();
}

wxString ChangeDescription(const wxString& name, const wxString& sql, int rows) {
  wxString table, column;
  if (AddedColumn(sql, &table, &column)) return wxString::Format(_("kolumna %s.%s"), table, column);
  bool view = false;
  const wxString created = CreatedObjectName(sql, &view);
  if (!created.empty()) return wxString::Format(view ? _("widok %s") : _("tabela %s"), created);
  table = ChangedRowsTable(sql);
  if (!table.empty()) {
    size_t at = 0;
    const wxString verb = NextWord(sql, &at).Lower();
    if (verb == "update") return wxString::Format(_("zmienione wiersze tabeli %s"), table);
    if (verb == "delete") return wxString::Format(_("usunięte wiersze tabeli %s"), table);
    return wxString::Format(rows == 1 ? _("wiersz w tabeli %s") : _("wiersze w tabeli %s"), table);
  }
  return wxString::Format(_("polecenie „%s”"), name);
}
