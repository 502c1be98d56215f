#pragma once
// TDBObjectView: the object tree of one database side -- a schema box above
// a tree of the tables and views, with the table commands in its popup.
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class TDBObjectView;
}

namespace qm {

class TDBObjectFactory;
class TDBDictionary;

class TDBObjectView : public QWidget {
  Q_OBJECT

 public:
  explicit TDBObjectView(QWidget* parent = nullptr);
  ~TDBObjectView() override;

  // After logon: binds the side, fills the schema box, builds the root with
  // "Tables" and "Views", adds the five popup items and loads the objects.
  void Prepare(TDBObjectFactory* factory);
  // After logoff: schema box and tree emptied, popup items disabled.
  void Clear();
  // Reloads the tables and views of the selected schema. The window keeps
  // answering while thousands of names are added.
  void LoadObjects();
  // The table commands.
  void CreateTable();
  void DropTable();
  void ViewTableStruct();
  // "View SQL": the selected view's own statement in a text window.
  void ViewSql();
  // Adds the groups "Indexes" and "Foreign Keys" under a table's node (read
  // from the dictionary; done when the node is first opened).
  void LoadTableParts(QTreeWidgetItem* item);
  // "Drop View": drops the selected view after asking, then reloads.
  void DropView();
  // "Count Rows": the selected table's or view's rows, counted now and shown
  // beside its name (nothing is counted unasked).
  void CountRows();
  // The selected table (a third-level node under "Tables"), or empty.
  QString SelectedTable() const;
  // The selected table or view (any third-level node), or empty.
  QString SelectedObject() const;
  // The selected view (a third-level node under "Views"), or empty.
  QString SelectedView() const;
  // Shows only the tables and views whose names contain text (any case);
  // empty shows all. Kept over refreshes; a hidden object is unselected.
  void SetFilter(const QString& text);
  QLineEdit* FilterBox() const;
  QString Schema() const;
  // Adds commands below the five table items of the popup.
  void AddPopupActions(const QList<QAction*>& actions);

  QTreeWidget* Tree() const;
  QComboBox* SchemaBox() const;
  QMenu* Popup() const { return popup_; }
  QAction* RefreshAction() const { return actRefresh_; }
  QAction* CreateTableAction() const { return actCreateTable_; }
  QAction* DropTableAction() const { return actDropTable_; }
  QAction* ViewTableStructAction() const { return actViewTableStruct_; }
  QAction* ViewTableDataAction() const { return actViewTableData_; }
  QAction* ViewSqlAction() const { return actViewSql_; }
  QAction* CountRowsAction() const { return actCountRows_; }
  QAction* DropViewAction() const { return actDropView_; }
  TDBObjectFactory* Factory() const { return factory_; }
  bool IsLoading() const { return loading_; }

 signals:
  // "View Table Data" and a double click.
  void viewData();

 private:
  TDBDictionary* Dictionary() const;
  void SchemaChosen(int index);
  void SelectionChanged();
  void UpdateTableCommands();
  void ApplyFilter();
  void Fail(const std::exception& e);
  // The selected table, or empty after asking the user to select one.
  QString TableToActOn();

  std::unique_ptr<Ui::TDBObjectView> ui_;
  QMenu* popup_;
  QAction* actRefresh_;
  QAction* actCreateTable_;
  QAction* actDropTable_;
  QAction* actViewTableStruct_;
  QAction* actViewTableData_;
  QAction* actViewSql_;
  QAction* actCountRows_;
  QAction* actDropView_;
  QAction* popupSeparator_ = nullptr;
  TDBObjectFactory* factory_ = nullptr;
  QTreeWidgetItem* root_ = nullptr;
  QTreeWidgetItem* tables_ = nullptr;
  QTreeWidgetItem* views_ = nullptr;
  bool loading_ = false;
  bool stopLoading_ = false;
};

}  // namespace qm
