#pragma once
// The SQLite target writer: one prepared statement per run, executed row by
// row ("one_by_one").
#include "pipeline/UniDBWriter.h"

namespace qm {

class TSqliteWriter : public TUniDBWriter {
 public:
  QM_CLASS_NAME(TSqliteWriter)
  void ChooseWriteMethod() override;
};

}  // namespace qm
