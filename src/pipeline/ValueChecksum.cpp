/*
 * Turns source values and target values into one canonical text per value, so a load can be
 * compared with its target by column checksums. CanonicalNumber and CanonicalDate normalise number
 * and ISO date texts. TColumnChecksum adds a hash of each text, so row order does not change the
 * sum. TConversionProbe must be started with a writer's statement builder before Convert or
 * ReadBack; Start sizes every per-field vector, indexed by field i. Convert binds a source value
 * through the inherited one-by-one executor code and reads back what was bound; ReadBack
 * normalises a value fetched from the target in the same way.
 */
#include "pipeline/ValueChecksum.h"

#include <climits>
#include <cstdio>

#include "platform/TextUtil.h"
#include "pipeline/SqlCreator.h"

namespace qm {

namespace {

// A row number past the writer's logging of the first rows' dates.
constexpr int kProbeRow = INT_MAX;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Xor-shift and multiply rounds spread every input bit over the whole result before hashes are
// summed.
uint64_t Mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

// Each byte is folded in with xor then multiply, and the length is xored in before the final mix.
uint64_t HashText(std::string_view text) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return Mix(h ^ text.size());
}

}  // namespace

// Trace of "+001500.00": the leading zeros are skipped and digits "150000" are kept with pointExp
// -2; stripping trailing zeros gives "15" with pointExp 2, which prints "1500".
bool CanonicalNumber(std::string_view text, std::string& out) {
  std::string_view t = TrimView(text);
  size_t p = 0;
  bool negative = false;
  if (p < t.size() && (t[p] == '+' || t[p] == '-')) negative = t[p++] == '-';
  // The first 16 significant digits (leading zeros dropped) and how many
  // there are in all; value = digits * 10^pointExp.
  char digits[16];
  int kept = 0, total = 0;
  int pointExp = 0;
  bool any = false, point = false;
  for (; p < t.size(); ++p) {
    const char c = t[p];
    if (IsDigit(c)) {
      any = true;
      if (point) --pointExp;
      // A leading zero after the point still lowers pointExp. For "0.05" only "5" is kept, with
      // pointExp -2.
      if (c == '0' && total == 0) continue;
      // Digits past the 16th are only counted. The 16th decides the rounding.
      if (kept < 16) digits[kept++] = c;
      ++total;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any) return false;
  if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
    ++p;
    bool expNegative = false;
    if (p < t.size() && (t[p] == '+' || t[p] == '-')) expNegative = t[p++] == '-';
    if (p >= t.size()) return false;
    int e = 0;
    for (; p < t.size() && IsDigit(t[p]); ++p) {
      e = e * 10 + (t[p] - '0');
      // An exponent over 100000 makes the text not a number, which keeps e from overflowing.
      if (e > 100000) return false;
    }
    pointExp += expNegative ? -e : e;
  }
  // Any text left over fails, as in "12abc" or "1ex"; "1e" and "1e+" already failed above.
  if (p != t.size()) return false;
  // For example, 1234567890123456789 has 19 digits: digit 16 is '6', so "123456789012345" rounds
  // up to "123456789012346" with pointExp 4, giving "1234567890123460000".
  if (total > 15) {
    // Rounded half up to 15 significant digits.
    const bool up = digits[15] >= '5';
    pointExp += total - 15;
    kept = 15;
    if (up) {
      int k = 14;
      while (k >= 0 && digits[k] == '9') digits[k--] = '0';
      if (k < 0) {
        // Sixteen nines round to digits "1000…" with pointExp 2; the strip below leaves "1" with
        // pointExp 16, that is 10^16.
        digits[0] = '1';  // 999... became 1000...: one digit more, kept as the exponent
        ++pointExp;
      } else {
        ++digits[k];
      }
    }
  }
  while (kept > 0 && digits[kept - 1] == '0') {
    --kept;
    ++pointExp;
  }
  out.clear();
  // Zero in any form or sign gives "0" with no minus.
  if (kept == 0) {
    out += '0';
    return true;
  }
  // A number whose exponent lies past ±400 is refused here, even though its text is numeric.
  if (pointExp > 400 || pointExp < -400) return false;
  if (negative) out += '-';
  const std::string_view d(digits, static_cast<size_t>(kept));
  if (pointExp >= 0) {
    out += d;
    out.append(static_cast<size_t>(pointExp), '0');
  } else if (-pointExp >= kept) {
    out += "0.";
    out.append(static_cast<size_t>(-pointExp - kept), '0');
    out += d;
  } else {
    // For example, "15" with pointExp -1 becomes "1.5".
    out += d.substr(0, static_cast<size_t>(kept + pointExp));
    out += '.';
    out += d.substr(static_cast<size_t>(kept + pointExp));
  }
  return true;
}

