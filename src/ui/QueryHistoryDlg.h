#pragma once
// TQueryHistoryDlg: the statements of a connection's history, newest first,
// narrowed by a search text; Use (Enter, double-click) picks one.
#include <QDialog>
#include <memory>

#include "ui/QueryHistory.h"

namespace Ui {
class TQueryHistoryDlg;
}
class QLineEdit;
class QListWidget;

namespace qm {

class TQueryHistoryDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TQueryHistoryDlg(const TQueryHistory& history, QWidget* parent = nullptr);
  ~TQueryHistoryDlg() override;
  // The statement picked (empty when none).
  QString Picked() const;
  QLineEdit* Search() const;
  QListWidget* List() const;

 private:
  void Fill();
  std::unique_ptr<Ui::TQueryHistoryDlg> ui_;
  const TQueryHistory& history_;
};

}  // namespace qm
