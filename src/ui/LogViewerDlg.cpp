/*
 * Shows the log files of a folder list, one row per file. Fill rebuilds the list from ListLogFiles
 * and keeps each path in files_ at the row of its list item; a change of row then shows that
 * file's tail through ShowFile. The constructor only wires the controls, so Fill has to be called
 * before the list shows anything.
 */
#include "ui/LogViewerDlg.h"

#include <QDateTime>
#include <QLocale>
#include <exception>

#include "schedule/ScheduledRun.h"
#include "services/HelpInfo.h"
#include "ui_LogViewerDlg.h"
#include "wizard/Dialogs.h"
#include "wizard/QtText.h"

namespace qm {

TLogViewerDlg::TLogViewerDlg(QWidget* parent, std::vector<std::string> folders)
    : QDialog(parent), folders_(std::move(folders)), ui_(std::make_unique<Ui::TLogViewerDlg>()) {
  ui_->setupUi(this);
  // An empty folder list, the default argument included, becomes the data folder, the
  // scheduled-runs folder and the documents folder, searched in that order.
  if (folders_.empty()) {
    const TAboutFolders f = AboutFolders();
    folders_ = {f.DataFolder, ScheduleFolder(), f.DocumentsFolder};
  }
  connect(ui_->lstLogs, &QListWidget::currentRowChanged, this, [this](int row) { ShowFile(row); });
  connect(ui_->btnRefresh, &QPushButton::clicked, this, [this] { Fill(); });
  connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TLogViewerDlg::~TLogViewerDlg() = default;

void TLogViewerDlg::Fill() {
  // files_ and the list are cleared together, so row n of the list always names files_[n];
  // ShowFile depends on that.
  files_.clear();
  ui_->lstLogs->clear();
  ui_->memLog->clear();
  for (const TLogFile& log : ListLogFiles(folders_)) {
    files_.push_back(log.Path);
    const QString when = QDateTime::fromSecsSinceEpoch(log.Modified).toString("yyyy-MM-dd hh:mm");
    auto* item = new QListWidgetItem(ToQString(log.Path) + "\n" + when + ", " +
                                     QLocale::c().formattedDataSize(log.Size));
    item->setToolTip(ToQString(log.Path));
    ui_->lstLogs->addItem(item);
  }
  // Choosing row 0 emits currentRowChanged, so the first file is shown at once. With no files the
  // view stays empty.
  if (!files_.empty()) ui_->lstLogs->setCurrentRow(0);
}

void TLogViewerDlg::ShowFile(int row) {
  // A row outside files_, such as -1 when the list has no current row, just empties the view.
  if (row < 0 || row >= static_cast<int>(files_.size())) {
    ui_->memLog->clear();
    return;
  }
  try {
    ui_->memLog->setPlainText(ToQString(ReadLogTail(files_[row])));
  } catch (const std::exception& e) {
    ui_->memLog->clear();
    Dialogs().Message(this, ToQString(e.what()), TMessageKind::Error);
  }
}

}  // namespace qm
