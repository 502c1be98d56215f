#pragma once
// Values as a database stores them, compared exactly.
//
// A TStoredCell is one value with its storage class: NULL, a 64-bit
// integer, a double (compared bit for bit, so 0.30000000000000004 is not
// 0.3 and -0.0 is not 0.0), text bytes or blob bytes (a blob never equals a
// text of the same bytes). Describe gives the form reports show.
#include <cstdint>
#include <string>
#include <string_view>

#include "pipeline/StoredValue.h"

namespace qm {

struct TStoredCell {
  TStoredKind Kind = TStoredKind::Null;
  int64_t Integer = 0;
  double Float = 0;
  std::string Bytes;  // Text and Blob

  void SetNull() { Kind = TStoredKind::Null; }
  void SetInteger(int64_t v) {
    Kind = TStoredKind::Integer;
    Integer = v;
  }
  void SetFloat(double v) {
    Kind = TStoredKind::Float;
    Float = v;
  }
  void SetText(std::string_view v) {
    Kind = TStoredKind::Text;
    Bytes.assign(v.data(), v.size());
  }
  void SetBlob(std::string_view v) {
    Kind = TStoredKind::Blob;
    Bytes.assign(v.data(), v.size());
  }
};

// Same storage class and the same value, bit for bit.
bool SameCell(const TStoredCell& a, const TStoredCell& b);

// "NULL", "INTEGER 5", "REAL 0.30000000000000004", "TEXT '5'" (at most 40
// bytes, bytes outside printable ASCII as \xNN), "BLOB 4 bytes 00FF00FE".
std::string DescribeCell(const TStoredCell& c);

// The affinity SQLite gives a column of the declared type (its documented
// rules, in order: INT; CHAR, CLOB, TEXT; BLOB or no type; REAL, FLOA,
// DOUB; anything else NUMERIC).
enum class TAffinity { Text, Numeric, Integer, Real, Blob };
TAffinity AffinityOfDeclaredType(std::string_view declared);

}  // namespace qm
