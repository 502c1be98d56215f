#pragma once
// The run logs viewer of the Help menu: the *.log files of the program's
// folders (data folder, scheduled runs, documents), newest first, and a
// read-only view of the chosen one (its last megabyte).
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TLogViewerDlg;
}

namespace qm {

class TLogViewerDlg : public QDialog {
  Q_OBJECT

 public:
  // folders: where the logs are looked for (empty: the program's folders).
  explicit TLogViewerDlg(QWidget* parent = nullptr, std::vector<std::string> folders = {});
  ~TLogViewerDlg() override;

  // Lists the log files again (the first one shown).
  void Fill();
  // The files listed, in order.
  const std::vector<std::string>& Files() const { return files_; }

 private:
  void ShowFile(int row);
  std::vector<std::string> folders_;
  std::vector<std::string> files_;
  std::unique_ptr<Ui::TLogViewerDlg> ui_;
};

}  // namespace qm
