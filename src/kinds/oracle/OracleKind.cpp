/*
 * Supplies the Oracle implementations behind each DatabaseKind factory: provider, dialect helper,
 * dictionary, logon option, table creator, writer and date format parser. The configuration given
 * to the constructor is read back through Config() only for the provider settings, the password
 * passphrase and the table creator's settings. NewOracleKind gives a caller-owned instance per
 * configuration.
 */
#include "kinds/oracle/OracleKind.h"

#include "kinds/oracle/OracleDBDictionary.h"
#include "kinds/oracle/OracleDBHelper.h"
#include "kinds/oracle/OracleDBLogonOption.h"
#include "kinds/oracle/OracleDateFormatParser.h"
#include "kinds/oracle/OracleTableCreator.h"
#include "kinds/oracle/OracleUniProvider.h"
#include "kinds/oracle/OracleWriter.h"

namespace qm {

namespace {

class TOracleKind final : public DatabaseKind {
 public:
  explicit TOracleKind(std::shared_ptr<const TAppConfig> config)
      : DatabaseKind(RequireKind(kOracleKind), std::move(config)) {}
  std::unique_ptr<TUniProvider> NewProvider() const override {
    return std::make_unique<TOracleUniProvider>(OracleProviderSettings(Config()));
  }
  std::unique_ptr<TDBHelper> NewDialect() const override { return std::make_unique<TOracleDBHelper>(); }
  std::unique_ptr<TDBDictionary> NewDictionary() const override { return std::make_unique<TOracleDBDictionary>(); }
  std::unique_ptr<TDBLogonOption> NewLogonOption() const override {
    auto option = std::make_unique<TOracleDBLogonOption>();
    option->PasswordKey = PasswordPassphrase(Config());
    return option;
  }
  std::unique_ptr<TTableCreator> NewTableCreator() const override {
    auto creator = std::make_unique<TOracleTableCreator>();
    creator->ApplySettings(Config());
    return creator;
  }
  std::unique_ptr<TDBWriter> NewWriter() const override { return std::make_unique<TOracleWriter>(); }
  std::unique_ptr<TDateFormatParser> NewDateFormatParser() const override {
    return std::make_unique<TOracleDateFormatParser>();
  }
};

}  // namespace

std::unique_ptr<DatabaseKind> NewOracleKind(std::shared_ptr<const TAppConfig> config) {
  return std::make_unique<TOracleKind>(std::move(config));
}

const DatabaseKind& OracleKind() {
  // A function-local static, built once on first call with a null configuration and shared by
  // every caller afterwards.
  static const TOracleKind kind(nullptr);
  return kind;
}

}  // namespace qm
