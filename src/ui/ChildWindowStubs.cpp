// Stand-ins for the SQL window and the create-table dialog until those
// windows are part of the desktop: a read-only view of the text, and a
// message that the dialog is not available.
#include <QPlainTextEdit>

#include "ui/ChildWindows.h"
#include "ui/UiMessages.h"
#include "wizard/Dialogs.h"

namespace qm {

QWidget* CreateSqlWindow(QWidget* parent, TDBObjectFactory&, const QString& text, const QString&, bool) {
  auto* view = new QPlainTextEdit(parent);
  view->setObjectName("edtSql");
  view->setReadOnly(true);
  view->setPlainText(text);
  return view;
}

bool ShowCreateTableDialog(QWidget* parent, TDBObjectFactory&, const std::string&) {
  Dialogs().Message(parent, uimsg::kNotAvailable, TMessageKind::Information);
  return false;
}

void ShowTableStructDialog(QWidget* parent, TDBObjectFactory&, const TTableInfo&) {
  Dialogs().Message(parent, uimsg::kNotAvailable, TMessageKind::Information);
}

}  // namespace qm
