// Per-value cost of the conversions on the row path: one date value
// through the date format parser, one number text through the number parser.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kinds/oracle/OracleDateFormatParser.h"
#include "parse/DateFormatParser.h"
#include "parse/NumberFormatParser.h"

namespace {

using namespace qm;

// Times ConvertDateValue alone: the parser is built once before the loop, and DoNotOptimize keeps
// each result alive so the call cannot be dropped as unused.
void BM_ConvertDate(benchmark::State& state, const char* value, const char* choice) {
  TOracleDateFormatParser p;
  for (auto _ : state) benchmark::DoNotOptimize(p.ConvertDateValue(value, choice));
}
// Each capture registers a run named after its label, passing one value with the pattern it is
// read by.
BENCHMARK_CAPTURE(BM_ConvertDate, plain, "2020-01-31 10:11:12", "YYYY-MM-DD HH24:MI:SS");
BENCHMARK_CAPTURE(BM_ConvertDate, seventh_digit, "2019-05-06 10:11:12.7654321", "YYYY-MM-DD HH24:MI:SS.FF7");
// Here the value is a plain number, read by a named choice rather than a format mask.
BENCHMARK_CAPTURE(BM_ConvertDate, excel, "43831.5", "EXCEL DATETIME");
BENCHMARK_CAPTURE(BM_ConvertDate, month_name, "Jan 5 2020 3:04PM", "MON DD YYYY HH:MIAM");
// Same text as the plain case, so the gap between the two is what the per-record choice adds.
BENCHMARK_CAPTURE(BM_ConvertDate, detect_per_record, "2020-01-31 10:11:12", "detect per record");

// Several date columns of one row, converted in turn.
void BM_ConvertDateColumns(benchmark::State& state) {
  TOracleDateFormatParser p;
  const std::vector<std::pair<std::string, std::string>> row = {
      {"2020-01-31 10:11:12", "YYYY-MM-DD HH24:MI:SS"},
      {"31/12/85", "DD/MM/YY"},
      {"2019-05-06 10:11:12.7654321", "YYYY-MM-DD HH24:MI:SS.FF7"},
  };
  for (auto _ : state)
    for (const auto& [v, f] : row) benchmark::DoNotOptimize(p.ConvertDateValue(v, f));
  // Items count values, not rows: 1,000 iterations over the three columns report 3,000 items, so
  // the rate compares with the single-value runs.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(row.size()));
}
BENCHMARK(BM_ConvertDateColumns);

void BM_ParseDateTime(benchmark::State& state) {
  TDateFormatParser p;
  for (auto _ : state) benchmark::DoNotOptimize(p.ParseDateTime("2020-01-31 10:11:12.123", "yyyy-mm-dd hh24:mi:ss.fff"));
}
BENCHMARK(BM_ParseDateTime);

void BM_FormatNumber(benchmark::State& state, const char* text, TNumberTarget target) {
  TNumberFormatParser p('.');
  const TNumberFormat f = p.DetectNumberFormat(text);  // once per column
  // Only FormatNumber is timed; each pass reuses the format detected above.
  for (auto _ : state) benchmark::DoNotOptimize(p.FormatNumber(text, f, target));
}
BENCHMARK_CAPTURE(BM_FormatNumber, normal_db, "1234567.25", TNumberTarget::DB);
BENCHMARK_CAPTURE(BM_FormatNumber, normal_sql, "1,234,567.25", TNumberTarget::SQL);
BENCHMARK_CAPTURE(BM_FormatNumber, comma_decimal_db, "1.234.567,25", TNumberTarget::DB);
BENCHMARK_CAPTURE(BM_FormatNumber, hex_sql, "CAFE", TNumberTarget::SQL);

}  // namespace

BENCHMARK_MAIN();
