#pragma once
// What the statement builder and the writers read of a table structure.
//
// The working table structure (field list, kinds, formats, load type, update
// key, date format parser) is owned by the source and destination options.
// The pipeline reads it only through this interface, so that it does not
// depend on how the structure stores its lists; the structure (or a thin
// adapter over it) implements it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parse/DateFormatParser.h"
#include "base/DatabaseKind.h"
#include "base/FieldType.h"

namespace qm {

class TTableStructView {
 public:
  virtual ~TTableStructView() = default;

  // The database kind; its name ("Oracle", "Sqlite").
  virtual const DatabaseKind* GetKind() const = 0;
  virtual std::string GetDBType() const = 0;
  virtual std::string GetSchemaName() const = 0;
  virtual std::string GetTableName() const = 0;
  // The selected (target) field names in write order.
  virtual std::vector<std::string> GetFieldNames() const = 0;
  // Column type text in the database's own words; "" when unknown.
  virtual std::string GetFieldDBType(const std::string& field) const = 0;
  // The column type texts of every column the structure knows of the table
  // (not only the selected fields).
  virtual std::vector<std::string> GetColumnTypes() const {
    std::vector<std::string> types;
    for (const std::string& f : GetFieldNames()) types.push_back(GetFieldDBType(f));
    return types;
  }
  // False when the structure has no field kinds at all (empty kind map).
  virtual bool HasFieldKinds() const = 0;
  // ftUnknown when the field has no kind.
  virtual TFieldType GetFieldKind(const std::string& field) const = 0;
  // Field name -> date format choice, in order (names only for fields with a choice).
  virtual std::vector<std::string> GetDateFormatFields() const = 0;
  virtual std::string GetDateFormat(const std::string& field) const = 0;
  // True when the field's date format was detected from the source's rows
  // ("auto detect") rather than chosen by name.
  virtual bool IsDateFormatDetected(const std::string& field) const { return false; }
  // The NULLIF text of a field; "" when none.
  virtual std::string GetNullIf(const std::string& field) const = 0;
  virtual std::vector<std::string> GetNumberFields() const = 0;
  // "Append", "Replace", "Update", "Upsert".
  virtual std::string GetLoadType() const = 0;
  virtual std::string GetUpdateKey() const = 0;

  // The structure's date format parser.
  virtual void ClearDateCaches() = 0;
  virtual std::string GetDateParamExpression(const std::string& format, TFieldType kind) = 0;
  virtual std::string ConvertDateValue(std::string_view value, const std::string& format) = 0;
  // A column's format resolved once (see TDateFormatParser::CompileColumn),
  // and a value converted with it.
  virtual std::unique_ptr<TDateColumnFormat> CompileDateColumn(const std::string& format, TFieldType kind) = 0;
  virtual std::string ConvertDateValue(std::string_view value, TDateColumnFormat& column) = 0;
  // Reads a date text with a format (a format name or the dialect's form
  // of one) as the target reads it: "yyyy-mm-dd hh:nn:ss.zzz"; false when
  // the text does not fit the format (structures without a parser: always).
  virtual bool ReadDateText(std::string_view value, const std::string& format, std::string& out) { return false; }

  // Sampling (detects formats from the first source rows).
  virtual void ReadSourceSample(const TSampleRows& rows) = 0;
  virtual void ReadSourceSampleForToFile(const TSampleRows& rows) = 0;
};

}  // namespace qm

namespace qm {

class TTableStruct;

// The view over the schema's working table structure.
class TTableStructAdapter : public TTableStructView {
 public:
  explicit TTableStructAdapter(TTableStruct& structure) : s_(structure) {}
  TTableStruct& Struct() const { return s_; }

  const DatabaseKind* GetKind() const override;
  std::string GetDBType() const override;
  std::string GetSchemaName() const override;
  std::string GetTableName() const override;
  std::vector<std::string> GetFieldNames() const override;
  std::string GetFieldDBType(const std::string& field) const override;
  std::vector<std::string> GetColumnTypes() const override;
  bool HasFieldKinds() const override;
  TFieldType GetFieldKind(const std::string& field) const override;
  std::vector<std::string> GetDateFormatFields() const override;
  std::string GetDateFormat(const std::string& field) const override;
  bool IsDateFormatDetected(const std::string& field) const override;
  std::string GetNullIf(const std::string& field) const override;
  std::vector<std::string> GetNumberFields() const override;
  std::string GetLoadType() const override;
  std::string GetUpdateKey() const override;
  void ClearDateCaches() override;
  std::string GetDateParamExpression(const std::string& format, TFieldType kind) override;
  std::string ConvertDateValue(std::string_view value, const std::string& format) override;
  std::unique_ptr<TDateColumnFormat> CompileDateColumn(const std::string& format, TFieldType kind) override;
  std::string ConvertDateValue(std::string_view value, TDateColumnFormat& column) override;
  bool ReadDateText(std::string_view value, const std::string& format, std::string& out) override;
  void ReadSourceSample(const TSampleRows& rows) override;
  void ReadSourceSampleForToFile(const TSampleRows& rows) override;

 private:
  TTableStruct& s_;
};

}  // namespace qm
