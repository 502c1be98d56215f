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

const DatabaseKind& OracleKind() {
  static const TOracleKind kind;
  return kind;
}

}  // namespace qm
