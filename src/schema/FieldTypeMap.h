#pragma once
// Column type maps between database kinds.
//
// TDBFieldTypeMap translates a column type of one database kind into one of
// another, through neutral type names (source type -> neutral -> destination),
// and then applies the destination's length rules. TFieldKindTypeMap turns a
// field kind ("ftString", ...) into a column type of one kind.
#include <memory>
#include <string>

#include "base/DatabaseKind.h"
#include "base/NameValueList.h"
#include "db/DBHelper.h"

namespace qm {

// The kind keys, in map order.
inline constexpr int kTypeMapKindCount = 2;
inline constexpr const char* kTypeMapKinds[kTypeMapKindCount] = {"oracle", "sqlite"};
int TypeMapKindIndex(const std::string& kindKey);  // -1 for a kind without maps
// Runs a dialect helper's type-list hook over a name=type list.
void ApplyTypeListHook(const TDBHelper& helper, TNameValueList& list);

// config.ini [DBImport] LiteralTypeMap=1: tables are created with the literal
// type map (text without a length as CLOB, lengths in BYTE semantics, types
// beyond the Oracle server's ranges kept as mapped).
bool LiteralTypeMap(const TAppConfig& config);
// config.ini [DBImport] TextTypesFromData (default 1): text columns whose
// values are all dates of one format or all numbers are created on Oracle as
// DATE/TIMESTAMP or NUMBER. A session's own setting overrides it.
bool TextTypesFromData(const TAppConfig& config);
// An Oracle column type the server accepts: VARCHAR2/CHAR lengths in CHAR
// semantics, CHAR over 2,000 and NCHAR over 1,000 as VARCHAR2/NVARCHAR2 (LOBs
// beyond those), NUMBER precision over 38 without precision, RAW over 2,000
// as BLOB. Other types are returned unchanged.
std::string OracleTypeInRange(const std::string& type);
// The Oracle column type of an SQLite column by SQLite's affinity rules and
// the declared name: INT-family NUMBER(19) (TINYINT NUMBER(3), SMALLINT
// NUMBER(5), MEDIUMINT NUMBER(7)), REAL/FLOAT/DOUBLE NUMBER, NUMERIC and
// DECIMAL as declared (bare: NUMBER), BOOLEAN NUMBER(1), DATE DATE,
// DATETIME/TIMESTAMP TIMESTAMP, TIME text, BLOB BLOB, no type or ANY CLOB
// (sized from the data later). "" for the text types, which the map's text rules
// size.
std::string SqliteColumnOracleType(const std::string& declared);

class TDBFieldTypeMap {
 public:
  TDBFieldTypeMap();
  ~TDBFieldTypeMap();
  TDBFieldTypeMap(const TDBFieldTypeMap&) = delete;
  TDBFieldTypeMap& operator=(const TDBFieldTypeMap&) = delete;

  void SetSourceDBType(const std::string& name);
  // Selects the destination map by kind name; no dialect helper.
  void SetDestDBType(const std::string& name);
  // The destination map and the kind's dialect helper (its type-list hook
  // adjusts converted lists); LiteralTypeMap from the kind's settings.
  void SetDestKind(const DatabaseKind& kind);
  // Types as mapped, without the Oracle range rules (LiteralTypeMap=1).
  void SetLiteralTypes(bool literal) { literalTypes_ = literal; }

  // Entries field name=source type -> new list field name=destination type.
  TNameValueList ConvertTypes(const TNameValueList& list) const;
  std::string ConvertType(const std::string& sourceType) const;

  static std::string GetBaseTypeName(const std::string& type);
  std::string AdjustTypeLength(const std::string& type) const;

  const std::string& SourceDBType() const { return sourceDBType_; }
  const std::string& DestDBType() const { return destDBType_; }
  const std::string& SourceKey() const { return sourceKey_; }
  const std::string& DestKey() const { return destKey_; }
  // Map access for inspection.
  const TNameValueList& SourceMap(int kind) const { return sourceMaps_[kind]; }
  const TNameValueList& DestMap(int kind) const { return destMaps_[kind]; }
  // The destination dialect helper, none until chosen.
  TDBHelper* DestHelper() const { return destHelper_.get(); }

 private:
  std::string AdjustSameKindType(const std::string& type) const;

  bool literalTypes_ = false;
  TNameValueList sourceMaps_[kTypeMapKindCount];
  TNameValueList destMaps_[kTypeMapKindCount];
  const TNameValueList* sourceMap_ = nullptr;
  const TNameValueList* destMap_ = nullptr;
  std::string sourceDBType_, destDBType_;
  std::string sourceKey_, destKey_;
  std::unique_ptr<TDBHelper> destHelper_;
};

class TFieldKindTypeMap {
 public:
  TFieldKindTypeMap();
  void SetDBType(const std::string& name);
  std::string FieldKindToDBType(const std::string& fieldKindName) const;
  // The type of string fields when set (config.ini DefaultFieldType), instead
  // of the map's.
  void SetDefaultStringType(const std::string& type) { defaultString_ = type; }

  const std::string& DBType() const { return dbType_; }
  const TNameValueList& Map(int kind) const { return maps_[kind]; }

 private:
  TNameValueList maps_[kTypeMapKindCount];
  const TNameValueList* current_ = nullptr;
  std::string dbType_;
  std::string defaultString_;
};

}  // namespace qm
