/*
 * Selects the write method from the settings and rejects a target table with a BFILE column before
 * the writer opens.
 */
#include "kinds/oracle/OracleWriter.h"

#include "log/Exception.h"
#include "pipeline/Messages.h"

namespace qm {

void TOracleWriter::ChooseWriteMethod() { WriteMethod = ConfiguredWriteMethod(Settings()); }

void TOracleWriter::CheckBeforeOpen() {
  // With no table structure there are no column types to check.
  if (!TableStruct) return;
  for (const std::string& type : TableStruct->GetColumnTypes())
    if (type == "BFILE") throw Exception(pipemsg::kBFileNotSupported);
}

}  // namespace qm
