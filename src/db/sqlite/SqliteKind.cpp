#include "db/sqlite/SqliteKind.h"

#include "db/sqlite/SqliteDBDictionary.h"
#include "db/sqlite/SqliteDBHelper.h"
#include "db/sqlite/SqliteDBLogonOption.h"
#include "db/sqlite/SqliteDateFormatParser.h"
#include "db/sqlite/SqliteTableCreator.h"
#include "db/sqlite/SqliteWriter.h"
#include "registry/RttiUtil.h"

#if __has_include("db/sqlite/SQLiteUniProvider.h")
#include "db/sqlite/SQLiteUniProvider.h"
#define QM_HAVE_SQLITE_PROVIDER 1
#endif

namespace qm {

void RegisterSqliteKind() {
  TRttiUtil::Register<TSqliteDBLogonOption>("USqliteDBLogonOption.TSqliteDBLogonOption");
  TRttiUtil::Register<TSqliteDBHelper>("USqliteDBHelper.TSqliteDBHelper");
  TRttiUtil::Register<TSqliteDBDictionary>("USqliteDBDictionary.TSqliteDBDictionary");
  TRttiUtil::Register<TSqliteTableCreator>("USqliteTableCreator.TSqliteTableCreator");
  TRttiUtil::Register<TSqliteWriter>("USqliteWriter.TSqliteWriter");
  TRttiUtil::Register<TSqliteDateFormatParser>("USqliteDateFormatParser.TSqliteDateFormatParser");
#ifdef QM_HAVE_SQLITE_PROVIDER
  RegisterSQLiteUniProvider();
#endif
}

}  // namespace qm
