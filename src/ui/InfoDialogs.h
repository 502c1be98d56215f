#pragma once
// The about box and the text dialog of "Database Information" (also the
// viewer of the log kept in memory).
#include <QDialog>
#include <memory>

namespace Ui {
class TAboutDlg;
class TDBInfoDlg;
}  // namespace Ui

namespace qm {

class TAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutDlg(QWidget* parent = nullptr);
  ~TAboutDlg() override;

 private:
  std::unique_ptr<Ui::TAboutDlg> ui_;
};

class TDBInfoDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TDBInfoDlg(QWidget* parent = nullptr);
  ~TDBInfoDlg() override;
  void SetText(const QString& text);
  QString Text() const;

 private:
  std::unique_ptr<Ui::TDBInfoDlg> ui_;
};

}  // namespace qm
