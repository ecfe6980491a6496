#include "dbsetup/script_statements.h"

#include <gtest/gtest.h>

namespace {

// The object a script statement creates, and where a table's column list ends, so
// that a table option goes after it and nowhere inside a default or a type.
TEST(CreatedObjectName, FindsTheTableOrViewAndTheEndOfTheColumnList) {
  const wxString table = "CREATE TABLE IF NOT EXISTS `firma` (a VARCHAR(5) DEFAULT ')(', b INT) ENGINE=InnoDB";
  bool view = true;
  size_t end = 0;
  EXPECT_EQ(CreatedObjectName(table, &view, &end), "firma");
  EXPECT_FALSE(view);
  EXPECT_EQ(table.Mid(end), " ENGINE=InnoDB");
  EXPECT_EQ(CreatedObjectName("create or replace view v_lista as select 1", &view), "v_lista");
  EXPECT_TRUE(view);
  for (const char* other : {"CREATE TEMPORARY TABLE t (a INT)", "CREATE INDEX i ON t(a)", "ALTER TABLE t ADD c INT",
                            "CREATE TABLE inna.t (a INT)"}) {
    EXPECT_EQ(CreatedObjectName(other), "") << other;
  }
  // Its columns, which tell the program's table from another of its name.
  EXPECT_EQ(wxJoin(CreatedTableColumns("CREATE TABLE `f` (`a` CHAR(5) DEFAULT ')(', b INT, CONSTRAINT k PRIMARY "
                                       "KEY (a, b)) ENGINE=InnoDB"),
                   ' '),
            "a b");
  EXPECT_EQ(wxJoin(CreatedTableColumns("create table t(\"x,y\" numeric(5,2), primary key(x))"), ' '), "x,y");
  // A backslash is an ordinary character of a text, as the program's sessions read it;
  // a doubled quote stays inside.
  EXPECT_EQ(wxJoin(CreatedTableColumns("CREATE TABLE t (a VARCHAR(9) DEFAULT 'C:\\', b INT)"), ' '), "a b");
  EXPECT_EQ(wxJoin(CreatedTableColumns("CREATE TABLE t (a VARCHAR(9) DEFAULT 'x'',(y', b INT)"), ' '), "a b");
  EXPECT_TRUE(CreatedTableColumns("create view v as select 1 as x").empty());
  // Comments before it hide neither the table nor its columns.
  const wxString commented = "-- tabela (modulu)\n/* z_tab */ CREATE TABLE z_tab (id INT, b INT)";
  EXPECT_EQ(CreatedObjectName(commented), "z_tab");
  EXPECT_EQ(wxJoin(CreatedTableColumns(commented), ' '), "id b");
}

// A table or view missing before the run is made by a plain CREATE, so one another
// session made meanwhile fails the run; utf8mb4 only where the table names neither a
// character set nor a collation.
TEST(GuardedCreate, MakesOnlyWhatIsNewAndKeepsTheTablesOwnCollation) {
  const wxString utf8 = " DEFAULT CHARSET=utf8mb4";
  const struct {
    const char* sql;
    bool fresh;
    const char* runs;
  } rows[] = {
      {"CREATE TABLE IF NOT EXISTS t (a INT)", true, "CREATE TABLE t (a INT) DEFAULT CHARSET=utf8mb4"},
      {"CREATE TABLE IF NOT EXISTS t (a INT)", false, "CREATE TABLE IF NOT EXISTS t (a INT) DEFAULT CHARSET=utf8mb4"},
      {"create or replace view v as select 1", true, "create view v as select 1"},
      {"CREATE OR REPLACE VIEW v AS SELECT 1", false, "CREATE OR REPLACE VIEW v AS SELECT 1"},
      {"CREATE TABLE m (k CHAR(2)) COLLATE latin1_general_ci", false,
       "CREATE TABLE m (k CHAR(2)) COLLATE latin1_general_ci"},
      {"CREATE TABLE m (k CHAR(2)) ENGINE=InnoDB DEFAULT COLLATE=latin1_bin", true,
       "CREATE TABLE m (k CHAR(2)) ENGINE=InnoDB DEFAULT COLLATE=latin1_bin"},
  };
  for (const auto& row : rows) EXPECT_EQ(GuardedCreate(row.sql, row.fresh, utf8).ToStdString(), row.runs) << row.sql;
}

// Where a create runs a statement (its structure first, its rows in one transaction
// after it) and what a failed upgrade says of it: by what the statement does.
TEST(StatementEffect, TellsStructureRowsAndReadsWithTheTableWhoseRowsChange) {
  const struct {
    const char* sql;
    StatementEffect effect;
    const char* rowsOf;
  } rows[] = {{"CREATE TABLE t (a INT)", StatementEffect::Structure, ""},
              {"  alter table t add b int", StatementEffect::Structure, ""},
              {"PRAGMA foreign_keys=ON", StatementEffect::Structure, ""},
              {"TRUNCATE t", StatementEffect::Structure, ""},
              {"INSERT OR IGNORE INTO `t` (a) VALUES (1)", StatementEffect::Rows, "t"},
              {"replace into baza_modul(modul) values('x')", StatementEffect::Rows, "baza_modul"},
              {"UPDATE baza SET wersja=1", StatementEffect::Rows, "baza"},
              {"delete from z where 1=1", StatementEffect::Rows, "z"},
              {"insert into inny.t values(1)", StatementEffect::Rows, ""},
              {"nonsense", StatementEffect::Rows, ""},
              {"select 1", StatementEffect::Nothing, ""},
              {"SET NAMES utf8mb4", StatementEffect::Nothing, ""}};
  for (const auto& row : rows) {
    EXPECT_EQ(EffectOf(row.sql), row.effect) << row.sql;
    EXPECT_EQ(ChangedRowsTable(row.sql), row.rowsOf) << row.sql;
  }
}

// The columns an ALTER TABLE touches, which a table the program made may then lack
// or have more of, whatever form the statement takes.
TEST(AlteredColumns, ReadsEveryClauseInEveryForm) {
  const struct {
    const char* sql;
    const char* columns;
    bool onlyAdds;
  } rows[] = {{"ALTER TABLE z ADD COLUMN a INT, ADD COLUMN b INT", "a b", true},
              {"ALTER TABLE z ADD a INT, b INT", "a b", true},
              {"ALTER TABLE z ADD (a INT, b VARCHAR(5))", "a b", true},
              {"alter table z add column if not exists `a` int", "a", true},
              {"ALTER TABLE z ADD CONSTRAINT k UNIQUE (a)", "", true},
              {"ALTER TABLE ONLY z DROP COLUMN IF EXISTS stara;", "stara", false},
              {"ALTER TABLE z DROP IF EXISTS stara", "stara", false},
              {"ALTER TABLE z DROP COLUMN a, b", "a b", false},
              {"ALTER TABLE z CHANGE COLUMN a b INT", "a b", false},
              {"ALTER TABLE z RENAME COLUMN a TO b -- , DROP c", "a b", false},
              {"ALTER TABLE z RENAME TO y", "", false},
              {"ALTER TABLE z MODIFY a BIGINT /* , DROP c */", "a", false}};
  for (const auto& row : rows) {
    wxString table;
    wxArrayString columns;
    bool onlyAdds = false;
    ASSERT_TRUE(AlteredColumns(row.sql, &table, &columns, &onlyAdds)) << row.sql;
    EXPECT_EQ(table, "z") << row.sql;
    EXPECT_EQ(wxJoin(columns, ' '), row.columns) << row.sql;
    EXPECT_EQ(onlyAdds, row.onlyAdds) << row.sql;
  }
}

// A completion writes an INSERT's rows one by one: a plain one, an INSERT IGNORE or
// OR IGNORE, its table named with its schema or not, each row and value whole
// whatever its quotes and parentheses hold, a clause after the rows that acts on each
// row alone kept for every write; what a statement works on names the table its wait
// is for.
TEST(InsertedRows, SplitsAPlainInsertIntoItsRowsAndValues) {
  const struct {
    const char* sql;
    bool split;
    const char* head;
    const char* rows;  // each row's values joined by "|", rows by " / "
    const char* tail;
  } rows[] = {
      {"INSERT INTO z (a, b) VALUES (1, 'x, (y)'), (2,f(3, 4));", true, "INSERT INTO z (a, b) VALUES",
       "1|'x, (y)' / 2|f(3, 4)", ""},
      {"insert into `z` values ('it''s'),(NULL) -- (3)", true, "insert into `z` values", "'it''s' / NULL", ""},
      {"INSERT IGNORE INTO `db`.`z` (a) VALUES (1), (2)", true, "INSERT IGNORE INTO `db`.`z` (a) VALUES", "1 / 2", ""},
      {"INSERT OR IGNORE INTO main.z VALUES (1)", true, "INSERT OR IGNORE INTO main.z VALUES", "1", ""},
      {"INSERT INTO z (a) VALUES (1), (2) ON CONFLICT (a) DO UPDATE SET b = ';';", true, "INSERT INTO z (a) VALUES",
       "1 / 2", " ON CONFLICT (a) DO UPDATE SET b = ';'"},
      {"INSERT INTO z VALUES (1) ON CONFLICT DO NOTHING; DELETE FROM z", false, "", "", ""},
      {"INSERT INTO z VALUES (1), (2) LIMIT 1", false, "", "", ""},
      {"INSERT INTO z (a) SELECT a FROM y", false, "", "", ""},
  };
  for (const auto& row : rows) {
    wxString head, table, tail;
    wxArrayString values, columns;
    ASSERT_EQ(InsertedRows(row.sql, &head, &values, &table, &columns, "MySQL", &tail), row.split) << row.sql;
    if (!row.split) continue;
    EXPECT_EQ(head, row.head);
    EXPECT_EQ(tail, row.tail);
    wxString told;
    for (const wxString& each : values) told += (told.empty() ? "" : " / ") + wxJoin(RowValues(each), '|', '\0');
    EXPECT_EQ(told, row.rows) << row.sql;
  }
  wxString schema;
  EXPECT_EQ(ChangedRowsTable("INSERT IGNORE INTO `db`.z_q VALUES (1)", &schema) + " " + schema, "z_q `db`");
  // Each value read as the session reads it: a backslash ordinary in a plain text,
  // PostgreSQL's escape and dollar-quoted texts whole.
  const struct {
    const char* engine;
    const char* sql;
    const char* rows;
  } quoted[] = {{"MySQL", "INSERT INTO z VALUES ('A', 'C:\\'), ('B', 'd')", "'A'|'C:\\' / 'B'|'d'"},
                {"PostgreSQL", "INSERT INTO z VALUES ('C:\\', 1), (E'x\\'), (', 2)", "'C:\\'|1 / E'x\\'), ('|2"},
                {"PostgreSQL", "INSERT INTO z VALUES ($$a), (b$$, 1), ($t$'$t$, 2)", "$$a), (b$$|1 / $t$'$t$|2"}};
  for (const auto& row : quoted) {
    wxString head, table;
    wxArrayString values, columns;
    ASSERT_TRUE(InsertedRows(row.sql, &head, &values, &table, &columns, row.engine)) << row.sql;
    wxString told;
    for (const wxString& each : values) {
      told += (told.empty() ? "" : " / ") + wxJoin(RowValues(each, row.engine), '|', '\0');
    }
    EXPECT_EQ(told, row.rows) << row.sql;
  }
  EXPECT_EQ(WorkedOnTable("ALTER TABLE z_tab ADD COLUMN b INT"), "z_tab");
  EXPECT_EQ(WorkedOnTable("CREATE UNIQUE INDEX i ON z_tab (a)"), "z_tab");
  EXPECT_EQ(WorkedOnTable("DROP TABLE IF EXISTS `z_tab`"), "z_tab");
  EXPECT_EQ(WorkedOnTable("update z_tab set a=1"), "z_tab");
  EXPECT_EQ(WorkedOnTable("select 1"), "");
  // The index or trigger a statement makes, and its table; none where it replaces one.
  const struct {
    const char* sql;
    const char* made;  // "name on table", or ""
  } made[] = {{"CREATE UNIQUE INDEX IF NOT EXISTS ix ON ONLY z (a)", "ix on z"},
              {"CREATE INDEX ix USING BTREE ON `z` (a)", "ix on z"},
              {"CREATE DEFINER=`u`@`h` TRIGGER t AFTER UPDATE OF a, b ON z FOR EACH ROW SET @x = 1", "t on z"},
              {"CREATE OR REPLACE TRIGGER t AFTER INSERT ON z FOR EACH ROW SET @x = 1", ""},
              {"CREATE INDEX ON z (a)", ""}};
  for (const auto& row : made) {
    bool trigger = false;
    wxString table;
    const wxString name = CreatedIndexOrTrigger(row.sql, &trigger, &table);
    EXPECT_EQ(name.empty() ? wxString() : name + " on " + table, row.made) << row.sql;
  }
  // A wait for a table's definition is told only where the statement names no other.
  EXPECT_EQ(OnlyTableOf("select count(*) from z_b where a IS 'x, join'", "MySQL"), "z_b");
  EXPECT_EQ(OnlyTableOf("ALTER TABLE z_b ADD COLUMN c INT -- join", "MySQL"), "z_b");
  EXPECT_EQ(OnlyTableOf("LOCK TABLES `z_b` WRITE", "MySQL"), "z_b");
  EXPECT_EQ(OnlyTableOf("LOCK TABLES z_a READ, z_b WRITE", "MySQL"), "");
  for (const char* several : {"select a from z_a join z_b on 1=1", "select a from z_a, z_b",
                              "insert into z_a select a from z_b", "ALTER TABLE z_a ADD FOREIGN KEY (a) REFERENCES z_b(a)",
                              "select a from z_a where a in (select a from z_b)"}) {
    EXPECT_EQ(OnlyTableOf(several, "MySQL"), "") << several;
  }
}

// A text of several statements is run one statement at a time: split at each ";"
// that ends one, never inside a text, a comment, parentheses or a body.
TEST(SplitStatements, EndsAStatementOnlyWhereTheSessionWould) {
  const struct {
    const char* engine;
    const char* sql;
    const char* statements;  // joined by " | "
  } rows[] = {
      {"MySQL", "INSERT INTO z_a (id) VALUES (1); INSERT INTO z_b (id) VALUES (1)",
       "INSERT INTO z_a (id) VALUES (1) | INSERT INTO z_b (id) VALUES (1)"},
      {"MySQL", "ALTER TABLE a ADD c INT;\n-- b; c\nALTER TABLE b ADD c INT; # x;\n",
       "ALTER TABLE a ADD c INT | -- b; c\nALTER TABLE b ADD c INT"},
      {"MySQL", "INSERT INTO t VALUES ('C:\\'); INSERT INTO t VALUES (';')",
       "INSERT INTO t VALUES ('C:\\') | INSERT INTO t VALUES (';')"},
      {"PostgreSQL", "INSERT INTO t VALUES (E'\\';'); SELECT 1", "INSERT INTO t VALUES (E'\\';') | SELECT 1"},
      {"PostgreSQL", "CREATE FUNCTION f() RETURNS int AS $f$ BEGIN RETURN 1; END $f$ LANGUAGE plpgsql; SELECT f()",
       "CREATE FUNCTION f() RETURNS int AS $f$ BEGIN RETURN 1; END $f$ LANGUAGE plpgsql | SELECT f()"},
      {"PostgreSQL", "/* a; /* b; */ c; */ SELECT 1; SELECT 2", "/* a; /* b; */ c; */ SELECT 1 | SELECT 2"},
      {"MySQL",
       "CREATE TRIGGER t BEFORE INSERT ON z FOR EACH ROW BEGIN IF NEW.a IS NULL THEN SET NEW.a = CASE WHEN 1 THEN 2 "
       "END; END IF; SET NEW.b = 1; END; INSERT INTO z VALUES (1)",
       "CREATE TRIGGER t BEFORE INSERT ON z FOR EACH ROW BEGIN IF NEW.a IS NULL THEN SET NEW.a = CASE WHEN 1 THEN 2 "
       "END; END IF; SET NEW.b = 1; END | INSERT INTO z VALUES (1)"},
      {"SQLite", "CREATE TRIGGER t AFTER INSERT ON z BEGIN UPDATE y SET a = 1; DELETE FROM x; END; SELECT 1",
       "CREATE TRIGGER t AFTER INSERT ON z BEGIN UPDATE y SET a = 1; DELETE FROM x; END | SELECT 1"},
      {"SQL Server",
       "IF OBJECT_ID('x') IS NULL BEGIN CREATE TABLE [x;y] (a INT); INSERT INTO x VALUES (1); END; SELECT 1",
       "IF OBJECT_ID('x') IS NULL BEGIN CREATE TABLE [x;y] (a INT); INSERT INTO x VALUES (1); END | SELECT 1"},
      {"SQL Server", "BEGIN TRANSACTION; SELECT 1", "BEGIN TRANSACTION | SELECT 1"},
      {"SQL Server", "ALTER TABLE t DISABLE TRIGGER ALL; ALTER TABLE t ADD x INT",
       "ALTER TABLE t DISABLE TRIGGER ALL | ALTER TABLE t ADD x INT"},
      {"SQL Server", "IF 1=1 BEGIN SELECT 1 END IF 2=2 BEGIN SELECT 2 END; CREATE VIEW v AS SELECT 1",
       "IF 1=1 BEGIN SELECT 1 END IF 2=2 BEGIN SELECT 2 END | CREATE VIEW v AS SELECT 1"},
      {"MySQL", "CREATE TABLE event (id INT); CREATE INDEX event_id ON event (id)",
       "CREATE TABLE event (id INT) | CREATE INDEX event_id ON event (id)"},
      {"SQL Server", "CREATE TRIGGER t ON z AFTER INSERT AS UPDATE z SET a = 1; UPDATE y SET b = 2",
       "CREATE TRIGGER t ON z AFTER INSERT AS UPDATE z SET a = 1; UPDATE y SET b = 2"},
      {"MySQL", "INSERT INTO t VALUES (1); /*!40101 INSERT INTO t VALUES (2) */",
       "INSERT INTO t VALUES (1) | /*!40101 INSERT INTO t VALUES (2) */"},
      {"SQLite", "INSERT INTO t VALUES (1);", "INSERT INTO t VALUES (1);"},
      {"SQLite", "INSERT INTO t VALUES (1); -- done", "INSERT INTO t VALUES (1); -- done"},
  };
  for (const auto& row : rows) {
    wxString expected = row.statements;
    expected.Replace(" | ", "|");
    EXPECT_EQ(wxJoin(SplitStatements(row.sql, row.engine), '|', '\0'), expected) << row.sql;
  }
}

}  // namespace
