#pragma once
// Maps the description of a source table onto the description of the target
// table that is to be created: renames it, converts the column types,
// rewrites default values the destination would not accept and drops
// indexes the destination cannot build.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "schema/FieldTypeMap.h"
#include "db/TableInfo.h"

namespace qm {

class TTableInfoMapper {
 public:
  // Supplies the description of an existing source table (the source
  // dictionary's GetTableInfo).
  using TTableInfoSource = std::function<std::unique_ptr<TTableInfo>(const std::string& schema, const std::string& table)>;

  // Supplies the longest value of source columns (the source dictionary's
  // GetTextLengths).
  using TTextLengthSource = std::function<std::vector<TTextLength>(
      const std::string& schema, const std::string& table, const std::vector<std::string>& columns)>;

  // Visits every non-NULL value of source columns in one read (the source
  // dictionary's ScanColumnValues), of the first rowLimit rows when
  // rowLimit > 0; false when it cannot.
  using TValueScan = std::function<bool(const std::string& schema, const std::string& table,
                                        const std::vector<std::string>& columns, int64_t rowLimit,
                                        const std::function<void(size_t, std::string_view)>& visit)>;

  TTableInfoMapper() = default;
  explicit TTableInfoMapper(TTableInfoSource source) : source_(std::move(source)) {}
  void SetSource(TTableInfoSource source) { source_ = std::move(source); }
  void SetTextLengthSource(TTextLengthSource source) { textLengths_ = std::move(source); }
  // Dates and numbers held as text become DATE/TIMESTAMP/NUMBER columns on
  // created Oracle tables (no scan: they stay text).
  void SetValueScan(TValueScan scan) { valueScan_ = std::move(scan); }

  std::unique_ptr<TTableInfo> Map(const std::string& sourceKind, const std::string& sourceSchema,
                                  const std::string& sourceTable, const DatabaseKind& destKind,
                                  const std::string& destSchema, const std::string& destTable);

  // Sets the kinds without reading a description (the steps below need them).
  void SetKinds(const std::string& sourceKind, const DatabaseKind& destKind);

  void ConvertDefaultValuesBySourceDBType(TTableInfo& info) const;
  void ConvertFieldTypes(TTableInfo& info);
  void AdjustDestFieldTypes(TTableInfo& info) const;
  void ConvertDefaultValuesByDestDBType(TTableInfo& info) const;
  // Oracle targets: text columns mapped to CLOB/NCLOB become VARCHAR2(n CHAR)
  // / NVARCHAR2(n) sized from the longest value when every value fits. A key
  // or index column whose values do not fit raises naming the column.
  void SizeTextColumns(TTableInfo& info, const std::string& sourceSchema, const std::string& sourceTable) const;
  // Oracle targets: text columns (CLOB/NCLOB/VARCHAR2/NVARCHAR2) without a
  // default whose every value is a valid date of one recognised format, or
  // a plain decimal number, get DATE/TIMESTAMP or NUMBER(p,s); date columns
  // are listed in InferredDateFormats (column = detector format name).
  void TypeTextColumnsFromValues(TTableInfo& info, const std::string& sourceSchema, const std::string& sourceTable);
  const TNameValueList& InferredDateFormats() const { return inferredDates_; }
  void RemoveLobIndexes(TTableInfo& info) const;
  // Oracle targets of an SQLite source: a NOT NULL text column holding ''
  // (which Oracle stores as NULL) is created without NOT NULL, with a
  // warning; a key column only gets the warning.
  void KeepEmptyTextsLoadable(TTableInfo& info, const std::string& sourceSchema, const std::string& sourceTable) const;
  // The declared length for texts of at most n characters: the next of
  // 10, 20, 50, 100, 200, 500, ... within max.
  static long long TidyLength(long long n, long long max);
  static std::string SimplifyDefaultValue(const std::string& value);
  static std::string DequoteText(const std::string& text, char quote);

  TDBFieldTypeMap& TypeMap() { return typeMap_; }

 private:
  bool KindsDiffer() const { return sourceKey_ != destKey_; }

  TTableInfoSource source_;
  TTextLengthSource textLengths_;
  TValueScan valueScan_;
  TNameValueList inferredDates_;
  std::string sourceKind_, destKind_;
  const DatabaseKind* destKindObject_ = nullptr;
  bool literalTypes_ = false;  // the target kind's LiteralTypeMap
  std::string sourceKey_, destKey_;
  TDBFieldTypeMap typeMap_;
};

}  // namespace qm
