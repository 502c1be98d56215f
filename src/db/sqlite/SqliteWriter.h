#pragma once
// The SQLite target writer: one prepared statement per run, executed in
// batches ("array", the default) or row by row ("one_by_one", chosen in
// config.ini: [DBImport] WriteMethod=one_by_one).
#include "pipeline/UniDBWriter.h"

namespace qm {

class TSqliteWriter : public TUniDBWriter {
 public:
  QM_CLASS_NAME(TSqliteWriter)
  void ChooseWriteMethod() override;
};

}  // namespace qm
