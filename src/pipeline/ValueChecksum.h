#pragma once
// Comparing a load with its target: the values a database writer would bind
// for a source row (converted by the writer's own code: dates by their
// masks, numbers held as text, NULL texts, Booleans), the values read back
// from the target, both in one canonical text per value, and an
// order-independent checksum per column over those texts.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/WriteExecutor.h"

namespace qm {

// The plain decimal text of a number ("1.5E3", "+001500.00" and "1500" give
// "1500"; "-0.0" gives "0"), rounded to 15 significant digits so that a
// value kept as a binary floating-point number reads back the same; false
// when the text is not a number.
bool CanonicalNumber(std::string_view text, std::string& out);
// "YYYY-MM-DD HH:MM:SS" (with ".f..." when the fraction is not zero) of a
// text in the ISO forms a database writes or returns dates in ("2020-02-29",
// "2020-02-29 13:05", "2020-02-29T13:05:07.250"); false for other texts.
bool CanonicalDate(std::string_view text, std::string& out);

// The order-independent checksum of one column's values.
struct TColumnChecksum {
  uint64_t Sum = 0;    // sum of the values' hashes, modulo 2^64
  int64_t Nulls = 0;   // values that are NULL
  void AddNull();
  void AddValue(std::string_view canonical);
  bool operator==(const TColumnChecksum&) const = default;
};

// The writer's conversions without a statement: binds each value of a row
// exactly as a database writer's executor does, into parameters of its own,
// and gives the canonical text of what was bound.
class TConversionProbe : public TOneByOneExecutor {
 public:
  QM_CLASS_NAME(TConversionProbe)
  TConversionProbe();
  ~TConversionProbe() override;
  // Takes the statement builder of a database writer (prepared here) and the
  // target kind's rules. Nothing is opened on any connection.
  void Start(TSqlCreator& creator);
  int FieldCount() const { return static_cast<int>(Groups.size()); }

  // Converts value i of a row as the writer would; raises the writer's
  // error for a value it would refuse. Then the canonical text of the bound
  // value: false for NULL.
  bool Convert(int i, std::string_view text, std::string& canonical);
  bool ConvertNull(int i, std::string& canonical);
  // The canonical text of a value read back from the target field i; false
  // for NULL.
  bool ReadBack(int i, bool isNull, std::string_view text, std::string_view bytes, std::string& canonical) const;
  // The field's bound value is a date converted by the target itself from a
  // text that is not in an ISO form (the mask is applied by the server): it
  // cannot be compared on this side.
  bool DateLeftToServer(int i) const { return dateLeftToServer_[static_cast<size_t>(i)] != 0; }
  // The target keeps an empty text as NULL and pads CHAR columns with
  // blanks (Oracle): both sides are compared without those blanks.
  bool EmptyTextIsNull() const { return emptyIsNull_; }

  void Open() override {}
  void Close() override {}
  void Write(int) override {}

 private:
  bool Canonical(int i, std::string& out);
  // A text of a blank-padded column without its trailing blanks.
  std::string_view Unpadded(int i, std::string_view text) const;
  std::vector<std::unique_ptr<TUniParam>> owned_;
  std::vector<char> dateLeftToServer_;
  std::vector<char> padded_;              // CHAR/NCHAR columns of Oracle
  std::vector<std::string> dateFormats_;  // the fields' date formats
  std::string dateText_;                  // reused per value
  bool serverConvertsDates_ = false;
  bool emptyIsNull_ = false;
};

}  // namespace qm
