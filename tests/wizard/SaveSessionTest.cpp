// Saving a session made in the wizard: the save dialog, the file it writes,
// the same file run by the command line, and the prompt on leaving.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest/QTest>

#include "WizardFixture.h"
#include "db/Messages.h"
#include "session/Messages.h"
#include "wizard/BatchFileDialog.h"
#include "wizard/SessionSaveDialog.h"

namespace qm {
namespace {

using test::WizardTest;

class SaveSession : public WizardTest {
 protected:
  // Builds and runs orders -> ORDERS (Replace, the third column left out).
  void BuildAndRun() {
    wizard = NewConvertWizard("TableToTable", Sides());
    wizard->Start();
    Choose(Page(), "cbbSourceTable", "orders");
    Next();
    Choose(Page(), "cbbLoadType", "Replace");
    Find<QTableWidget>(Page(), "grdFields")->item(2, clmInclude)->setCheckState(Qt::Unchecked);
    Next();
    Find<QLineEdit>(Page(), "edtLogFile")->setText(QString::fromStdString(dir.File("wizard.log")));
    Next();
    ASSERT_TRUE(wizard->LastRunResult());
  }
  QWidget* Page() const { return wizard->Page(wizard->CurrentPage()); }
  void Next() { wizard->Button("btnNext")->click(); }
  // Answers the next modal save dialog: the file name typed, then a button.
  void AnswerSaveDialog(const QString& name, const char* button = "btnOK", bool storeLogons = false) {
    QTimer::singleShot(0, [this, name, button, storeLogons] {
      auto* dialog = qobject_cast<TSessionSaveDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      caption = dialog->findChild<QLabel*>("lblSession")->text();
      dialog->findChild<QLineEdit*>("edtFileName")->setText(name);
      dialog->findChild<QCheckBox*>("chkSaveLogons")->setChecked(storeLogons);
      dialog->findChild<QPushButton*>(button)->click();
      if (dialog->isVisible()) dialog->findChild<QPushButton*>("btnCancel")->click();
    });
  }
  std::unique_ptr<TConvertWizard> wizard;
  QString caption;
};

TEST_F(SaveSession, TheSavedFileHoldsTheWizardsChoices) {
  BuildAndRun();
  const std::string file = dir.File("orders.uld");
  AnswerSaveDialog(QString::fromStdString(file));
  EXPECT_TRUE(wizard->Button("btnSaveSession")->isEnabled());
  wizard->Button("btnSaveSession")->click();
  EXPECT_TRUE(caption.startsWith("Save Session (From : DB: ")) << caption.toStdString();
  ASSERT_TRUE(test::FileExists(file));
  EXPECT_EQ(test::ReadFileBytes(file),
            // The save dialog proved the new file writable with one empty line.
            "\r\n[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\nSourceStoreType=\r\n"
            "Columns=1|2\r\nSelectedColumnNames=id|customer\r\nMapColumns=1\r\nSourceSchema=\r\nShowViews=0\r\n"
            "SourceTable=orders\r\nDestSchema=\r\nDestTable=ORDERS\r\nLoadType=1\r\nSaveToSqlFile=\r\n"
            "SqlToSqlEncoding=\r\nDestFields=ID;integer;;|CUSTOMER;text;;\r\nLoadRowsType=All\r\nLoadRows=0\r\n"
            "SkipRows=0\r\nErrorsToAllow=50\r\nLogFile=" + dir.File("wizard.log") + "\r\n");
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("; ").toStdString();
}

TEST_F(SaveSession, AnEmptyNameKeepsTheDialogOpenWithItsMessage) {
  BuildAndRun();
  AnswerSaveDialog("  ");
  wizard->Button("btnSaveSession")->click();
  EXPECT_EQ(dialogs.messages, QStringList{msg::kChooseSessionFile});
}

TEST_F(SaveSession, LeavingAChangedSessionAsksToSaveIt) {
  BuildAndRun();
  // Never saved: Close asks; No closes without saving.
  dialogs.answers = {false};
  EXPECT_TRUE(wizard->CloseWizard());
  ASSERT_EQ(dialogs.questions.size(), 1);
  EXPECT_TRUE(dialogs.questions[0].startsWith("Save changed session now?\r\nFrom : DB: "))
      << dialogs.questions[0].toStdString();

  // Saved and unchanged: Close does not ask.
  BuildAndRun();
  AnswerSaveDialog(QString::fromStdString(dir.File("orders.uld")));
  wizard->Button("btnSaveSession")->click();
  dialogs.questions.clear();
  EXPECT_TRUE(wizard->CloseWizard());
  EXPECT_TRUE(dialogs.questions.isEmpty());

  // Changed after saving: Close asks, Yes opens the save dialog and saves.
  BuildAndRun();
  AnswerSaveDialog(QString::fromStdString(dir.File("orders.uld")));
  wizard->Button("btnSaveSession")->click();
  wizard->Back();
  wizard->Back();
  Choose(Page(), "cbbLoadType", "Append");
  Next();
  Next();
  dialogs.answers = {true};
  AnswerSaveDialog(QString::fromStdString(dir.File("orders.uld")));
  EXPECT_TRUE(wizard->CloseWizard());
  EXPECT_EQ(dialogs.questions.size(), 1);
  EXPECT_NE(test::ReadFileBytes(dir.File("orders.uld")).find("\r\nLoadType=0\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qm

#include "e2e/RunExe.h"

namespace qm {
namespace {

// The log's lines without their time stamps.
std::vector<std::string> LogMessages(const std::string& path) {
  std::vector<std::string> lines;
  const std::string text = test::ReadFileBytes(path);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    const size_t stamp = line.find("] ");
    if (line.starts_with("[") && stamp != std::string::npos) line = line.substr(stamp + 2);
    lines.push_back(line);
    at = end + 2;
  }
  return lines;
}

TEST_F(SaveSession, TheCommandLineRunsTheSavedFileAsTheWizardDid) {
  BuildAndRun();
  const std::string file = dir.File("orders.uld");
  AnswerSaveDialog(QString::fromStdString(file));
  wizard->Button("btnSaveSession")->click();
  const auto wizardRows = TargetRows();
  const auto wizardLog = LogMessages(dir.File("wizard.log"));
  ASSERT_EQ(wizardRows.size(), 20u);

  // The logons go into the file as the batch file maker writes them.
  std::string text = test::ReadFileBytes(file);
  text += "[SourceDB]\r\nDBType=Sqlite\r\nDatabase=" + srcPath + "\r\n[TargetDB]\r\nDBType=Sqlite\r\nDatabase=" +
          dstPath + "\r\n";
  test::WriteFileBytes(file, text);
  test::SqliteFile(dstPath).Exec("update ORDERS set CUSTOMER = 'changed'");
  const std::string log = dir.File("cli.log");
  const test::ProcResult r = test::RunExe({"session=" + file, "logfile=" + log}, dir.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TargetRows(), wizardRows);
  const auto cliLog = LogMessages(log);
  for (const char* line : {"Start Convert", "Total Convert Records: 20", "End Convert"}) {
    EXPECT_NE(std::find(wizardLog.begin(), wizardLog.end(), line), wizardLog.end()) << line;
    EXPECT_NE(std::find(cliLog.begin(), cliLog.end(), line), cliLog.end()) << line;
  }
  // The window's outputer joins the item's count and names into one line,
  // the command line's writes them one by one: both name the same item.
  auto mentions = [](const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  for (const char* text : {"From Table: orders", "To Table: [ORDERS]", "20 records"}) {
    EXPECT_TRUE(mentions(wizardLog, text)) << text;
    EXPECT_TRUE(mentions(cliLog, text)) << text;
  }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST_F(SaveSession, AWizardOpenedFromAFileStartsOnItsSummaryAndShowsItsChoices) {
  BuildAndRun();
  const std::string file = dir.File("orders.uld");
  AnswerSaveDialog(QString::fromStdString(file));
  wizard->Button("btnSaveSession")->click();
  wizard.reset();

  wizard = NewConvertWizard("TableToTable", Sides());
  wizard->Start();
  wizard->LoadFile(file);
  EXPECT_EQ(wizard->windowTitle(), "Summary");
  EXPECT_TRUE(Find<QPlainTextEdit>(Page(), "memSummary")->toPlainText().contains("Table: ORDERS"));
  wizard->Back();
  EXPECT_EQ(wizard->windowTitle(), "Target");
  EXPECT_EQ(Find<QComboBox>(Page(), "cbbLoadType")->currentText(), "Replace");
  auto* fields = Find<QTableWidget>(Page(), "grdFields");
  ASSERT_EQ(fields->rowCount(), 3);
  EXPECT_EQ(fields->item(2, clmInclude)->checkState(), Qt::Unchecked);
  EXPECT_EQ(qobject_cast<QComboBox*>(fields->cellWidget(1, clmFieldName))->currentText(), "CUSTOMER");
  wizard->Back();
  EXPECT_EQ(wizard->windowTitle(), "Source");
  EXPECT_EQ(Find<QComboBox>(Page(), "cbbSourceTable")->currentText(), "orders");
  EXPECT_TRUE(wizard->Button("btnBack")->isHidden());  // the first page has no Back

  // Unchanged: leaving does not ask.
  wizard->Next();
  wizard->Next();
  wizard->Next();
  ASSERT_TRUE(wizard->LastRunResult());
  dialogs.questions.clear();
  EXPECT_TRUE(wizard->CloseWizard());
  EXPECT_TRUE(dialogs.questions.isEmpty()) << dialogs.questions.join("; ").toStdString();
}

// The wizard keeps a NULLIF the session holds, though its column is hidden:
// through the mapping page and back into the file.
TEST_F(SaveSession, AnExplicitNullIfKeepsItsMeaning) {
  const std::string file = dir.File("nullif.uld");
  test::WriteFileBytes(file, "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\n"
                             "Columns=1|2\r\nSelectedColumnNames=id|customer\r\nMapColumns=1\r\nSourceTable=orders\r\n"
                             "DestTable=ORDERS\r\nLoadType=1\r\nDestFields=ID;integer;;|CUSTOMER;text;;n/a\r\n");
  wizard = NewConvertWizard("TableToTable", Sides());
  wizard->Start();
  wizard->LoadFile(file);
  wizard->Back();
  ASSERT_EQ(wizard->windowTitle(), "Target");
  Next();
  const std::string saved = dir.File("again.uld");
  AnswerSaveDialog(QString::fromStdString(saved));
  wizard->Button("btnSaveSession")->click();
  EXPECT_TRUE(test::ReadFileBytes(saved).find("DestFields=ID;integer;;|CUSTOMER;text;;n/a\r\n") != std::string::npos)
      << test::ReadFileBytes(saved);
}

// Esc on the conversion page leaves as Close does: a changed session is
// offered for saving first, and No closes.
TEST_F(SaveSession, EscAfterARunAsksToSaveLikeClose) {
  BuildAndRun();
  wizard->show();
  dialogs.answers = {false};
  QTest::keyClick(wizard.get(), Qt::Key_Escape);
  EXPECT_EQ(dialogs.questions.size(), 1);
  EXPECT_FALSE(wizard->isVisible());
}

TEST_F(SaveSession, ASessionWhoseTableIsGoneSaysSoAndStopsOnTheSourcePage) {
  test::WriteFileBytes(dir.File("gone.uld"),
                       "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\nSourceTable=gone\r\n"
                       "DestTable=ORDERS\r\nLoadType=1\r\n");
  wizard = NewConvertWizard("TableToTable", Sides());
  wizard->Start();
  wizard->LoadFile(dir.File("gone.uld"));
  EXPECT_TRUE(dialogs.messages.contains("Source DB Table: \"gone\" not exists.")) << dialogs.messages.join("; ").toStdString();
  wizard->Back();
  wizard->Back();
  wizard->Next();
  EXPECT_EQ(dialogs.messages.last(), "choice or input table name");
  EXPECT_EQ(wizard->windowTitle(), "Source");
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST_F(SaveSession, TheBatchButtonSavesAndOpensTheBatchFileCreator) {
  BuildAndRun();
  std::string opened;
  TConvertWizard::OnMakeBatchFile = [&](QWidget*, const std::string& file) { opened = file; };
  AnswerSaveDialog("my orders", "btnSaveBatch");
  wizard->Button("btnSaveSession")->click();
  TConvertWizard::OnMakeBatchFile = nullptr;
  // A name without folder goes to the documents folder, blanks replaced.
  EXPECT_EQ(opened, home.Home() + "/Documents/Quernmill/my_orders.uld");
  EXPECT_TRUE(test::FileExists(opened));
}

// Without a replacement the batch file dialog itself opens, for the saved
// file.
TEST_F(SaveSession, TheBatchButtonOpensTheBatchFileDialogForTheSavedFile) {
  BuildAndRun();
  ASSERT_FALSE(TConvertWizard::OnMakeBatchFile);
  QString batchSessionFile;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* batch = qobject_cast<TBatchFileDialog*>(QApplication::activeModalWidget());
    if (!batch) return;
    watch.stop();
    batchSessionFile = batch->findChild<QLineEdit*>("edtSessionFile")->text();
    batch->reject();
  });
  watch.start(10);
  AnswerSaveDialog("for cron", "btnSaveBatch");
  wizard->Button("btnSaveSession")->click();
  watch.stop();
  EXPECT_EQ(batchSessionFile.toStdString(), home.Home() + "/Documents/Quernmill/for_cron.uld");
  EXPECT_TRUE(test::FileExists(batchSessionFile.toStdString()));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// The set wizards' sessions: saved after a run in the wizard, run again by
// the command line with the same target rows.
TEST_F(SaveSession, SetSessionsRunTheSameFromTheCommandLine) {
  for (const char* kind : {"TableSetToTable", "TableSetToTableSet"}) {
    SCOPED_TRACE(kind);
    test::SqliteFile(dstPath).Exec("delete from ORDERS; drop table if exists jan");
    wizard = NewConvertWizard(kind, Sides());
    wizard->Start();
    Next();
    if (std::string(kind) == "TableSetToTable") {
      Choose(Page(), "cbbDestTable", "ORDERS");
      Choose(Page(), "cbbLoadType", "Replace");
      Next();
    } else {
      Next();
      Next();  // jan to be created, orders into ORDERS
    }
    ASSERT_EQ(wizard->windowTitle(), "Summary") << dialogs.messages.join("; ").toStdString();
    Next();
    ASSERT_TRUE(wizard->LastRunResult());
    const auto wizardRows = TargetRows();
    // The dialog adds the kind's extension.
    AnswerSaveDialog(QString::fromStdString(dir.File(kind)));
    wizard->Button("btnSaveSession")->click();
    const std::string file = wizard->Session().FileName;
    ASSERT_TRUE(test::FileExists(file)) << dialogs.messages.join("; ").toStdString();
    EXPECT_NE(file, dir.File(kind));
    wizard.reset();

    std::string text = test::ReadFileBytes(file);
    text += "[SourceDB]\r\nDBType=Sqlite\r\nDatabase=" + srcPath + "\r\n[TargetDB]\r\nDBType=Sqlite\r\nDatabase=" +
            dstPath + "\r\n";
    test::WriteFileBytes(file, text);
    test::SqliteFile(dstPath).Exec("delete from ORDERS");
    const test::ProcResult r = test::RunExe({"session=" + file, "logfile=" + dir.File("cli.log")}, dir.Path());
    EXPECT_EQ(r.status, 0) << r.err << test::ReadFileBytes(dir.File("cli.log"));
    EXPECT_EQ(TargetRows(), wizardRows);
  }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST_F(SaveSession, AFileThatCannotBeLoadedOpensNoWizardAndSaysSo) {
  test::WriteFileBytes(dir.File("broken.uld"), "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\n"
                                               "LoadRowsType=Part\r\nLoadRows=many\r\n");
  RunConvertWizardForFile(nullptr, dir.File("broken.uld"), Sides());
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].contains("many")) << dialogs.messages[0].toStdString();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Saving may store the two logons: the saved file then runs from the command
// line with no logon arguments. A password is stored only where its logon
// says "Save Password"; one that cannot be stored is refused with the reason
// and nothing is written.
TEST_F(SaveSession, StoredLogonsLetTheFileRunWithoutLogonArguments) {
  BuildAndRun();
  for (TDBObjectFactory* f : {&source, &target})
    f->GetLogon()->GetLogonOption()->ReadFromConnection(*f->GetConnection());
  TDBLogonOption* logon = source.GetLogon()->GetLogonOption();
  logon->Password = "\u043f\u0430\u0440\u043e\u043b\u044c";  // beyond U+00FF
  logon->SavePassword = true;
  const std::string file = dir.File("with logons.uld");
  AnswerSaveDialog(QString::fromStdString(file), "btnOK", true);
  wizard->Button("btnSaveSession")->click();
  EXPECT_EQ(dialogs.messages, QStringList{dbmsg::kPasswordNotStorable});
  EXPECT_FALSE(test::FileExists(file));

  // Not to be saved: the same password is left out, the logons are stored.
  dialogs.messages.clear();
  logon->SavePassword = false;
  AnswerSaveDialog(QString::fromStdString(file), "btnOK", true);
  wizard->Button("btnSaveSession")->click();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("; ").toStdString();
  const std::string text = test::ReadFileBytes(file);
  for (const char* section : {"[SourceDB]", "[TargetDB]"}) EXPECT_NE(text.find(section), std::string::npos) << text;
  size_t emptyPasswords = 0;
  for (size_t at = text.find("\r\nPassword=\r\n"); at != std::string::npos; at = text.find("\r\nPassword=\r\n", at + 1))
    ++emptyPasswords;
  EXPECT_EQ(emptyPasswords, 2u) << text;
  EXPECT_NE(text.find("Database=" + srcPath + "\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Database=" + dstPath + "\r\n"), std::string::npos) << text;
  EXPECT_EQ(logon->Password, "\u043f\u0430\u0440\u043e\u043b\u044c");  // kept for this logon

  const auto wizardRows = TargetRows();
  test::SqliteFile(dstPath).Exec("delete from ORDERS");
  const test::ProcResult r = test::RunExe({"session=" + file, "logfile=" + dir.File("cli.log")}, dir.Path());
  EXPECT_EQ(r.status, 0) << r.err << test::ReadFileBytes(dir.File("cli.log"));
  EXPECT_EQ(TargetRows(), wizardRows);
}

}  // namespace
}  // namespace qm
