// The main window's child windows, made by the SQL window factory.
#include "ui/ChildWindows.h"

#include <QTimer>

#include "db/TableInfo.h"
#include "ui/SqlWindow.h"
#include "ui/SqlWindowFactory.h"

namespace qm {

QWidget* CreateSqlWindow(QWidget* parent, TDBObjectFactory& factory, const QString& text, const QString& fileName,
                         bool run) {
  TSqlForm* form = CreateSqlWindow(parent, QString(), &factory);
  if (!fileName.isEmpty())
    form->LoadFile(fileName);
  else
    form->SetSqlText(text);
  // Runs once the caller has placed and shown the window.
  if (run) QTimer::singleShot(0, form, [form] { form->Run(TSqlForm::TRunBy::Program); });
  return form;
}

bool ShowCreateTableDialog(QWidget* parent, TDBObjectFactory& factory, const std::string&) {
  return CreateNewTable(parent, factory);
}

void ShowTableStructDialog(QWidget* parent, TDBObjectFactory& factory, const TTableInfo& info) {
  ShowTableStructure(parent, factory, info.SchemaName, info.TableName);
}

}  // namespace qm
