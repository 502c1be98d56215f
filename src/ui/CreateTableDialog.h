#pragma once
// TCreateTableDlg: the create-table dialog over its model (table name,
// schema, the Columns and Indexes grids, View SQL, OK creating the table).
// TSqlMessageForm shows the outcome with the statements.
#include <QDialog>
#include <memory>

namespace Ui {
class TCreateTableDlg;
class TSqlMessageForm;
}

namespace qm {

class TCreateTableModel;

class TSqlMessageForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSqlMessageForm(QWidget* parent = nullptr);
  ~TSqlMessageForm() override;
  // Red text for an error, black otherwise.
  void SetMessage(const QString& text, bool isError);
  void SetSql(const QString& sql);
  QString Message() const;
  QString Sql() const;

 private:
  std::unique_ptr<Ui::TSqlMessageForm> ui_;
};

class TCreateTableDlg : public QDialog {
  Q_OBJECT

 public:
  enum TColumnCol { clmFieldName, clmDataType, clmDefaultValue, clmNotNull, clmPK, clmAutoInc };
  enum TIndexCol { clmIndexName, clmIndexColumns, clmIndexType };

  explicit TCreateTableDlg(QWidget* parent = nullptr);
  ~TCreateTableDlg() override;

  // Shows the model's content (filled by its command); the model is not
  // owned and receives the edits.
  void SetModel(TCreateTableModel* model);
  // Copies the controls into the model.
  void ToModel();
  // "View SQL" and "View Form".
  void ViewSql();
  void ViewForm();
  bool SqlShown() const;
  // OK: validates, creates and reports; closes when created (or view-only).
  void Ok();
  // The outcome window of the last OK (null before).
  TSqlMessageForm* MessageForm() const { return messageForm_.get(); }

 protected:
  // Enter in a grid edits its cell instead of pressing OK.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Bind();
  void FillColumns();
  void FillIndexes();
  void SetColumnRow(int row);
  void Focus();

  std::unique_ptr<Ui::TCreateTableDlg> ui_;
  std::unique_ptr<TSqlMessageForm> messageForm_;
  TCreateTableModel* model_ = nullptr;  // not owned
  bool filling_ = false;
};

// Shows the dialog modally over a filled model (the commands' hook); true
// when the table was created.
bool ShowCreateTableDialog(QWidget* parent, TCreateTableModel& model);

}  // namespace qm
