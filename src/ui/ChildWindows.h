#pragma once
// The windows the main window opens but does not build itself: the SQL
// window and the create-table dialog. The main window calls only these
// functions (defined in ChildWindows.cpp over the SQL window factory).
#include <QString>
#include <string>

class QWidget;

namespace qm {

class TDBObjectFactory;
class TTableInfo;

// A new SQL window on the side of factory (its connection, dictionary and
// kind), holding text; fileName is the SQL file the text was read from
// (empty for a new query). When run is set the text runs at once. The
// caller places the window in its document area, titles it and owns it.
// Null on failure.
QWidget* CreateSqlWindow(QWidget* parent, TDBObjectFactory& factory, const QString& text,
                         const QString& fileName, bool run);

// The new-table command of the object tree: the create-table dialog for a
// new table in schema on the side of factory, modally; true when a table
// was created.
bool ShowCreateTableDialog(QWidget* parent, TDBObjectFactory& factory, const std::string& schema);

// The create-table dialog showing an existing table's description, modally.
void ShowTableStructDialog(QWidget* parent, TDBObjectFactory& factory, const TTableInfo& info);

}  // namespace qm
