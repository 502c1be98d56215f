#pragma once
// Inside the SQL window: the guard that spans a run (or a read of more
// rows) of a TSqlForm. Included by the window's own sources only.
#include "ui/SqlWindow.h"

namespace qm {

// A result's columns are at most this wide when the grid sizes them.
inline constexpr int kSqlGridMaxColumnWidth = 200;

// While it lives the window is running: Run, edits, sorting and export are
// refused, Cancel and Esc stop the work, and the connection calls back (when
// it can) so that a Cancel ends the statement the worker runs.
class TSqlForm::TRunGuard {
 public:
  explicit TRunGuard(TSqlForm& form);
  ~TRunGuard();
  TRunGuard(const TRunGuard&) = delete;
  TRunGuard& operator=(const TRunGuard&) = delete;

 private:
  TSqlForm& form_;
};

}  // namespace qm