bool CanonicalDate(std::string_view text, std::string& out) {
  const std::string_view t = TrimView(text);
  size_t p = 0;
  auto number = [&](size_t width, int& v) {
    if (p + width > t.size()) return false;
    v = 0;
    for (size_t k = 0; k < width; ++k) {
      if (!IsDigit(t[p + k])) return false;
      v = v * 10 + (t[p + k] - '0');
    }
    p += width;
    return true;
  };
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // The date needs exactly 4, 2 and 2 digits. The day is checked only to lie in 1..31, and a
  // missing time gives 00:00:00.
  if (!number(4, y) || p >= t.size() || t[p++] != '-' || !number(2, mo) || p >= t.size() || t[p++] != '-' ||
      !number(2, d))
    return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
  std::string fraction;
  if (p < t.size()) {
    if (t[p] != ' ' && t[p] != 'T') return false;
    ++p;
    if (!number(2, h) || p >= t.size() || t[p++] != ':' || !number(2, mi)) return false;
    if (p < t.size() && t[p] == ':') {
      ++p;
      if (!number(2, s)) return false;
      if (p < t.size() && (t[p] == '.' || t[p] == ',')) {
        ++p;
        while (p < t.size() && IsDigit(t[p])) fraction += t[p++];
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
      }
    }
    if (p != t.size() || h > 23 || mi > 59 || s > 60) return false;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  out.assign(buf);
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  return true;
}

void TColumnChecksum::AddNull() {
  ++Nulls;
  // A NULL also moves Sum by a fixed constant, so where NULLs sit among the values still counts
  // together with Nulls.
  Sum += 0x9e3779b97f4a7c15ULL;
}

// The addition wraps modulo 2^64 and does not depend on order, so rows may come in any order.
void TColumnChecksum::AddValue(std::string_view canonical) { Sum += HashText(canonical); }

// ---------------------------------------------------------------------------
// TConversionProbe

TConversionProbe::TConversionProbe() = default;
TConversionProbe::~TConversionProbe() = default;

void TConversionProbe::Start(TSqlCreator& creator) {
  creator.Prepare();
  SqlCreator = &creator;
  const int n = creator.FieldCount();
  owned_.clear();
  // Params point into owned_, so the bound parameters live as long as the probe until the next
  // Start.
  Params.assign(static_cast<size_t>(n), nullptr);
  Kinds.assign(static_cast<size_t>(n), TFieldType::ftUnknown);
  Groups.assign(static_cast<size_t>(n), TBindGroup::Text);
  dateLeftToServer_.assign(static_cast<size_t>(n), 0);
  dateFormats_.assign(static_cast<size_t>(n), std::string());
  for (int i = 0; i < n; ++i) {
    owned_.push_back(std::make_unique<TUniParam>(creator.GetParamName(i)));
    const TFieldType k = creator.GetFieldKind(i);
    Params[static_cast<size_t>(i)] = owned_.back().get();
    Kinds[static_cast<size_t>(i)] = k;
    Groups[static_cast<size_t>(i)] = GroupOfKind(k);
    if (creator.GetTableStruct()) dateFormats_[static_cast<size_t>(i)] = creator.GetTableStruct()->GetDateFormat(creator.GetFieldNames()[static_cast<size_t>(i)]);
  }
  serverConvertsDates_ = creator.GetHelper().NeedsStringToDateFunction();
  emptyIsNull_ = creator.GetTableStruct() && SameText(creator.GetTableStruct()->GetDBType(), "Oracle");
  padded_.assign(static_cast<size_t>(n), 0);
  for (int i = 0; i < n && emptyIsNull_; ++i) {
    // Oracle fills CHAR and NCHAR columns with blanks to their length.
    const std::string type = LowerCase(TrimView(creator.GetColumnType(i)));
    // This is a prefix test: "char(10)" and "nchar(5)" are padded, but "varchar2" is not. It runs
    // only for an Oracle target.
    padded_[static_cast<size_t>(i)] = type.rfind("char", 0) == 0 || type.rfind("nchar", 0) == 0;
  }
}

std::string_view TConversionProbe::Unpadded(int i, std::string_view text) const {
  if (!padded_[static_cast<size_t>(i)]) return text;
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool TConversionProbe::Canonical(int i, std::string& out) {
  const TUniValue& v = Params[static_cast<size_t>(i)]->Value(0);
  const TBindGroup g = Groups[static_cast<size_t>(i)];
  switch (v.Kind()) {
    case TUniValueKind::Null:
      return false;
    case TUniValueKind::Integer:
      out = std::to_string(v.Integer());
      return true;
    case TUniValueKind::Float: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.15g", v.Float());
      // Printing with %.15g first turns a binary value such as 0.1 into "0.1" before it is made
      // canonical.
      if (!CanonicalNumber(buf, out)) out = buf;
      return true;
    }
    case TUniValueKind::Decimal:
      if (!CanonicalNumber(v.Buffer(), out)) out.assign(v.Buffer());
      return true;
    case TUniValueKind::Boolean:
      out = v.Boolean() ? "1" : "0";
      return true;
    case TUniValueKind::Bytes:
      out.assign(v.Buffer());
      return true;
    case TUniValueKind::Text:
      if (v.Buffer().empty() && emptyIsNull_) return false;
      // A non-date text always takes this branch. A date text takes it only when it is already in
      // an ISO form, which writes out.
      if (g != TBindGroup::Date || CanonicalDate(v.Buffer(), out)) {
        if (g != TBindGroup::Date) out.assign(Unpadded(i, v.Buffer()));
        return true;
      }
      if (serverConvertsDates_) {
        // The target reads this text with the field's format itself: read
        // it here with the same format.
        TTableStructView* table = SqlCreator->GetTableStruct();
        if (table && table->ReadDateText(v.Buffer(), dateFormats_[static_cast<size_t>(i)], dateText_) &&
            CanonicalDate(dateText_, out))
          return true;
        // The flag stays set until the next Start; it is never cleared here.
        dateLeftToServer_[static_cast<size_t>(i)] = 1;
      }
      out.assign(v.Buffer());
      return true;
  }
  return false;
}

bool TConversionProbe::Convert(int i, std::string_view text, std::string& canonical) {
  SetValue(kProbeRow, i, text);
  return Canonical(i, canonical);
}

bool TConversionProbe::ConvertNull(int i, std::string& canonical) {
  SetNullValue(kProbeRow, i);
  return Canonical(i, canonical);
}

bool TConversionProbe::ReadBack(int i, bool isNull, std::string_view text, std::string_view bytes,
                                std::string& canonical) const {
  if (isNull) return false;
  // Numbers and dates that cannot be made canonical, and texts that are not Booleans, are compared
  // as they stand. A binary LOB uses its text for a text-LOB kind and its bytes otherwise.
  switch (Groups[static_cast<size_t>(i)]) {
    case TBindGroup::Integer:
    case TBindGroup::Float:
      if (!CanonicalNumber(text, canonical)) canonical.assign(text);
      return true;
    case TBindGroup::Boolean:
      try {
        canonical = ReadBooleanText(text) ? "1" : "0";
      } catch (const std::exception&) {
        canonical.assign(text);  // not a Boolean: compared as it stands
      }
      return true;
    case TBindGroup::Date:
      if (!CanonicalDate(text, canonical)) canonical.assign(text);
      return true;
    case TBindGroup::BinaryLob:
      canonical.assign(IsTextLobFieldType(Kinds[static_cast<size_t>(i)]) ? text : bytes);
      return true;
    default:
      if (text.empty() && emptyIsNull_) return false;
      canonical.assign(Unpadded(i, text));
      return true;
  }
}

}  // namespace qm
