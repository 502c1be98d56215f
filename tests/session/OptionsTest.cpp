// Keys, read defaults, fallbacks and legacy forms of the options objects.
#include <gtest/gtest.h>

#include "platform/Config.h"
#include "session/DataConvertModel.h"
#include "session/Messages.h"
#include "SessionTestUtil.h"

namespace qm {
namespace {

using test::Crlf;

// Each test gets its own home and temp directory; Write stores text under a name in that
// directory, "s.uld" by default, and returns the path, so a second Write with the same name
// replaces what the earlier load read.
class OptionsFile : public ::testing::Test {
 protected:
  std::string Write(const std::string& text, const std::string& name = "s.uld") {
    const std::string f = dir_.File(name);
    test::WriteFileBytes(f, text);
    return f;
  }
  test::ScopedHome home_;
  test::TempDir dir_;
};

// ---------------------------------------------------------------- text rules

TEST(SessionText, ListSplittingKeepsTrailingEmptyEntry) {
  // A trailing separator gives one empty last entry, blanks around the whole text are trimmed ("
  // a|b  " gives "a" and "b"), and an empty entry between two separators is kept.
  EXPECT_EQ(SplitSessionList("a|", '|'), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(SplitSessionList("  a|b  ", '|'), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SplitSessionList("a||b", '|'), (std::vector<std::string>{"a", "", "b"}));
}

TEST(SessionText, CommaTextRoundTripsAwkwardNames) {
  // Each name needs different handling: a blank, a comma, quotes, an empty name and a tab.
  const std::vector<std::string> names = {"orders", "order items", "a,b", "say \"hi\"", "", "tab\there"};
  const std::string text = ToCommaText(names);
  // Plain names stay bare; the others are quoted with inner quotes doubled, so say "hi" becomes
  // "say ""hi""", and the empty name is nothing between two commas.
  EXPECT_EQ(text, "orders,\"order items\",\"a,b\",\"say \"\"hi\"\"\",,\"tab\there\"");
  EXPECT_EQ(FromCommaText(text), names);
  // Blanks outside quotes separate items too; a trailing comma adds an empty item.
  EXPECT_EQ(FromCommaText("a b, c,"), (std::vector<std::string>{"a", "b", "c", ""}));
  // Empty text gives no items at all, not one empty item.
  EXPECT_TRUE(FromCommaText("").empty());
}

// ParseBoolText accepts "-1" and "1" as true, "0" as false and TRUE or false in any case; for any
// other text, such as "yes" or "", it sets ok to false and returns false.
TEST(SessionText, BooleanTexts) {
  struct Case {
    const char* text;
    bool value, ok;
  } cases[] = {{"-1", true, true}, {"1", true, true}, {"0", false, true}, {"TRUE", true, true},
               {"false", false, true}, {"yes", false, false}, {"", false, false}};
  for (const auto& c : cases) {
    bool ok = false;
    EXPECT_EQ(ParseBoolText(c.text, &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

// ---------------------------------------------------------------- source

TEST_F(OptionsFile, SourceColumnsAreOneBasedInTheFile) {
  TTableSourceOptions o;
  o.LoadFromFile(Write("[Load]\r\nColumns=1|3\r\nSelectedColumnNames=a|c\r\n"), "Load");
  EXPECT_EQ(o.SelectedPositions, (std::vector<int>{0, 2}));
  EXPECT_EQ(o.SelectedNames, (std::vector<std::string>{"a", "c"}));
  EXPECT_FALSE(o.MapColumns);

  // Missing or empty list keys keep what the object held.
  o.LoadFromFile(Write("[Load]\r\nColumns=\r\n"), "Load");
  EXPECT_EQ(o.SelectedPositions, (std::vector<int>{0, 2}));

  // A position that is not a number throws, and the message names the bad token ("x"), not the
  // whole list.
  try {
    o.LoadFromFile(Write("[Load]\r\nColumns=1|x\r\n"), "Load");
    FAIL() << "a column position that is not a number must fail the load";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), msg::BadColumnPosition("x"));
  }
}

TEST_F(OptionsFile, SourceFallbackKeysAndUnloadFields) {
  TTableSourceOptions o;
  // An empty SourceSchema key falls back to the "Schema" key, and the table name from "Table" also
  // fills Table.SchemaName's partner fields and ItemName.
  o.LoadFromFile(Write("[Load]\r\nSchema=main\r\nTable=orders\r\nSourceSchema=\r\n"), "Load");
  EXPECT_EQ(o.Schema.SourceSchema, "main");
  EXPECT_EQ(o.Table.SourceTable, "orders");
  EXPECT_EQ(o.Table.SchemaName, "main");
  EXPECT_EQ(o.ItemName, "orders");

  TTableSourceOptions u;
  // The file's section is "[UNLOAD]" while "Unload" is asked for, so the test expects sections to
  // match without regard to case; an empty SelectedFields falls back to UnloadFields, read as
  // comma text with quotes removed.
  u.LoadFromFile(Write("[UNLOAD]\r\nTable=t\r\nSelectedFields=\r\nUnloadFields=\"id\",\"name\",x\r\n"), "Unload");
  EXPECT_EQ(u.SelectedNames, (std::vector<std::string>{"id", "name", "x"}));
}

TEST_F(OptionsFile, QuerySourceTextRules) {
  TQuerySourceOptions q;
  // A query source is named "Data" before anything is loaded.
  EXPECT_EQ(q.ItemName, "Data");
  q.Query.Sql = "  select 1 from t;  ";
  // ConvertSql trims blanks on both sides and drops a trailing semicolon.
  EXPECT_EQ(q.Query.ConvertSql(), "select 1 from t");
  q.Query.Sql = std::string(100, 'x');
  std::string d;
  q.GetItemDescription(d);
  // A 100-character query is cut to its first 80 characters plus " ..."; the 84-character one
  // below is kept whole, so the cut applies only to texts longer than that.
  EXPECT_EQ(d, std::string(80, 'x') + " ...");
  q.Query.Sql = std::string(84, 'y');
  q.GetItemDescription(d);
  EXPECT_EQ(d, std::string(84, 'y'));

  TQuerySourceOptions a, b;
  a.Query.Sql = "select 1\r\n";
  b.Query.Sql = " select 1";
  // IsSame ignores surrounding blanks and line ends but still compares letter case.
  EXPECT_TRUE(a.IsSame(b));
  b.Query.Sql = "SELECT 1";
  EXPECT_FALSE(a.IsSame(b));
}

// Each case reads the selected items from a different key: SelectedItems wins over Tables, an
// empty SelectedItems falls back to Collections, and TableMaps keeps only entries whose first part
// is true ("-1" or "True"), split by ';' or '#'.
TEST_F(OptionsFile, SelectedItemsAndItsLegacyKeys) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> items;
  } cases[] = {
      {"current", "SelectedItems=orders,\"order items\"\r\nTables=old\r\n", {"orders", "order items"}},
      {"tables", "Tables=a,b\r\n", {"a", "b"}},
      {"collections", "SelectedItems=\r\nCollections=c\r\n", {"c"}},
      {"tablemaps", "TableMaps=-1;orders;ORDERS|0;items;To Be Created|True;x;X\r\n", {"orders", "x"}},
      {"tablemaps-hash", "TableMaps=-1#orders#ORDERS|0#items#To Be Created\r\n", {"orders"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSchemaChoiceOptions o;
    o.LoadFromFile(Write("[Load]\r\n" + c.body), "Load");
    EXPECT_EQ(o.Items(), c.items);
  }
}

// In a many-to-many session Columns is ignored unless MapColumns is on, and after the load the
// item options point at the first selected item even though SourceTable names "b".
TEST_F(OptionsFile, ManyToManySourceSkipsItemOptionsWithoutMapColumns) {
  auto s = test::NewSessionOf(kTableSetToTableSet);
  auto& set = dynamic_cast<TNItemSourceSetOptions&>(*s->SourceSetOptions);
  set.LoadFromFile(Write("[Load]\r\nSourceSchema=main\r\nSelectedItems=a,b\r\nColumns=1|2\r\nSourceTable=b\r\n"), "Load");
  EXPECT_TRUE(set.ItemOptions().SelectedPositions.empty());
  EXPECT_EQ(set.ItemOptions().ItemName, "a");  // pointed at the first item

  auto s1 = test::NewSessionOf(kTableSetToTableSet);
  auto& set1 = dynamic_cast<TNItemSourceSetOptions&>(*s1->SourceSetOptions);
  set1.LoadFromFile(Write("[Load]\r\nSelectedItems=a,b\r\nColumns=1|2\r\nMapColumns=1\r\n"), "Load");
  EXPECT_EQ(set1.ItemOptions().SelectedPositions, (std::vector<int>{0, 1}));

  // Without MapColumns each selected table converts all its columns.
  set.ItemOptions().SelectedPositions = {0};
  // Selecting another item points the item options at "b", carries the schema over and clears the
  // column selection set just before.
  set.SelectItem(1);
  EXPECT_TRUE(set.ItemOptions().SelectedPositions.empty());
  EXPECT_EQ(dynamic_cast<TTableSourceOptions&>(set.ItemOptions()).Table.SourceTable, "b");
  EXPECT_EQ(dynamic_cast<TTableSourceOptions&>(set.ItemOptions()).Schema.SourceSchema, "main");
}

// A many-to-one set saves the choice keys and the item keys in one section; SourceTable names the
// item selected last, here "feb" at index 1.
TEST_F(OptionsFile, ManyToOneSourceWritesSchemaKeysOnce) {
  auto s = test::NewSessionOf(kTableSetToTable);
  auto& set = dynamic_cast<TNItemSourceSetOptions&>(*s->SourceSetOptions);
  auto& choice = dynamic_cast<TSchemaChoiceOptions&>(set.Choice());
  choice.Schema.SourceSchema = "main";
  choice.SelectedItems.SelectedItems = {"jan", "feb"};
  set.SelectItem(1);
  const std::string f = dir_.File("m.uls");
  set.SaveToFile(f, "Load");
  // The exact bytes pin the order of the keys and the empty list values written for columns.
  EXPECT_EQ(test::ReadFileBytes(f), Crlf({"[Load]", "SourceSchema=main", "ShowViews=0", "SelectedItems=jan,feb", "Columns=",
                                          "SelectedColumnNames=", "MapColumns=0", "SourceTable=feb"}));
}

// CheckSelection clears the whole selection when any position is out of range (3 with only three
// columns); SelectAllColumns fills positions 0..n-1 and the names with them.
TEST(SourceOptions, SelectionChecks) {
  TTableSourceOptions o;
  o.AllColumnNames = {"a", "b", "c"};
  o.SelectedPositions = {0, 3};
  o.CheckSelection();
  EXPECT_TRUE(o.SelectedPositions.empty());
  o.SelectAllColumns();
  EXPECT_EQ(o.SelectedPositions, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(o.SelectedNames, o.AllColumnNames);
  EXPECT_EQ(o.IndexOfColumn("c"), 2);
  // Column lookup compares with case: "C" is not found and gives -1.
  EXPECT_EQ(o.IndexOfColumn("C"), -1);

  o.SetSchema("main");
  o.SetItemName("orders");
  o.SelectedNames = {"a", "c"};
  std::string sql;
  o.BuildSelectSql(sql);
  // The select lists SelectedNames joined by commas and names the table as schema.item.
  EXPECT_EQ(sql, "select a,c from main.orders");
}

// ---------------------------------------------------------------- destination

TEST_F(OptionsFile, DestLoadTypeNumbersAndUpdateKey) {
  struct Case {
    const char* loadType;
    std::string lines;
  } cases[] = {
      {"Append", "LoadType=0\r\nSaveToSqlFile="},
      {"Replace", "LoadType=1\r\nSaveToSqlFile="},
      {"Update", "LoadType=2\r\nUpdateKey=ID\r\nSaveToSqlFile="},
      {"Upsert", "LoadType=3\r\nUpdateKey=ID\r\nSaveToSqlFile="},
      {"", "LoadType=1\r\nSaveToSqlFile="},  // never set: saved as Replace
      {"Bogus", "DestTable=T\r\nSaveToSqlFile="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loadType);
    TTableDestOptions o;
    o.Table.DestTable = "T";
    o.Table.LoadType = c.loadType;
    o.Table.UpdateKey = "ID";
    // Each case writes its own file named after its load type; the never-set case writes "d.uld".
    const std::string f = dir_.File(std::string("d") + c.loadType + ".uld");
    o.SaveToFile(f, "Load");
    EXPECT_NE(test::ReadFileBytes(f).find(c.lines), std::string::npos) << test::ReadFileBytes(f);
  }

  TTableDestOptions o;
  o.LoadFromFile(Write("[Load]\r\nTable=ORDERS\r\nSchema=SALES\r\n"), "Load");
  EXPECT_EQ(o.Table.LoadType, kLoadAppend);  // no key: Append
  EXPECT_EQ(o.Table.DestTable, "ORDERS");
  EXPECT_EQ(o.Schema.DestSchema, "SALES");
}

// "LoadType" takes the numbers of the file kind and the words in any case
// in every kind; anything else is refused naming the file, key and value.
TEST_F(OptionsFile, LoadTypeNumbersAndWordsAreCheckedInEveryFileKind) {
  // Table files number their types 0 Append to 3 Upsert, while batch files use 0 Replace and 1
  // Append and refuse 2; in both kinds the words are read in any case and with surrounding blanks.
  struct Case {
    bool batch;
    const char* value;
    const char* loaded;  // nullptr: refused
  } cases[] = {
      {false, "0", kLoadAppend},          {false, "3", kLoadUpsert},        {false, "Upsert", kLoadUpsert},
      {false, "upsert", kLoadUpsert},     {false, " REPLACE ", kLoadReplace}, {false, "struct only", kLoadStructOnly},
      {false, "9", nullptr},              {false, "Merge", nullptr},        {false, "-1", nullptr},
      {true, "0", kLoadReplace},          {true, "1", kLoadAppend},         {true, "UPDATE", kLoadUpdate},
      {true, "Struct Only", kLoadStructOnly}, {true, "2", nullptr},      {true, "Appendix", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.batch ? "batch " : "table ") + c.value);
    const std::string f = Write(std::string("[Load]\r\nLoadType=") + c.value + "\r\n");
    std::string loaded;
    try {
      if (c.batch) {
        TDestBatchDBOptions o;
        o.LoadFromFile(f, "Load");
        loaded = o.LoadType;
      } else {
        TTableDestOptions o;
        o.LoadFromFile(f, "Load");
        loaded = o.Table.LoadType;
      }
      // A value that should have been refused but loaded is reported with what it loaded as.
      if (!c.loaded) ADD_FAILURE() << "accepted as " << loaded;
    } catch (const Exception& e) {
      if (c.loaded) {
        ADD_FAILURE() << e.Message();
        // An unexpected refusal is reported once and skips the value check below.
        continue;
      }
      // The message names the file, the key, the value as written in the file, and the list of
      // allowed values for that file kind.
      EXPECT_EQ(e.Message(), msg::InvalidSessionValue(f, "LoadType", c.value,
                                                      c.batch ? msg::kBatchLoadTypes : msg::kTableLoadTypes));
      continue;
    }
    EXPECT_EQ(loaded, c.loaded);
  }
  // Struct Only survives a save and a load of a table file.
  TTableDestOptions o;
  o.Table.DestTable = "T";
  o.Table.LoadType = kLoadStructOnly;
  const std::string f = dir_.File("struct.uld");
  o.SaveToFile(f, "Load");
  TTableDestOptions back;
  back.LoadFromFile(f, "Load");
  EXPECT_EQ(back.Table.LoadType, kLoadStructOnly);
}

// Each field entry is name, type, format and null-if, split by ';', '#' or ','; with only three
// parts the third one is read as the null-if and the format stays empty.
TEST_F(OptionsFile, DestFieldsForms) {
  struct Case {
    const char* name;
    std::string value;
    std::vector<std::string> fields;
    std::string format, nullIf;  // of field B
  } cases[] = {
      {"semicolons", "A;NUMBER;;|B;DATE;MON DD, YYYY;NULL", {"A", "B"}, "MON DD, YYYY", "NULL"},
      {"hash", "A#NUMBER##|B#DATE#yyyy-mm-dd#N/A", {"A", "B"}, "yyyy-mm-dd", "N/A"},
      {"comma", "A,NUMBER,,|B,DATE,yyyy,-", {"A", "B"}, "yyyy", "-"},
      {"three parts", "A;NUMBER;|B;DATE;none", {"A", "B"}, "", "none"},
      {"legacy key", "", {"X"}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTableDestOptions o;
    // An empty case value selects the old "Fields" key instead of DestFields.
    std::string body = c.value.empty() ? "Fields=X;VARCHAR2;;\r\n" : "DestFields=" + c.value + "\r\n";
    o.LoadFromFile(Write("[Load]\r\n" + body), "Load");
    EXPECT_EQ(o.FieldNames, c.fields);
    EXPECT_EQ(o.FieldFormats.Value("B"), c.format);
    EXPECT_EQ(o.FieldNullIfs.Value("B"), c.nullIf);
  }

  TTableDestOptions bad;
  // A field is present before the failing load; only the message is checked, not what the object
  // holds afterwards.
  bad.AddField("KEEP", "", "");
  try {
    bad.LoadFromFile(Write("[Load]\r\nDestFields=A;NUMBER;;|B;DATE\r\n"), "Load");
    FAIL() << "an entry of two parts must fail";
  } catch (const Exception& e) {
    // An entry of two parts, "B;DATE", fails the whole load with the fields parse message.
    EXPECT_EQ(e.Message(), msg::kParseFieldsError);
  }
}

// StrictSchema of the one-target kinds: absent reads as off and is never
// written off; on survives a save and a load and makes the options differ.
TEST_F(OptionsFile, TableDestinationStrictSchemaKey) {
  // Absent, "0", "1" and "true" are each loaded, saved and loaded again.
  struct Case {
    const char* file;
    bool strict;
  } cases[] = {
      {"[Load]\r\nDestTable=T\r\n", false},
      {"[Load]\r\nDestTable=T\r\nStrictSchema=0\r\n", false},
      {"[Load]\r\nDestTable=T\r\nStrictSchema=1\r\n", true},
      {"[Load]\r\nDestTable=T\r\nStrictSchema=true\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TTableDestOptions o;
    o.LoadFromFile(Write(c.file), "Load");
    EXPECT_EQ(o.Table.StrictSchema, c.strict);
    const std::string f = dir_.File("strict.uld");
    o.SaveToFile(f, "Load");
    const std::string text = test::ReadFileBytes(f);
    EXPECT_EQ(text.find("StrictSchema=1") != std::string::npos, c.strict) << text;
    // An off value is never written, so the saved file of an off case has no StrictSchema line at
    // all.
    EXPECT_EQ(text.find("StrictSchema=0"), std::string::npos) << text;
    TTableDestOptions back;
    back.LoadFromFile(f, "Load");
    // What was saved loads back equal, and flipping StrictSchema alone makes IsSame report a
    // difference.
    EXPECT_TRUE(back.IsSame(o));
    back.Table.StrictSchema = !back.Table.StrictSchema;
    EXPECT_FALSE(back.IsSame(o));
  }
}

TEST_F(OptionsFile, ManyToManyDestinationKeys) {
  TSchemaContainOptions o;
  // In a many-to-many destination LoadType 0 means Replace, unlike a table file where 0 is Append.
  o.LoadFromFile(Write("[Load]\r\nSchema=SALES\r\nLoadType=0\r\n"), "Load");
  EXPECT_EQ(o.Schema.DestSchema, "SALES");
  EXPECT_EQ(o.Batch.LoadType, kLoadReplace);
  o.LoadFromFile(Write("[Load]\r\nLoadType=1\r\n"), "Load");
  EXPECT_EQ(o.Batch.LoadType, kLoadAppend);
  o.LoadFromFile(Write("[Load]\r\nLoadType=Struct Only\r\n"), "Load");
  EXPECT_EQ(o.Batch.LoadType, kLoadStructOnly);

  // Text columns typed from their values: a file without the key follows
  // config.ini, the key itself wins, and it survives a save and a load.
  {
    const TAppConfig defaults;
    o.LoadFromFile(Write("[Load]\r\nLoadType=0\r\n"), "Load");
    // The key is absent, so the optional stays empty and the answer comes from the config passed
    // in: on with default settings, off once DBImport/TextTypesFromData is "0".
    EXPECT_FALSE(o.Batch.TextTypesFromData.has_value());
    EXPECT_TRUE(o.Batch.TextTypesFromDataOn(defaults));
    TAppConfig off;
    off.SetValue("DBImport", "TextTypesFromData", "0");
    EXPECT_FALSE(o.Batch.TextTypesFromDataOn(off));
    o.LoadFromFile(Write("[Load]\r\nLoadType=0\r\nTextTypesFromData=1\r\n"), "Load");
    // A TextTypesFromData key in the session file wins over the config that turns it off.
    EXPECT_TRUE(o.Batch.TextTypesFromDataOn(off));
    o.Batch.TextTypesFromData = false;
    const std::string f = dir_.File("types.uld");
    o.SaveToFile(f, "Load");
    TSchemaContainOptions back;
    back.LoadFromFile(f, "Load");
    // An explicit false is saved and read back as false, not as an absent value.
    EXPECT_EQ(back.Batch.TextTypesFromData, std::optional<bool>(false));
    EXPECT_TRUE(back.IsSame(o));
    o.Batch.TextTypesFromData.reset();
    o.SaveToFile(f, "Load");
    back.LoadFromFile(f, "Load");
    // Once reset, the key is not written, so the reloaded value is absent again and follows the
    // config.
    EXPECT_FALSE(back.Batch.TextTypesFromData.has_value());
    // Struct Only is set here so the item configured below gets it.
    o.Batch.LoadType = kLoadStructOnly;
  }

  // Both '/' and '\\' become '_' in a table name.
  EXPECT_EQ(TDestSetContainOptions::SafeTableName("a/b\\c"), "a_b_c");
  TTableDestOptions item;
  item.AddField("OLD", "", "");
  o.Schema.DestSchema = "SALES";
  // ConfigItemOptions names the target from the safe form of the item name, copies the schema and
  // load type into it and clears the earlier fields; with Struct Only the item writes no data.
  o.ConfigItemOptions(item, "x/y");
  EXPECT_EQ(item.Table.DestTable, "x_y");
  EXPECT_EQ(item.Schema.DestSchema, "SALES");
  EXPECT_EQ(item.Table.LoadType, kLoadStructOnly);
  EXPECT_FALSE(item.IsWriteData());
  EXPECT_TRUE(item.FieldNames.empty());
}

// ---------------------------------------------------------------- item map, rows, run settings

TEST_F(OptionsFile, TableMapsKeepsSelectedItemsOnly) {
  // Only entries marked selected ("-1") become Items, so "items", marked 0, is dropped even though
  // SelectedItems lists it.
  for (const char* value : {"-1;orders;ORDERS|0;items;To Be Created", "-1#orders#ORDERS|0#items#To Be Created"}) {
    SCOPED_TRACE(value);
    auto s = test::NewSessionOf(kTableSetToTableSet);
    auto& map = dynamic_cast<TNToNItemMapOptions&>(*s->ItemMapOptions);
    map.LoadFromFile(Write(std::string("[Load]\r\nSelectedItems=orders,items\r\nTableMaps=") + value + "\r\n"), "Load");
    ASSERT_EQ(map.Items.size(), 1u);
    EXPECT_EQ(map.Items[0], (TItemMapItem{true, "orders", "ORDERS"}));
    EXPECT_EQ(map.ItemCount(), 1);
  }
  // An empty TableMaps and a first part that is not a boolean both fail the load with the table
  // maps parse message.
  for (const char* value : {"", "yes;orders;ORDERS"}) {
    auto s = test::NewSessionOf(kTableSetToTableSet);
    try {
      s->ItemMapOptions->LoadFromFile(Write(std::string("[Load]\r\nTableMaps=") + value + "\r\n"), "Load");
      FAIL() << "TableMaps '" << value << "' must fail the load";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), msg::kParseTableMapsError);
    }
  }
}

// The format "MON DD, YYYY" holds a comma, so this checks that saving and loading keeps each
// table's field map whole.
TEST_F(OptionsFile, FieldsMapsWithCommasInFormatsSurviveAReload) {
  TTableItemMapDestColumnOptions o;
  std::vector<TItemMapItem> items{{true, "orders", "ORDERS"}, {true, "items", "ITEMS"}};
  // Items points at a vector owned by the test, which must outlive the options object.
  o.Items = &items;
  o.FieldsMaps.SetValue("orders", "-1;id;ID;;0|-1;created;CREATED;MON DD, YYYY;0|-1;note;NOTE;;0");
  o.FieldsMaps.SetValue("items", "-1;a;A;;0");
  const std::string f = dir_.File("m.ula");
  o.SaveToFile(f, "Load");

  TTableItemMapDestColumnOptions back;
  std::vector<TItemMapItem> backItems;
  back.Items = &backItems;
  back.LoadFromFile(f, "Load");
  EXPECT_EQ(back.FieldsMaps.Entries(), o.FieldsMaps.Entries());
  EXPECT_TRUE(back.IsSame(o));

  // Old unquoted values keep the old rule: split at every comma.
  back.LoadFromFile(Write("[Load]\r\nTableMaps=-1;a;A\r\nFieldsMaps=a=-1#x#X##0,b=0#y###0\r\n"), "Load");
  EXPECT_EQ(back.FieldsMaps.Value("a"), "-1;x;X;;0");
  EXPECT_EQ(back.FieldsMaps.Value("b"), "0;y;;;0");
}

// Each field map entry is selected flag, source column, target field, format and a last flag; the
// unselected "skip" entry adds no position or field.
TEST(ItemMap, FieldMapTextsFillTheItemOptions) {
  TTableSourceOptions src;
  TTableDestOptions dst;
  src.AllColumnNames = {"id", "skip", "created"};
  ReadFieldMapText("-1;id;ID;;0|0;skip;;;0|-1;created;CREATED;yyyy-mm-dd;0", src, dst);
  EXPECT_EQ(src.SelectedPositions, (std::vector<int>{0, 2}));
  EXPECT_EQ(src.SelectedNames, (std::vector<std::string>{"id", "created"}));
  EXPECT_EQ(dst.FieldNames, (std::vector<std::string>{"ID", "CREATED"}));
  EXPECT_EQ(dst.FieldFormats.Value("CREATED"), "yyyy-mm-dd");
  // Building the text from the options gives back the input, with the unselected column written
  // from AllColumnNames.
  EXPECT_EQ(BuildFieldMapText(src, dst), "-1;id;ID;;0|0;skip;;;0|-1;created;CREATED;yyyy-mm-dd;0");
}

// A created table's columns typed as dates from their text are converted
// with the format every value was checked under, whatever the target field
// is called; other fields keep what they had.
TEST(ItemMap, CheckedDateFormatsReachTheFieldMap) {
  // The format is found under the source column name "taken on" and lands on the field paired with
  // it, "TAKEN_ON", replacing "auto detect"; ID and NOTE keep empty formats.
  TTableSourceOptions src;
  TTableDestOptions dst;
  src.AllColumnNames = {"id", "taken on", "note"};
  src.SelectAllColumns();
  dst.AddFieldFromFile("ID", "", "");
  dst.AddFieldFromFile("TAKEN_ON", "auto detect", "");
  dst.AddFieldFromFile("NOTE", "", "");
  TNameValueList formats;
  formats.SetValue("taken on", "dd.mm.yyyy hh24:mi:ss");
  ApplyCheckedDateFormats(formats, src, dst);
  EXPECT_EQ(dst.FieldFormats.Value("TAKEN_ON"), "dd.mm.yyyy hh24:mi:ss");
  EXPECT_EQ(BuildFieldMapText(src, dst), "-1;id;ID;;0|-1;taken on;TAKEN_ON;dd.mm.yyyy hh24:mi:ss;0|-1;note;NOTE;;0");
}

// GetOriginIndex maps an index among the selected items to its index in Items: "b" is not
// selected, so 1 gives 2.
TEST(ItemMap, OriginIndexSkipsUnselectedItems) {
  auto s = test::NewSessionOf(kTableSetToTableSet);
  auto& map = dynamic_cast<TNToNItemMapOptions&>(*s->ItemMapOptions);
  map.Items = {{true, "a", "A"}, {false, "b", "B"}, {true, "c", "C"}};
  EXPECT_EQ(map.ItemCount(), 2);
  EXPECT_EQ(map.GetOriginIndex(0), 0);
  EXPECT_EQ(map.GetOriginIndex(1), 2);
  try {
    // Index 2 is past the two selected items and throws a message naming the class, the method and
    // the index.
    map.GetOriginIndex(2);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TNToNItemMapOptions.GetOriginIndex(2)");
  }
}

// A "To Be Created" target is created through CreateTargetTable, which gets the source name as
// both source and proposed target, and the name it returns becomes both the item's DestItem and
// the destination table.
TEST(ItemMap, ToBeCreatedTargetGetsTheSourceNameAndAFieldMap) {
  test::ScopedHome home;
  auto s = test::NewSessionOf(kTableSetToTableSet);
  auto& map = dynamic_cast<TNToNItemMapOptions&>(*s->ItemMapOptions);
  auto& set = dynamic_cast<TNItemSourceSetOptions&>(*s->SourceSetOptions);
  dynamic_cast<TSchemaChoiceOptions&>(set.Choice()).SelectedItems.SelectedItems = {"t"};
  set.ItemOptions().AllColumnNames = {"id", "d"};
  auto& dest = dynamic_cast<TTableItemMapDestColumnOptions&>(map.DestColumn());
  std::string createdFor;
  // The callback stands for table creation and sets the fields the new table would have.
  dest.CreateTargetTable = [&](const std::string& source, const std::string& target) {
    createdFor = source + "->" + target;
    auto& d = dynamic_cast<TTableDestOptions&>(s->DestSetOptions->ItemOptions());
    d.AllFieldNames = {"ID", "D"};
    return std::string("T");
  };
  map.Items = {{true, "t", kToBeCreated}};
  map.ConfigItem(0);
  EXPECT_EQ(createdFor, "t->t");
  EXPECT_EQ(map.Items[0].DestItem, "T");
  EXPECT_EQ(dynamic_cast<TTableDestOptions&>(s->DestSetOptions->ItemOptions()).Table.DestTable, "T");
  // The field map pairs source columns with the new fields in order, each with the "auto detect"
  // format.
  EXPECT_EQ(dest.FieldsMaps.Value("t"), "-1;id;ID;auto detect;0|-1;d;D;auto detect;0");
}

// A target that exists but has no fields map line (created by an earlier run
// of a "To Be Created" item, or a hand-edited file) is matched by field name:
// a target with its fields in another order never gets values by position.
TEST(ItemMap, ExistingTargetWithoutFieldsMapIsMatchedByName) {
  test::ScopedHome home;
  // Each case gives the target's fields, the expected selected source columns and target fields
  // after ConfigItem, or the expected error text, plus the DropColumns entries.
  struct Case {
    const char* name;
    std::string destItem;
    std::vector<std::string> targetFields;
    std::vector<int> positions;              // selected source columns
    std::vector<std::string> fields;         // target fields, parallel to positions
    std::string error;
    std::vector<std::string> drop = {};      // DropColumns
  } cases[] = {
      {"created by an earlier run", kToBeCreated, {"total", "id", "name"}, {0, 1, 2}, {"id", "name", "total"}, ""},
      {"other order, other case, extra field", "T", {"NOTE", "TOTAL", "ID", "Name"}, {0, 1, 2}, {"ID", "Name", "TOTAL"}, ""},
      {"a column without a field", "T", {"NOTE", "TOTAL", "ID"}, {}, {},
       msg::ColumnsWithoutField("t", "T", "\"name\"")},
      {"a column left out on purpose", "T", {"NOTE", "TOTAL", "ID"}, {0, 2}, {"ID", "TOTAL"}, "", {"t.NAME"}},
      {"another table's column left out", "T", {"NOTE", "TOTAL", "ID"}, {}, {},
       msg::ColumnsWithoutField("t", "T", "\"name\""), {"u.name"}},
      {"nothing in common", "T", {"A", "B"}, {}, {}, msg::NoFieldsMap("t", "T")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = test::NewSessionOf(kTableSetToTableSet);
    auto& map = dynamic_cast<TNToNItemMapOptions&>(*s->ItemMapOptions);
    auto& set = dynamic_cast<TNItemSourceSetOptions&>(*s->SourceSetOptions);
    dynamic_cast<TSchemaChoiceOptions&>(set.Choice()).SelectedItems.SelectedItems = {"t"};
    set.ItemOptions().AllColumnNames = {"id", "name", "total"};
    auto& container = dynamic_cast<TSchemaContainOptions&>(dynamic_cast<TNItemDestSetOptions&>(*s->DestSetOptions).Container());
    // Listing "t" makes the first case's "To Be Created" target already exist, so it is matched by
    // name instead of being created again.
    container.TableNames = {"t", "T"};
    auto& target = dynamic_cast<TTableDestOptions&>(s->DestSetOptions->ItemOptions());
    target.AllFieldNames = c.targetFields;
    auto& dest = dynamic_cast<TTableItemMapDestColumnOptions&>(map.DestColumn());
    map.Items = {{true, "t", c.destItem}};
    // DropColumns entries are "table.column": "t.NAME" leaves out source column "name" despite the
    // case, while "u.name" names another table and has no effect here.
    dest.DropColumns = c.drop;
    if (!c.error.empty()) {
      try {
        map.ConfigItem(0);
        ADD_FAILURE() << "no error";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), c.error);
      }
      continue;
    }
    map.ConfigItem(0);
    // Positions follow the source column order id, name, total, and the target fields found for
    // them keep the target's own spelling, as "Name".
    EXPECT_EQ(set.ItemOptions().SelectedPositions, c.positions);
    EXPECT_EQ(target.FieldNames, c.fields);
    // Even a matched-by-name item gets a field map line.
    EXPECT_FALSE(dest.FieldsMaps.Value("t").empty());  // shown on the item mapping page
    // A column left out is recorded in its source spelling.
    EXPECT_EQ(set.ItemOptions().LeftOutColumns, c.drop.empty() ? std::vector<std::string>{} : std::vector<std::string>{"name"});
  }
}

// In a many-to-one session each item writes a part of one target; only index 0 is the first part
// and only the last index is the last part.
TEST(ItemMap, ManyToOneMarksFirstAndLastPart) {
  auto s = test::NewSessionOf(kTableSetToTable);
  auto& set = dynamic_cast<TNItemSourceSetOptions&>(*s->SourceSetOptions);
  dynamic_cast<TSchemaChoiceOptions&>(set.Choice()).SelectedItems.SelectedItems = {"a", "b", "c"};
  ASSERT_EQ(s->ItemMapOptions->ItemCount(), 3);
  // The reference is taken once, so every ConfigItem below is checked on the same destination
  // options object.
  const TDestOptions& d = s->DestSetOptions->ItemOptions();
  struct Case {
    int index;
    bool first, last;
    const char* table;
  } cases[] = {{0, true, false, "a"}, {1, false, false, "b"}, {2, false, true, "c"}};
  for (const auto& c : cases) {
    s->ItemMapOptions->ConfigItem(c.index);
    EXPECT_TRUE(d.PartOfMany);
    EXPECT_EQ(d.IsFirstPart, c.first);
    EXPECT_EQ(d.IsLastPart, c.last);
    EXPECT_EQ(set.ItemOptions().ItemName, c.table);
  }
}

// LoadRowsType PART selects a part of the rows, an empty SkipRows reads as 0, and without their
// keys ErrorsToAllow is 50 and LogFile is empty.
TEST_F(OptionsFile, RowsAndRunSettingsDefaults) {
  TConvertRowsSelectOptions rows;
  TConvertMiscOptions misc;
  const std::string f = Write("[Load]\r\nLoadRowsType=PART\r\nSkipRows=\r\nLoadRows=7\r\n");
  rows.LoadFromFile(f, "Load");
  misc.LoadFromFile(f, "Load");
  EXPECT_TRUE(rows.IsPart());
  EXPECT_EQ(rows.SkipRows, 0);
  EXPECT_EQ(rows.LoadRows, 7);
  EXPECT_EQ(misc.ErrorsToAllow, 50);
  EXPECT_EQ(misc.LogFile, "");
  // A count that is not a whole number of 0 or more is refused.
  for (const char* key : {"LoadRows", "SkipRows", "ErrorsToAllow"}) {
    // The values cover text, a negative number, trailing letters, a fraction and a number too
    // large for any integer type.
    for (const char* value : {"x", "-1", "12abc", "1.5", "99999999999999999999"}) {
      SCOPED_TRACE(std::string(key) + "=" + value);
      const std::string bad = Write(std::string("[Load]\r\n") + key + "=" + value + "\r\n");
      try {
        // Both objects read the same file, so whichever of them owns the key throws.
        rows.LoadFromFile(bad, "Load");
        misc.LoadFromFile(bad, "Load");
        ADD_FAILURE() << "accepted";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), msg::InvalidSessionValue(bad, key, value, msg::kNonNegativeInteger));
      }
    }
  }
}

// "Jobs": absent is 1 and a saved session of one job at a time has no such
// key (stored files stay as they were); another number is kept through a
// save, and a number out of 1..64 is refused.
TEST_F(OptionsFile, JobsRoundTripAndRange) {
  // Without a Jobs key the run uses one job.
  TConvertMiscOptions misc;
  misc.LoadFromFile(Write("[Load]\r\nErrorsToAllow=5\r\n"), "Load");
  EXPECT_EQ(misc.Jobs, 1);
  const std::string f = Write("[Load]\r\nJobs=4\r\n");
  misc.LoadFromFile(f, "Load");
  EXPECT_EQ(misc.Jobs, 4);
  misc.SaveToFile(f, "Load");
  TConvertMiscOptions again;
  again.LoadFromFile(f, "Load");
  EXPECT_EQ(again.Jobs, 4);
  EXPECT_TRUE(again.IsSame(misc));
  again.Jobs = 1;
  EXPECT_FALSE(again.IsSame(misc));
  again.SaveToFile(f, "Load");
  // Saving one job leaves no Jobs key in the file.
  EXPECT_EQ(test::ReadFileBytes(f).find("Jobs"), std::string::npos) << test::ReadFileBytes(f);
  for (const char* value : {"0", "65", "x", "-2"}) {
    SCOPED_TRACE(value);
    const std::string bad = Write(std::string("[Load]\r\nJobs=") + value + "\r\n");
    try {
      misc.LoadFromFile(bad, "Load");
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      // "x" and "-2" fail as not a count of 0 or more; "0" and "65" are counts but outside 1..64,
      // so they get the range message.
      const bool negative = value[0] == '-' || value[0] == 'x';
      EXPECT_EQ(e.Message(), msg::InvalidSessionValue(bad, "Jobs", value,
                                                      negative ? msg::kNonNegativeInteger : msg::kJobsRange));
    }
  }
}

}  // namespace
}  // namespace qm
