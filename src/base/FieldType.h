#pragma once
// Field kinds: the data types that readers report for result columns and
// that sampling assigns. Their text names are "ft" + kind ("ftString",
// "ftDateTime", ...), the vocabulary stored in sessions and type maps.
#include <string>
#include <string_view>

namespace qm {

enum class TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftOraBlob,
  ftOraClob,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd,
  ftFixedWideChar,
  ftWideMemo,
  ftOraTimeStamp,
  ftOraInterval,
  ftLongWord,
  ftShortint,
  ftByte,
  ftExtended,
  ftTimeStampOffset,
  ftSingle,
};

// Binary values (blobs, raw bytes) and long texts (memos, CLOBs).
bool IsBinaryFieldType(TFieldType t);
bool IsLongTextFieldType(TFieldType t);

// "ftString" for TFieldType::ftString, ...
const char* FieldTypeName(TFieldType t);
// Inverse of FieldTypeName (exact, case-insensitive); ftUnknown when unknown.
TFieldType FieldTypeFromName(std::string_view name);

}  // namespace qm
