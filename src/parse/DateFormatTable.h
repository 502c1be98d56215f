#pragma once
// The ordered table of date patterns and their format names, in match order.
#include <array>
#include <cstddef>

namespace qm {

struct TDateFormatTableEntry {
  const char* Pattern;  // Perl-compatible regular expression
  const char* Name;     // format name (the date vocabulary stored in sessions)
};

inline constexpr std::size_t kDateFormatCount = 88;
extern const std::array<TDateFormatTableEntry, kDateFormatCount> kDateFormatTable;

}  // namespace qm
