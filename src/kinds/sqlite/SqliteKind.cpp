/*
 * Supplies SQLite's parts of a database kind. Each factory method returns a new object. Those that
 * config.ini can change (the provider's busy timeout, the dictionary's rowid keys, the logon
 * option's password key and target sync, and the table creator's settings) read it from the kind's
 * configuration.
 */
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
  explicit TSqliteKind(std::shared_ptr<const TAppConfig> config)
      : DatabaseKind(RequireKind(kSqliteKind), std::move(config)) {}
  std::unique_ptr<TUniProvider> NewProvider() const override {
    return std::make_unique<TSQLiteUniProvider>(SqliteBusyTimeoutMs(Config()));
  }
  std::unique_ptr<TDBHelper> NewDialect() const override { return std::make_unique<TSqliteDBHelper>(); }
  std::unique_ptr<TDBDictionary> NewDictionary() const override {
    return std::make_unique<TSqliteDBDictionary>(SqliteRowidKeysAsIdentity(Config()));
  }
  std::unique_ptr<TDBLogonOption> NewLogonOption() const override {
    auto option = std::make_unique<TSqliteDBLogonOption>();
    option->PasswordKey = PasswordPassphrase(Config());
    option->FullTargetSync = SqliteFullTargetSync(Config());
    return option;
  }
  std::unique_ptr<TTableCreator> NewTableCreator() const override {
    auto creator = std::make_unique<TSqliteTableCreator>();
    creator->ApplySettings(Config());
    return creator;
  }
  std::unique_ptr<TDBWriter> NewWriter() const override { return std::make_unique<TSqliteWriter>(); }
  std::unique_ptr<TDateFormatParser> NewDateFormatParser() const override {
    return std::make_unique<TSqliteDateFormatParser>();
  }
};

}  // namespace

std::unique_ptr<DatabaseKind> NewSqliteKind(std::shared_ptr<const TAppConfig> config) {
  return std::make_unique<TSqliteKind>(std::move(config));
}

const DatabaseKind& SqliteKind() {
  // Built once, on the first call, with a null configuration. The object then lives until the
  // program ends.
  static const TSqliteKind kind(nullptr);
  return kind;
}

}  // namespace qm
