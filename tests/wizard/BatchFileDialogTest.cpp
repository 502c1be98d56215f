// The "Create Batch File" dialog: proposals from the session file, the
// masked logons, validation kept open with its message, a shell script by
// default and the Windows form for a ".bat" name.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "batch/BatchFileCreator.h"
#include "kinds/sqlite/SqliteDBLogonOption.h"
#include "support/DialogRecorder.h"
#include "support/TestSupport.h"
#include "wizard/BatchFileDialog.h"

namespace qm {
namespace {

// An empty file is used as both the source and the target SQLite database. The source has a
// password so the masking can be checked. The session file holds only a [Load] section with CRLF
// lines, and the program path is fixed so the expected script text is known.
class BatchFileDialog : public ::testing::Test {
 protected:
  BatchFileDialog() {
    db = dir.File("src.db");
    test::WriteFileBytes(db, "");
    source.Database = db;
    source.Password = "s3cret";
    dest.Database = db;
    session = dir.File("job.uld");
    test::WriteFileBytes(session, "[Load]\r\nConvertType=TableToTable\r\n");
    creator.SourceLogonOption = &source;
    creator.DestLogonOption = &dest;
    // creator keeps pointers to source and dest, which are declared before it as members and so
    // outlive it.
    dialog = std::make_unique<TBatchFileDialog>(creator.CreateDialog());
    dialog->State().Options().ProgramPath = "/opt/q/quernmill";
  }
  // Controls are looked up by object name, as the dialog's form names them.
  QLineEdit* Field(const char* name) { return dialog->findChild<QLineEdit*>(name); }
  QString Label(const char* name) { return dialog->findChild<QLabel*>(name)->text(); }
  void Click(const char* name) { dialog->findChild<QPushButton*>(name)->click(); }

  test::ScopedHome home;
  test::TempDir dir;
  std::string db, session;
  TSqliteDBLogonOption source, dest;
  TLogonBatchFileCreator creator;
  test::TDialogRecorder dialogs;
  std::unique_ptr<TBatchFileDialog> dialog;
};

// The proposed names come from the session file: job.uld in the temp folder gives job.log and
// job.sh beside it.
TEST_F(BatchFileDialog, ShowsTheLogonsMaskedAndProposesTheFiles) {
  EXPECT_EQ(dialog->windowTitle(), "Create Batch File");
  EXPECT_EQ(Label("lblSourceDBType"), "Sqlite (Source DB)");
  EXPECT_EQ(Label("lblDestDBType"), "Sqlite (Target DB)");
  EXPECT_TRUE(Label("lblSourceDBOptionString").contains("******"));
  EXPECT_FALSE(Label("lblSourceDBOptionString").contains("s3cret"));
  dialog->SetSessionFile(session);
  EXPECT_EQ(Field("edtLogFile")->text().toStdString(), dir.File("job.log"));
  EXPECT_EQ(Field("edtBatchFile")->text().toStdString(), dir.File("job.sh"));
}

// With the batch name cleared, OK shows the message and leaves the dialog visible, and no script
// is written.
TEST_F(BatchFileDialog, ValidationKeepsTheDialogOpenWithItsMessage) {
  dialog->show();
  dialog->SetSessionFile(session);
  Field("edtBatchFile")->clear();
  Click("btnOK");
  EXPECT_EQ(dialogs.messages, QStringList{"Please enter batch file name."});
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(test::FileExists(dir.File("job.sh")));
}

// OK writes a shell script with a shebang and an LF ending, reports the file, hides the dialog and
// adds the [SourceDB] section to the session file. Two spaces separate the program from session=.
TEST_F(BatchFileDialog, WritesAShellScriptByDefaultAndTheWindowsFormWhenAsked) {
  dialog->show();
  dialog->SetSessionFile(session);
  Click("btnOK");
  ASSERT_EQ(dialogs.messages, QStringList{QString::fromStdString("File " + dir.File("job.sh") + " Created.")});
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(test::ReadFileBytes(dir.File("job.sh")),
            "#!/bin/sh\n\"/opt/q/quernmill\"  session=\"" + session + "\" logfile=\"" + dir.File("job.log") + "\"\n");
  EXPECT_NE(test::ReadFileBytes(session).find("[SourceDB]"), std::string::npos);

  // A ".bat" name chosen with the browse button gets the Windows form.
  dialogs.files = {QString::fromStdString(dir.File("job.bat"))};
  std::string scheduled;
  // The static hook captures a local, so it is reset right after use to keep later tests from
  // calling it.
  TBatchFileDialog::OnScheduleTask = [&](QWidget*, const std::string& file) { scheduled = file; };
  dialog->show();
  Click("btnBatchFile");
  Click("btnSchedule");
  TBatchFileDialog::OnScheduleTask = nullptr;
  EXPECT_EQ(scheduled, dir.File("job.bat"));
  // The Windows form has no shebang and ends with CRLF.
  EXPECT_EQ(test::ReadFileBytes(dir.File("job.bat")),
            "\"/opt/q/quernmill\"  session=\"" + session + "\" logfile=\"" + dir.File("job.log") + "\"\r\n");
}

}  // namespace
}  // namespace qm
