#pragma once
// What SQLite stores for a value in a column of a given affinity, asked of
// SQLite itself: the value is written into a column of that affinity of a
// private in-memory database and read back. Combinations that cannot
// change a value (NULL, a blob, a column without affinity, an integer in an
// INTEGER or NUMERIC column, a double in a REAL column, a text in a TEXT
// column) are answered without asking.
#include <sqlite3.h>

#include "verify/StoredCell.h"

namespace qm {

class TAffinityEngine {
 public:
  TAffinityEngine();
  ~TAffinityEngine();
  TAffinityEngine(const TAffinityEngine&) = delete;
  TAffinityEngine& operator=(const TAffinityEngine&) = delete;

  // cell becomes what a column of affinity a stores for it.
  void Apply(TAffinity a, TStoredCell& cell);

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* set_[4] = {};  // Text, Numeric, Integer, Real
  sqlite3_stmt* get_[4] = {};
};

// Reads column i of the current row of stmt as stored.
void ReadStoredCell(sqlite3_stmt* stmt, int i, TStoredCell& cell);

}  // namespace qm
