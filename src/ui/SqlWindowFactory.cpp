/*
 * Opens SQL windows bound to one side's object factory, and shows the create-table dialog for a
 * new table or, view-only, for an existing one. Windows made through NewWindow delete themselves
 * when closed, so callers must not keep their pointers past closing. RunSqlModal keeps its window
 * on the stack instead and reads the editor's text after the modal loop ends.
 */
#include "ui/SqlWindowFactory.h"

#include <QFileInfo>

#include "log/Log.h"
#include "factory/DBObjectFactory.h"
#include "schema/CreateTableCommand.h"
#include "ui/CreateTableDialog.h"
#include "ui/SqlWindow.h"
#include "ui/SqlWindowMessages.h"
#include "wizard/Dialogs.h"
#include "wizard/QtText.h"

namespace qm {

namespace {

// Closing a window closes its result and frees it.
TSqlForm* NewWindow(QWidget* parent) {
  auto* form = new TSqlForm(parent);
  // Qt deletes the widget once it is closed.
  form->setAttribute(Qt::WA_DeleteOnClose);
  return form;
}

}  // namespace

TSqlForm* CreateSqlWindow(QWidget* parent, const QString& sideName, TDBObjectFactory* factory) {
  auto* form = NewWindow(parent);
  form->setWindowTitle(sideName + sqlwin::kQuerySuffix);
  form->SetObjectFactory(factory);
  return form;
}

TSqlForm* OpenSqlFileWindow(QWidget* parent, const QString& prefix, const QString& fileName, TDBObjectFactory* source,
                            TDBObjectFactory* target) {
  auto* form = NewWindow(parent);
  form->setWindowTitle(prefix + " " + QFileInfo(fileName).fileName());
  // The source side is preferred; with both null the window gets no factory.
  form->SetObjectFactory(source ? source : target);
  form->LoadFile(fileName);
  return form;
}

TSqlForm* CreateSqlWindowAndRun(QWidget* parent, const QString& prefix, const QString& statement,
                                TDBObjectFactory* factory) {
  auto* form = NewWindow(parent);
  form->setWindowTitle(prefix + " " + statement);
  form->SetObjectFactory(factory);
  form->SetSqlText(statement);
  // Shown before Run, so the run and its result happen in a visible window.
  form->show();
  form->Run(TSqlForm::TRunBy::Program);
  return form;
}

QString RunSqlModal(TDBObjectFactory* factory, const QString& sql) {
  // A stack object without delete-on-close: RunModal returns after the user closes it, and the
  // window is freed when this function returns.
  TSqlForm form;
  form.SetObjectFactory(factory);
  form.SetSqlText(sql);
  return form.RunModal();
}

bool CreateNewTable(QWidget* parent, TDBObjectFactory& factory, std::string* tableName) {
  TNewTableCreator creator(factory);
  creator.SetShowDialog([parent](TCreateTableModel& model) { return ShowCreateTableDialog(parent, model); });
  const bool created = creator.Execute();
  // The name is written whether or not the table was created.
  if (tableName) *tableName = creator.GetTableName();
  return created;
}

void ShowTableStructure(QWidget* parent, TDBObjectFactory& factory, const std::string& schema,
                        const std::string& table) {
  try {
    std::unique_ptr<TTableInfo> info = factory.GetDictionary()->GetTableInfo(schema, table);
    std::unique_ptr<TTableCreator> creator = factory.GetKind().NewTableCreator();
    TCreateTableCommand command;
    command.SetDictionary(factory.GetDictionary());
    command.SetTableCreator(creator.get());
    command.Dialog().SetViewOnly();
    command.SetShowDialog([parent](TCreateTableModel& model) { return ShowCreateTableDialog(parent, model); });
    command.ShowForTableInfo(*info);
  } catch (const std::exception& e) {
    GlobalLogger().Error(std::string("ShowTableStructure: ") + e.what());
    Dialogs().Message(parent, ToQString(e.what()), TMessageKind::Error);
  }
}

}  // namespace qm
