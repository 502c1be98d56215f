// Rows per second of the write path: a SQLite source read by the database
// reader, statements built by the statement builder and written by the
// SQLite writer, next to a minimal hand-written loop (prepared INSERT, text
// binds, commit every 1,000 rows) on the same data in the same process.
//
//   bench_pipeline [rows] [folder]     (default 1,000,000 rows in /tmp)
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kinds/sqlite/SqliteDateFormatParser.h"
#include "kinds/sqlite/SqliteKind.h"
#include "kinds/sqlite/SqliteWriter.h"
#include "pipeline/TableStructView.h"
#include "pipeline/UniDBReader.h"
#include "schema/TableStruct.h"

using namespace qm;

namespace {

// Runs SQL with no result callback; on any error it prints the statement and SQLite's message, or
// ? when none came back, and ends the process with status 1.
void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, err ? err : "?");
    std::exit(1);
  }
}

// Unlike the source, AMOUNT is real here, so text amounts from S land in a numeric column in both
// copies.
const char* kCreateTarget = "create table T (ID integer, NAME text, AMOUNT real, D text)";

// Replaces the file with table S in one transaction; row 1 gives name customer number 1, amount
// 1.01 and date 2001-02-02 01:01:07, and days stay within 1 to 28 so every date is valid.
void MakeSource(const std::string& path, int rows) {
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  Exec(db, "create table S (ID integer, NAME text, AMOUNT text, D text)");
  Exec(db, "begin");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "insert into S values (?, ?, ?, ?)", -1, &st, nullptr);
  char name[64], amount[32], date[32];
  for (int i = 1; i <= rows; ++i) {
    std::snprintf(name, sizeof name, "customer number %d", i);
    std::snprintf(amount, sizeof amount, "%d.%02d", i % 100000, i % 100);
    std::snprintf(date, sizeof date, "20%02d-%02d-%02d %02d:%02d:%02d", i % 30, i % 12 + 1, i % 28 + 1, i % 24,
                  i % 60, (i * 7) % 60);
    sqlite3_bind_int(st, 1, i);
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because the same buffers are
    // rewritten for the next row.
    sqlite3_bind_text(st, 2, name, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, amount, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, date, -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    // Reset before the next binds so the statement can be stepped again; each row's four binds
    // replace the previous ones.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Exec(db, "commit");
  sqlite3_close(db);
}

// Returns the path so a call can sit inside a timed call's arguments: the empty table is made
// before that call starts its clock.
std::string FreshTarget(const std::string& path) {
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  Exec(db, kCreateTarget);
  sqlite3_close(db);
  return path;
}

// Baseline copy: the clock covers opening and closing both files, and every column, ID included,
// is bound as text and left to the target's column types to convert.
double HandLoop(const std::string& source, const std::string& target, bool noSync) {
  const auto t0 = std::chrono::steady_clock::now();
  sqlite3 *src = nullptr, *dst = nullptr;
  sqlite3_open(source.c_str(), &src);
  sqlite3_open(target.c_str(), &dst);
  sqlite3_stmt *sel = nullptr, *ins = nullptr;
  if (noSync) Exec(dst, "pragma synchronous = off");
  sqlite3_prepare_v2(src, "select * from S", -1, &sel, nullptr);
  sqlite3_prepare_v2(dst, "insert into T (ID, NAME, AMOUNT, D) values (?, ?, ?, ?)", -1, &ins, nullptr);
  Exec(dst, "begin");
  long n = 0;
  while (sqlite3_step(sel) == SQLITE_ROW) {
    for (int i = 0; i < 4; ++i)
      sqlite3_bind_text(ins, i + 1, reinterpret_cast<const char*>(sqlite3_column_text(sel, i)),
                        sqlite3_column_bytes(sel, i), SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
    // With 2,500 rows this commits at 1,000 and 2,000, and the commit after the loop carries the
    // last 500; with a multiple of 1,000 rows that last commit has no rows.
    if (++n % 1000 == 0) {
      Exec(dst, "commit");
      Exec(dst, "begin");
    }
  }
  Exec(dst, "commit");
  sqlite3_finalize(sel);
  sqlite3_finalize(ins);
  sqlite3_close(src);
  sqlite3_close(dst);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Same copy through the library; with dates set, D is declared date-time and read with a pattern
// matching the source layout, otherwise it passes as a string, and nothing else differs between
// the two.
double Pipeline(const std::string& source, const std::string& target, bool dates, bool noSync) {
  const auto t0 = std::chrono::steady_clock::now();
  TUniConnection src, dst;
  src.SetKind(SqliteKind());
  dst.SetKind(SqliteKind());
  src.Database = source;
  dst.Database = target;
  src.Connect();
  dst.Connect();
  if (noSync) dst.ExecSQL("pragma synchronous = off");
  TUniDBReader reader;
  reader.SetConnection(&src);
  reader.SourceType = "Table";
  reader.TableName = "S";
  reader.Sql = "select * from S";

  TTableStruct ts;
  ts.SetKind(&SqliteKind());
  ts.TableName = "T";
  ts.LoadType = "Append";
  ts.SetSelectedFields({"ID", "NAME", "AMOUNT", "D"});
  ts.SetFieldKind("ID", TFieldType::ftInteger);
  ts.SetFieldKind("NAME", TFieldType::ftString);
  ts.SetFieldKind("AMOUNT", TFieldType::ftFloat);
  ts.SetFieldKind("D", dates ? TFieldType::ftDateTime : TFieldType::ftString);
  if (dates) ts.DateFormats.SetValue("D", "yyyy-mm-dd hh24:mi:ss");
  TTableStructAdapter view(ts);
  TSqliteWriter writer;
  writer.SetConnection(&dst);
  writer.SetTableStruct(&view);

  reader.Open();
  const int columns = reader.GetFieldCount();
  // BeforeWork precedes the first row and AfterWork follows the last drain of write results.
  writer.BeforeWork();
  TWriteResult result;
  while (reader.HasRecord()) {
    writer.NewRow();
    for (int i = 0; i < columns; ++i) writer.SetValue(i, reader.FilteredValue(i));
    writer.Write();
    // The array method reports rows later; take their outcomes as the
    // record loop does.
    while (writer.TakeWriteResult(result, false)) {
    }
    reader.Next();
  }
  // After the last row, results are taken with true until none remain; the loop bodies are empty
  // because outcomes are not counted here.
  while (writer.TakeWriteResult(result, true)) {
  }
  writer.AfterWork();
  reader.Close();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const std::string folder = argc > 2 ? argv[2] : "/tmp";
  const std::string source = folder + "/qm_bench_source.db";
  const std::string target = folder + "/qm_bench_target.db";
  MakeSource(source, rows);

  // Warm the file cache, then alternate the runs; once with the target's
  // writes synced to disk (as a real run), once without (the CPU cost alone).
  HandLoop(source, FreshTarget(target), true);
  for (const bool noSync : {false, true}) {
    // Starting at 1e30 lets the first measured time win the first min; each of three rounds runs
    // all three copies in turn on a fresh target, keeping the best time of each.
    double hand = 1e30, pipe = 1e30, pipeDates = 1e30;
    for (int k = 0; k < 3; ++k) {
      hand = std::min(hand, HandLoop(source, FreshTarget(target), noSync));
      pipe = std::min(pipe, Pipeline(source, FreshTarget(target), false, noSync));
      pipeDates = std::min(pipeDates, Pipeline(source, FreshTarget(target), true, noSync));
    }
    std::printf("rows: %d, synchronous %s (best of 3)\n", rows, noSync ? "off" : "on");
    std::printf("  hand-written loop     : %10.0f rows/s  %.3f s\n", rows / hand, hand);
    // Ratio is pipeline time over hand time: 3.0 s against 2.0 s prints 1.50, so values above 1
    // mean the pipeline was slower.
    std::printf("  pipeline (text date)  : %10.0f rows/s  %.3f s  ratio %.2f\n", rows / pipe, pipe, pipe / hand);
    std::printf("  pipeline (date kind)  : %10.0f rows/s  %.3f s  ratio %.2f\n", rows / pipeDates, pipeDates,
                pipeDates / hand);
  }
  std::filesystem::remove(source);
  std::filesystem::remove(target);
  return 0;
}
