#pragma once
// The SQL dialect of Oracle.
#include <string>
#include <vector>

#include "db/DBHelper.h"

namespace qm {

class TOracleDBHelper : public TDBHelper {
 public:
  QM_CLASS_NAME(TOracleDBHelper)

  // Unchanged when the name holds a double quote; else in double quotes.
  std::string QuoteName(const std::string& name) const override;
  // HEXTORAW('<hex>'), the hex cut into pieces of 1,000 digits joined by
  // "||" on lines of their own (SQL*Plus reads lines of limited length).
  std::string GetBlobLiteral(std::string_view bytes) const override;
  // RAW literals hold 2,000 bytes; longer data is appended to a temporary
  // BLOB 2,000 bytes at a time with DBMS_LOB.
  size_t GetMaxInlineBlob() const override { return 2000; }
  std::string GetBlobChunks(const std::string& var, std::string_view bytes, std::string_view eol) const override;
  // A text of at most 4,000 bytes (what a literal holds) as one literal; a
  // longer one as pieces of at most 1,000 bytes, cut between characters,
  // each TO_CLOB('<piece>'), joined by "||" on lines of their own (a
  // concatenation of VARCHAR2 pieces holds no more than one literal, and
  // SQL*Plus reads lines of limited length).
  std::string GetTextLiteral(std::string_view text) const override;
  // MERGE INTO ... USING dual ON (key=value AND ...) ... (lines joined by
  // CR LF); without fields beside the key, insert-only (no UPDATE SET).
  using TDBHelper::GetUpsertSql;
  std::string GetUpsertSql(const std::string& schema, const std::string& table,
                           const std::vector<std::string>& values, const std::vector<std::string>& fieldNames,
                           const std::vector<std::string>& keyFields) const override;
  std::string GetCurrentDateFunction() const override { return "sysdate"; }
  bool NeedsStringToDateFunction() const override { return true; }
  std::string GetStringToDateFunction(TFieldType kind) const override;
  std::string GetTestSql() const override { return "select sysdate from dual"; }
  // "select * from (" + the query + ") where ROWNUM <= " + count.
  std::string AddRowLimit(const std::string& sql, int count) const override;
  // The table's enabled triggers, disabled for the load and enabled again.
  std::string GetTableTriggersSql(const std::string& schema, const std::string& table) const override;
  std::string GetHoldTriggerSql(const std::string& schema, const std::string& trigger) const override;
  std::string GetReleaseTriggerSql(const std::string& schema, const std::string& trigger,
                                   const std::string& createSql) const override;
  std::string FormatDateColumn(const std::string& fieldName, const std::string& format) const override;
  std::string FormatNumberColumn(const std::string& fieldName, const std::string& format) const override;
  bool CanUseLoader(TUniConnection& connection) const override;
  bool IsQuerySupported(TUniConnection& connection, const std::string& sql) const override;
  // NVARCHAR2, NCHAR and NCLOB.
  bool IsNationalTextType(const std::string& columnType) const override;
};

// A schema (user) name as Oracle resolves it: a simple name (a letter, then
// letters, digits, "_", "$" or "#") is folded to upper case, as an unquoted
// name is; a name in double quotes keeps its case without them; any other
// name stays as written.
std::string FoldOracleName(const std::string& name);

}  // namespace qm
