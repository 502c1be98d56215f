// The query-to-table wizard: the query page with the SQL window (a stand-in
// host here), then the same target, summary and conversion pages.
#include <QPlainTextEdit>

#include "WizardFixture.h"
#include "session/SourceOptions.h"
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
    SetWizardHost(&host);
    wizard = NewConvertWizard("QueryToTable");
    wizard->Start();
  }
  ~QueryToTable() override { SetWizardHost(nullptr); }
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

}  // namespace
}  // namespace qm
