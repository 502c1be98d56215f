/*
 * Adapts the schema's working table structure to the view the pipeline reads. Each call forwards
 * to the referenced TTableStruct: the field list comes from SelectedFields, column types from
 * FieldDBTypes, formats from DateFormats and DetectedDateFields, and NULLIF texts from NullIfs.
 * Every date call goes to the structure's parser. The adapter owns nothing, so the structure must
 * outlive it.
 */
#include "pipeline/TableStructView.h"

#include "parse/DateTime.h"
#include "platform/TextUtil.h"
#include "schema/TableStruct.h"

namespace qm {

const DatabaseKind* TTableStructAdapter::GetKind() const { return s_.Kind(); }
std::string TTableStructAdapter::GetDBType() const { return s_.GetDBType(); }
std::string TTableStructAdapter::GetSchemaName() const { return s_.SchemaName; }
std::string TTableStructAdapter::GetTableName() const { return s_.TableName; }
std::vector<std::string> TTableStructAdapter::GetFieldNames() const { return s_.SelectedFields.Names(); }
std::string TTableStructAdapter::GetFieldDBType(const std::string& field) const { return s_.FieldDBTypes.Value(field); }

std::vector<std::string> TTableStructAdapter::GetColumnTypes() const {
  std::vector<std::string> types;
  // This returns the type of every entry in FieldDBTypes, in that map's order, not only the
  // selected fields' types as the base default does.
  for (const auto& e : s_.FieldDBTypes.Entries()) types.push_back(e.second);
  return types;
}

bool TTableStructAdapter::HasFieldKinds() const {
  // Only selected fields are checked; the first one with a kind other than ftUnknown makes the
  // result true.
  for (const std::string& f : s_.SelectedFields.Names())
    if (s_.GetFieldKind(f) != TFieldType::ftUnknown) return true;
  return false;
}

TFieldType TTableStructAdapter::GetFieldKind(const std::string& field) const { return s_.GetFieldKind(field); }
std::vector<std::string> TTableStructAdapter::GetDateFormatFields() const { return s_.DateFormats.Names(); }
std::string TTableStructAdapter::GetDateFormat(const std::string& field) const { return s_.DateFormats.Value(field); }
bool TTableStructAdapter::IsDateFormatDetected(const std::string& field) const {
  // A field counts as detected only when it is listed in DetectedDateFields.
  return s_.DetectedDateFields.IndexOf(field) >= 0;
}
std::string TTableStructAdapter::GetNullIf(const std::string& field) const { return s_.NullIfs.Value(field); }
std::vector<std::string> TTableStructAdapter::GetNumberFields() const { return s_.NumberFields.Names(); }
std::string TTableStructAdapter::GetLoadType() const { return s_.LoadType; }
std::string TTableStructAdapter::GetUpdateKey() const { return s_.UpdateKey; }
// This clears the caches of the structure's date parser, which every other date call below also
// uses.
void TTableStructAdapter::ClearDateCaches() { s_.GetParser().ClearCaches(); }

std::string TTableStructAdapter::GetDateParamExpression(const std::string& format, TFieldType kind) {
  return s_.GetParser().GetDateParamExpression(format, kind);
}

std::string TTableStructAdapter::ConvertDateValue(std::string_view value, const std::string& format) {
  return s_.GetParser().ConvertDateValue(value, format);
}

std::unique_ptr<TDateColumnFormat> TTableStructAdapter::CompileDateColumn(const std::string& format, TFieldType kind) {
  return s_.GetParser().CompileColumn(format, kind);
}

std::string TTableStructAdapter::ConvertDateValue(std::string_view value, TDateColumnFormat& column) {
  return s_.GetParser().ConvertDateValue(value, column);
}

bool TTableStructAdapter::ReadDateText(std::string_view value, const std::string& format, std::string& out) {
  try {
    // The text is parsed with the format and split into parts, then written as the date, a space
    // and the time; milliseconds are added after a "." only when they are above zero.
    const TDateTimeParts p = DecodeDateTime(s_.GetParser().ParseDateTime(value, format));
    // out is cleared only after parsing succeeds, so a text that does not fit leaves the caller's
    // out unchanged.
    out.clear();
    AppendDateText(out, p);
    out += ' ';
    AppendTimeText(out, p);
    if (p.MSec > 0) {
      out += '.';
      AppendInt(out, p.MSec, 3);
    }
    return true;
  } catch (const std::exception&) {
    return false;  // not a date in that format: the caller keeps the text
  }
}

void TTableStructAdapter::ReadSourceSample(const TSampleRows& rows) { s_.ReadSourceSample(rows); }
void TTableStructAdapter::ReadSourceSampleForToFile(const TSampleRows& rows) { s_.ReadSourceSampleForToFile(rows); }

}  // namespace qm
