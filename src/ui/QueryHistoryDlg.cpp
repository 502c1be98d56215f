/*
 * Shows one history's statements in a list narrowed by a search box, and reports the one chosen.
 * Fill rebuilds the list from the history each time the search text changes. Use or double-click
 * accepts the dialog and leaves the current row for Picked to read. Only a reference to the
 * history is held, so the history must outlive the dialog.
 */
#include "ui/QueryHistoryDlg.h"

#include <QLocale>

#include "ui/SqlWindowMessages.h"
#include "ui_QueryHistoryDlg.h"

namespace qm {

TQueryHistoryDlg::TQueryHistoryDlg(const TQueryHistory& history, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TQueryHistoryDlg>()), history_(history) {
  ui_->setupUi(this);
  setWindowTitle(sqlwin::kHistoryCaption);
  ui_->edtSearch->setPlaceholderText(sqlwin::kHistorySearchHint);
  connect(ui_->edtSearch, &QLineEdit::textChanged, this, [this] { Fill(); });
  connect(ui_->lstHistory, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  connect(ui_->btnUse, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::reject);
  Fill();
}

TQueryHistoryDlg::~TQueryHistoryDlg() = default;

void TQueryHistoryDlg::Fill() {
  ui_->lstHistory->clear();
  for (const TQueryHistory::TEntry& e : history_.Entries(ui_->edtSearch->text())) {
    auto* item = new QListWidgetItem(e.Sql, ui_->lstHistory);
    // The tooltip shows when the statement ran, in the user's locale short format.
    item->setToolTip(QLocale().toString(e.At, QLocale::ShortFormat));
  }
  // Selecting the newest row lets Use work at once; with no rows Use is disabled and Picked
  // returns an empty string.
  if (ui_->lstHistory->count() > 0) ui_->lstHistory->setCurrentRow(0);
  ui_->btnUse->setEnabled(ui_->lstHistory->count() > 0);
}

QString TQueryHistoryDlg::Picked() const {
  const QListWidgetItem* item = ui_->lstHistory->currentItem();
  return item ? item->text() : QString();
}

QLineEdit* TQueryHistoryDlg::Search() const { return ui_->edtSearch; }
QListWidget* TQueryHistoryDlg::List() const { return ui_->lstHistory; }

}  // namespace qm
