// Exporting a large result from the SQL window, offscreen:
//   bench_export DB OUT.csv
// DB holds table SRC (bench_sql_window makes it). Runs "select * from SRC"
// in an SQL window, then writes every row to OUT.csv through the window's
// export dialog (the query read again on a worker) and prints (name value
// unit goal):
//   sql_window_export_rows            rows written
//   sql_window_export_csv_mb_per_s    MB of CSV written per second
//   sql_window_export_max_gap_ms      the longest the window went without
//                                     handling its events meanwhile
//   sql_window_export_peak_growth_kb  peak resident memory added by it
//   sql_window_sort_ms                sorting the result by its second column,
//                                     descending (the query again with
//                                     ORDER BY, on the window's worker)
//   sql_window_sort_max_gap_ms        the longest the window went without
//                                     handling its events meanwhile
// bench/run.sh sets the MB/s against sqlite3 -csv on the same query.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "kinds/sqlite/SqliteKind.h"
#include "ui/ExportResultDlg.h"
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

// A tick every 10 ms on the window thread from construction to Stop: the
// longest gap between ticks says how well the window answers meanwhile.
class TGapWatch {
 public:
  TGapWatch() {
    tick_.setInterval(10);
    QObject::connect(&tick_, &QTimer::timeout, [this] { maxGap_ = std::max(maxGap_, gap_.restart()); });
    elapsed_.start();
    gap_.start();
    tick_.start();
  }
  void Stop() {
    tick_.stop();
    ms_ = elapsed_.elapsed();
  }
  qint64 Ms() const { return ms_; }
  qint64 MaxGap() const { return maxGap_; }

 private:
  QTimer tick_;
  QElapsedTimer elapsed_;
  QElapsedTimer gap_;
  qint64 ms_ = 0;
  qint64 maxGap_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DB OUT.csv\n", argv[0]);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  qm::TUniConnection conn;
  conn.SetKind(qm::SqliteKind());
  conn.Database = argv[1];
  conn.Connect();

  qm::TSqlForm form;
  form.SetConnection("Sqlite", &conn);
  form.resize(1000, 700);
  form.show();
  form.SetSqlText("select * from SRC");
  form.Run();
  QApplication::processEvents();
  if (!form.GridShown()) {
    std::fprintf(stderr, "no result\n");
    return 1;
  }
  // Sorting the whole result (the sorted query runs on the window's worker).
  TGapWatch sort;
  form.SortByColumn(1, Qt::DescendingOrder);
  while (form.IsRunning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  sort.Stop();
  const long peakBefore = PeakKb();
  qint64 ms = 0;
  qint64 maxGap = 0;
  bool ok = false;
  QString outcome;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<qm::TExportResultDlg*>(QApplication::activeModalWidget());
    if (!dlg) return;
    dlg->findChild<QLineEdit*>("edtFile")->setText(QString::fromLocal8Bit(argv[2]));
    TGapWatch watch;
    dlg->Export();
    watch.Stop();
    ms = watch.Ms();
    maxGap = watch.MaxGap();
    ok = dlg->Succeeded();
    outcome = dlg->Outcome();
    dlg->reject();
  });
  form.ExportResult();
  if (!ok) {
    std::fprintf(stderr, "export failed: %s\n", outcome.toLocal8Bit().constData());
    return 1;
  }
  struct stat st {};
  ::stat(argv[2], &st);
  const double mb = static_cast<double>(st.st_size) / 1e6;
  std::printf("sql_window_export_rows %s rows -\n", outcome.section(' ', 0, 0).toLocal8Bit().constData());
  std::printf("sql_window_export_csv_mb_per_s %.2f MB/s -\n", mb / (static_cast<double>(ms) / 1000.0));
  std::printf("sql_window_export_max_gap_ms %lld ms <=250\n", static_cast<long long>(maxGap));
  std::printf("sql_window_export_peak_growth_kb %ld kB -\n", PeakKb() - peakBefore);
  std::printf("sql_window_sort_ms %lld ms -\n", static_cast<long long>(sort.Ms()));
  std::printf("sql_window_sort_max_gap_ms %lld ms <=250\n", static_cast<long long>(sort.MaxGap()));
  return 0;
}
