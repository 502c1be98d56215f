// Dialect helpers: quoting, qualified names, upsert text, row limits.
#include <gtest/gtest.h>

#include "db/DBHelper.h"
#include "log/Exception.h"
#include "kinds/sqlite/SqliteDBHelper.h"

namespace qm {
namespace {

// A kind that needs a string-to-date function but does not provide one.
class TNeedsDateHelper : public TDBHelper {
 public:
  QM_CLASS_NAME(TNeedsDateHelper)
  bool NeedsStringToDateFunction() const override { return true; }
};

TEST(DBHelper, BaseBehaviour) {
  TDBHelper h;
  EXPECT_EQ(h.QuoteName("My Table"), "My Table");
  EXPECT_EQ(h.QuoteString("O'Neil"), "O''Neil");
  EXPECT_EQ(h.QuoteString("''"), "''''");
  EXPECT_EQ(h.QualifiedName(" ", " T "), "T");
  EXPECT_EQ(h.QualifiedName(" s ", " t "), "s.t");
  EXPECT_EQ(h.GetParamRef("p1", "varchar(10)"), ":p1");
  EXPECT_EQ(h.GetLobParamRef("p1", "blob"), ":p1");
  EXPECT_EQ(h.GetCommitCount(), 1000);
  EXPECT_TRUE(h.UseTransactions());
  EXPECT_EQ(h.GetTestSql(), "");
  EXPECT_EQ(h.AddRowLimit("select 1", 5), "select 1");
  EXPECT_EQ(h.GetBlobTypeName(), "BLOB");
  EXPECT_EQ(h.GetClobTypeName(), "CLOB");

  TNeedsDateHelper n;
  try {
    n.GetStringToDateFunction(TFieldType::ftDate);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Class: TNeedsDateHelper Should implement GetStringToDateFunction");
  }
}

TEST(DBHelper, Sqlite) {
  TSqliteDBHelper h;
  EXPECT_EQ(h.QuoteName("My Table"), "[My Table]");
  // A name with brackets is that name, never a quoted shorter one.
  EXPECT_EQ(h.QuoteName("[pre]"), "\"[pre]\"");
  EXPECT_EQ(h.QualifiedName("main", "[x]"), "[main].\"[x]\"");
  EXPECT_EQ(h.QualifiedName("", " Order Details "), "[Order Details]");
  EXPECT_EQ(h.QualifiedName("main", "t"), "[main].[t]");
  EXPECT_EQ(h.QuoteNames({"a", "b c"}), "[a],[b c]");
  // A closing bracket cannot be quoted with brackets: double quotes instead.
  EXPECT_EQ(h.QuoteName("x] where 1=1 --"), "\"x] where 1=1 --\"");
  EXPECT_EQ(h.QuoteName("a]\"b"), "\"a]\"\"b\"");
  EXPECT_EQ(h.QuoteName("a[b"), "[a[b]");
  EXPECT_EQ(h.QuoteName("[x] integer, [y"), "\"[x] integer, [y\"");
  EXPECT_EQ(h.AddRowLimit("select * from t", 10), "select * from t limit 10");
  // Names that need no quotes: identifiers that are not SQLite's words.
  for (const char* plain : {"items", "_x", "Order_Details2"}) EXPECT_TRUE(h.IsPlainName(plain)) << plain;
  for (const char* quoted : {"order", "SELECT", "Order Details", "1a", "", "a-b"})
    EXPECT_FALSE(h.IsPlainName(quoted)) << quoted;
  EXPECT_FALSE(h.NeedsStringToDateFunction());
  EXPECT_EQ(h.GetStringToDateFunction(TFieldType::ftDateTime), "");
  EXPECT_EQ(h.GetUpsertSql("", "T", {":a", "'x'"}, {"a", "b"}, "a"),
            "INSERT INTO [T] ([a],[b])\r\nVALUES (:a,'x')\r\nON CONFLICT ([a]) DO UPDATE SET [b]=excluded.[b]");
  EXPECT_EQ(h.GetUpsertSql("", "T", {":a", ":b"}, {"a", "b"}, std::vector<std::string>{"a", "b"}),
            "INSERT INTO [T] ([a],[b])\r\nVALUES (:a,:b)\r\nON CONFLICT ([a],[b]) DO NOTHING");
}

}  // namespace
}  // namespace qm
