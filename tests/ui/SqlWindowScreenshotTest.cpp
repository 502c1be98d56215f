// The seam the main window calls, and the pictures of the SQL window and the
// create-table dialog on the demo database (saved only when
// QM_SCREENSHOT_DIR names a folder; see scripts/screenshots.sh).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <Qsci/qsciapis.h>
#include <Qsci/qsciscintilla.h>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cstdlib>

#include "kinds/sqlite/SqliteKind.h"
#include "factory/DBObjectFactory.h"
#include "schema/CreateTableCommand.h"
#include "support/DialogRecorder.h"
#include "support/SqliteFile.h"
#include "support/TestSupport.h"
#include "ui/CreateTableDialog.h"
#include "ui/GridModel.h"
#include "ui/QueryHistory.h"
#include "ui/QueryHistoryDlg.h"
#include "ui/SqlWindow.h"
#include "ui/SqlWindowFactory.h"
#include "wizard/QtText.h"

namespace qm {
namespace {

// The demo's shop database, built from demo/sample.sql.
class DemoSide : public ::testing::Test {
 public:
  void SetUp() override {
    const char* env = std::getenv("QM_SOURCE_DIR");
    const char* source = env && *env ? env : QM_UI_TEST_SOURCE_DIR;
    path = dir.File("shop.db");
    {
      test::SqliteFile db(path);
      db.Exec(test::ReadFileBytes(std::string(source) + "/demo/sample.sql"));
    }
    owned = std::make_unique<TDBObjectFactory>(SqliteKind());
    factory_ = owned.get();
    TUniConnection& conn = *factory_->GetConnection();
    conn.SetKind(SqliteKind());
    conn.Database = path;
    conn.Connect();
  }
  // Fixed style and font, so that pictures do not change with the machine.
  static void Fix(QWidget& w) {
    // By name: the application owns (and frees) every style it is given, so
    // a style kept across tests would be used after Qt deleted it.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    QApplication::setFont(font);
    w.setFont(font);
  }
  static void Save(QWidget& w, const char* name) {
    const char* folder = std::getenv("QM_SCREENSHOT_DIR");
    if (!folder || !*folder) return;
    QDir().mkpath(folder);
    EXPECT_TRUE(w.grab().save(QString(folder) + "/" + name + ".png"));
  }

  test::ScopedHome home;
  test::TempDir dir;
  std::string path;
  std::unique_ptr<TDBObjectFactory> owned;
  TDBObjectFactory* factory_ = nullptr;
};

TEST_F(DemoSide, TheMainWindowOpensSqlWindowsThroughTheSeam) {
  std::unique_ptr<TSqlForm> query(CreateSqlWindow(nullptr, "Source", factory_));
  EXPECT_EQ(query->windowTitle(), "Source Query");
  EXPECT_EQ(query->Connection(), factory_->GetConnection());

  const std::string file = dir.File("top.sql");
  test::WriteFileBytes(file, "select name from customers order by id");
  std::unique_ptr<TSqlForm> opened(OpenSqlFileWindow(nullptr, "Sql", ToQString(file), nullptr, factory_));
  EXPECT_EQ(opened->windowTitle(), "Sql top.sql");
  EXPECT_EQ(opened->Editor()->text(), "select name from customers order by id");

  std::unique_ptr<TSqlForm> run(CreateSqlWindowAndRun(nullptr, "Data", "select * from [customers]", factory_));
  EXPECT_EQ(run->windowTitle(), "Data select * from [customers]");
  EXPECT_EQ(run->Editor()->text(), "select * from customers");
  ASSERT_TRUE(run->GridShown());
  EXPECT_EQ(run->GridModel()->rowCount(), 6);

  // View Table Struct: the dialog, view-only, filled from the dictionary.
  QStringList shown;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dlg = qobject_cast<TCreateTableDlg*>(w);
      if (!dlg || !dlg->isVisible()) continue;
      auto* grid = dlg->findChild<QTableWidget*>("grdColumns");
      for (int r = 0; r < grid->rowCount(); ++r) shown << grid->item(r, 0)->text();
      EXPECT_TRUE(dlg->findChild<QToolButton*>("btnInsertColumn")->isHidden());
      dlg->Ok();
    }
  });
  ShowTableStructure(nullptr, *factory_, "", "customers");
  EXPECT_EQ(shown, (QStringList{"id", "name", "email", "country", "joined", "credit"}));
}

// The pictures: plain tests (suite "Screenshot" is shared with the other
// windows' pictures), each with the demo side of its own.
class TDemoPicture : public DemoSide {
 public:
  void TestBody() override {}
  void Build() { SetUp(); }
  ~TDemoPicture() override { TearDown(); }
};

