// What the editor reads from typed SQL: the statement under the cursor
// (blocks and triggers as one statement), the table of an alias, DDL.
#include <gtest/gtest.h>

#include <string>

#include "ui/SqlEditorText.h"

namespace qm {
namespace {

using sqltext::TStatementRule;

// The statement under the first "|" of marked (the mark removed).
std::string At(std::string marked, TStatementRule rule) {
  const size_t pos = marked.find('|');
  if (pos != std::string::npos) marked.erase(pos, 1);
  const auto [first, last] = sqltext::StatementAt(marked, pos == std::string::npos ? marked.size() : pos, rule);
  return marked.substr(first, last - first);
}

TEST(SqlEditorText, TheStatementUnderTheCursor) {
  const auto Sqlite = TStatementRule::Semicolon;
  const auto Oracle = TStatementRule::SlashBlocks;
  struct TCase {
    TStatementRule rule;
    const char* text;
    const char* statement;
  } cases[] = {
      // Plain statements end at ";" outside quotes and comments, for both.
      {Sqlite, "|select 1; select 2", "select 1"},
      {Sqlite, "select 1;| select 2", "select 1"},
      {Sqlite, "select 1; |select 2", "select 2"},
      {Sqlite, "select ';' -- ;\n from t;|\n\n", "select ';' -- ;\n from t"},
      {Sqlite, "select 1;\n/* ; */ upd|ate t set a = 1", "/* ; */ update t set a = 1"},
      {Oracle, "select 1 from dual; sel|ect 2 from dual;", "select 2 from dual"},
      {Sqlite, "  ;|  ", ""},
      // An SQLite trigger is one statement, whatever its body holds.
      {Sqlite,
       "create table t(a);\ncreate trigger tr after insert on t begin\n  insert into log values (new.a);\n"
       "  upd|ate c set n = n + 1;\nend;\nselect 1;",
       "create trigger tr after insert on t begin\n  insert into log values (new.a);\n"
       "  update c set n = n + 1;\nend"},
      {Sqlite,
       "CREATE TEMP TRIGGER tr BEFORE DELETE ON t WHEN old.a = CASE WHEN 1 THEN 2 END BEGIN\n"
       "  SELECT CASE WHEN old.a > 1 THEN RAISE(ABORT, 'no;') END;\n  DELETE FROM u;\nEND;|\nselect 2;",
       "CREATE TEMP TRIGGER tr BEFORE DELETE ON t WHEN old.a = CASE WHEN 1 THEN 2 END BEGIN\n"
       "  SELECT CASE WHEN old.a > 1 THEN RAISE(ABORT, 'no;') END;\n  DELETE FROM u;\nEND"},
      {Sqlite, "create trigger tr after insert on t begin select 1; end;\nsel|ect 2;", "select 2"},
      // SQLite's BEGIN is a transaction, not a block.
      {Sqlite, "begin;\ninsert into t values (1);|\ncommit;", "insert into t values (1)"},
      // Oracle blocks run to a line holding only "/" and keep their END;.
      {Oracle, "begin\n  null;\n  dbms_output.put_line('x');|\nend;\n/\nselect 1 from dual;",
       "begin\n  null;\n  dbms_output.put_line('x');\nend;"},
      {Oracle, "declare\n  n number;\nbegin\n  n := 1;\nend;\n  /  \nsel|ect 2 from dual", "select 2 from dual"},
      {Oracle,
       "create or replace procedure p as\nbegin\n  update t set a = 1;|\n  commit;\nend p;\n/\n",
       "create or replace procedure p as\nbegin\n  update t set a = 1;\n  commit;\nend p;"},
      {Oracle, "CREATE OR REPLACE PACKAGE BODY pk AS\n  PROCEDURE q IS BEGIN NULL; END;\nEND pk;\n/|\n",
       "CREATE OR REPLACE PACKAGE BODY pk AS\n  PROCEDURE q IS BEGIN NULL; END;\nEND pk;"},
      {Oracle, "create editionable function f return number is begin return 1; end;\n/\n\n|",
       "create editionable function f return number is begin return 1; end;"},
      {Oracle, "create or replace trigger tr before insert on t for each row\nbegin :new.a := 1; end;|",
       "create or replace trigger tr before insert on t for each row\nbegin :new.a := 1; end;"},
      {Oracle, "create type body ty as member function f return number is begin return 1; end; end;\n/\nx|",
       "x"},
      // A "/" inside a line or a comment ends nothing; a "/" line ends a
      // plain statement too.
      {Oracle, "begin x := 4 / 2;\n/* \n/\n */ nu|ll; end;", "begin x := 4 / 2;\n/* \n/\n */ null; end;"},
      {Oracle, "select 1 from dual\n/\nsel|ect 2 from dual\n/", "select 2 from dual"},
      // A table named begin is no block; the block rule is Oracle's only.
      {Oracle, "create table begin_t(a number);| select 1 from dual;", "create table begin_t(a number)"},
      {Sqlite, "create procedure p as begin x; end;|", "end"},
  };
  for (const TCase& c : cases) EXPECT_EQ(At(c.text, c.rule), c.statement) << c.text;
}

TEST(SqlEditorText, TheTableAnAliasStandsFor) {
  struct TCase {
    const char* statement;
    const char* alias;
    const char* table;
  } cases[] = {
      {"select a. from items a", "a", "items"},
      {"select A.name from ITEMS a", "a", "ITEMS"},
      {"select a.x from items as a where a.id = 1", "a", "items"},
      {"select a.x, b.y from items a join \"Order Lines\" b on b.item_id = a.id", "b", "Order Lines"},
      {"select * from shop.items i left outer join shop.lines l using (id)", "l", "lines"},
      {"select * from items i, lines l, \"weird \"\"x\"\"\" w where", "w", "weird \"x\""},
      {"select items. from items", "items", "items"},
      {"select * from items where", "where", ""},
      {"select * from (select 1 from items) s", "s", ""},
      {"select * from (select * from items) s, lines l", "l", "lines"},
      {"select * from items i", "x", ""},
      {"select * from items i -- from other o\n", "o", ""},
      {"select * from [My Items] m", "m", "My Items"},
      {"update items u set u.", "u", "items"},
      {"select * from items join lines on 1 = 1", "lines", "lines"},
  };
  for (const TCase& c : cases) EXPECT_EQ(sqltext::TableForAlias(c.statement, c.alias), c.table) << c.statement;
}

TEST(SqlEditorText, StatementsThatChangeTheSchema) {
  for (const char* s : {"create table t(a)", "  DROP VIEW v", "-- note\n/* x */ alter table t add b", "rename a to b"})
    EXPECT_TRUE(sqltext::ChangesSchema(s)) << s;
  for (const char* s : {"select 'create'", "insert into created values (1)", "", "-- create table x"})
    EXPECT_FALSE(sqltext::ChangesSchema(s)) << s;
}

}  // namespace
}  // namespace qm
