#pragma once
// A source value as the source database stores it, handed from a reader
// through the record loop to a writer.
//
// Text always holds the value's text form (what the conversions of dates,
// numbers and NULL texts read, and what reports and bad-records files
// show); Kind and the number fields say what the value really is, so that a
// writer that needs no conversion can store exactly that.
#include <cstdint>
#include <string_view>

namespace qm {

enum class TStoredKind : uint8_t { Null, Integer, Float, Text, Blob };

struct TStoredValue {
  TStoredKind Kind = TStoredKind::Null;
  int64_t Integer = 0;    // Kind Integer: all 64 bits
  double Float = 0;       // Kind Float: every bit
  std::string_view Text;   // the text form (Null: ""; Text: the stored bytes)
  std::string_view Bytes;  // Blob: the raw bytes (Text may show them as hex)
};

// "NULL", "INTEGER", "REAL", "TEXT", "BLOB": the storage classes' own names.
const char* StoredKindName(TStoredKind kind);

}  // namespace qm
