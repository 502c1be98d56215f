#pragma once
// TSqlCreator: turns a target table structure and its load type into the
// statement that writes one row (INSERT, UPDATE, the dialect's upsert), and
// into the literal values of a row for a SQL script. It decides the
// parameter name of every target field, which fields are dates, numbers,
// Booleans or large objects, which source texts count as NULL, and how
// numbers are normalised.
//
// Everything looked up per value (classes, formats, NULLIF texts, number
// shapes) is resolved by Prepare and kept by field index.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/DBHelper.h"
#include "parse/NumberFormatParser.h"
#include "pipeline/TableStructView.h"
#include "base/ClassName.h"

namespace qm {

enum class TFieldClass : uint8_t { Other, Date, Numeric, Lob, Boolean };

class TSqlCreator {
 public:
  virtual std::string ClassName() const { return "TSqlCreator"; }
  TSqlCreator();
  virtual ~TSqlCreator();

  // Stores the structure (not owned) and creates the helper of its kind.
  void SetTableStruct(TTableStructView* structure);
  TTableStructView* GetTableStruct() const { return TableStruct; }
  // Passes sample rows to the structure (script output) and makes the date
  // fields the fields that have a format.
  void SetSampleRows(const TSampleRows& rows);
  // Numeric fields of a source kind list (script output).
  void SetFieldKinds(const std::vector<std::pair<std::string, TFieldType>>& kinds);

  void Prepare();
  // Prepare, then the statement of the load type. Update and upsert need the
  // update key to name exactly one target field (any letter case); else
  // "Update key <key> is not one of the target fields." is raised.
  std::string GetStatementSql();
  std::string GetInsertSql();
  std::string GetUpdateSql();
  std::string GetTruncateSql();
  std::string GetDeleteSql();
  std::string GetQualifiedTableName();

  int FieldCount() const { return static_cast<int>(FieldNames.size()); }
  const std::vector<std::string>& GetFieldNames() const { return FieldNames; }
  const std::string& GetParamName(int i) const { return ParamNames.at(static_cast<size_t>(i)); }
  const std::string& GetValueExpr(int i) const { return ValueExprs.at(static_cast<size_t>(i)); }
  // The field's kind; for a field without one, the date-time kind for a date
  // field and ftUnknown otherwise.
  TFieldType GetFieldKind(int i) const { return Kinds.at(static_cast<size_t>(i)); }
  // The target column's type as the dictionary names it (empty when unknown).
  const std::string& GetColumnType(int i) const { return ColumnTypes.at(static_cast<size_t>(i)); }
  TFieldClass GetFieldClass(int i) const { return Classes.at(static_cast<size_t>(i)); }
  bool HasLobFields() const { return LobCount > 0; }
  bool GetHasBinaryLob() const { return HasBinaryLob; }
  bool HasColumnType(const std::string& text) const;
  TDBHelper& GetHelper() const { return *Helper; }

  // The field's NULLIF text, compared without regard to case.
  bool IsNullValue(int i, std::string_view value) const;
  bool IsNullValue(const std::string& field, std::string_view value) const;
  static bool IsEmptyDate(std::string_view text);
  // Number text of a value. The first value of a field detects and logs the
  // field's shape; every value is converted by its own shape.
  std::string ParseNumber(int i, std::string_view text, TNumberTarget target);
  std::string ParseNumber(int i, std::string_view text, std::string_view target) {
    return ParseNumber(i, text, NumberTargetOf(target));
  }
  // The plain decimal number ("-12.5", "1E5" only with allowExponent) of a
  // numeric value: "Word(n)" is unwrapped, a bare "(n)" is negative, the
  // number rules convert the rest. Anything else is raised as
  // "'<text>' is not a valid floating point value".
  std::string NumberValue(int i, std::string_view trimmed, TNumberTarget target, bool allowExponent);
  std::string ConvertDate(int i, std::string_view value);
  // True once the field's number shape has been detected (and logged).
  // When set, the debug lines of number-format detection are appended here
  // instead of being logged (a writer that reports rows later logs them in
  // row order). Not owned.
  std::vector<std::string>* DeferredLog = nullptr;
  bool NumberFormatKnown(int i) const { return NumberFormats[static_cast<size_t>(i)] != nfUndefined; }
  // True when the session chose field i's date format by name (not "auto
  // detect", which only finds the format the values are written in).
  bool DateFormatChosen(int i) const { return DateChosen.at(static_cast<size_t>(i)) != 0; }
  // True when field i has a NULLIF text.
  bool HasNullIf(int i) const { return !NullIfs.at(static_cast<size_t>(i)).empty(); }

  // Script rows: the literal of field i as it goes into SQL text; sets
  // wholeExpr when the literal replaces the field's whole date expression.
  std::string Literal(int i, std::string_view value, bool& wholeExpr);
  // Substitutes field i's literal into a statement text (whole references
  // only).
  virtual std::string FillValue(const std::string& sql, int i, std::string_view value);

  // A statement cut into text pieces and value slots once, so that a row is
  // built without scanning literals already placed.
  struct TSlot {
    int Field = -1;
    bool WholeExpr = false;  // the slot covers the field's whole date expression
    std::string Before;      // WholeExpr: expression text before the reference
    std::string After;       // WholeExpr: expression text after the reference
  };
  struct TTemplate {
    std::vector<std::string> Texts;  // Texts[k] precedes Slots[k]; one more text than slots
    std::vector<TSlot> Slots;
  };
  TTemplate MakeTemplate(const std::string& sql) const;

 protected:
  void BuildParamNames();
  void Classify();
  void BuildValueExprs();
  std::string DateExpression(int i, const std::string& plainRef);
  // The update key's fields (one, or a comma-separated list), by index.
  std::vector<int> ResolveUpdateKeys();

  std::vector<std::string> FieldNames;
  std::vector<std::string> ParamNames;
  std::vector<std::string> ValueExprs;
  std::vector<TFieldClass> Classes;
  std::vector<TFieldType> Kinds;
  std::vector<std::string> ColumnTypes;
  std::vector<std::string> NullIfs;
  std::vector<std::string> DateFormats;
  std::vector<std::unique_ptr<TDateColumnFormat>> DateColumns;  // date fields: the format resolved once
  std::vector<char> DateChosen;
  std::vector<TNumberFormat> NumberFormats;
  std::vector<std::string> KindNumericFields;
  std::unique_ptr<TNumberFormatParser> NumberParser;
  TTableStructView* TableStruct = nullptr;
  std::unique_ptr<TDBHelper> Helper;
  bool HasBinaryLob = false;
  int LobCount = 0;
};

// True for an optional sign, digits with at most one ".", at least one
// digit, and (with allowExponent) an optional exponent.
bool IsPlainNumber(std::string_view s, bool allowExponent = false);
// True when text (trimmed) is a number written in shape: nfNormal "1,234.5"
// or "1234.5" (an exponent allowed), nfNethedland "1.234,5" or "12,5" (a
// trailing "-" allowed), nfDollar a normal number after "$" or "US$",
// nfBoolean a normal number or a word for true or false, nfHex upper-case
// hexadecimal digits.
bool NumberFitsShape(std::string_view text, TNumberFormat shape);

}  // namespace qm
