// The exception report dialog: the error, system information and trace
// shown read-only; "Save report" writes one file into the documents folder
// (with the window's screenshot when chosen) and shows where; "Send" only
// when config.ini names a report address.
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/Config.h"
#include "platform/Folders.h"
#include "services/ErrorReport.h"
#include "services/Messages.h"
#include "ui/ErrorReportDlg.h"
#include "ui/UiFixture.h"
#include "wizard/QtText.h"

namespace qm::test {
namespace {

// noAddress is a default configuration, which has no report address.
class ErrorReportDialog : public UiTest {
 protected:
  static TErrorReport Sample() {
    // A fixed message and a two-frame trace, so the text checks below know what to look for.
    TErrorReport r = BuildErrorReport("Access violation at address 0", "frame one\nframe two\n");
    return r;
  }
  const TAppConfig noAddress;
};

TEST_F(ErrorReportDialog, SaveWritesTheReportWithTheScreenshotIntoTheDocumentsFolder) {
  QWidget window;
  window.resize(120, 80);
  TErrorReportDlg dlg(Sample(), noAddress, &window);
  auto* message = dlg.findChild<QPlainTextEdit*>("memMessage");
  auto* trace = dlg.findChild<QPlainTextEdit*>("memTrace");
  ASSERT_TRUE(message && trace);
  EXPECT_EQ(message->toPlainText(), "Access violation at address 0");
  EXPECT_TRUE(message->isReadOnly() && trace->isReadOnly());
  EXPECT_TRUE(trace->toPlainText().contains("frame two"));
  EXPECT_TRUE(dlg.findChild<QPlainTextEdit*>("memSystem")->toPlainText().contains("Program: Quernmill"));

  // Without the screenshot.
  dlg.findChild<QPushButton*>("btnSave")->click();
  const QString shown = dlg.findChild<QLabel*>("lblSaved")->text();
  const std::string folder = GetProductDocumentsFolder();
  // The message built with the path prefix, cut by its last two characters, must begin the label,
  // so the file name follows the prefix.
  ASSERT_TRUE(shown.startsWith(ToQString(supportmsg::ReportSaved(folder + "/quernmill-report-")).chopped(2)))
      << ToStdString(shown);
  // The path is taken from after the first double quote up to the last two characters. The whole
  // label is then rebuilt from it and compared.
  const std::string first = ToStdString(shown.mid(shown.indexOf('"') + 1).chopped(2));
  EXPECT_EQ(shown, ToQString(supportmsg::ReportSaved(first)));
  const std::string text = ReadFileBytes(first);
  EXPECT_NE(text.find("Message: Access violation at address 0"), std::string::npos) << text;
  EXPECT_NE(text.find("frame two"), std::string::npos);
  // The screenshot box is unticked, so no Screenshot line is written.
  EXPECT_EQ(text.find("Screenshot:"), std::string::npos);

  // With it: a second report beside the first, holding the PNG.
  dlg.findChild<QCheckBox*>("chkScreenshot")->setChecked(true);
  // Save returns the path it wrote.
  const std::string second = dlg.Save();
  // A second save gets a new name and leaves the first file in place.
  EXPECT_NE(second, first);
  EXPECT_TRUE(FileExists(first));
  const std::string withPicture = ReadFileBytes(second);
  EXPECT_NE(withPicture.find("Screenshot: "), std::string::npos);
  EXPECT_NE(withPicture.find("iVBORw0KGgo"), std::string::npos);  // base64 of the PNG signature
  // No message box was raised by either save.
  EXPECT_TRUE(dialogs.messages.isEmpty()) << ToStdString(dialogs.messages.join("|"));
}

TEST_F(ErrorReportDialog, SendIsOfferedOnlyWhenAReportAddressIsSet) {
  TAppConfig config;
  {
    TErrorReportDlg dlg(Sample(), config, nullptr);
    EXPECT_TRUE(dlg.findChild<QPushButton*>("btnSend")->isHidden());
    EXPECT_FALSE(dlg.findChild<QCheckBox*>("chkScreenshot")->isEnabled());  // no window to show
  }
  // Any non-empty address under the report section makes Send visible.
  config.SetValue(supportmsg::kReportSection, supportmsg::kUrlKey, "https://reports.invalid/submit");
  TErrorReportDlg dlg(Sample(), config, nullptr);
  EXPECT_FALSE(dlg.findChild<QPushButton*>("btnSend")->isHidden());
}

TEST_F(ErrorReportDialog, AFolderThatCannotBeWrittenIsAMessage) {
  // A regular file stands where a folder would be, so a reports folder below it cannot be made.
  const std::string blocker = dir.File("not-a-folder");
  WriteFileBytes(blocker, "x");
  // The last argument sets the target folder to a path under that file.
  TErrorReportDlg dlg(Sample(), noAddress, nullptr, nullptr, blocker + "/reports");
  // A failed save returns an empty path, raises exactly one message and leaves the saved label
  // empty.
  EXPECT_EQ(dlg.Save(), "");
  EXPECT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dlg.findChild<QLabel*>("lblSaved")->text().isEmpty());
}

}  // namespace
}  // namespace qm::test
