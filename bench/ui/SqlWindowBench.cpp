// The SQL window over a result of many rows, offscreen:
//   bench_sql_window ROWS DB
// builds DB with table SRC of ROWS rows (8 columns, as the suite's source),
// runs "select * from SRC" in an SQL window and prints one line per figure
// (name value unit goal):
//   sql_window_first_rows_ms      Run pressed -> first rows in the grid
//                                 (the record count of the result included)
//   sql_window_first_rows_peak_kb peak resident memory then
//   sql_window_scrolled_peak_kb   peak after scrolling the grid to the end
//   sql_window_grid_bytes_per_row what the grid holds per row read
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "kinds/sqlite/SqliteKind.h"
#include "ui/GridModel.h"
#include "ui/SqlWindow.h"
#include "access/UniConnection.h"

namespace {

long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

bool Generate(long rows, const char* path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path, &db) != SQLITE_OK) return false;
  const std::string sql =
      "drop table if exists SRC;"
      "create table SRC (ID integer primary key, NAME text, PRICE real, QTY integer, D1 text, D2 text, NOTE text,"
      " FLAG integer);"
      "insert into SRC with recursive c(n) as (select 1 union all select n + 1 from c where n < " +
      std::to_string(rows) +
      ") select n, 'item ' || n, n * 0.25, n % 97, '2024-01-' || printf('%02d', n % 28 + 1),"
      " printf('%02d/03/2023 10:%02d', n % 28 + 1, n % 60), case when n % 3 = 0 then null else 'note ' || n end,"
      " n % 2 from c;";
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  if (err) std::fprintf(stderr, "%s\n", err);
  sqlite3_free(err);
  sqlite3_close(db);
  return rc == SQLITE_OK;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ROWS DB\n", argv[0]);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const long rows = std::atol(argv[1]);
  if (!Generate(rows, argv[2])) return 1;

  qm::TUniConnection conn;
  conn.SetKind(qm::SqliteKind());
  conn.Database = argv[2];
  conn.Connect();

  qm::TSqlForm form;
  form.SetConnection("Sqlite", &conn);
  form.resize(1000, 700);
  form.show();
  QApplication::processEvents();
  form.SetSqlText("select * from SRC");
  QElapsedTimer t;
  t.start();
  form.Run();
  QApplication::processEvents();
  const qint64 firstMs = t.elapsed();
  qm::TQueryGridModel& model = *form.GridModel();
  if (!form.GridShown() || model.rowCount() == 0) {
    std::fprintf(stderr, "no rows shown\n");
    return 1;
  }
  std::printf("sql_window_first_rows_ms %lld ms <=1000\n", static_cast<long long>(firstMs));
  std::printf("sql_window_first_rows_peak_kb %ld kB -\n", PeakKb());

  // Scrolling to the end the way a user drags the bar: the view asks the
  // model for more each time it reaches the bottom.
  QTableView* grid = form.Grid();
  while (model.canFetchMore()) {
    grid->scrollToBottom();
    QApplication::processEvents();
  }
  std::printf("sql_window_scrolled_rows %d rows -\n", model.rowCount());
  std::printf("sql_window_scrolled_peak_kb %ld kB -\n", PeakKb());
  std::printf("sql_window_grid_bytes_per_row %.1f bytes -\n",
              static_cast<double>(model.MemoryBytes()) / static_cast<double>(model.rowCount()));
  return 0;
}
