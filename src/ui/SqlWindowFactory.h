#pragma once
// What the main window calls to open SQL windows and the create-table
// dialog. Every window is bound to one database side through that side's
// object factory (kind and connection; not owned, it must outlive the
// window). The windows free themselves when closed.
#include <QString>
#include <string>

class QWidget;

namespace qm {

class TCreateTableModel;
class TDBObjectFactory;
class TSqlForm;

// A new query window on a side: caption = sideName + " Query". Not shown;
// the caller hosts it (an MDI child) and shows it.
TSqlForm* CreateSqlWindow(QWidget* parent, const QString& sideName, TDBObjectFactory* factory);
// A window with a file loaded: caption = prefix + " " + the file name
// without its folder; bound to source when given, else to target.
TSqlForm* OpenSqlFileWindow(QWidget* parent, const QString& prefix, const QString& fileName, TDBObjectFactory* source,
                            TDBObjectFactory* target);
// A window with a statement, run at once: caption = prefix + " " +
// statement. The window is shown (it runs while visible).
TSqlForm* CreateSqlWindowAndRun(QWidget* parent, const QString& prefix, const QString& statement,
                                TDBObjectFactory* factory);
// The modal mode of the destination page: a window of its own, centred,
// pre-filled with sql and run; returns the editor's text when it closes.
QString RunSqlModal(TDBObjectFactory* factory, const QString& sql);

// The create-table dialog over a filled model (the hook of the create-table
// commands, TShowCreateTableDialog); true when the table was created.
bool ShowCreateTableDialog(QWidget* parent, TCreateTableModel& model);
// The tree's "Create Table": an empty dialog for a new table on the side;
// true when created, with its name in tableName.
bool CreateNewTable(QWidget* parent, TDBObjectFactory& factory, std::string* tableName = nullptr);
// The tree's "View Table Struct": the dialog, view-only, filled from the
// table's description as the side's dictionary reads it.
void ShowTableStructure(QWidget* parent, TDBObjectFactory& factory, const std::string& schema,
                        const std::string& table);

}  // namespace qm
