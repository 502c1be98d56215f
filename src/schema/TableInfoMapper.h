#pragma once
// Maps the description of a source table onto the description of the target
// table that is to be created: renames it, converts the column types,
// rewrites default values the destination would not accept and drops
// indexes the destination cannot build.
#include <functional>
#include <memory>
#include <string>

#include "schema/FieldTypeMap.h"
#include "db/TableInfo.h"

namespace qm {

class TTableInfoMapper {
 public:
  // Supplies the description of an existing source table (the source
  // dictionary's GetTableInfo).
  using TTableInfoSource = std::function<std::unique_ptr<TTableInfo>(const std::string& schema, const std::string& table)>;

  TTableInfoMapper() = default;
  explicit TTableInfoMapper(TTableInfoSource source) : source_(std::move(source)) {}
  void SetSource(TTableInfoSource source) { source_ = std::move(source); }

  std::unique_ptr<TTableInfo> Map(const std::string& sourceKind, const std::string& sourceSchema,
                                  const std::string& sourceTable, const std::string& destKind,
                                  const std::string& destSchema, const std::string& destTable);

  // Sets the kinds without reading a description (the steps below need them).
  void SetKinds(const std::string& sourceKind, const std::string& destKind);

  void ConvertDefaultValuesBySourceDBType(TTableInfo& info) const;
  void ConvertFieldTypes(TTableInfo& info);
  void AdjustDestFieldTypes(TTableInfo& info) const;
  void ConvertDefaultValuesByDestDBType(TTableInfo& info) const;
  void RemoveLobIndexes(TTableInfo& info) const;
  static std::string SimplifyDefaultValue(const std::string& value);
  static std::string DequoteText(const std::string& text, char quote);

  TDBFieldTypeMap& TypeMap() { return typeMap_; }

 private:
  bool KindsDiffer() const { return sourceKey_ != destKey_; }

  TTableInfoSource source_;
  std::string sourceKind_, destKind_;
  std::string sourceKey_, destKey_;
  TDBFieldTypeMap typeMap_;
};

}  // namespace qm
