/*
 * Builds field descriptions for one side of a conversion and derives field kinds and date formats
 * from sample rows. TNameList keeps names in order, with a lookup list that maps each name to its
 * position stored as text. TTableStruct keeps field kinds the same way: an ordered vector plus a
 * name-to-position index. The three ReadSourceSample methods match sample columns to
 * SelectedFields by position and test the values through the kind's date parser and local number
 * checks. TDBTableStruct fills names and kinds from the dictionary and from an empty query. The
 * matchers pick which parser to use and whether a field is treated as a date.
 */
#include "schema/TableStruct.h"

#include <charconv>
#include <climits>

#include "platform/Locale.h"
#include "db/DBDictionary.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "parse/NumberFormatParser.h"
#include "base/DBKind.h"
#include "schema/Messages.h"
#include "schema/SchemaUtil.h"
#include "access/UniQuery.h"

namespace qm {

// ---------------------------------------------------------------------------
// TNameList

int TNameList::IndexOf(const std::string& name) const {
  const int i = index_.IndexOf(name);
  // A position that fails to parse gives -1, the same as a name that is not there.
  return i < 0 ? -1 : static_cast<int>(SchemaToInt(index_.ValueAt(i)).value_or(-1));
}

void TNameList::Add(const std::string& name) {
  // Only the first occurrence is indexed, but every name is appended. After Add("a") and Add("A"),
  // Count is 2 and IndexOf("A") returns 0.
  if (!index_.Contains(name)) index_.Add(name, std::to_string(names_.size()));
  names_.push_back(name);
}

void TNameList::Assign(const std::vector<std::string>& names) {
  Clear();
  for (const auto& n : names) Add(n);
}

void TNameList::Clear() {
  names_.clear();
  index_.Clear();
}

// ---------------------------------------------------------------------------
// TTableStruct

TTableStruct::TTableStruct() : parser_(std::make_unique<TDateFormatParser>()) {}

TTableStruct::~TTableStruct() = default;

void TTableStruct::Clear() {
  SchemaName.clear();
  TableName.clear();
  UpdateKey.clear();
  LoadType = "Replace";
  DateFormats.Clear();
  DetectedDateFields.Clear();
  NullIfs.Clear();
  NumberFields.Clear();
  QueryFields.Clear();
  FieldDBTypes.Clear();
  fieldKinds_.clear();
  fieldKindIndex_.Clear();
  SelectedFields.Clear();
}

void TTableStruct::SetKind(const DatabaseKind* kind) {
  // Setting the same kind again keeps the current parser object instead of building a new one.
  if (kind == kind_) return;
  kind_ = kind;
  if (kind)
    parser_ = kind->NewDateFormatParser();
  else
    parser_ = std::make_unique<TDateFormatParser>();
}

TFieldType TTableStruct::GetFieldKind(const std::string& name) const {
  const int i = fieldKindIndex_.IndexOf(name);
  if (i < 0) return TFieldType::ftUnknown;
  // The index holds positions in fieldKinds_. A position that fails to parse falls back to entry
  // 0.
  return fieldKinds_[static_cast<size_t>(SchemaToInt(fieldKindIndex_.ValueAt(i)).value_or(0))].second;
}

void TTableStruct::SetFieldKind(const std::string& name, TFieldType kind) {
  const int i = fieldKindIndex_.IndexOf(name);
  // An existing name keeps its place and only its kind changes. A new name is appended and its
  // position is indexed.
  if (i >= 0) {
    fieldKinds_[static_cast<size_t>(SchemaToInt(fieldKindIndex_.ValueAt(i)).value_or(0))].second = kind;
    return;
  }
  fieldKindIndex_.Add(name, std::to_string(fieldKinds_.size()));
  fieldKinds_.emplace_back(name, kind);
}

void TTableStruct::ClearFieldKinds() {
  fieldKinds_.clear();
  fieldKindIndex_.Clear();
}

TNameValueList TTableStruct::GetFieldKindNames() const {
  TNameValueList r;
  // Only selected fields are listed. A selected field with no stored kind is listed under the name
  // of ftUnknown.
  for (const auto& f : SelectedFields.Names()) r.Add(f, FieldTypeName(GetFieldKind(f)));
  return r;
}

bool TTableStruct::IsDateTimeField(const std::string& name) const { return IsDateTimeKind(GetFieldKind(name)); }

bool TTableStruct::HasAutoDetectFormats() const {
  for (const auto& e : DateFormats.Entries())
    if (SchemaLower(e.second) == "auto detect") return true;
  return false;
}

// --- sample tests

namespace {

// Empty values and "N/A" in any case count as missing and are never tested.
bool Skipped(const std::string& v) { return v.empty() || SchemaUpper(v) == "N/A"; }

// Applies test to every non-skipped value of the column; false when none
// was tested or one failed.
template <class Test>
bool AllValues(const TSampleRows& rows, int index, Test test) {
  // Only the first row's width is checked here. Later rows that are too short are skipped one by
  // one.
  if (rows.empty() || index < 0 || rows[0].size() < static_cast<size_t>(index) + 1) return false;
  bool any = false;
  for (const auto& row : rows) {
    if (static_cast<size_t>(index) >= row.size()) continue;
    const std::string& v = row[static_cast<size_t>(index)];
    if (Skipped(v)) continue;
    if (!test(v)) return false;
    any = true;
  }
  // A column whose values are all skipped, such as "" and "n/a", gives false, so a blank column
  // never passes a test.
  return any;
}

size_t Utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

bool IsInt32(const std::string& v) {
  auto n = SchemaToInt(v);
  // "3000000000" parses but is out of range, so it gives false.
  return n && *n >= INT32_MIN && *n <= INT32_MAX;
}

bool IsRegionalFloat(const std::string& v) {
  const char sep = GetDecimalSeparator();
  std::string t = v;
  // With a ',' separator, "1,5" becomes "1.5" and passes, while "1.5" is rejected because '.' is
  // not the local separator.
  if (sep != '.') {
    if (t.find('.') != std::string::npos) return false;
    for (char& c : t)
      if (c == sep) c = '.';
  }
  if (!SchemaIsPlainNumber(t)) return false;
  double d = 0;
  // A leading '+' is stepped over because from_chars does not accept it. The value is not empty
  // here, because AllValues skips empty values.
  const char* b = t.data() + (t[0] == '+' ? 1 : 0);
  auto [p, ec] = std::from_chars(b, t.data() + t.size(), d);
  // The whole text must be consumed. A partial parse fails.
  return ec == std::errc() && p == t.data() + t.size();
}

}  // namespace

bool TTableStruct::AllValuesAreNumbers(const TSampleRows& rows, int index) {
  return AllValues(rows, index, [](const std::string& v) { return SchemaIsPlainNumber(v); });
}

bool TTableStruct::AllValuesAreIntegers(const TSampleRows& rows, int index) {
  return AllValues(rows, index, IsInt32);
}

bool TTableStruct::AllValuesAreFloats(const TSampleRows& rows, int index) {
  // Integers pass as floats too, so a column mixing "3" and "2.5" passes.
  return AllValues(rows, index, [](const std::string& v) { return IsRegionalFloat(v) || SchemaToInt(v).has_value(); });
}

bool TTableStruct::AnyValueIsLong(const TSampleRows& rows, int index) {
  if (rows.empty() || index < 0 || rows[0].size() < static_cast<size_t>(index) + 1) return false;
  // A value of 256 or more code points is long. Unlike AllValues, "N/A" and empty values are not
  // skipped.
  for (const auto& row : rows)
    if (static_cast<size_t>(index) < row.size() && Utf8Length(row[static_cast<size_t>(index)]) >= 256) return true;
  return false;
}

bool IsUsableDateFormat(const std::string& rawFormat) {
  const std::string up = SchemaUpper(rawFormat);
  return !rawFormat.empty() && up != schema_msg::kCannotDetect && !SchemaContains(up, "EXCEL") &&
         rawFormat != "yyyymm" && rawFormat != "yymmdd";
}

void TTableStruct::CheckSampleIndex(const char* operation, const TSampleRows& rows, const std::string& field,
                                    int index) {
  // Callers return early on empty rows, so rows[0] exists here. With 3 columns, index 3 raises and
  // index 2 passes.
  const int count = static_cast<int>(rows[0].size());
  if (index > count - 1)
    throw Exception(std::string(operation) + schema_msg::kSampleFieldName + field + schema_msg::kSampleFieldIndex +
                    std::to_string(index) + schema_msg::kSampleColumnCount + std::to_string(count) +
                    schema_msg::kSampleMinusOne);
}

void TTableStruct::ReadSourceSample(const TSampleRows& rows) {
  if (DateFormats.Empty() || rows.empty()) return;
  // A copy is iterated because the loop rewrites values in DateFormats.
  const std::vector<TNameValueList::Entry> entries = DateFormats.Entries();
  for (const auto& e : entries) {
    if (SchemaLower(e.second) != "auto detect") continue;
    // The sample's column order is taken to be the SelectedFields order.
    const int index = SelectedFields.IndexOf(e.first);
    if (index < 0) {
      // A format for a field that does not take part: nothing to sample.
      GlobalLogger().Debug(schema_msg::kMissingDateField + e.first);
      continue;
    }
    CheckSampleIndex(schema_msg::kReadSourceSample, rows, e.first, index);
    // The detected format replaces "auto detect", so a later call skips this field unless
    // detection returns "auto detect" again.
    DateFormats.SetValue(e.first, parser_->DetectColumnFormat(rows, index, e.first));
    if (DetectedDateFields.IndexOf(e.first) < 0) DetectedDateFields.Add(e.first);
  }
}

void TTableStruct::ReadSourceSampleForToFile(const TSampleRows& rows) {
  if (rows.empty()) return;
  // Every list is rebuilt from the sample, so earlier choices are dropped.
  DateFormats.Clear();
  DetectedDateFields.Clear();
  NumberFields.Clear();
  for (int i = 0; i < SelectedFields.Count(); ++i) {
    const std::string& field = SelectedFields[i];
    CheckSampleIndex(schema_msg::kReadSourceSampleForToFile, rows, field, i);
    const std::string format = parser_->DetectColumnFormatRaw(rows, i, field);
    // A column detected as a date is never also added to NumberFields.
    if (IsUsableDateFormat(format)) {
      DateFormats.SetValue(field, parser_->ToDialectFormat(format));
      continue;
    }
    if (AllValuesAreNumbers(rows, i)) NumberFields.Add(field);
  }
}

void TTableStruct::ReadSourceSampleForFieldTypes(const TSampleRows& rows) {
  fieldKinds_.clear();
  fieldKindIndex_.Clear();
  // Every selected field starts as ftString, so a field that matches no test, or an empty sample,
  // stays a string.
  for (const auto& f : SelectedFields.Names()) SetFieldKind(f, TFieldType::ftString);
  if (rows.empty()) return;
  for (int i = 0; i < SelectedFields.Count(); ++i) {
    const std::string& field = SelectedFields[i];
    CheckSampleIndex(schema_msg::kReadSourceSampleForFieldTypes, rows, field, i);
    // Length is checked first: a column holding a long value becomes ftMemo even if it also looks
    // like dates or numbers.
    if (AnyValueIsLong(rows, i)) {
      SetFieldKind(field, TFieldType::ftMemo);
      continue;
    }
    const std::string format = parser_->DetectColumnFormatRaw(rows, i, field);
    if (IsUsableDateFormat(format)) {
      // "ff" in the dialect format marks fractional seconds, which need a timestamp rather than a
      // date-time.
      const bool fraction = SchemaContains(parser_->ToDialectFormat(format), "ff");
      SetFieldKind(field, fraction ? TFieldType::ftTimeStamp : TFieldType::ftDateTime);
    } else if (AllValuesAreIntegers(rows, i)) {
      SetFieldKind(field, TFieldType::ftInteger);
    } else if (AllValuesAreFloats(rows, i)) {
      SetFieldKind(field, TFieldType::ftFloat);
    }
  }
}

// ---------------------------------------------------------------------------
// TDBTableStruct

void TDBTableStruct::SetSide(TDBDictionary* dictionary, TUniConnection* connection) {
  dictionary_ = dictionary;
  connection_ = connection;
  // Without a connection, the kind is cleared and a plain date parser is used.
  SetKind(connection ? connection->Kind() : nullptr);
}

void TDBTableStruct::FillStruct() {
  GlobalLogger().Info(schema_msg::kFillStructDBType + GetDBType());
  // SchemaName and TableName must be set beforehand. Without a dictionary nothing is read.
  if (!dictionary_) throw Exception(schema_msg::kNoDictionary);
  FieldDBTypes = dictionary_->GetDBFieldTypes(SchemaName, TableName);
  GlobalLogger().Info(schema_msg::kFillStructTypes + SchemaName + "." + TableName);
  // "where 1=0" returns no rows, so the query yields only field names and kinds.
  const std::string sql = dictionary_->GetSelectAllSql(SchemaName, TableName) + " where 1=0";
  FetchFieldNamesAndTypes(sql);
  GlobalLogger().Info(schema_msg::kFillStructFetch + sql);
}

void TDBTableStruct::FillStructFromSql(const std::string& sql) { FetchFieldNamesAndTypes(sql); }

void TDBTableStruct::FetchFieldNamesAndTypes(const std::string& sql) {
  std::vector<std::pair<std::string, TFieldType>> kinds;
  TUniQuery query(connection_);
  // Only field metadata is read, so the query is set up for a single forward fetch without a
  // record count.
  query.UniDirectional = true;
  query.FetchRows = 1;
  query.QueryRecCount = false;
  query.SetSQL(sql);
  query.Open();
  for (int i = 0; i < query.FieldCount(); ++i) kinds.emplace_back(query.Fields(i).FieldName(), query.Fields(i).DataType());
  // The query is closed before the lists are filled, so only the copied pairs are used.
  query.Close();
  FillStructFromFields(kinds);
}

void TDBTableStruct::FillStructFromFields(const std::vector<std::pair<std::string, TFieldType>>& fields) {
  QueryFields.Clear();
  SelectedFields.Clear();
  ClearFieldKinds();
  for (const auto& [name, kind] : fields) {
    // QueryFields and SelectedFields both receive every name in result order. After a later
    // SetSelectedFields they can differ.
    QueryFields.Add(name);
    SelectedFields.Add(name);
  }
  // With a duplicate name, both entries stay in the lists and the kind of the last one wins.
  for (const auto& [name, kind] : fields) SetFieldKind(name, kind);
}

// ---------------------------------------------------------------------------
// Date format matchers

std::string TDateFormatMatcher::MatchColumnFormat(int columnIndex, const TSampleRows& rows) {
  TDateFormatParser* p = GetParser();
  // Without a parser the result is empty, meaning no format was proposed.
  return p ? p->DetectColumnFormat(rows, columnIndex) : std::string();
}

std::string TDateFormatMatcher::MatchFormat(const std::string& fieldName, int columnIndex, const TSampleRows& rows) {
  // With the base class's IsEnabled, which returns false, this always gives an empty text. Only
  // overriding matchers propose formats.
  if (!IsEnabled() || !IsDateField(fieldName) || !GetParser()) return std::string();
  return MatchColumnFormat(columnIndex, rows);
}

std::vector<std::string> TDateFormatMatcher::GetFormatChoices() const {
  TDateFormatParser* p = GetParser();
  return p ? p->GetFormatChoices() : std::vector<std::string>();
}

bool TTableDateFormatMatcher::IsDateField(const std::string& fieldName) const {
  // Only these date, time and timestamp kinds count. A field with no stored kind is ftUnknown and
  // is not a date field.
  switch (table_.GetFieldKind(fieldName)) {
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
    case TFieldType::ftOraTimeStamp:
    case TFieldType::ftTimeStampOffset:
      return true;
    default:
      return false;
  }
}

std::string TFileDateFormatMatcher::MatchColumnFormat(int columnIndex, const TSampleRows& rows) {
  TDateFormatParser* p = GetParser();
  if (!p) return std::string();
  const std::string raw = p->DetectColumnFormatRaw(rows, columnIndex);
  // Rejects the undetectable marker, Excel formats in any case and "yyyymm". Any other raw format
  // is turned into the dialect's form.
  if (SchemaUpper(raw) == schema_msg::kCannotDetect || SchemaContains(SchemaUpper(raw), "EXCEL") || raw == "yyyymm")
    return std::string();
  return p->ToDialectFormat(raw);
}

}  // namespace qm
