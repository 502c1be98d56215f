/*
 * Implements two dialogs. The about box fills version labels and a notices text built from
 * AboutText, with the Qt and QScintilla lines spliced in before the folder list. TDBInfoDlg is a
 * plain text dialog whose text is set and read through SetText and Text, with buttons to copy that
 * text to the clipboard and to close.
 */
#include "ui/InfoDialogs.h"

#include <Qsci/qsciglobal.h>
#include <QClipboard>
#include <QGuiApplication>

#include "Version.h"
#include "services/HelpInfo.h"
#include "ui/UiMessages.h"
#include "wizard/QtText.h"
#include "ui_AboutDlg.h"
#include "ui_DBInfoDlg.h"

namespace qm {

TAboutDlg::TAboutDlg(QWidget* parent) : QDialog(parent), ui_(new Ui::TAboutDlg) {
  ui_->setupUi(this);
  setWindowTitle(uimsg::kAboutCaption);
  ui_->lblVersion->setText(QString("Version %1").arg(QM_VERSION_TEXT));
  ui_->lblQt->setText(QString("Qt %1").arg(qVersion()));
  // The libraries with their licences (the window's own two among them)
  // and the program's folders.
  std::string text = AboutText();
  // Uses the Qt version of the running library and the QScintilla version the program was built
  // with, each followed by its licence text.
  const std::string desktop = std::string("  Qt ") + qVersion() + " (" + uimsg::kQtLicence + ")\n  QScintilla " +
                              QSCINTILLA_VERSION_STR + " (" + uimsg::kQScintillaLicence + ")\n";
  const size_t folders = text.find("\nFolders:");
  // The library lines go just before the "\nFolders:" part, or at the end when the text has none.
  text.insert(folders == std::string::npos ? text.size() : folders, desktop);
  ui_->memNotices->setPlainText(ToQString(text));
  connect(ui_->btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here, where Ui::TAboutDlg is a complete type, so the unique_ptr can delete it.
TAboutDlg::~TAboutDlg() = default;

TDBInfoDlg::TDBInfoDlg(QWidget* parent) : QDialog(parent), ui_(new Ui::TDBInfoDlg) {
  ui_->setupUi(this);
  setWindowTitle(uimsg::kDBInfoCaption);
  connect(ui_->btnCopy, &QPushButton::clicked, this,
          [this] { QGuiApplication::clipboard()->setText(ui_->memInfo->toPlainText()); });
  connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TDBInfoDlg::~TDBInfoDlg() = default;

void TDBInfoDlg::SetText(const QString& text) { ui_->memInfo->setPlainText(text); }
QString TDBInfoDlg::Text() const { return ui_->memInfo->toPlainText(); }

}  // namespace qm
