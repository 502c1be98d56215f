// Writing edited result rows back: which statements can be edited, how a
// row is found again, and that an update changes exactly one row or nothing.
#include "db/ResultEditor.h"

#include <gtest/gtest.h>

#include <clocale>

#include "db/Messages.h"
#include "kinds/sqlite/SqliteKind.h"
#include "log/Exception.h"
#include "platform/Config.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"
#include "access/UniConnection.h"
#include "access/UniQuery.h"

namespace qm {
namespace {

using TKind = TSelectItem::TKind;

TEST(SelectSource, SimpleStatementsNameTheirTableAndColumns) {
  struct TCase {
    const char* sql;
    const char* schema;
    const char* table;
    std::vector<std::pair<TKind, const char*>> items;
  };
  const TCase cases[] = {
      {"select * from items", "", "items", {{TKind::Star, ""}}},
      {" SELECT id, name AS n, i.qty q, \"Unit Price\" FROM main.items i WHERE qty > 1 ORDER BY name;",
       "main",
       "items",
       {{TKind::Column, "id"}, {TKind::Column, "name"}, {TKind::Column, "qty"}, {TKind::Column, "Unit Price"}}},
      {"select i.*, qty * 2, upper(name), 'a, from b' from items i",
       "",
       "items",
       {{TKind::Star, ""}, {TKind::Expression, ""}, {TKind::Expression, ""}, {TKind::Expression, ""}}},
      {"select count(*) from [Order Details] -- from a, b\n", "", "Order Details", {{TKind::Expression, ""}}},
      {"select id from items where id in (select item from orders group by item) for update", "", "items",
       {{TKind::Column, "id"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sql);
    const TSelectSource s = ParseSelectSource(c.sql);
    ASSERT_TRUE(s.Simple) << s.Reason;
    EXPECT_EQ(s.Schema, c.schema);
    EXPECT_EQ(s.Table, c.table);
    ASSERT_EQ(s.Items.size(), c.items.size());
    for (size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(s.Items[i].Kind, c.items[i].first) << i;
      EXPECT_EQ(s.Items[i].Column, c.items[i].second) << i;
    }
  }
  EXPECT_TRUE(ParseSelectSource("select \"Unit Price\" from items").Items[0].Quoted);
}

TEST(SelectSource, StatementsThatCombineRowsAreNotSimple) {
  for (const char* sql : {
           "select * from items join orders on orders.item = items.id",
           "select * from items, orders",
           "select * from items i left outer join orders o on o.item = i.id",
           "select distinct name from items",
           "select name, count(*) from items group by name",
           "select * from items union select * from old_items",
           "select * from items where qty > 1 minus select * from old_items",
           "with x as (select 1 a) select * from x",
           "select * from (select * from items)",
           "select 1",
           "update items set qty = 1",
           "select * from items where name = 'unterminated",
           "",
       }) {
    SCOPED_TRACE(sql);
    const TSelectSource s = ParseSelectSource(sql);
    EXPECT_FALSE(s.Simple);
    EXPECT_EQ(s.Reason, dbmsg::kResultNotOneTable);
  }
}

class ResultEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file = dir.File("shop.db");
    db = std::make_unique<test::SqliteFile>(file);
    db->Exec(
        "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL, qty INTEGER, price REAL, pic BLOB);"
        "INSERT INTO items VALUES (1, 'bolt', 10, 0.5, x'00'), (2, 'nut', 20, 0.25, NULL), (3, 'gear', NULL, 2, NULL);"
        "CREATE TABLE notes (body TEXT, n INTEGER);"
        "INSERT INTO notes VALUES ('same', 1), ('same', 1), ('other', NULL);");
    conn.SetKind(SqliteKind());
    conn.Database = file;
    conn.Connect();
  }

  // Opens sql and analyses its result as the grid does.
  void Open(const std::string& sql) {
    query.SetConnection(&conn);
    query.SetSQL(sql);
    query.Open();
    std::vector<std::string> names;
    std::vector<TFieldType> types;
    for (int i = 0; i < query.FieldCount(); ++i) {
      names.push_back(query.Fields(i).FieldName());
      types.push_back(query.Fields(i).DataType());
    }
    editor.Analyse(sql, names, types);
  }

  test::ScopedHome home;
  test::TempDir dir;
  std::string file;
  std::unique_ptr<test::SqliteFile> db;
  TUniConnection conn;
  TUniQuery query;
  TResultEditor editor{&conn};
};

TEST_F(ResultEditorTest, AnEditFindsItsRowByTheKeyAndTheOpenResultReadsOn) {
  Open("select id, name, qty, qty * 2, pic from items order by id");
  ASSERT_TRUE(editor.Editable()) << editor.Reason();
  EXPECT_EQ(editor.KeyFields(), std::vector<int>{0});
  EXPECT_TRUE(editor.ColumnEditable(1));
  EXPECT_FALSE(editor.ColumnEditable(3)) << "an expression";
  EXPECT_FALSE(editor.ColumnEditable(4)) << "binary";

  // The first row is read; the grid edits it while its result is open.
  editor.Update({"1", "bolt", "10", "20", "00"}, {{1, "hex bolt"}, {2, "12"}});
  int rows = 1;
  for (query.Next(); !query.Eof(); query.Next()) ++rows;
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(db->Rows("select name, qty, typeof(qty) from items where id = 1"),
            std::vector<std::string>{"hex bolt|12|integer"});
  EXPECT_FALSE(conn.ProviderConnection().TransactionActive());
}

// The desktop runs with the user's locale for numbers; an edited number is
// read the same under every locale: "1.5" is the number 1.5 and "1,5" the
// text it was typed as, also where "," is the decimal separator.
TEST_F(ResultEditorTest, NumbersAreReadTheSameUnderEveryLocale) {
  const bool comma = test::CommaDecimalLocaleAvailable();
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    if (std::string(locale) != "C" && !comma) continue;
    SCOPED_TRACE(locale);
    ASSERT_NE(std::setlocale(LC_NUMERIC, locale), nullptr);
    Open("select id, name, qty, price from items order by id");
    ASSERT_TRUE(editor.Editable()) << editor.Reason();
    editor.Update({"1", "bolt", "10", "0.5"}, {{3, "1.5"}, {2, "+7"}});
    query.Close();
    Open("select id, name, qty, price from items where id = 2");
    editor.Update({"2", "nut", "20", "0.25"}, {{3, "1,5"}});
    query.Close();
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(db->Rows("select price, typeof(price), qty, typeof(qty) from items where id in (1, 2) order by id"),
              (std::vector<std::string>{"1.5|real|7|integer", "1,5|text|20|integer"}));
    db->Exec("update items set price = 0.5, qty = 10 where id = 1; update items set price = 0.25 where id = 2");
  }
  if (!comma) GTEST_SKIP() << "no de_DE.UTF-8 locale and localedef could not make one: checked under C only";
}

TEST_F(ResultEditorTest, WithoutAKeyEveryComparableColumnFindsTheRow) {
  Open("select body, n from notes");
  ASSERT_TRUE(editor.Editable()) << editor.Reason();
  EXPECT_EQ(editor.KeyFields(), (std::vector<int>{0, 1}));
  // A NULL read is compared as NULL.
  editor.Update({"other", std::nullopt}, {{1, "7"}});
  EXPECT_EQ(db->Rows("select n from notes where body = 'other'"), std::vector<std::string>{"7"});
  // Two rows hold the values read: nothing is changed.
  try {
    editor.Update({"same", "1"}, {{0, "changed"}});
    FAIL() << "two rows matched";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("2 rows of notes have"), std::string::npos) << e.what();
  }
  EXPECT_EQ(db->Rows("select count(*) from notes where body = 'same'"), std::vector<std::string>{"2"});
  EXPECT_FALSE(conn.ProviderConnection().TransactionActive());
}

