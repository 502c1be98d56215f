/*
 * Table-driven checks of the SQL text helpers: renaming the object a CREATE statement makes or
 * names after ON, renaming the tables a statement refers to, listing the names in a statement, and
 * removing the foreign keys that point at one table. Each case compares the helper's output with
 * the whole expected text. Quoting, comments, literals and spacing must therefore come through
 * unchanged, apart from the part that is renamed or removed.
 */
#include "schema/SqlText.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Names are replaced where the statement names an object, never inside a
// literal, a comment or another name.
TEST(SqlText, RenamesOnlyTheNamedObjects) {
  // Each case holds a result that is already computed, so every helper runs while the array is
  // built and the loop only compares. The label tells the cases apart in a failure message.
  struct Case {
    const char* what;
    std::string got, expected;
  } cases[] = {
      {"created table", RenameCreatedObject("CREATE TABLE t (a)", "u v", "[u v]"), "CREATE TABLE [u v] (a)"},
      {"same name unchanged", RenameCreatedObject("create table \"t\" (a)", "t", "[t]"), "create table \"t\" (a)"},
      {"if not exists and schema", RenameCreatedObject("create table if not exists main.t(a)", "u", "[u]"),
       "create table if not exists [u](a)"},
      {"virtual table", RenameCreatedObject("CREATE VIRTUAL TABLE docs USING fts5(a)", "d2", "[d2]"),
       "CREATE VIRTUAL TABLE [d2] USING fts5(a)"},
      {"comment before the name",
       RenameCreatedObject("create /* t */ table -- x\n [t] (a)", "u", "[u]"), "create /* t */ table -- x\n [u] (a)"},
      {"index table", RenameOnTable("CREATE INDEX ix ON t (a) WHERE b = 'ON t'", "u", "[u]"),
       "CREATE INDEX ix ON [u] (a) WHERE b = 'ON t'"},
      {"trigger table", RenameOnTable("create trigger tr after update of a, b on `t` begin select 1; end", "u", "[u]"),
       "create trigger tr after update of a, b on [u] begin select 1; end"},
      {"references only",
       RenameTables("create table c (x references p(id), y text default 'p', z references \"P\")",
                    {{"p", "[q]"}}, true),
       "create table c (x references [q](id), y text default 'p', z references [q])"},
      {"the created name stays", RenameTables("create table p (x references p)", {{"p", "[q]"}}, true),
       "create table p (x references [q])"},
      {"view body", RenameTables("create view v as select p.a from p join \"o d\" on 1 -- p", {{"p", "[q]"}, {"o d", "[od]"}}, false),
       "create view v as select [q].a from [q] join [od] on 1 -- p"},
  };
  // The label is streamed into the failure message because the range loop gives no position for
  // the failing case.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(SqlText, NamesOfAStatement) {
  // Keywords count as names too. Quoted and bracketed names lose their quotes ("b c", t), while
  // the literal 'lit' and the trailing comment add nothing.
  EXPECT_EQ(SqlNames("select a, \"b c\" from [t] where x = 'lit' -- note"),
            (std::vector<std::string>{"select", "a", "b c", "from", "t", "where", "x"}));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Every case removes references to Artist. The match ignores case ("artist", main.Artist) but must
// cover the whole name, so ArtistB and genre stay. A removed clause takes its columns, actions,
// MATCH, DEFERRABLE part and leading comma with it.
TEST(SqlText, RemovesOnlyTheForeignKeysToOneTable) {
  struct Case {
    const char* sql;
    const char* expected;
  } cases[] = {
      // a column constraint, with its columns and actions
      {"CREATE TABLE a (id INTEGER, artist INTEGER REFERENCES [Artist] (ArtistId) ON DELETE CASCADE, x TEXT)",
       "CREATE TABLE a (id INTEGER, artist INTEGER, x TEXT)"},
      // a table constraint with its name, and the comma before it
      {"CREATE TABLE a (id INTEGER, artist INTEGER,\n  CONSTRAINT fk_a FOREIGN KEY (artist) REFERENCES \"artist\" (id)"
       " DEFERRABLE INITIALLY DEFERRED)",
       "CREATE TABLE a (id INTEGER, artist INTEGER)"},
      // a schema prefix, MATCH, and another table's key kept
      {"create table a (g int references genre(id), artist int, foreign key (artist) references main.Artist match simple,"
       " check (g > 0))",
       "create table a (g int references genre(id), artist int, check (g > 0))"},
      // the name inside a literal or another table's key is no reference
      {"CREATE TABLE a (note TEXT DEFAULT 'REFERENCES Artist', b INT REFERENCES ArtistB)",
       "CREATE TABLE a (note TEXT DEFAULT 'REFERENCES Artist', b INT REFERENCES ArtistB)"},
  };
  // The statement itself labels a failure, since the cases carry no other name.
  for (const auto& c : cases) EXPECT_EQ(RemoveReferencesTo(c.sql, "Artist"), c.expected) << c.sql;
}

}  // namespace
}  // namespace qm
