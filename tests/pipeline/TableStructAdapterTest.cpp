// The statement builder over the schema's table structure.
#include <gtest/gtest.h>

#include "PipelineTestUtil.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/sqlite/SqliteKind.h"
#include "pipeline/SqlCreator.h"
#include "pipeline/TableStructView.h"
#include "schema/TableStruct.h"

namespace qm {
namespace {

// The adapter hands TTableStruct's kinds, database types, formats, NULLIF texts and key to the
// builder. The key emp_id finds EMP_ID, the CLOB kind counts as a LOB, and n.a. matches without
// case.
TEST(TableStructAdapterTest, BuilderReadsKindsFormatsAndKeysFromTheStructure) {
  TTableStruct ts;
  ts.SetKind(&OracleKind());
  ts.SchemaName = "HR";
  ts.TableName = "EMP";
  ts.LoadType = "Update";
  ts.UpdateKey = "emp_id";
  ts.SetSelectedFields({"EMP_ID", "HIRED", "NOTE"});
  ts.SetFieldKind("EMP_ID", TFieldType::ftInteger);
  ts.SetFieldKind("HIRED", TFieldType::ftDateTime);
  ts.SetFieldKind("NOTE", TFieldType::ftOraClob);
  ts.FieldDBTypes.SetValue("HIRED", "DATE");
  ts.DateFormats.SetValue("HIRED", "YYYY-MM-DD");
  ts.NullIfs.SetValue("NOTE", "n.a.");
  TTableStructAdapter view(ts);
  TSqlCreator c;
  c.SetTableStruct(&view);
  EXPECT_EQ(c.GetStatementSql(),
            "update \"HR\".\"EMP\" set \"HIRED\"=to_date(:p_HIRED_0,'YYYY-MM-DD HH24:MI:SS'),\"NOTE\"=:p_NOTE_0\r\n"
            "where \"EMP_ID\"=:p_EMP_ID_0 ");
  EXPECT_TRUE(c.HasLobFields());
  EXPECT_EQ(c.GetFieldClass(1), TFieldClass::Date);
  EXPECT_TRUE(c.IsNullValue(2, "N.A."));
  EXPECT_TRUE(c.HasColumnType("DATE"));
}

// With SQLite and no field kinds, a date format makes a field a date and the NumberFields list
// makes it numeric; any other field stays Other.
TEST(TableStructAdapterTest, WithoutKindsDatesComeFromFormatsAndNumbersFromTheList) {
  TTableStruct ts;
  ts.SetKind(&SqliteKind());
  ts.TableName = "T";
  ts.LoadType = "Append";
  ts.SetSelectedFields({"A", "B", "C"});
  ts.DateFormats.SetValue("A", "yyyy-mm-dd");
  ts.NumberFields.Add("B");
  TTableStructAdapter view(ts);
  TSqlCreator c;
  c.SetTableStruct(&view);
  c.Prepare();
  EXPECT_EQ(c.GetFieldClass(0), TFieldClass::Date);
  EXPECT_EQ(c.GetFieldClass(1), TFieldClass::Numeric);
  EXPECT_EQ(c.GetFieldClass(2), TFieldClass::Other);
  // Numeric kinds handed in by the script writer take precedence.
  c.SetFieldKinds({{"C", TFieldType::ftInteger}});
  // Prepare is run again before reading the classes. Once kinds are handed in, B loses the numeric
  // class it had from the list, and C gains one.
  c.Prepare();
  EXPECT_EQ(c.GetFieldClass(1), TFieldClass::Other);
  EXPECT_EQ(c.GetFieldClass(2), TFieldClass::Numeric);
}

}  // namespace
}  // namespace qm