TEST(ScreenshotSql, SqlWindow) {
  TDemoPicture demo;
  demo.Build();
  TSqlForm form;
  DemoSide::Fix(form);
  form.setWindowTitle("Source Query");
  form.SetObjectFactory(demo.factory_);
  form.SetPumpInterval(0);
  form.resize(860, 520);
  form.SetSqlText(
      "select c.name, c.country, count(o.customer_id) as orders, c.credit\n"
      "  from customers c left join orders_2023 o on o.customer_id = c.id\n"
      " group by c.id order by c.name");
  form.show();
  form.Run();
  ASSERT_TRUE(form.GridShown()) << form.Info()->toPlainText().toStdString();
  EXPECT_EQ(form.GridModel()->rowCount(), 6);
  EXPECT_TRUE(form.StatusText().startsWith("6 record(s)"));
  QApplication::processEvents();
  DemoSide::Save(form, "SqlWindow");
}

// NULLs in grey, bytes as "(BLOB n bytes)", sorted by a column (the sort
// mark on its title), the quick filter beside the navigator.
TEST(ScreenshotSql, SqlWindowGrid) {
  TDemoPicture demo;
  demo.Build();
  TSqlForm form;
  DemoSide::Fix(form);
  form.setWindowTitle("Source Query");
  form.SetObjectFactory(demo.factory_);
  form.SetPumpInterval(0);
  form.resize(860, 420);
  form.SetSqlText("select code, title, price, weight_kg, in_stock, picture from products");
  form.show();
  form.Run();
  ASSERT_TRUE(form.GridShown()) << form.Info()->toPlainText().toStdString();
  form.SortByColumn(3, Qt::DescendingOrder);
  ASSERT_EQ(form.GridModel()->rowCount(), 5);
  EXPECT_EQ(form.GridModel()->data(form.GridModel()->index(2, 5)).toString(), "(BLOB 8 bytes)");
  QApplication::processEvents();
  DemoSide::Save(form, "SqlWindowGrid");
}

// Completion after a few letters: SQL words, tables, columns. The list is
// a window of its own, so the picture is taken from the screen.
TEST(ScreenshotSql, SqlWindowCompletion) {
  TDemoPicture demo;
  demo.Build();
  TSqlForm form;
  DemoSide::Fix(form);
  form.setWindowTitle("Source Query");
  form.SetObjectFactory(demo.factory_);
  form.resize(700, 360);
  form.move(0, 0);
  form.show();
  QApplication::setActiveWindow(&form);
  form.LoadCompletions();
  QSignalSpy prepared(form.CompletionApis(), &QsciAPIs::apiPreparationFinished);
  ASSERT_TRUE(prepared.count() > 0 || prepared.wait(10000));
  form.Editor()->setText("select name, email\n  from customers c\n where c.co");
  form.Editor()->setCursorPosition(2, 13);
  form.Editor()->setFocus();
  form.Editor()->autoCompleteFromAPIs();
  for (int i = 0; i < 10; ++i) {
    QApplication::processEvents();
    QTest::qWait(20);
  }
  const char* folder = std::getenv("QM_SCREENSHOT_DIR");
  if (!folder || !*folder || QGuiApplication::platformName() == "offscreen") return;
  const QRect area = form.frameGeometry();
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  EXPECT_TRUE(shot.save(QString(folder) + "/SqlWindowCompletion.png"));
}

// The history of the connection, narrowed by a search.
TEST(ScreenshotSql, SqlWindowHistory) {
  TDemoPicture demo;
  demo.Build();
  TSqlForm form;
  DemoSide::Fix(form);
  form.SetObjectFactory(demo.factory_);
  form.SetPumpInterval(0);
  for (const char* sql : {"select * from customers", "select code, title from products where in_stock = 1",
                          "select count(*) from orders_2023", "select * from products order by price desc",
                          "update products set in_stock = 0 where code = 'P-102'"})
    form.History()->Add(sql);
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<TQueryHistoryDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    DemoSide::Fix(*dlg);
    dlg->resize(560, 260);
    dlg->Search()->setText("products");
    EXPECT_EQ(dlg->List()->count(), 3);
    QApplication::processEvents();
    DemoSide::Save(*dlg, "SqlWindowHistory");
    dlg->reject();
  });
  form.ShowHistory();
}

TEST(ScreenshotSql, CreateTableDialog) {
  TDemoPicture demo;
  demo.Build();
  auto creator = SqliteKind().NewTableCreator();
  TCreateTableModel model;
  model.SetTableCreator(creator.get());
  model.SetSchemas(false, {}, "");
  std::unique_ptr<TTableInfo> info = demo.factory_->GetDictionary()->GetTableInfo("", "customers");
  model.FillFromTableInfo(*info);
  model.SetTableName("customers_archive");
  TCreateTableDlg dlg;
  DemoSide::Fix(dlg);
  dlg.SetModel(&model);
  dlg.resize(780, 420);
  dlg.show();
  QApplication::processEvents();
  EXPECT_EQ(dlg.findChild<QTableWidget*>("grdColumns")->rowCount(), 6);
  DemoSide::Save(dlg, "CreateTableDialog");
}

}  // namespace
}  // namespace qm