TEST_F(ResultEditorTest, TheRowAddressInTheResultTellsEqualRowsApart) {
  Open("select rowid, body, n from notes order by rowid");
  ASSERT_TRUE(editor.Editable()) << editor.Reason();
  EXPECT_EQ(editor.KeyFields(), std::vector<int>{0});
  EXPECT_FALSE(editor.ColumnEditable(0));
  editor.Update({"2", "same", "1"}, {{1, "second"}});
  EXPECT_EQ(db->Rows("select rowid, body from notes order by rowid"),
            (std::vector<std::string>{"1|same", "2|second", "3|other"}));
}

TEST_F(ResultEditorTest, ARowChangedSinceItWasReadOrARefusedValueChangesNothing) {
  Open("select * from items");
  ASSERT_TRUE(editor.Editable()) << editor.Reason();
  // The key from the result finds the row; a key that is gone finds none.
  try {
    editor.Update({"9", "bolt", "10", "0.5", "00"}, {{1, "x"}});
    FAIL() << "no row has id 9";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), std::string("The record was not saved: no row of items has the values it "
                                                 "was read with (changed or deleted since)."));
  }
  // The engine's own message for a refused value.
  EXPECT_THROW(editor.Update({"2", "nut", "20", "0.25", std::nullopt}, {{1, std::nullopt}}), Exception);
  EXPECT_EQ(db->Rows("select name from items order by id"), (std::vector<std::string>{"bolt", "nut", "gear"}));
  EXPECT_FALSE(conn.ProviderConnection().TransactionActive());
}

