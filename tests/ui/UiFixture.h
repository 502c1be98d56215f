#pragma once
// What the desktop tests share: a private home (settings store, folders),
// the kinds and their logon dialogs registered, the event pump turning on
// every call, SQLite fixture files, and the two sides' factories.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "db/DBLogon.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/sqlite/SqliteKind.h"
#include "factory/DBObjectFactory.h"
#include "support/DialogRecorder.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"
#include "ui/KeepAlive.h"
#include "ui/LogonForms.h"
#include "access/UniConnection.h"

namespace qm::test {

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    RegisterLogonForms();
    TEventPump::SetIntervalOverride(0);
    SetHelpOpener([this](const QString& topic) { opened << topic; });
    SetFileOpener([this](const QString& path) { opened << path; });
  }
  ~UiTest() override {
    SetHelpOpener(nullptr);
    SetFileOpener(nullptr);
    TEventPump::SetIntervalOverride(-1);
  }

  // A database file in the scratch folder made by the statements given.
  std::string MakeDb(const std::string& name, const std::string& sql) {
    const std::string path = dir.File(name);
    SqliteFile db(path);
    if (!sql.empty()) db.Exec(sql);
    return path;
  }
  // Connects a SQLite side to path (as its dialog would, through the logon).
  static void ConnectSqlite(TDBObjectFactory& f, const std::string& path) {
    f.GetConnection()->Database = path;
    f.GetConnection()->Connect();
  }
  // Answers the next modal dialog with f once it is shown.
  static void WhenModal(std::function<void(QWidget*)> f) {
    QTimer::singleShot(0, [f] {
      if (QWidget* w = QApplication::activeModalWidget()) f(w);
    });
  }

  ScopedHome home;
  TempDir dir;
  TDialogRecorder dialogs;
  QStringList opened;
};

}  // namespace qm::test
