// The programs behind bench/run.sh (see bench/README.md). One executable,
// one subcommand per step; every figure it prints is one line
// "name value unit goal" that a script can read.
//
//   bench_suite gen ROWS FILE              the benchmark source (table SRC)
//   bench_suite copy SOURCE TARGET         minimal hand-written copier
//   bench_suite session SOURCE TARGET      TableToTable append through the
//                                          library (session executor)
//   bench_suite oracle SOURCE FAKECLIENT [ERRORS_TO_ALLOW]
//                                          the same rows into the fake Oracle
//                                          client, array method (limit 50)
//   bench_suite script SOURCE FILE         SQL script output of the table
//   bench_suite readonly SOURCE            reading the source alone
//   bench_suite bindfloor SOURCE TARGET    the least any row-by-row copy
//                                          between SQLite files costs: each
//                                          value bound as stored
//                                          (sqlite3_bind_value), write-ahead
//                                          log, commit every 1,000 rows
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>

#include "platform/Config.h"
#include "kinds/oracle/OciLoader.h"
#include "kinds/oracle/OracleDateFormatParser.h"
#include "kinds/oracle/OracleDBLogonOption.h"
#include "kinds/oracle/OracleKind.h"
#include "kinds/oracle/OracleWriter.h"
#include "kinds/sqlite/SqliteDateFormatParser.h"
#include "kinds/sqlite/SqliteKind.h"
#include "kinds/sqlite/SqliteWriter.h"
#include "pipeline/SqlWriter.h"
#include "pipeline/TableStructView.h"
#include "pipeline/UniDBReader.h"
#include "schema/TableStruct.h"
#include "access/UniConnection.h"

using namespace qm;

namespace {

using Clock = std::chrono::steady_clock;

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, err ? err : "?");
    std::exit(1);
  }
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// 8 columns: integer key, text, real, integer, date text in two formats,
// nullable text, flag.
const char* kCreateSource =
    "create table SRC (ID integer, NAME text, PRICE real, QTY integer, D1 text, D2 text, NOTE text, FLAG integer)";
const char* kCreateTarget =
    "create table DST (ID integer, NAME text, PRICE real, QTY integer, D1 text, D2 text, NOTE text, FLAG integer)";
const char* kFields[] = {"ID", "NAME", "PRICE", "QTY", "D1", "D2", "NOTE", "FLAG"};

