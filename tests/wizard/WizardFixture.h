#pragma once
// A SQLite source (shop.db: orders with 20 rows, jan with one) and a SQLite
// target (target.db: ORDERS with one old row) logged on as the session
// sides, and helpers that drive wizard pages as a user would.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "kinds/sqlite/SqliteKind.h"
#include "factory/DBObjectFactory.h"
#include "session/SessionSides.h"
#include "support/DialogRecorder.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"
#include "wizard/ExecutePart.h"
#include "wizard/TableParts.h"
#include "wizard/Wizards.h"

namespace qm::test {

class WizardTest : public ::testing::Test {
 protected:
  WizardTest() : source(SqliteKind()), target(*targetKind) {
    srcPath = dir.File("shop.db");
    dstPath = dir.File("target.db");
    SqliteFile src(srcPath);
    src.Exec("create table orders(id integer, customer text, created text)");
    for (int i = 1; i <= 20; ++i)
      src.Exec("insert into orders values(" + std::to_string(i) + ", 'c" + std::to_string(i) + "', '2024-01-" +
               (i < 10 ? "0" : "") + std::to_string(i) + "')");
    src.Exec("create table jan(id integer, customer text, created text)");
    src.Exec("insert into jan values(100, 'j', '2024-01-31')");
    SqliteFile dst(dstPath);
    dst.Exec("create table ORDERS(ID integer primary key, CUSTOMER text, CREATED text)");
    dst.Exec("insert into ORDERS values(-1, 'old', '')");
    Connect(source, srcPath);
    Connect(target, dstPath);
    sourceConvert.SetConnection(source.GetConnection());
    targetConvert.SetConnection(target.GetConnection());
    TWizardExecuteController::PumpIntervalMs = 0;
  }
  // The databases the wizards of a test work on.
  TSessionSides Sides() { return {&source, &sourceConvert, &target, &targetConvert}; }

 public:
  static void Connect(TDBObjectFactory& f, const std::string& path) {
    f.GetConnection()->Database = path;
    f.GetConnection()->Connect();
  }

  template <typename T>
  static T* Find(QWidget* page, const char* name) {
    T* w = page->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Chooses text in a combo as a user does (the activated signal).
  static void Choose(QWidget* page, const char* combo, const QString& text) {
    auto* c = Find<QComboBox>(page, combo);
    const int i = c->findText(text);
    ASSERT_GE(i, 0) << text.toStdString() << " not in " << combo;
    c->setCurrentIndex(i);
    emit c->activated(i);
  }
  static void Click(QWidget* page, const char* button) { Find<QPushButton>(page, button)->click(); }
 protected:
  std::vector<std::string> TargetRows() { return SqliteFile(dstPath).Rows("select * from ORDERS order by ID"); }

  ScopedHome home;
  TempDir dir;
  std::string srcPath, dstPath;
  // The target's kind and its settings (a test may change them before a run).
  const std::shared_ptr<TAppConfig> targetConfig = std::make_shared<TAppConfig>();
  const std::unique_ptr<DatabaseKind> targetKind = NewSqliteKind(targetConfig);
  TDBObjectFactory source, target;
  TDBConvertObjectFactory sourceConvert, targetConvert;
  TDialogRecorder dialogs;
};

}  // namespace qm::test
