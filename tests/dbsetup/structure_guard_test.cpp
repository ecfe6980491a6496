#include "dbsetup/structure_guard.h"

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
}

}  // namespace
