#include "db/oracle/OracleKind.h"

#include "db/oracle/OracleDBDictionary.h"
#include "db/oracle/OracleDBHelper.h"
#include "db/oracle/OracleDBLogonOption.h"
#include "db/oracle/OracleDateFormatParser.h"
#include "db/oracle/OracleTableCreator.h"
#include "db/oracle/OracleWriter.h"
#include "db/oracle/OracleUniProvider.h"
#include "registry/RttiUtil.h"

namespace qm {

void RegisterOracleKind() {
  TRttiUtil::Register<TOracleDBLogonOption>("UOracleDBLogonOption.TOracleDBLogonOption");
  TRttiUtil::Register<TOracleDBHelper>("UOracleDBHelper.TOracleDBHelper");
  TRttiUtil::Register<TOracleDBDictionary>("UOracleDBDictionary.TOracleDBDictionary");
  TRttiUtil::Register<TOracleTableCreator>("UOracleTableCreator.TOracleTableCreator");
  TRttiUtil::Register<TOracleWriter>("UOracleWriter.TOracleWriter");
  TRttiUtil::Register<TOracleDateFormatParser>("UOracleDateFormatParser.TOracleDateFormatParser");
  RegisterOracleUniProvider();
}

}  // namespace qm
