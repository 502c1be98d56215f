// The Help menu's windows: the run logs viewer lists the logs newest first
// and shows the chosen one read-only; the about box shows the libraries'
// licences and the program's folders.
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <sys/stat.h>
#include <utime.h>

#include "services/HelpInfo.h"
#include "ui/InfoDialogs.h"
#include "ui/LogViewerDlg.h"
#include "ui/LogonForms.h"
#include "ui/UiFixture.h"
#include "ui/UiMessages.h"
#include "wizard/QtText.h"

namespace qm::test {
namespace {

using HelpWindows = UiTest;

// Help opens the manual: the installed one, or the source tree's when the
// program runs from a build (as here).
TEST_F(HelpWindows, HelpOpensTheManual) {
  QStringList opened;
  SetHelpOpener(nullptr);  // the real look-up, with the file opener replaced
  SetFileOpener([&](const QString& path) { opened << path; });
  OpenHelpTopic("index");
  SetFileOpener(nullptr);
  ASSERT_EQ(opened.size(), 1) << ToStdString(dialogs.messages.join("; "));
  EXPECT_TRUE(opened[0].endsWith("/README.md")) << ToStdString(opened[0]);
  EXPECT_TRUE(QFileInfo::exists(opened[0]));
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

void SetModified(const std::string& path, time_t when) {
  struct utimbuf times{when, when};
  ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

TEST_F(HelpWindows, RunLogsListsTheLogsNewestFirstAndShowsTheChosenOne) {
  const std::string older = dir.File("older.log"), newer = dir.File("newer.log");
  WriteFileBytes(older, "Start: older run\nEnd: 3 rows\n");
  WriteFileBytes(newer, "Start: newer run\n");
  WriteFileBytes(dir.File("notes.txt"), "not a log");
  SetModified(older, 1'700'000'000);
  SetModified(newer, 1'800'000'000);
  TLogViewerDlg dlg(nullptr, {dir.Path()});
  dlg.Fill();
  EXPECT_EQ(dlg.Files(), (std::vector<std::string>{newer, older}));
  auto* view = dlg.findChild<QPlainTextEdit*>("memLog");
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isReadOnly());
  EXPECT_EQ(view->toPlainText(), "Start: newer run\n");
  dlg.findChild<QListWidget*>("lstLogs")->setCurrentRow(1);
  EXPECT_EQ(view->toPlainText(), "Start: older run\nEnd: 3 rows\n");

  // A log that went away since the listing: a message, an empty view.
  std::remove(newer.c_str());
  dlg.findChild<QListWidget*>("lstLogs")->setCurrentRow(0);
  EXPECT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(view->toPlainText().isEmpty());
}

TEST_F(HelpWindows, AboutBoxShowsTheLibraryLicencesAndTheFolders) {
  TAboutDlg about;
  auto* notices = about.findChild<QPlainTextEdit*>("memNotices");
  ASSERT_NE(notices, nullptr);
  const std::string text = ToStdString(notices->toPlainText());
  for (const TLibraryNotice& lib : LibraryNotices()) {
    EXPECT_NE(text.find(lib.Name), std::string::npos) << lib.Name;
    EXPECT_NE(text.find(lib.Licence), std::string::npos) << lib.Licence;
  }
  // The window's own libraries too, listed before the folders.
  for (const std::string& lib : {std::string("Qt ") + qVersion() + " (" + uimsg::kQtLicence + ")",
                                 std::string("QScintilla 2.") })
    EXPECT_LT(text.find(lib), text.find("Folders:")) << lib << "\n" << text;
  EXPECT_NE(text.find(std::string("(") + uimsg::kQScintillaLicence + ")"), std::string::npos);
  EXPECT_NE(text.find(AboutFolders().DataFolder), std::string::npos);
  EXPECT_NE(text.find(AboutFolders().DocumentsFolder), std::string::npos);
}

}  // namespace
}  // namespace qm::test
