/*
 * Builds the start dialog. For each of the four kinds there is a link that starts its wizard and a
 * tool button with a menu of recent session files. Every one of these goes through Start, which
 * accepts the dialog and then calls the callback the owner set, doing nothing when that callback
 * is unset. Fill must run before the dialog is shown, to load the check box and the menus from the
 * settings.
 */
#include "ui/StartTaskDlg.h"

#include <QMenu>
#include <QStyle>

#include "log/Log.h"
#include "platform/RegistryStore.h"
#include "ui/UiMessages.h"
#include "ui_StartTaskDlg.h"
#include "wizard/QtText.h"

namespace qm {

// Maps a kind to its settings subkey; Fill appends it to the application key, so QueryToTable
// reads kAppRegKey\QuerySessions.
const char* RecentSessionsKey(TTaskKind kind) {
  switch (kind) {
    case TTaskKind::TableToTable:
      return "TableSessions";
    case TTaskKind::QueryToTable:
      return "QuerySessions";
    case TTaskKind::TableSetToTableSet:
      return "AllSessions";
    case TTaskKind::TableSetToTable:
      return "SimilarTablesSessions";
  }
  return "";
}

namespace {
// The order must match the links array in the constructor: element i of both belongs to the same
// kind.
constexpr TTaskKind kKinds[] = {TTaskKind::TableToTable, TTaskKind::QueryToTable,
                                TTaskKind::TableSetToTableSet, TTaskKind::TableSetToTable};
}

TStartTaskDlg::TStartTaskDlg(QWidget* parent) : QDialog(parent), ui_(new Ui::TStartTaskDlg) {
  ui_->setupUi(this);
  setWindowTitle(uimsg::kStartTitle);
  QCommandLinkButton* links[] = {ui_->lnkImportFromTable, ui_->lnkImportFromQuery, ui_->lnkImportAllTables,
                                 ui_->lnkImportSimilarTables};
  for (int i = 0; i < 4; ++i) {
    const TTaskKind kind = kKinds[i];
    // kind is captured by value, so each of the four handlers keeps its own kind after the loop
    // ends.
    connect(links[i], &QCommandLinkButton::clicked, this, [this, kind] {
      Start([this, kind] {
        if (RunWizard) RunWizard(kind);
      });
    });
    QToolButton* button = SessionButton(kind);
    button->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    // The menu is parented to the button, which owns it; Fill clears and refills it each time it
    // runs.
    button->setMenu(new QMenu(button));
    connect(button, &QToolButton::clicked, this, [this, kind] {
      Start([this, kind] {
        if (RunSessionCommand) RunSessionCommand(kind);
      });
    });
  }
  connect(ui_->chkNotShowLaunch, &QCheckBox::clicked, this, [this](bool checked) {
    // The member changes even when the store below fails; that failure is only logged.
    NotShowLaunch = checked;
    try {
      WriteUserRegString(kAppRegKey, uimsg::kNotShowLaunchValue, BoolToRegText(checked));
    } catch (const std::exception& e) {
      GlobalLogger().Error(uimsg::kLaunchChoiceNotStored + std::string(e.what()));
    }
  });
  connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TStartTaskDlg::~TStartTaskDlg() = default;

QToolButton* TStartTaskDlg::SessionButton(TTaskKind kind) const {
  switch (kind) {
    case TTaskKind::TableToTable:
      return ui_->btnSessionTable;
    case TTaskKind::QueryToTable:
      return ui_->btnSessionQuery;
    case TTaskKind::TableSetToTableSet:
      return ui_->btnSessionAll;
    case TTaskKind::TableSetToTable:
      return ui_->btnSessionSimilar;
  }
  return nullptr;
}

// accept comes before the action, so the dialog is already closed when the wizard or file choice
// the action opens appears.
void TStartTaskDlg::Start(const std::function<void()>& action) {
  // The dialog closes after starting its wizard.
  accept();
  action();
}

void TStartTaskDlg::Fill() {
  ui_->chkNotShowLaunch->setChecked(NotShowLaunch);
  for (TTaskKind kind : kKinds) {
    QMenu* menu = SessionButton(kind)->menu();
    menu->clear();
    std::vector<std::string> files;
    try {
      // A list that cannot be read is logged and leaves this kind's menu empty, while the other
      // kinds are still filled.
      files = TRecentFileList(std::string(kAppRegKey) + "\\" + RecentSessionsKey(kind)).Items();
    } catch (const std::exception& e) {
      GlobalLogger().Error(uimsg::kRecentSessionsUnreadable + std::string(e.what()));
    }
    for (const auto& f : files) {
      const QString file = ToQString(f);
      menu->addAction(file, this, [this, kind, file] {
        Start([this, kind, file] {
          if (OpenSessionFile) OpenSessionFile(kind, file);
        });
      });
    }
  }
}

}  // namespace qm
