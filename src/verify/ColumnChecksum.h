#pragma once
// An order-independent checksum of one column's values, each given as the
// key text both sides of a comparison agree on.
#include <cstdint>
#include <string_view>

namespace qm {

struct TColumnChecksum {
  uint64_t Sum = 0;    // sum of the values' hashes, modulo 2^64
  int64_t Nulls = 0;   // values that are NULL
  void AddNull();
  void AddValue(std::string_view key);
  bool operator==(const TColumnChecksum&) const = default;
};

}  // namespace qm
