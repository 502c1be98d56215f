#include "kinds/sqlite/SqliteKind.h"

#include "kinds/sqlite/SQLiteUniProvider.h"
#include "kinds/sqlite/SqliteDBDictionary.h"
#include "kinds/sqlite/SqliteDBHelper.h"
#include "kinds/sqlite/SqliteDBLogonOption.h"
#include "kinds/sqlite/SqliteDateFormatParser.h"
#include "kinds/sqlite/SqliteTableCreator.h"
#include "kinds/sqlite/SqliteWriter.h"

namespace qm {

namespace {

class TSqliteKind final : public DatabaseKind {
 public:
  TSqliteKind() : DatabaseKind(RequireKind(kSqliteKind)) {}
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
  static const TSqliteKind kind;
  return kind;
}

}  // namespace qm