// Deleting a row follows the same rule: exactly one row, or nothing.
TEST_F(ResultEditorTest, ADeleteRemovesExactlyOneRowOrNothing) {
  Open("select body, n from notes");
  ASSERT_TRUE(editor.Editable()) << editor.Reason();
  try {
    editor.Delete({"same", "1"});
    FAIL() << "two rows matched";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "The record was not deleted: 2 rows of notes have the values it was read "
                                     "with; add the table's key to the query.");
  }
  editor.Delete({"other", std::nullopt});  // a NULL read is compared as NULL
  EXPECT_EQ(db->Rows("select body, n from notes order by rowid"), (std::vector<std::string>{"same|1", "same|1"}));
  query.Close();
  Open("select id, name from items");
  editor.Delete({"2", "nut"});
  try {
    editor.Delete({"2", "nut"});
    FAIL() << "gone already";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "The record was not deleted: no row of items has the values it was read "
                                     "with (changed or deleted since).");
  }
  EXPECT_EQ(db->Rows("select id from items order by id"), (std::vector<std::string>{"1", "3"}));
  EXPECT_FALSE(conn.ProviderConnection().TransactionActive());
}

// Inserting a row: the values entered go in, the table's defaults and the
// key it gives fill the rest, and the row comes back as the table holds it.
// Exactly one row is added, or nothing.
TEST_F(ResultEditorTest, AnInsertAddsOneRowAndReadsItBackAsTheTableHoldsIt) {
  db->Exec("CREATE TABLE parts (no TEXT PRIMARY KEY, label TEXT DEFAULT 'new', qty INTEGER NOT NULL DEFAULT 0) "
           "WITHOUT ROWID;");
  Open("select id, name, qty, qty * 2, pic from items order by id");
  ASSERT_TRUE(editor.Editable()) << editor.Reason();
  // No key given: the key the table gave it finds the row.
  auto row = editor.Insert({{1, "washer"}, {2, "7"}});
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(*row, (std::vector<TCellValue>{"4", "washer", "7", std::nullopt, std::nullopt}));
  EXPECT_EQ(db->Rows("select id, name, qty, typeof(qty) from items where id = 4"),
            std::vector<std::string>{"4|washer|7|integer"});
  // The key given finds it; the last value of a column counts.
  row = editor.Insert({{0, "10"}, {1, "spring"}, {1, "coil"}});
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ((*row)[0], TCellValue("10"));
  EXPECT_EQ((*row)[1], TCellValue("coil"));
  EXPECT_FALSE(conn.ProviderConnection().TransactionActive());
  query.Close();

  // A table without row addresses: found by its key; defaults filled in.
  Open("select no, label, qty from parts");
  ASSERT_TRUE(editor.Editable()) << editor.Reason();
  row = editor.Insert({{0, "P-1"}});
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(*row, (std::vector<TCellValue>{"P-1", "new", "0"}));
  query.Close();

  // Keyed by the row address in the result: it comes back with the new one.
  Open("select rowid, body, n from notes order by rowid");
  ASSERT_TRUE(editor.Editable()) << editor.Reason();
  row = editor.Insert({{1, "fresh"}});
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(*row, (std::vector<TCellValue>{"4", "fresh", std::nullopt}));
  query.Close();

  // Refused by the table (NOT NULL), a key taken, or no value: nothing added.
  Open("select id, name from items");
  EXPECT_THROW(editor.Insert({{0, "20"}}), Exception);
  EXPECT_THROW(editor.Insert({{0, "1"}, {1, "twice"}}), Exception);
  try {
    editor.Insert({});
    FAIL() << "nothing entered";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), dbmsg::kInsertNoValues);
  }
  EXPECT_EQ(db->Rows("select count(*) from items"), std::vector<std::string>{"5"});
  EXPECT_FALSE(conn.ProviderConnection().TransactionActive());
}

