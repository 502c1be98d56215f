/*
 * Pairs each field type with its text name in one table, which both conversions scan in order. Two
 * switch-based predicates sort types into binary values and long texts for callers that treat
 * those columns apart.
 */
#include "base/FieldType.h"

#include <strings.h>

namespace qm {

namespace {
struct NameEntry {
  TFieldType type;
  const char* name;
};
// Each entry maps an enumerator to its "ft" name. If a type or name appeared twice, the first
// match would win.
constexpr NameEntry kNames[] = {
    {TFieldType::ftUnknown, "ftUnknown"},         {TFieldType::ftString, "ftString"},
    {TFieldType::ftSmallint, "ftSmallint"},       {TFieldType::ftInteger, "ftInteger"},
    {TFieldType::ftWord, "ftWord"},               {TFieldType::ftBoolean, "ftBoolean"},
    {TFieldType::ftFloat, "ftFloat"},             {TFieldType::ftCurrency, "ftCurrency"},
    {TFieldType::ftBCD, "ftBCD"},                 {TFieldType::ftDate, "ftDate"},
    {TFieldType::ftTime, "ftTime"},               {TFieldType::ftDateTime, "ftDateTime"},
    {TFieldType::ftBytes, "ftBytes"},             {TFieldType::ftVarBytes, "ftVarBytes"},
    {TFieldType::ftAutoInc, "ftAutoInc"},         {TFieldType::ftBlob, "ftBlob"},
    {TFieldType::ftMemo, "ftMemo"},               {TFieldType::ftGraphic, "ftGraphic"},
    {TFieldType::ftFmtMemo, "ftFmtMemo"},         {TFieldType::ftFixedChar, "ftFixedChar"},
    {TFieldType::ftWideString, "ftWideString"},   {TFieldType::ftLargeint, "ftLargeint"},
    {TFieldType::ftOraBlob, "ftOraBlob"},         {TFieldType::ftOraClob, "ftOraClob"},
    {TFieldType::ftGuid, "ftGuid"},               {TFieldType::ftTimeStamp, "ftTimeStamp"},
    {TFieldType::ftFMTBcd, "ftFMTBcd"},           {TFieldType::ftFixedWideChar, "ftFixedWideChar"},
    {TFieldType::ftWideMemo, "ftWideMemo"},       {TFieldType::ftOraTimeStamp, "ftOraTimeStamp"},
    {TFieldType::ftOraInterval, "ftOraInterval"}, {TFieldType::ftLongWord, "ftLongWord"},
    {TFieldType::ftShortint, "ftShortint"},       {TFieldType::ftByte, "ftByte"},
    {TFieldType::ftExtended, "ftExtended"},       {TFieldType::ftTimeStampOffset, "ftTimeStampOffset"},
    {TFieldType::ftSingle, "ftSingle"},
};
}  // namespace

const char* FieldTypeName(TFieldType t) {
  for (const auto& e : kNames)
    if (e.type == t) return e.name;
  // A value missing from the table, such as an out-of-range cast, reads as "ftUnknown".
  return "ftUnknown";
}

TFieldType FieldTypeFromName(std::string_view name) {
  for (const auto& e : kNames)
    if (name.size() == std::char_traits<char>::length(e.name) && strncasecmp(name.data(), e.name, name.size()) == 0)
      return e.type;
  return TFieldType::ftUnknown;
}

// ftGraphic and both byte types count as binary along with the blob types.
bool IsBinaryFieldType(TFieldType t) {
  switch (t) {
    case TFieldType::ftBlob:
    case TFieldType::ftOraBlob:
    case TFieldType::ftGraphic:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes: return true;
    default: return false;
  }
}

// ftString and ftWideString are not long text; only memo and CLOB types are.
bool IsLongTextFieldType(TFieldType t) {
  switch (t) {
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftOraClob: return true;
    default: return false;
  }
}

}  // namespace qm
