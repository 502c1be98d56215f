// A script statement that fails because the session is gone must reach the
// caller as EUniConnectionLost (the writer stops the run on that type), not
// as a plain error.
#include <gtest/gtest.h>

#include "access/UniConnection.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/LogonOption.h"
#include "parse/DateFormatParser.h"
#include "pipeline/UniDBWriter.h"
#include "schema/TableCreator.h"
#include "access/UniProvider.h"
#include "access/UniScript.h"

namespace qm {
namespace {

// The error text the provider raises; the test expects it back unchanged from what().
constexpr const char* kLostText = "ORA-03113: end-of-file on communication channel";

// Every statement of the script fails with a lost session when run.
class TLostStatement : public TUniProviderStatement {
 public:
  // No columns and no rows: the script only ever executes these statements.
  int FieldCount() const override { return 0; }
  const std::string& FieldName(int) const override { return name_; }
  TFieldType FieldType(int) const override { return TFieldType::ftString; }
  bool Fetch() override { return false; }
  bool IsNull(int) override { return true; }
  std::string_view GetText(int) override { return {}; }
  std::string_view GetBytes(int) override { return {}; }
  // Every execution fails at once with the connection-lost type, whatever the parameters.
  void Execute(const std::vector<TUniParam*>&, int) override { throw EUniConnectionLost(kLostText); }
  bool ReturnsRows() const override { return false; }
  int64_t RowsAffected() const override { return 0; }
  void Reset() override {}

 private:
  std::string name_;
};

class TLostConnection : public TUniProviderConnection {
 public:
  void Open(const TUniConnectParams&) override {}
  void Close() override {}
  std::string ServerVersion() override { return "fake"; }
  void StartTransaction() override {}
  void Commit() override {}
  void Rollback() override {}
  std::unique_ptr<TUniProviderStatement> Prepare(std::string_view, const std::vector<std::string>&) override {
    return std::make_unique<TLostStatement>();
  }
  // Splits off the text up to and including the first semicolon, or all of it when there is none.
  // A piece holding only blanks, line breaks and semicolons gets no statement. For the test's
  // script, the first piece is the 19 characters of "update t set a = 1;", and the final "\n"
  // becomes a piece without a statement.
  TUniScriptPiece PrepareFirst(std::string_view script) override {
    TUniScriptPiece piece;
    const size_t semi = script.find(';');
    piece.Length = semi == std::string_view::npos ? script.size() : semi + 1;
    if (script.substr(0, piece.Length).find_first_not_of(" \r\n;") != std::string_view::npos)
      piece.Statement = std::make_unique<TLostStatement>();
    return piece;
  }
  // This test never asks for metadata.
  std::unique_ptr<TUniProviderCursor> GetMetaData(const std::string&, const TNameValueList&) override {
    throw Exception("not supported");
  }
};

class TLostUniProvider : public TUniProvider {
 public:
  QM_CLASS_NAME(TLostUniProvider)
  std::string GetProviderName() const override { return "Lost"; }
  std::unique_ptr<TUniProviderConnection> CreateConnection() override {
    return std::make_unique<TLostConnection>();
  }
};

// A kind whose provider's connections are lost; it makes nothing else.
class TLostKind final : public DatabaseKind {
 public:
  // Only the provider is made; every other factory method returns null, and opening a connection
  // and running a script need nothing more.
  TLostKind() : DatabaseKind(kLostInfo, nullptr) {}
  std::unique_ptr<TUniProvider> NewProvider() const override { return std::make_unique<TLostUniProvider>(); }
  std::unique_ptr<TDBHelper> NewDialect() const override { return nullptr; }
  std::unique_ptr<TDBDictionary> NewDictionary() const override { return nullptr; }
  std::unique_ptr<TDBLogonOption> NewLogonOption() const override { return nullptr; }
  std::unique_ptr<TTableCreator> NewTableCreator() const override { return nullptr; }
  std::unique_ptr<TDBWriter> NewWriter() const override { return nullptr; }
  std::unique_ptr<TDateFormatParser> NewDateFormatParser() const override { return nullptr; }

 private:
  static constexpr KindInfo kLostInfo{"Lost", "Lost", 0};
};

class UniScriptLostTest : public ::testing::Test {
 protected:
  // Connect succeeds because Open does nothing; the failure comes only when a statement runs.
  void SetUp() override {
    conn_.SetKind(kind_);
    conn_.Connect();
  }
  TLostKind kind_;
  TUniConnection conn_;
};

TEST_F(UniScriptLostTest, RaisedErrorKeepsItsTypeWithAndWithoutAHandler) {
  struct Case {
    const char* name;
    bool handler;
  };
  // The same script runs once with no error handler and once with a handler.
  for (const Case& c : {Case{"no handler", false}, Case{"handler choosing eaFail", true}}) {
    SCOPED_TRACE(c.name);
    TUniScript s(&conn_);
    s.SQL = "update t set a = 1;\nupdate t set a = 2;\n";
    int calls = 0;
    if (c.handler)
      s.OnError = [&](const Exception& e, std::string_view, TErrorAction& action) {
        ++calls;
        EXPECT_NE(dynamic_cast<const EUniConnectionLost*>(&e), nullptr);
        // eaFail makes the script stop and raise the error.
        action = eaFail;
      };
    try {
      // The first statement fails, so Execute must throw before ADD_FAILURE is reached.
      s.Execute();
      ADD_FAILURE() << "no error raised";
    } catch (const EUniConnectionLost& e) {
      EXPECT_STREQ(e.what(), kLostText);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "lost its type: " << e.what();
    }
    // The handler is called once: the run stops at the first statement, so the second never
    // reaches the handler.
    EXPECT_EQ(calls, c.handler ? 1 : 0);
  }
}

}  // namespace
}  // namespace qm