// A view that takes inserts through a trigger adds no row of its own: the
// rule holds and the trigger's work is undone.
TEST_F(ResultEditorTest, AnInsertThatAddsNoRowOfItsOwnIsUndone) {
  db->Exec("CREATE VIEW twice AS SELECT body, n FROM notes;"
           "CREATE TRIGGER twice_ins INSTEAD OF INSERT ON twice BEGIN "
           "INSERT INTO notes VALUES (new.body, new.n); INSERT INTO notes VALUES (new.body, new.n); END;");
  Open("select body, n from twice");
  ASSERT_TRUE(editor.Editable()) << editor.Reason();
  try {
    editor.Insert({{0, "x"}, {1, "1"}});
    FAIL() << "the view adds no row itself";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "The record was not inserted: no row was added to twice.");
  }
  EXPECT_EQ(db->Rows("select count(*) from notes"), std::vector<std::string>{"3"});
  EXPECT_FALSE(conn.ProviderConnection().TransactionActive());
}

TEST_F(ResultEditorTest, InsideTheUsersTransactionTheEditWaitsForItsEnd) {
  conn.ExecSQL("BEGIN");
  Open("select id, name from items");
  editor.Update({"3", "gear"}, {{1, "cog"}});
  EXPECT_TRUE(conn.ProviderConnection().TransactionActive());
  query.Close();
  conn.ExecSQL("ROLLBACK");
  EXPECT_EQ(db->Rows("select name from items where id = 3"), std::vector<std::string>{"gear"});
}

TEST_F(ResultEditorTest, ResultsThatCannotBeEditedSayWhy) {
  Open("select i.id, n.body from items i join notes n on n.n = i.id");
  EXPECT_FALSE(editor.Editable());
  EXPECT_EQ(editor.Reason(), dbmsg::kResultNotOneTable);
  query.Close();
  Open("select qty + 1, upper(name) from items");
  EXPECT_FALSE(editor.Editable());
  EXPECT_NE(editor.Reason().find("no column of it"), std::string::npos) << editor.Reason();
  query.Close();
  Open("select pic from items");
  EXPECT_FALSE(editor.Editable());
  EXPECT_THROW(editor.Update({"00"}, {{0, "01"}}), Exception);
}

}  // namespace
}  // namespace qm