// A table whose text columns all hold dates, in four layouts.
int GenDates(long rows, const std::string& path) {
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  Exec(db, "pragma journal_mode = off");
  Exec(db, "pragma synchronous = off");
  Exec(db, "create table DATES (ID integer, D1 text, D2 text, D3 text, D4 text)");
  Exec(db, "begin");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "insert into DATES values (?, ?, ?, ?, ?)", -1, &st, nullptr);
  char d1[32], d2[32], d3[32], d4[32];
  for (long i = 1; i <= rows; ++i) {
    std::snprintf(d1, sizeof d1, "20%02ld-%02ld-%02ld", i % 30, i % 12 + 1, i % 28 + 1);
    std::snprintf(d2, sizeof d2, "%02ld/%02ld/20%02ld %02ld:%02ld", i % 28 + 1, i % 12 + 1, i % 30, i % 24, i % 60);
    std::snprintf(d3, sizeof d3, "19%02ld-%02ld-%02ld %02ld:%02ld:%02ld", i % 100, i % 12 + 1, i % 28 + 1, i % 24,
                  i % 60, (i * 7) % 60);
    std::snprintf(d4, sizeof d4, "%02ld.%02ld.%02ld", i % 28 + 1, i % 12 + 1, i % 100);
    sqlite3_bind_int64(st, 1, i);
    sqlite3_bind_text(st, 2, d1, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, d2, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, d3, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 5, d4, -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Exec(db, "commit");
  sqlite3_close(db);
  return 0;
}

int Gen(long rows, const std::string& path) {
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  Exec(db, "pragma journal_mode = off");
  Exec(db, "pragma synchronous = off");
  Exec(db, kCreateSource);
  Exec(db, "begin");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "insert into SRC values (?, ?, ?, ?, ?, ?, ?, ?)", -1, &st, nullptr);
  char name[64], d1[32], d2[32], note[48];
  for (long i = 1; i <= rows; ++i) {
    std::snprintf(name, sizeof name, "customer number %ld", i);
    std::snprintf(d1, sizeof d1, "20%02ld-%02ld-%02ld", i % 30, i % 12 + 1, i % 28 + 1);
    std::snprintf(d2, sizeof d2, "%02ld/%02ld/20%02ld %02ld:%02ld", i % 28 + 1, i % 12 + 1, i % 30, i % 24, i % 60);
    std::snprintf(note, sizeof note, "note %ld", i * 7);
    sqlite3_bind_int64(st, 1, i);
    sqlite3_bind_text(st, 2, name, -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 3, (i % 100000) / 100.0);
    sqlite3_bind_int64(st, 4, i % 1000);
    sqlite3_bind_text(st, 5, d1, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 6, d2, -1, SQLITE_TRANSIENT);
    if (i % 3 == 0)
      sqlite3_bind_null(st, 7);
    else
      sqlite3_bind_text(st, 7, note, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 8, static_cast<int>(i % 2));
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Exec(db, "commit");
  sqlite3_close(db);
  return 0;
}

void FreshTarget(const std::string& path) {
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  Exec(db, kCreateTarget);
  sqlite3_close(db);
}

// Steps sel into ins, bind(i) binding value i of each row, committing on dst
// every 1,000 rows; finalizes both. Returns the rows copied, -1 when an
// insert failed.
template <class Bind>
long CopyRows(sqlite3* dst, sqlite3_stmt* sel, sqlite3_stmt* ins, Bind bind) {
  Exec(dst, "begin");
  long n = 0;
  while (sqlite3_step(sel) == SQLITE_ROW) {
    for (int i = 0; i < 8; ++i) bind(i);
    if (sqlite3_step(ins) != SQLITE_DONE) {
      std::fprintf(stderr, "insert: %s\n", sqlite3_errmsg(dst));
      n = -1;
      break;
    }
    sqlite3_reset(ins);
    if (++n % 1000 == 0) {
      Exec(dst, "commit");
      Exec(dst, "begin");
    }
  }
  Exec(dst, "commit");
  sqlite3_finalize(sel);
  sqlite3_finalize(ins);
  return n;
}

// Prepared INSERT, text binds, commit every 1,000 rows.
int Copy(const std::string& source, const std::string& target) {
  FreshTarget(target);
  const auto t0 = Clock::now();
  sqlite3 *src = nullptr, *dst = nullptr;
  sqlite3_open(source.c_str(), &src);
  sqlite3_open(target.c_str(), &dst);
  sqlite3_stmt *sel = nullptr, *ins = nullptr;
  sqlite3_prepare_v2(src, "select * from SRC", -1, &sel, nullptr);
  sqlite3_prepare_v2(dst, "insert into DST values (?, ?, ?, ?, ?, ?, ?, ?)", -1, &ins, nullptr);
  const long n = CopyRows(dst, sel, ins, [&](int i) {
    if (sqlite3_column_type(sel, i) == SQLITE_NULL)
      sqlite3_bind_null(ins, i + 1);
    else
      sqlite3_bind_text(ins, i + 1, reinterpret_cast<const char*>(sqlite3_column_text(sel, i)),
                        sqlite3_column_bytes(sel, i), SQLITE_TRANSIENT);
  });
  sqlite3_close(src);
  sqlite3_close(dst);
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("copy_rows %ld rows -\ncopy_seconds %.3f s -\n", n, s);
  return 0;
}

// Reads SRC and inserts into a new table SRC of TARGET with nothing between
// the two statements: every value bound as the source stores it.
int BindFloor(const std::string& source, const std::string& target) {
  std::filesystem::remove(target);
  const double c0 = CpuSeconds();
  sqlite3 *src = nullptr, *dst = nullptr;
  sqlite3_open_v2(source.c_str(), &src, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_open(target.c_str(), &dst);
  Exec(dst, "pragma journal_mode = wal");
  Exec(dst, "pragma synchronous = normal");
  Exec(dst, kCreateSource);
  sqlite3_stmt *sel = nullptr, *ins = nullptr;
  sqlite3_prepare_v2(src, "select * from SRC", -1, &sel, nullptr);
  sqlite3_prepare_v2(dst, "insert into SRC values (?, ?, ?, ?, ?, ?, ?, ?)", -1, &ins, nullptr);
  const long n = CopyRows(dst, sel, ins, [&](int i) { sqlite3_bind_value(ins, i + 1, sqlite3_column_value(sel, i)); });
  sqlite3_close(src);
  sqlite3_close(dst);
  if (n < 0) return 1;
  std::printf("bind_floor_rows %ld rows -\nbind_floor_cpu_seconds %.3f s -\n", n, CpuSeconds() - c0);
  return 0;
}

void TargetStruct(TTableStruct& ts, const DatabaseKind& kind, const std::string& table) {
  ts.SetKind(&kind);
  ts.TableName = table;
  ts.LoadType = "Append";
  ts.SetSelectedFields({kFields, kFields + 8});
  ts.SetFieldKind("ID", TFieldType::ftInteger);
  ts.SetFieldKind("NAME", TFieldType::ftString);
  ts.SetFieldKind("PRICE", TFieldType::ftFloat);
  ts.SetFieldKind("QTY", TFieldType::ftInteger);
  ts.SetFieldKind("D1", TFieldType::ftString);
  ts.SetFieldKind("D2", TFieldType::ftString);
  ts.SetFieldKind("NOTE", TFieldType::ftString);
  ts.SetFieldKind("FLAG", TFieldType::ftInteger);
}

// The record loop's calls (NewRow, SetValue, Write) and the deferred
// outcomes of the array method; returns the failed rows.
// errorsToAllow: the session's error limit (50 by default), which decides
// whether a batch might have to be cut short and so needs a savepoint.
long Pump(TUniDBReader& reader, TDataWriter& writer, long errorsToAllow = 50) {
  const int columns = reader.GetFieldCount();
  long failed = 0;
  TWriteResult r;
  while (reader.HasRecord()) {
    writer.SetStopMargin(errorsToAllow > 0 ? errorsToAllow - failed + 1 : INT64_MAX);
    writer.NewRow();
    for (int i = 0; i < columns; ++i) writer.SetValue(i, reader.FilteredValue(i));
    writer.Write();
    while (writer.TakeWriteResult(r, false)) failed += r.Failed;
    reader.Next();
  }
  while (writer.TakeWriteResult(r, true)) failed += r.Failed;
  return failed;
}

void OpenReader(TUniConnection& src, TUniDBReader& reader, const std::string& source) {
  src.SetKind(SqliteKind());
  src.Database = source;
  src.Connect();
  reader.SetConnection(&src);
  reader.SourceType = "Table";
  reader.TableName = "SRC";
  reader.Sql = "select * from SRC";
  reader.Open();
}

// TableToTable append through the library: reader, statement builder and
// the SQLite writer (write method from config.ini, "array" by default).
int Session(const std::string& source, const std::string& target) {
  FreshTarget(target);
  const auto t0 = Clock::now();
  TUniConnection src, dst;
  TUniDBReader reader;
  OpenReader(src, reader, source);
  dst.SetKind(SqliteKind());
  dst.Database = target;
  dst.Connect();
  TTableStruct ts;
  TargetStruct(ts, SqliteKind(), "DST");
  TTableStructAdapter view(ts);
  TSqliteWriter writer;
  writer.SetConnection(&dst);
  writer.SetTableStruct(&view);
  writer.BeforeWork();
  const long failed = Pump(reader, writer);
  writer.AfterWork();
  const long rows = writer.GetRowCount();
  reader.Close();
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("session_rows %ld rows -\nsession_failed %ld rows -\nsession_seconds %.3f s -\nsession_peak_kb %ld kB -\n",
              rows, failed, s, PeakKb());
  return 0;
}

int ReadOnly(const std::string& source) {
  const double c0 = CpuSeconds();
  TUniConnection src;
  TUniDBReader reader;
  OpenReader(src, reader, source);
  const int columns = reader.GetFieldCount();
  long n = 0;
  size_t bytes = 0;
  while (reader.HasRecord()) {
    for (int i = 0; i < columns; ++i) bytes += reader.FilteredValue(i).size();
    ++n;
    reader.Next();
  }
  reader.Close();
  std::printf("read_rows %ld rows -\nread_cpu_us_per_row %.3f us -\n", n, (CpuSeconds() - c0) * 1e6 / n);
  return bytes == 0;
}

// The same rows into the fake Oracle client (no network, no server work):
// round trips are the client library calls that reach a server (statement
// executions and commits).
int Oracle(const std::string& source, const std::string& fakeClient, long errorsToAllow) {
  auto cfg = std::make_shared<TAppConfig>();
  cfg->SetValue("Oracle", "ClientLibrary", fakeClient);
  const std::unique_ptr<DatabaseKind> oracle = NewOracleKind(cfg);
  void* fake = dlopen(fakeClient.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!fake) {
    std::fprintf(stderr, "cannot open %s\n", fakeClient.c_str());
    return 1;
  }
  auto fn = [&](const char* name) { return dlsym(fake, name); };
  reinterpret_cast<void (*)()>(fn("FakeOci_Reset"))();
  reinterpret_cast<void (*)(int)>(fn("FakeOci_SetQuiet"))(1);
  auto count = reinterpret_cast<long (*)(const char*)>(fn("FakeOci_Count"));

  TUniConnection src, dst;
  TUniDBReader reader;
  OpenReader(src, reader, source);
  dst.SetKind(*oracle);
  TOracleDBLogonOption o;
  o.Username = "bench";
  o.Password = "bench";
  o.Protocol = "TCP/IP Connect";
  o.Server = "localhost";
  o.Port = "1521";
  o.Database = "XE";
  o.ApplyToConnection(dst);
  dst.Connect();
  TTableStruct ts;
  TargetStruct(ts, *oracle, "DST");
  TTableStructAdapter view(ts);
  TOracleWriter writer;
  writer.SetConnection(&dst);
  writer.SetTableStruct(&view);
  const long e0 = count("execute"), k0 = count("commit");
  const double c0 = CpuSeconds();
  writer.BeforeWork();
  const long failed = Pump(reader, writer, errorsToAllow);
  writer.AfterWork();
  const double cpu = CpuSeconds() - c0;
  const long rows = writer.GetRowCount();
  const long trips = count("execute") - e0 + count("commit") - k0;
  reader.Close();
  dst.Close();
  std::printf("oracle_method %s - -\n", writer.GetWriteMethod().c_str());
  std::printf("oracle_rows %ld rows -\noracle_failed %ld rows -\n", rows, failed);
  std::printf("oracle_round_trips_per_1000_rows %.3f trips <=3\n", rows ? trips * 1000.0 / rows : 0.0);
  std::printf("oracle_cpu_us_per_row %.3f us -\n", rows ? cpu * 1e6 / rows : 0.0);
  return 0;
}

// SQL script output (one INSERT per row) of the whole table.
int Script(const std::string& source, const std::string& file) {
  std::filesystem::remove(file);
  const auto t0 = Clock::now();
  TUniConnection src;
  TUniDBReader reader;
  OpenReader(src, reader, source);
  TTableStruct ts;
  TargetStruct(ts, SqliteKind(), "DST");
  TTableStructAdapter view(ts);
  TSqlWriter writer;
  writer.SetFileName(file);
  writer.SetTableStruct(&view);
  writer.BeforeWork();
  Pump(reader, writer);
  writer.AfterWork();
  reader.Close();
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  const double mb = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  std::printf("script_mb %.3f MB -\nscript_seconds %.3f s -\nscript_mb_per_s %.3f MB/s -\n", mb, s, mb / s);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  auto arg = [&](int i) { return std::string(argc > i ? argv[i] : ""); };
  if (cmd == "gen" && argc == 4) return Gen(std::atol(argv[2]), arg(3));
  if (cmd == "gendates" && argc == 4) return GenDates(std::atol(argv[2]), arg(3));
  if (cmd == "copy" && argc == 4) return Copy(arg(2), arg(3));
  if (cmd == "session" && argc == 4) return Session(arg(2), arg(3));
  if (cmd == "oracle" && (argc == 4 || argc == 5)) return Oracle(arg(2), arg(3), argc == 5 ? std::atol(argv[4]) : 50);
  if (cmd == "script" && argc == 4) return Script(arg(2), arg(3));
  if (cmd == "bindfloor" && argc == 4) return BindFloor(arg(2), arg(3));
  if (cmd == "readonly" && argc == 3) return ReadOnly(arg(2));
  std::fprintf(stderr, "usage: see the head of bench/suite/BenchSuite.cpp\n");
  return 2;
}
