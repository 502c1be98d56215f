// The query-to-table wizard: the query page with the SQL window (a stand-in
// host here), then the same target, summary and conversion pages.
#include <QPlainTextEdit>

#include "WizardFixture.h"
#include "session/SourceOptions.h"
#include "access/Messages.h"
#include "wizard/Messages.h"
#include "wizard/WizardHost.h"

namespace qm {
namespace {

// The main window's part for the wizard: the SQL window returns the query
// the test chose.
class StandInHost : public TWizardHost {
 public:
  bool EditQuery(QWidget*, std::string& sql) override {
    shown.push_back(sql);
    if (answer.empty()) return false;
    sql = answer;
    return true;
  }
  std::string CreateTable(QWidget*, const std::string&, TSourceOptions&) override { return {}; }
  void ShowTargetData(QWidget*, const std::string& sql) override { shown.push_back(sql); }
  void ShowSourceData(QWidget*, const std::string& sql) override { shown.push_back(sql); }
  std::vector<std::string> shown;
  std::string answer;
};

class QueryToTable : public test::WizardTest {
 protected:
  QueryToTable() {
    wizard = NewConvertWizard("QueryToTable", Sides());
    wizard->SetHost(&host);
    wizard->Start();
  }
  QWidget* page() const { return wizard->Page(wizard->CurrentPage()); }
  void Next() { wizard->Button("btnNext")->click(); }
  StandInHost host;
  std::unique_ptr<TConvertWizard> wizard;
};

TEST_F(QueryToTable, FromTheQueryPageToAFinishedRun) {
  EXPECT_EQ(page()->objectName(), "TOpenQueryDlg");
  Next();
  EXPECT_EQ(dialogs.messages, QStringList{wmsg::kInputQuery});

  // The SQL window opens with the text typed and hands back the edited query.
  Find<QPlainTextEdit>(page(), "edtSql")->setPlainText("select id, customer from orders");
  host.answer = "select id, customer from orders where id <= 5";
  Click(page(), "btnRun");
  ASSERT_EQ(host.shown, (std::vector<std::string>{"select id, customer from orders"}));
  EXPECT_EQ(Find<QPlainTextEdit>(page(), "edtSql")->toPlainText(), QString::fromStdString(host.answer));
  EXPECT_EQ(Find<QTableWidget>(page(), "grdData")->rowCount(), 5);

  // Text typed after the last sample is sampled when the page is left.
  Find<QPlainTextEdit>(page(), "edtSql")->setPlainText("select id, customer from orders where id <= 4");
  Next();
  ASSERT_EQ(wizard->windowTitle(), "Target");
  EXPECT_EQ(wizard->Session().SourceSetOptions->ItemOptions().SampleRows.size(), 4u);
  Choose(page(), "cbbDestTable", "ORDERS");
  Choose(page(), "cbbLoadType", "Replace");
  EXPECT_EQ(Find<QTableWidget>(page(), "grdFields")->rowCount(), 2);
  Next();
  ASSERT_EQ(wizard->windowTitle(), "Summary") << dialogs.messages.join("; ").toStdString();
  Next();
  EXPECT_TRUE(wizard->LastRunResult());
  EXPECT_EQ(TargetRows(), (std::vector<std::string>{"1|c1|<null>", "2|c2|<null>", "3|c3|<null>", "4|c4|<null>"}));
}

// A query that fails is an ordinary failure: a plain message with the
// reason on the query page, which stays; nothing escapes as a crash.
TEST_F(QueryToTable, AFailingQueryIsAPlainMessageOnItsPage) {
  struct Case {
    const char* sql;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"select idd from orders", "no such column"},
      {"selec id from orders", "syntax error"},
      {"delete from orders; select id from orders", uni_msg::kStatementWrites},
  };
  for (const Case& c : cases) {
    dialogs.messages.clear();
    Find<QPlainTextEdit>(page(), "edtSql")->setPlainText(c.sql);
    EXPECT_NO_THROW(Next()) << c.sql;
    ASSERT_EQ(dialogs.messages.size(), 1) << c.sql;
    EXPECT_NE(dialogs.messages[0].toStdString().find(c.says), std::string::npos) << dialogs.messages[0].toStdString();
    EXPECT_EQ(dialogs.kinds.at(0), TMessageKind::Error);
    EXPECT_EQ(page()->objectName(), "TOpenQueryDlg") << c.sql;
  }
  EXPECT_EQ(test::SqliteFile(srcPath).Rows("select count(*) from orders"), std::vector<std::string>{"20"});
}

}  // namespace
}  // namespace qm
