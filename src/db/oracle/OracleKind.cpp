/*
 * Binds the Oracle classes to the generic database-kind interface. A single kind object creates
 * new Oracle providers, dialect helpers, dictionaries, logon options, table creators, writers and
 * date parsers on request. The registration call records the helper, dictionary, table creator and
 * date parser by name and registers the provider.
 */
#include "db/oracle/OracleKind.h"

#include "db/oracle/OracleDBDictionary.h"
#include "db/oracle/OracleDBHelper.h"
#include "db/oracle/OracleDBLogonOption.h"
#include "db/oracle/OracleDateFormatParser.h"
#include "db/oracle/OracleTableCreator.h"
#include "db/oracle/OracleUniProvider.h"
#include "db/oracle/OracleWriter.h"
#include "registry/RttiUtil.h"

namespace qm {

namespace {

class TOracleKind final : public DatabaseKind {
 public:
  TOracleKind() : DatabaseKind(RequireKind(kOracleKind)) {}
  std::unique_ptr<TUniProvider> NewProvider() const override { return std::make_unique<TOracleUniProvider>(); }
  std::unique_ptr<TDBHelper> NewDialect() const override { return std::make_unique<TOracleDBHelper>(); }
  std::unique_ptr<TDBDictionary> NewDictionary() const override { return std::make_unique<TOracleDBDictionary>(); }
  std::unique_ptr<TDBLogonOption> NewLogonOption() const override {
    return std::make_unique<TOracleDBLogonOption>();
  }
  std::unique_ptr<TTableCreator> NewTableCreator() const override {
    return std::make_unique<TOracleTableCreator>();
  }
  std::unique_ptr<TDBWriter> NewWriter() const override { return std::make_unique<TOracleWriter>(); }
  std::unique_ptr<TDateFormatParser> NewDateFormatParser() const override {
    return std::make_unique<TOracleDateFormatParser>();
  }
};

}  // namespace

// Built on the first call and shared afterwards; the language guarantees that this first
// construction runs once, even with concurrent callers.
const DatabaseKind& OracleKind() {
  static const TOracleKind kind;
  return kind;
}

void RegisterOracleKind() {
  // Each class is registered under a unit-qualified name string; the provider registers itself
  // through its own function.
  TRttiUtil::Register<TOracleDBHelper>("UOracleDBHelper.TOracleDBHelper");
  TRttiUtil::Register<TOracleDBDictionary>("UOracleDBDictionary.TOracleDBDictionary");
  TRttiUtil::Register<TOracleTableCreator>("UOracleTableCreator.TOracleTableCreator");
  TRttiUtil::Register<TOracleDateFormatParser>("UOracleDateFormatParser.TOracleDateFormatParser");
  RegisterOracleUniProvider();
}

}  // namespace qm
