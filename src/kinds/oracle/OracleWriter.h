#pragma once
// The Oracle target writer: one prepared statement per run, executed as
// array DML with batch errors ("array", the default) or row by row
// ("one_by_one", chosen in config.ini: [DBImport] WriteMethod=one_by_one);
// refuses tables with a BFILE column.
#include "pipeline/UniDBWriter.h"

namespace qm {

class TOracleWriter : public TUniDBWriter {
 public:
  QM_CLASS_NAME(TOracleWriter)
  void ChooseWriteMethod() override;
  // Fails with "BFILE is not supported now." when a target column's type
  // text is exactly "BFILE".
  void CheckBeforeOpen() override;
};

}  // namespace qm
