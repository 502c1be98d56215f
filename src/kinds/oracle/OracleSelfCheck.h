#pragma once
// A live self-check of an Oracle logon: creates a uniquely named scratch
// table (in the given schema, else the session's), writes a corpus of
// awkward values the ways a load writes them (an insert per row with the
// load's date masks, a MERGE that updates one row and inserts another,
// national text, LOBs), reads everything back, compares it value by value
// and drops the table, also after a failed step or a stop. Nothing else is
// touched.
#include <functional>
#include <string>
#include <vector>

namespace qm {

class TUniConnection;

struct TSelfCheckStep {
  std::string Name;
  bool Passed = false;
  std::string Detail;  // the reason of a failure, or what was done
};

struct TSelfCheckResult {
  std::string Table;  // the scratch table's qualified name
  std::vector<TSelfCheckStep> Steps;
  bool Passed() const {
    for (const auto& s : Steps)
      if (!s.Passed) return false;
    return !Steps.empty();
  }
};

// tableName empty: "QM_CHECK_" and a unique suffix. stopRequested (may be
// empty) is asked before each step: once it answers true the steps left are
// not run, and the table is dropped all the same.
TSelfCheckResult RunOracleSelfCheck(TUniConnection& connection, const std::string& schema,
                                    const std::string& tableName = {},
                                    const std::function<bool()>& stopRequested = {});

}  // namespace qm
