#include "db/oracle/OracleKind.h"

#include "db/oracle/OracleDBDictionary.h"
#include "db/oracle/OracleDBHelper.h"
#include "db/oracle/OracleDBLogonOption.h"
#include "db/oracle/OracleUniProvider.h"
#include "registry/RttiUtil.h"

namespace qm {

void RegisterOracleKind() {
  TRttiUtil::Register<TOracleDBLogonOption>("UOracleDBLogonOption.TOracleDBLogonOption");
  TRttiUtil::Register<TOracleDBHelper>("UOracleDBHelper.TOracleDBHelper");
  TRttiUtil::Register<TOracleDBDictionary>("UOracleDBDictionary.TOracleDBDictionary");
  RegisterOracleUniProvider();
}

}  // namespace qm
