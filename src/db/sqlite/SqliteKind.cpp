/*
 * Ties the SQLite classes together: one static kind object hands out fresh provider, dialect,
 * dictionary, logon option, table creator, writer and date-format parser objects.
 * RegisterSqliteKind puts the helper, dictionary, table creator and date-format parser into the
 * class registry under qualified names, then registers the provider.
 */
#include "db/sqlite/SqliteKind.h"

#include "db/sqlite/SQLiteUniProvider.h"
#include "db/sqlite/SqliteDBDictionary.h"
#include "db/sqlite/SqliteDBHelper.h"
#include "db/sqlite/SqliteDBLogonOption.h"
#include "db/sqlite/SqliteDateFormatParser.h"
#include "db/sqlite/SqliteTableCreator.h"
#include "db/sqlite/SqliteWriter.h"
#include "registry/RttiUtil.h"

namespace qm {

namespace {

class TSqliteKind final : public DatabaseKind {
 public:
  // The base is built from what RequireKind returns for kSqliteKind.
  TSqliteKind() : DatabaseKind(RequireKind(kSqliteKind)) {}
  // Each factory returns a new object owned by the caller through its unique_ptr.
  std::unique_ptr<TUniProvider> NewProvider() const override { return std::make_unique<TSQLiteUniProvider>(); }
  std::unique_ptr<TDBHelper> NewDialect() const override { return std::make_unique<TSqliteDBHelper>(); }
  std::unique_ptr<TDBDictionary> NewDictionary() const override { return std::make_unique<TSqliteDBDictionary>(); }
  std::unique_ptr<TDBLogonOption> NewLogonOption() const override {
    return std::make_unique<TSqliteDBLogonOption>();
  }
  std::unique_ptr<TTableCreator> NewTableCreator() const override {
    return std::make_unique<TSqliteTableCreator>();
  }
  std::unique_ptr<TDBWriter> NewWriter() const override { return std::make_unique<TSqliteWriter>(); }
  std::unique_ptr<TDateFormatParser> NewDateFormatParser() const override {
    return std::make_unique<TSqliteDateFormatParser>();
  }
};

}  // namespace

const DatabaseKind& SqliteKind() {
  // Function-local static: built on the first call, with initialisation guarded by the language,
  // and the same object for every later call.
  static const TSqliteKind kind;
  return kind;
}

// The logon option and writer are not registered here; they come only from the kind's factories.
void RegisterSqliteKind() {
  TRttiUtil::Register<TSqliteDBHelper>("USqliteDBHelper.TSqliteDBHelper");
  TRttiUtil::Register<TSqliteDBDictionary>("USqliteDBDictionary.TSqliteDBDictionary");
  TRttiUtil::Register<TSqliteTableCreator>("USqliteTableCreator.TSqliteTableCreator");
  TRttiUtil::Register<TSqliteDateFormatParser>("USqliteDateFormatParser.TSqliteDateFormatParser");
  RegisterSQLiteUniProvider();
}

}  // namespace qm
