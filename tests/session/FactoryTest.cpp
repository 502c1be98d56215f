// The session object factory: session file tables, class tables, creation
// by conversion kind and the error texts of every lookup miss.
#include <gtest/gtest.h>

#include "session/Messages.h"
#include "SessionTestUtil.h"

namespace qm {
namespace {

// Short name for the shared factory that test::Factory returns.
const TConvertSessionObjectFactory& F() { return test::Factory(); }

// Runs f and returns the Message() of the Exception it throws, or "(no error)" when it returns
// normally, so an expected error text can be checked with EXPECT_EQ; a throw of any other type
// leaves this function and fails the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

// For each conversion kind, checks its session file setting field by field, and that its extension
// maps back to the kind and marks a path as a session file.
TEST(SessionFactory, SessionFileTables) {
  struct Case {
    const char* type;
    const char* ext;
    TSessionFileSetting setting;
  } cases[] = {
      {kTableToTable, ".uld", {"TableSessions", "Import From Table Session(*.uld)|*.uld", "uld", "Load"}},
      {kQueryToTable, ".ulq", {"QuerySessions", "Import From Query Session(*.ulq)|*.ulq", "ulq", "Load"}},
      {kTableSetToTable, ".uls", {"SimilarTablesSessions", "Similar Tables To 1 Table Import Session(*.uls)|*.uls", "uls", "Load"}},
      {kTableSetToTableSet, ".ula", {"AllSessions", "Batch Table Import Session(*.ula)|*.ula", "ula", "Load"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const auto s = F().GetSessionFileSetting(c.type);
    EXPECT_EQ(s.RecentListName, c.setting.RecentListName);
    EXPECT_EQ(s.FileFilter, c.setting.FileFilter);
    EXPECT_EQ(s.DefaultExt, c.setting.DefaultExt);
    EXPECT_EQ(s.Section, c.setting.Section);
    EXPECT_EQ(F().ConvertTypeOfExtension(c.ext), c.type);
    EXPECT_TRUE(F().IsSessionFile(std::string("/x/a") + c.ext));
  }
  EXPECT_EQ(F().ConvertTypeOfExtension(".ULD"), kTableToTable);  // ignores case
  EXPECT_FALSE(F().IsSessionFile("/x/a.ULD"));                    // compares with case
  EXPECT_FALSE(F().IsSessionFile("/x/a.txt"));
  // An unknown kind does not throw here; it gives a setting whose Section is empty.
  EXPECT_TRUE(F().GetSessionFileSetting("Nothing").Section.empty());
}

// Each kind name is split into its source and destination types; the "Nothing" case shows that a
// name the parser does not know gives empty types and still reports one-to-one, not many-to-one or
// many-to-many.
TEST(SessionFactory, ConvertTypeNames) {
  struct Case {
    const char* name;
    const char* source;
    const char* dest;
    bool oneToOne, nTo1, nToN;
  } cases[] = {
      {"TableToTable", "Table", "Table", true, false, false},
      {"QueryToTable", "Query", "Table", true, false, false},
      {"TableSetToTable", "TableSet", "Table", false, true, false},
      {"TableSetToTableSet", "TableSet", "TableSet", false, false, true},
      {"Nothing", "", "", true, false, false},
  };
  for (const auto& c : cases) {
    auto t = TConvertTypeOptions::FromConvertType(c.name);
    EXPECT_EQ(t->SourceType, c.source) << c.name;
    EXPECT_EQ(t->DestType, c.dest) << c.name;
    EXPECT_EQ(t->Is1To1(), c.oneToOne) << c.name;
    EXPECT_EQ(t->IsNTo1(), c.nTo1) << c.name;
    EXPECT_EQ(t->IsNToN(), c.nToN) << c.name;
  }
  // The item type of a set type is the set type without its "Set" suffix, as "TableSet" gives
  // "Table".
  EXPECT_EQ(TConvertTypeOptions::ItemTypeOf("TableSet"), "Table");
}

// Checks by dynamic_cast which concrete options classes the factory puts together for each kind of
// session.
TEST(SessionFactory, SetsAndMapsPerKind) {
  auto nTo1 = test::NewSessionOf(kTableSetToTable);
  auto* src = dynamic_cast<TNItemSourceSetOptions*>(nTo1->SourceSetOptions);
  ASSERT_NE(src, nullptr);
  EXPECT_EQ(src->ItemType, "Table");
  EXPECT_EQ(src->SetType, kSetTypeNTo1);
  // The item options inside the source set carry the same SetType as the set itself.
  EXPECT_EQ(src->ItemOptions().SetType, kSetTypeNTo1);
  EXPECT_NE(dynamic_cast<TTableSourceOptions*>(&src->ItemOptions()), nullptr);
  EXPECT_NE(dynamic_cast<T1ItemDestSetOptions*>(nTo1->DestSetOptions), nullptr);
  EXPECT_NE(dynamic_cast<TNTo1ItemMapOptions*>(nTo1->ItemMapOptions), nullptr);

  auto nToN = test::NewSessionOf(kTableSetToTableSet);
  EXPECT_NE(dynamic_cast<TNItemDestSetOptions*>(nToN->DestSetOptions), nullptr);
  EXPECT_NE(dynamic_cast<TNToNItemMapOptions*>(nToN->ItemMapOptions), nullptr);

  auto query = test::NewSessionOf(kQueryToTable);
  EXPECT_NE(dynamic_cast<TQuerySourceOptions*>(&query->SourceSetOptions->ItemOptions()), nullptr);
  EXPECT_NE(dynamic_cast<T1To1ItemMapOptions*>(query->ItemMapOptions), nullptr);
  // The count of models of a query session is pinned, so a model added or removed shows up here.
  EXPECT_EQ(query->Models().size(), 6u);
}

TEST(SessionFactory, LookupErrors) {
  // A kind built by hand whose name none of the factory's tables list, so every lookup that
  // depends on it misses.
  TConvertTypeOptions odd;
  odd.ConvertType = "TableToTableSet";
  odd.SourceType = "Table";
  odd.DestType = "TableSet";
  const std::string d = odd.Description();
  // SourceStoreType is never set, so the description ends with an empty "SourceStoreType: " part;
  // each error below repeats this text after its own prefix.
  EXPECT_EQ(d, "ConvertType: TableToTableSet, SourceType: Table, DestType: TableSet, SourceStoreType: ");
  EXPECT_EQ(ErrorOf([&] { F().NewSourceSetOptions(odd); }),
            "TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: " + d);
  EXPECT_EQ(ErrorOf([&] { F().NewItemMapOptions(odd); }),
            "TConvertSessionObjectFactory.NewItemMapOptions Error ConvertTypeOptions: " + d);
  EXPECT_EQ(ErrorOf([&] { F().NewExcuteController(odd); }),
            "TConvertSessionObjectFactory.NewExcuteController Error ConvertTypeOptions: " + d);
  // A miss in NewItemMapController does not throw; it returns an empty part.
  EXPECT_TRUE(F().NewItemMapController(odd).Empty());

  // "QueryToQuery" goes through FromConvertType, so source and destination are both "Query" and
  // the field map controller lookup misses.
  auto tq = TConvertTypeOptions::FromConvertType("QueryToQuery");
  EXPECT_EQ(ErrorOf([&] { F().NewFieldMapController(*tq); }),
            "TConvertSessionObjectFactory.NewFieldMapController Error ConvertTypeOptions: " + tq->Description());

  // The lookup errors come in two forms: "TryGetValue False" when the class type is not in the
  // table for that source or destination type, and "Result Empty" when the entry exists but names
  // no class.
  EXPECT_EQ(ErrorOf([&] { F().GetSourceTypeClass("Table", "NoKind"); }),
            "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: Table/NoKind");
  EXPECT_EQ(ErrorOf([&] { F().GetSourceTypeClass("Query", "SourceSetChoiceOptions"); }),
            "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: Query/SourceSetChoiceOptions");
  EXPECT_EQ(ErrorOf([&] { F().GetDestTypeClass("Query", "DestOptions"); }),
            "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: Query/DestOptions");
  EXPECT_EQ(ErrorOf([&] { F().GetDestTypeClass("Table", "Nope"); }),
            "TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error DestType/ClassType: Table/Nope");
  // These two misses report TDBToDBSessionObjectFactory in their text, not
  // TConvertSessionObjectFactory.
  EXPECT_EQ(ErrorOf([&] { F().NewItemMapDestColumnOptions("Table"); }),
            "TDBToDBSessionObjectFactory.NewItemMapDestColumnOptions Error DestType: Table");
  EXPECT_EQ(ErrorOf([&] { F().NewItemMapSourceColumnController("Query"); }),
            "TDBToDBSessionObjectFactory.NewItemMapSourceColumnController Error SourceType: Query");
}

// Every options class the class tables name is made, as the class named.
TEST(SessionFactory, OptionsAreMadeAsTheClassTablesName) {
  // Keeps what follows the first '.', so "UTableSourceOptions.TTableSourceOptions" becomes
  // "TTableSourceOptions"; a name without '.' gives npos, npos + 1 wraps to 0 and the whole name
  // is kept.
  auto shortName = [](const std::string& qualified) { return qualified.substr(qualified.find('.') + 1); };
  // Covers the "_Origin" types and the plain ones, so both rows of the class table are compared
  // with the class each created object reports.
  for (const char* type : {"Table_Origin", "Query_Origin", "Table", "Query"}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(F().NewSourceOptions(type)->ClassName(), shortName(F().GetSourceTypeClass(type, "SourceOptions")));
  }
  EXPECT_EQ(F().NewSourceSetChoiceOptions("Table")->ClassName(), "TSchemaChoiceOptions");
  EXPECT_EQ(F().NewDestOptions("Table")->ClassName(), "TTableDestOptions");
  EXPECT_EQ(F().NewDestSetContainOptions("Table")->ClassName(), "TSchemaContainOptions");
  // The choice options are looked up through GetSourceTypeClass, so a Query, whose entry names no
  // class, fails with that lookup's own "Result Empty" text.
  EXPECT_EQ(ErrorOf([&] { F().NewSourceSetChoiceOptions("Query"); }),
            "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: Query/SourceSetChoiceOptions");
}

TEST(SessionFactory, ClassTablesAndDecoratedParts) {
  EXPECT_EQ(F().GetSourceTypeClass("table", "SourceOptions"), "UTableSourceOptions.TTableSourceOptions");  // type ignores case
  EXPECT_EQ(F().GetDestTypeClass("Table", "DestSetContainOptions"), "USchemaContainOptions.TSchemaContainOptions");
  // The plain "Table" type gives the generic show-data class with "Table_Origin" as its argument,
  // while "Table_Origin" itself gives the table-specific class below.
  EXPECT_EQ(F().NewSourceUIPackage("Table"), (TWizardPartId{"TShowDataSourceUIPackage", {"Table_Origin"}}));
  EXPECT_EQ(F().NewSourceController("Query"), (TWizardPartId{"TShowDataSourceController", {"Query_Origin"}}));
  EXPECT_EQ(F().NewSourceUIPackage("Table_Origin"), (TWizardPartId{"TTableSourceUIPackage", {"Table_Origin"}}));
  EXPECT_EQ(F().NewDestSetContainController("Table").ClassName, "TSchemaContainController");

  auto nToN = TConvertTypeOptions::FromConvertType(kTableSetToTableSet);
  // The many-to-many source area package takes both the item type and the set type as arguments;
  // the destination area takes only the item type.
  EXPECT_EQ(F().NewSourceAreaUIPackage(*nToN), (TWizardPartId{"TNItemSourceSetUIPackage", {"Table", kSetTypeNToN}}));
  EXPECT_EQ(F().NewDestAreaUIPackage(*nToN), (TWizardPartId{"TNItemDestSetUIPackage", {"Table"}}));
  EXPECT_EQ(F().NewItemMapUIPackage(*nToN).ClassName, "TItemMapUIPackage");
  EXPECT_EQ(F().NewFieldMapController(*nToN).ClassName, "TNullFieldMapController");
  EXPECT_EQ(F().NewConvertUIPackage(*nToN).ClassName, "TBatchConvertUIPackage");
  auto one = TConvertTypeOptions::FromConvertType(kTableToTable);
  EXPECT_EQ(F().NewPreviewController(*one).ClassName, "TGridPreviewController");
  EXPECT_EQ(F().NewExecuteUIPackage(*one).ClassName, "TConvertExecuteUIPackage");
  // This factory reports no null-if column.
  EXPECT_FALSE(F().ShowNullIfColumn());
}

// Each pair of item type and wizard step gives the class name of its dialog page.
TEST(SessionFactory, WizardPages) {
  struct Case {
    const char* item;
    const char* dlg;
    const char* page;
  } cases[] = {
      {"Table", "Source", "TOpenTableDlg"},          {"Query", "Source", "TOpenQueryDlg"},
      {"TableSet", "SourceSet", "TSelectSourceDBSchemaDlg"}, {"Table", "Dest", "TSetTableDlg"},
      {"TableSet", "DestSet", "TSelectDestDBSchemaDlg"},     {"Table", "Summary", "TPreviewSummaryDlg"},
      {"TableSet", "Summary", "TSimpleSummaryDlg"},  {"TableSet", "Convert", "TOutputAllDlg"},
      {"Query", "Convert", "TOutputDlg"},
  };
  for (const auto& c : cases) EXPECT_EQ(F().NewWizardDlg(c.item, c.dlg).ClassName, c.page) << c.item << "/" << c.dlg;
  // A pair missing from the page table throws, and its text has no factory class prefix.
  EXPECT_EQ(ErrorOf([] { F().NewWizardDlg("Query", "Dest"); }), "Error ItemType/DlgType: Query/Dest");
}

}  // namespace
}  // namespace qm
