#pragma once
// The report of a command-line run, for people and for scripts:
//
// - one line per item on standard error (with or without a log file):
//     quernmill: ok: main.orders -> ORDERS: 120 read, 120 written, 0 rejected
//     quernmill: partly: order_details -> ORDER_DETAILS: 6 read, 5 written, 1 rejected;
//       bad records: /d/order_details_bad.csv; reasons: /d/order_details_bad.reasons.txt;
//       first error: row 5: 'two' is not a whole number for QUANTITY
//   (one line; the first error is left out without a log file, where the
//   error lines just above show it); an SQL-file run has one line
//   "quernmill: ok: sql file F on D";
// - one final line with the totals and the exit status's meaning:
//     quernmill: run: 3 items ok, 1 partly, 0 failed; 130 rows read, 129 written,
//       1 rejected; exit status 3 (rows rejected)
// - quiet=1 keeps only what went wrong: the lines of items that did not end
//   "ok", and the final line only when the exit status is not 0;
// - summary=FILE.json: the same results for machines (docs/summary-json.md).
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ItemResult.h"

namespace qm {

// What a comparison after the load (copy ... verify=1) found for one target
// table: Result is "match", "differ", "only rejected" (every written row
// matches; the rows missing are those the load rejected), "failed" (it
// could not be compared) or "structure only" (the item writes no rows).
struct TVerifyTableResult {
  std::string Table;
  std::string Result;
  std::vector<std::string> Lines;  // the comparison's lines for this table
};

// One unit of work of the run: a session file or an SQL file.
struct TSessionReport {
  std::string File;
  std::string Kind = kKindSession;  // kKindSession or kKindSql
  std::string Outcome = kItemOk;  // "ok", "partly", "failed" or "stopped"
  // What failed the session outside its items (a missing file, a logon,
  // the step after the last item); empty when nothing did.
  std::string Error;
  std::vector<TItemResult> Items;
  // The comparison after the load, when one ran.
  bool Verified = false;
  std::string VerifyOutcome;  // "match", "differ", "only rejected" or "failed"
  std::vector<TVerifyTableResult> VerifyTables;
};

class TRunReport {
 public:
  bool Quiet = false;
  // Item lines name their first error (a log file holds the error lines).
  bool NameErrors = true;
  // The run's arguments, as the summary names them (empty: not given).
  std::string SessionFile, WorkspaceFile, SqlFile, LogFile;
  std::string StartedUtc;
  // The first error of the command line itself (arguments, logons, files).
  std::string RunError;
  // The schema report: what the created tables do not get, one line each.
  std::vector<std::string> SchemaWarnings;
  std::vector<TSessionReport> Sessions;

  void Start() { StartedUtc = UtcNow(); }
  // Records a unit's result and writes the lines of its items to err.
  void Add(TSessionReport session, std::ostream& err);
  std::string ItemLine(const TItemResult& item) const;
  bool ShowsItem(const TItemResult& item) const { return !Quiet || item.Outcome != kItemOk; }
  std::string TotalsLine(int status, const std::string& meaning) const;
  bool ShowsTotals(int status) const { return !Quiet || status != 0; }
  std::string SummaryJson(int status, const std::string& meaning, const std::string& endedUtc) const;
  // Writes the summary atomically (a temporary file in the same folder,
  // then renamed over path); raises an error when it cannot.
  void WriteSummary(const std::string& path, int status, const std::string& meaning) const;

  // "2026-12-13T07:05:33Z"
  static std::string UtcNow();
  // Line breaks (and the blanks around them) become one blank.
  static std::string OneLine(std::string_view text);
  // A name as a report line shows it: control characters (line breaks
  // among them) escaped as \n, \r, \t or \xNN, so that one name stays one line.
  static std::string ShownName(std::string_view name);
};

}  // namespace qm
