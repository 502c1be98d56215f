#pragma once
// TTableStruct: the working description of the fields of one side of a
// conversion (which fields take part and in which order, their field kinds,
// column types and date formats, and the table-level write settings), plus
// the decisions taken from a small sample of source rows. TDBTableStruct
// fills itself from a database table. The date format matchers propose a
// date format for a field from sample values.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/DatabaseKind.h"
#include "base/NameValueList.h"
#include "parse/DateFormatParser.h"
#include "base/ClassName.h"
#include "base/FieldType.h"

namespace qm {

class TDBDictionary;
class TUniConnection;

// An ordered list of names compared without regard to case.
class TNameList {
 public:
  int IndexOf(const std::string& name) const;
  bool Contains(const std::string& name) const { return IndexOf(name) >= 0; }
  void Add(const std::string& name);
  void Assign(const std::vector<std::string>& names);
  void Clear();
  int Count() const { return static_cast<int>(names_.size()); }
  bool Empty() const { return names_.empty(); }
  const std::string& operator[](int i) const { return names_[static_cast<size_t>(i)]; }
  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::vector<std::string> names_;
  TNameValueList index_;  // folded lookups: name -> position text
};

class TTableStruct {
 public:
  virtual std::string ClassName() const { return "TTableStruct"; }
  TTableStruct();
  virtual ~TTableStruct();
  TTableStruct(const TTableStruct&) = delete;
  TTableStruct& operator=(const TTableStruct&) = delete;

  // Empties schema, table, update key and the lists; the load type becomes
  // "Replace". The kind and the parser stay.
  void Clear();
  // A new kind replaces the parser with the kind's date format parser (a
  // plain one for no kind).
  void SetKind(const DatabaseKind* kind);
  const DatabaseKind* Kind() const { return kind_; }
  // The kind's name; empty without a kind.
  std::string GetDBType() const { return kind_ ? kind_->Name() : std::string(); }
  void SetSelectedFields(const std::vector<std::string>& fields) { SelectedFields.Assign(fields); }
  // Field name = field kind name ("ftString", ...) of every selected field.
  TNameValueList GetFieldKindNames() const;
  TFieldType GetFieldKind(const std::string& name) const;
  void SetFieldKind(const std::string& name, TFieldType kind);
  void ClearFieldKinds();
  bool IsDateTimeField(const std::string& name) const;
  bool HasAutoDetectFormats() const;

  void ReadSourceSample(const TSampleRows& rows);
  void ReadSourceSampleForToFile(const TSampleRows& rows);
  void ReadSourceSampleForFieldTypes(const TSampleRows& rows);

  // Sample tests on one column.
  static bool AllValuesAreNumbers(const TSampleRows& rows, int index);
  static bool AllValuesAreIntegers(const TSampleRows& rows, int index);
  static bool AllValuesAreFloats(const TSampleRows& rows, int index);
  static bool AnyValueIsLong(const TSampleRows& rows, int index);

  TDateFormatParser& GetParser() const { return *parser_; }

  TNameValueList DateFormats;   // field -> date format choice
  TNameValueList NullIfs;       // field -> text written as NULL
  TNameList NumberFields;
  // Fields whose date format was detected from the source's rows (an
  // "auto detect" choice), not chosen by name.
  TNameList DetectedDateFields;
  TNameList QueryFields;
  TNameValueList FieldDBTypes;  // field -> column type text
  TNameList SelectedFields;
  std::string SchemaName;
  std::string TableName;
  std::string LoadType;
  std::string UpdateKey;

 protected:
  // Raises the sample range error when index is beyond the first row.
  static void CheckSampleIndex(const char* operation, const TSampleRows& rows, const std::string& field, int index);

 private:
  const DatabaseKind* kind_ = nullptr;
  std::unique_ptr<TDateFormatParser> parser_;
  std::vector<std::pair<std::string, TFieldType>> fieldKinds_;
  TNameValueList fieldKindIndex_;  // folded name -> position text
};

// The structure of a database table, filled from its metadata and from an
// empty query on it.
class TDBTableStruct : public TTableStruct {
 public:
  QM_CLASS_NAME(TDBTableStruct)
  // The side's dictionary and connection (none owned); the kind is the
  // connection's.
  void SetSide(TDBDictionary* dictionary, TUniConnection* connection);
  // Any side object factory (GetDictionary, GetConnection).
  template <class Factory>
  void SetObjectFactory(Factory& factory) {
    SetSide(factory.GetDictionary(), factory.GetConnection());
  }
  void FillStruct();
  void FillStructFromSql(const std::string& sql);
  void FetchFieldNamesAndTypes(const std::string& sql);
  // The same from the field names and kinds of a result already open (a
  // query source is not run again for them).
  void FillStructFromFields(const std::vector<std::pair<std::string, TFieldType>>& fields);

 private:
  TDBDictionary* dictionary_ = nullptr;
  TUniConnection* connection_ = nullptr;
};

class TDateFormatMatcher {
 public:
  virtual ~TDateFormatMatcher() = default;
  virtual std::string ClassName() const { return "TDateFormatMatcher"; }
  explicit TDateFormatMatcher(TDateFormatParser* parser = nullptr) : parser_(parser) {}
  virtual TDateFormatParser* GetParser() const { return parser_; }
  virtual std::string MatchColumnFormat(int columnIndex, const TSampleRows& rows);
  virtual bool IsEnabled() const { return false; }
  virtual bool IsDateField(const std::string& fieldName) const { return false; }
  // Empty unless enabled, a date field and a parser is there.
  std::string MatchFormat(const std::string& fieldName, int columnIndex, const TSampleRows& rows);
  std::vector<std::string> GetFormatChoices() const;

 private:
  TDateFormatParser* parser_;
};

class TTableDateFormatMatcher : public TDateFormatMatcher {
 public:
  QM_CLASS_NAME(TTableDateFormatMatcher)
  explicit TTableDateFormatMatcher(TTableStruct& table) : table_(table) {}
  TDateFormatParser* GetParser() const override { return &table_.GetParser(); }
  bool IsEnabled() const override { return true; }
  bool IsDateField(const std::string& fieldName) const override;

 private:
  TTableStruct& table_;
};

// For file-like sources: every field may hold dates.
class TFileDateFormatMatcher : public TDateFormatMatcher {
 public:
  QM_CLASS_NAME(TFileDateFormatMatcher)
  explicit TFileDateFormatMatcher(TDateFormatParser* parser) : TDateFormatMatcher(parser) {}
  std::string MatchColumnFormat(int columnIndex, const TSampleRows& rows) override;
  bool IsEnabled() const override { return true; }
  bool IsDateField(const std::string& fieldName) const override { return true; }
};

// True when a raw detected format names a real date format (not
// undetectable, not an Excel serial number, not "yyyymm" or "yymmdd").
bool IsUsableDateFormat(const std::string& rawFormat);

}  // namespace qm
