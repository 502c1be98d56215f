#pragma once
// The result of one item of a session run, as the run reports give it (one
// line per item on standard error, the summary file for machines).
#include <cstdint>
#include <string>
#include <vector>

namespace qm {

// How an item ended, as the reports name it.
inline constexpr const char* kItemOk = "ok";            // every row written
inline constexpr const char* kItemPartly = "partly";    // every row tried, some rejected
inline constexpr const char* kItemFailed = "failed";    // an error ended it, or its error limit
inline constexpr const char* kItemStopped = "stopped";  // a stop (a signal) ended it at a row boundary

// What an item (or a unit of work of a run) is.
inline constexpr const char* kKindTable = "table";
inline constexpr const char* kKindQuery = "query";
inline constexpr const char* kKindSql = "sql";          // an SQL file run on one side
inline constexpr const char* kKindSession = "session";  // a unit of work: a session file

struct TItemResult {
  std::string Kind;    // kKindTable, kKindQuery or kKindSql
  std::string Source;  // the source table (or query) name
  std::string Target;  // the target table name
  int64_t Read = 0;      // rows taken from the source
  int64_t Written = 0;   // rows the target kept (committed)
  int64_t Rejected = 0;  // rows rejected (in the bad-records file)
  // Rows of an update (or the update step of an upsert) that matched no
  // target row: read, not rejected, and not written either.
  int64_t NotMatched = 0;
  // Source columns not carried because the session named them as left out
  // on purpose (an existing target without a field for them).
  std::vector<std::string> LeftOut;
  // The target table's triggers that fired during the load, and those held.
  std::vector<std::string> TriggersFired, TriggersHeld;
  std::string BadFile;      // empty when no row is in one
  std::string ReasonsFile;  // beside BadFile
  // The error that ended the item, or the first rejected row's reason
  // ("row 5: ..."); empty for an item that went well.
  std::string FirstError;
  std::string Outcome = kItemOk;
  // The item's place in the session; -1 when the result is of no item. Items
  // run at once that a stop skipped leave gaps: the results are in item
  // order, but the n-th result is not always the n-th item.
  int Item = -1;
};

}  // namespace qm
