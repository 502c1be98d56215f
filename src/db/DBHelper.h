#pragma once
// TDBHelper: the SQL dialect of one database kind -- name and string
// quoting, parameter references, the upsert statement, commit interval, row
// limits and a few capability questions. Stateless; made per use by the
// database kind (DatabaseKind::NewDialect).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/ClassName.h"
#include "base/FieldType.h"

namespace qm {

class TUniConnection;

class TDBHelper {
 public:
  virtual ~TDBHelper() = default;
  virtual std::string ClassName() const { return "TDBHelper"; }

  virtual std::string QuoteName(const std::string& name) const { return name; }
  // True when name can stand in SQL without quotes: letters, digits and
  // "_", not starting with a digit, and not a word of the dialect.
  virtual bool IsPlainName(const std::string& name) const;
  // Doubles every "'"; adds no surrounding quotes.
  virtual std::string QuoteString(const std::string& text) const;
  // Appends text to out with every "'" doubled (no surrounding quotes).
  static void AppendQuoted(std::string& out, std::string_view text);
  virtual bool UseTransactions() const { return true; }
  virtual int GetCommitCount() const { return 1000; }
  // Values are already SQL texts (parameter references or literals).
  // keyFields: the key's columns (one or more, each one of fieldNames);
  // fields beside the key are updated, a key alone only inserts.
  virtual std::string GetUpsertSql(const std::string& schema, const std::string& table,
                                   const std::vector<std::string>& values, const std::vector<std::string>& fieldNames,
                                   const std::vector<std::string>& keyFields) const;
  std::string GetUpsertSql(const std::string& schema, const std::string& table,
                           const std::vector<std::string>& values, const std::vector<std::string>& fieldNames,
                           const std::string& keyField) const {
    return GetUpsertSql(schema, table, values, fieldNames, std::vector<std::string>{keyField});
  }
  virtual std::string GetParamRef(const std::string& paramName, const std::string& columnType) const {
    return ":" + paramName;
  }
  virtual std::string GetLobParamRef(const std::string& paramName, const std::string& columnType) const {
    return ":" + paramName;
  }
  // True when a column of this type (as the dictionary names it, with or
  // without a length) keeps its text in the national character set.
  virtual bool IsNationalTextType(const std::string& columnType) const { return false; }
  virtual std::string GetCurrentDateFunction() const { return std::string(); }
  virtual bool NeedsStringToDateFunction() const;
  // Fails with "Class: <name> Should implement GetStringToDateFunction"
  // when the kind needs one but does not provide it.
  virtual std::string GetStringToDateFunction(TFieldType kind) const;
  // The statement that proves a connection alive; empty for none.
  virtual std::string GetTestSql() const { return std::string(); }
  virtual std::string AddRowLimit(const std::string& sql, int count) const { return sql; }
  virtual std::string FormatDateColumn(const std::string& fieldName, const std::string& format) const {
    return QuoteName(fieldName);
  }
  virtual std::string FormatNumberColumn(const std::string& fieldName, const std::string& format) const {
    return QuoteName(fieldName);
  }
  virtual std::string GetBlobTypeName() const { return "BLOB"; }
  // The literal of binary data in a script: X'<hex>'.
  virtual std::string GetBlobLiteral(std::string_view bytes) const;
  // Longest binary value a script writes as one literal; a longer one is
  // built in the PL/SQL variable var by GetBlobChunks (kinds with a limit).
  virtual size_t GetMaxInlineBlob() const { return static_cast<size_t>(-1); }
  // eol ends each statement's line.
  virtual std::string GetBlobChunks(const std::string& var, std::string_view bytes, std::string_view eol) const {
    return std::string();
  }
  // The literal of a text in a script, quotes included: '<text>' with its
  // quotes doubled.
  virtual std::string GetTextLiteral(std::string_view text) const;
  virtual std::string GetClobTypeName() const { return "CLOB"; }
  virtual bool CanUseLoader(TUniConnection& connection) const { return false; }
  virtual bool IsQuerySupported(TUniConnection& connection, const std::string& sql) const { return true; }
  virtual void AdjustCreateTableList(std::vector<std::string>& list) const {}
  // Triggers held during a load. GetTableTriggersSql: a query whose rows
  // are the name of each trigger of the table that would fire and, where
  // the kind re-creates a trigger instead of enabling it again, its CREATE
  // statement ("" for a kind without triggers). GetHoldTriggerSql keeps one
  // from firing; GetReleaseTriggerSql lets it fire again (by default the
  // CREATE statement it was read with).
  virtual std::string GetTableTriggersSql(const std::string& schema, const std::string& table) const { return {}; }
  virtual std::string GetHoldTriggerSql(const std::string& schema, const std::string& trigger) const { return {}; }
  virtual std::string GetReleaseTriggerSql(const std::string& schema, const std::string& trigger,
                                           const std::string& createSql) const {
    return createSql;
  }

  // QuoteName of the trimmed table, prefixed by the quoted trimmed schema and
  // "." when the schema is not blank.
  std::string QualifiedName(const std::string& schema, const std::string& table) const;
  // Each name through QuoteName, joined by "," without blanks.
  std::string QuoteNames(const std::vector<std::string>& names) const;
};

// True for a table name that generated statements cannot carry through
// unchanged: blanks at its start or end (QualifiedName trims them) or a "/"
// (a table made from it is named with "_" there). Runs refuse such tables
// before they make anything.
bool IsAwkwardTableName(const std::string& name);

// The dialect of the connection's kind; raises "Provider name is not defined"
// for a connection without a kind.
std::unique_ptr<TDBHelper> NewDBHelperFor(const TUniConnection* connection);

}  // namespace qm
