#include "verify/ColumnChecksum.h"

namespace qm {
namespace {

uint64_t Mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

// FNV-1a over the bytes, its length mixed in, then a final mix so that
// sums of hashes do not cancel.
uint64_t HashText(std::string_view text) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return Mix(h ^ text.size());
}

}  // namespace

void TColumnChecksum::AddNull() {
  ++Nulls;
  Sum += 0x9e3779b97f4a7c15ULL;
}

void TColumnChecksum::AddValue(std::string_view key) { Sum += HashText(key); }

}  // namespace qm
