/*
 * Converts date texts for a target database. The translator turns the machine's month names and
 * AM/PM words into English. The parser resolves a format choice into a TDateFormatInfo built from
 * the detector's pattern table. ConvertDateValue normalises the value into value_, points
 * resolved_ at the format's info and dispatches to virtual hooks that dialect classes override,
 * leaving the result in value_. ReadValueParts and ToDateTimeParts turn a pattern match into
 * numeric date parts, and the column detection methods intersect the sets of valid formats over
 * sample rows.
 */
#include "parse/DateFormatParser.h"

#include <algorithm>
#include <charconv>

#include "log/Exception.h"
#include "log/Log.h"
#include "parse/Messages.h"
#include "platform/TextUtil.h"

namespace qm {

// ---------------------------------------------------------------------------
// TDateLocaleTranslator

const std::array<const char*, 12> TDateLocaleTranslator::kEnglishMonths = {
    "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};

TDateLocaleTranslator::TDateLocaleTranslator() : TDateLocaleTranslator(CurrentLocale()) {}

TDateLocaleTranslator::TDateLocaleTranslator(const LocaleInfo& locale) {
  localAmPm_ = {locale.TimeAMString, locale.TimePMString};
  localMonths_ = locale.ShortMonthNames;
  // monthOrder_ is sorted by descending name length, and stable_sort keeps calendar order for
  // equal lengths; TranslateMonth then replaces longer names first, so a name containing a shorter
  // one is replaced before the shorter one can match inside it.
  for (int i = 0; i < 12; ++i) monthOrder_[i] = i;
  std::stable_sort(monthOrder_.begin(), monthOrder_.end(),
                   [this](int a, int b) { return localMonths_[a].size() > localMonths_[b].size(); });
  // When the designators are already "AM" and "PM", TranslateAmPmIfNeeded skips the replacement.
  amPmEnglish_ = localAmPm_[0] == "AM" && localAmPm_[1] == "PM";
}

bool TDateLocaleTranslator::HasLocalAmPm(std::string_view text) const {
  for (const auto& d : localAmPm_)
    if (!d.empty() && Contains(text, d)) return true;
  return false;
}

namespace {
// In place: the first occurrence of from becomes to.
void ReplaceFirstInPlace(std::string& s, std::string_view from, std::string_view to) {
  // find("") would return 0, so without this an empty local name would insert its replacement at
  // the start of the text.
  if (from.empty()) return;
  std::size_t p = s.find(from);
  if (p != std::string::npos) s.replace(p, from.size(), to);
}
}  // namespace

std::string TDateLocaleTranslator::TranslateAmPm(std::string_view text) const {
  std::string r(text);
  // Only the first occurrence of each designator is replaced.
  ReplaceFirstInPlace(r, localAmPm_[0], "AM");
  ReplaceFirstInPlace(r, localAmPm_[1], "PM");
  return r;
}

bool TDateLocaleTranslator::HasLocalMonth(std::string_view text) const {
  for (const auto& m : localMonths_)
    if (!m.empty() && Contains(text, m)) return true;
  return false;
}

std::string TDateLocaleTranslator::TranslateMonth(std::string_view text) const {
  std::string r(text);
  // Each local name is replaced at most once, by the English abbreviation at the same index.
  for (int i : monthOrder_) ReplaceFirstInPlace(r, localMonths_[i], kEnglishMonths[i]);
  return r;
}

std::string TDateLocaleTranslator::MonthNameToNumber(std::string_view text) const {
  static const char* const kNumbers[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
  // The text is translated, then ASCII upper-case letters are lowered, then each English
  // abbreviation's first occurrence becomes its number, so "Mar" becomes "mar" and then "3".
  std::string r = TranslateMonth(text);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  for (int i = 0; i < 12; ++i) ReplaceFirstInPlace(r, kEnglishMonths[i], kNumbers[i]);
  return r;
}

// ---------------------------------------------------------------------------
// TDateFormatParser

namespace {

// Keys of byName_ and byDialect_ are upper-cased so look-ups ignore letter case.
std::string Fold(std::string_view s) { return UpperCase(s); }

int ToInt(std::string_view s) {
  s = TrimView(s);
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole trimmed text must be digits that fit an int; an empty, partial ("12a") or
  // out-of-range text raises the encode error.
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) throw Exception(msg::kDateEncodeError);
  return v;
}

// Milliseconds of fractional-second digits ("5" is 500, "7654321" is 765).
int FractionToMSec(std::string_view digits) {
  // The first three digits are taken, with missing ones counted as zero ("5" gives 5, 0, 0, so
  // 500); further digits are only checked, so the result is truncated rather than rounded.
  int ms = 0;
  for (int i = 0; i < 3; ++i) {
    int d = 0;
    if (i < static_cast<int>(digits.size())) {
      char c = digits[i];
      if (c < '0' || c > '9') throw Exception(msg::kDateEncodeError);
      d = c - '0';
    }
    ms = ms * 10 + d;
  }
  for (std::size_t i = 3; i < digits.size(); ++i)
    if (digits[i] < '0' || digits[i] > '9') throw Exception(msg::kDateEncodeError);
  return ms;
}

// A number read with "." as the decimal separator, whatever the machine's.
bool ReadPointNumber(std::string_view text, double& out) {
  text = TrimView(text);
  if (text.empty()) return false;
  // from_chars ignores the locale, so "1.5" reads the same on every machine; the whole trimmed
  // text must be consumed.
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::general);
  return ec == std::errc() && p == text.data() + text.size();
}

}  // namespace

TDateTimeParts TDateFormatParser::ToDateTimeParts(const TDateValueParts& v) {
  TDateTimeParts p;
  // A century group gives "19" and "85", so 1985. A two-digit year without one is pivoted: "49"
  // gives 2049 and "50" gives 1950. A four-digit year is kept as read, and absent parts keep the
  // defaults of TDateTimeParts.
  if (!v.Year.empty()) {
    int y = ToInt(v.Year);
    if (!v.Century.empty()) y = ToInt(v.Century) * 100 + y;
    else if (v.YearIsTwoDigits) y += y < 50 ? 2000 : 1900;
    p.Year = y;
  }
  if (!v.Month.empty()) p.Month = ToInt(v.Month);
  if (!v.Day.empty()) p.Day = ToInt(v.Day);
  if (!v.Hour.empty()) p.Hour = ToInt(v.Hour);
  // 3 PM gives 15, 12 PM stays 12, and 12 AM gives 0; ReadValueParts never sets both flags.
  if (v.PM && p.Hour < 12) p.Hour += 12;
  if (v.AM && p.Hour == 12) p.Hour = 0;
  if (!v.Minute.empty()) p.Minute = ToInt(v.Minute);
  if (!v.Second.empty()) p.Second = ToInt(v.Second);
  if (!v.Fraction.empty()) p.MSec = FractionToMSec(v.Fraction);
  return p;
}

// The plain parser builds its tables at once. Derived classes use TDeferInit because virtual calls
// made during the base constructor would reach only the base versions of ToDialectFormat,
// InitNativeFormats and LegacyDialectFormat.
TDateFormatParser::TDateFormatParser() : TDateFormatParser(TDeferInit{}) { Init(); }

TDateFormatParser::TDateFormatParser(TDeferInit) : translator_(std::make_unique<TDateLocaleTranslator>()) {}

TDateFormatParser::~TDateFormatParser() = default;

void TDateFormatParser::Init() {
  const auto& patterns = TDateFormatDetector::Patterns();
  tableInfos_.clear();
  // tableInfos_ is indexed by pattern index and is not resized after this, so pointers into it
  // stay valid for resolved_, recent_ and callers.
  tableInfos_.resize(patterns.size());
  dialectForms_.clear();
  for (const TDatePattern& p : patterns) {
    TDateFormatInfo& s = tableInfos_[p.Index];
    s.Name = p.Name;
    s.Pattern = &p;
    // emplace keeps an existing key, so for names equal after folding the first pattern wins.
    byName_.emplace(Fold(p.Name), p.Index);
  }
  for (const TDatePattern& p : patterns) {
    dialectForms_.push_back(ToDialectFormat(p.Name));
    // As with names, the first pattern with a given folded dialect form keeps it.
    byDialect_.emplace(Fold(dialectForms_.back()), p.Index);
  }
  // Forms stored by earlier versions keep resolving to their format.
  for (const TDatePattern& p : patterns) {
    const std::string legacy = LegacyDialectFormat(p.Name);
    // Added after the current forms, so a legacy form never displaces one, because emplace does
    // not overwrite.
    if (!legacy.empty()) byDialect_.emplace(Fold(legacy), p.Index);
  }
  nativeFormats_.clear();
  // The hook must fill nativeFormats_ before the loop below, because IsNativeFormat reads it.
  InitNativeFormats();
  for (TDateFormatInfo& s : tableInfos_) {
    s.Native = IsNativeFormat(s.Name);
    s.Excel = s.Name == msg::kExcelDateTime ? TExcelKind::DateTime
              : s.Name == msg::kExcelDate   ? TExcelKind::Date
              : s.Name == msg::kExcelTime   ? TExcelKind::Time
                                            : TExcelKind::None;
    s.HasAmPm = Contains(s.Name, "AM");
    s.HasMonth = ContainsText(s.Name, "MON");
    s.IsISODate = Contains(s.Name, msg::kISODate);
  }
  formatChoices_.clear();
  // Auto-detect comes first, then the dialect forms in table order.
  formatChoices_.push_back(msg::kAutoDetect);
  formatChoices_.insert(formatChoices_.end(), dialectForms_.begin(), dialectForms_.end());
  defaultFormat_ = ToDialectFormat(msg::kDefaultDateFormat);
  adHocInfos_.clear();
  // recent_ may point into adHocInfos_, so both are emptied together.
  recent_.clear();
  cannotDetect_ = TDateFormatInfo{};
  cannotDetect_.Name = msg::kCannotDetect;
  // resolved_ always points at an info, so ResolvedFormat is valid before any conversion.
  resolved_ = &cannotDetect_;
}

void TDateFormatParser::SetTranslator(std::unique_ptr<TDateLocaleTranslator> translator) {
  translator_ = std::move(translator);
  // The NeedsAmPm and NeedsMonth flags were decided with the old translator, so they are reset.
  ClearCaches();
}

bool TDateFormatParser::IsNativeFormat(std::string_view name) const {
  for (const auto& n : nativeFormats_)
    if (SameText(n, name)) return true;
  return false;
}

const TDatePattern* TDateFormatParser::PatternOfName(std::string_view name) const {
  auto it = byName_.find(Fold(name));
  // The pointer refers to the process-wide pattern table.
  return it == byName_.end() ? nullptr : &TDateFormatDetector::Patterns()[it->second];
}

std::string TDateFormatParser::FormatNameOfDialect(std::string_view dialect) const {
  auto it = byDialect_.find(Fold(dialect));
  return it == byDialect_.end() ? std::string() : tableInfos_[it->second].Name;
}

const std::string& TDateFormatParser::ResolvedFormat() const { return resolved_->Name; }

// The search is linear on the exact name. adHocInfos_ is a deque, so push_back keeps references to
// earlier entries valid for resolved_ and recent_.
const TDateFormatInfo& TDateFormatParser::AdHocInfo(std::string_view name) {
  for (const auto& s : adHocInfos_)
    if (s.Name == name) return s;
  TDateFormatInfo s;
  s.Name = std::string(name);
  s.Pattern = PatternOfName(name);
  s.Native = IsNativeFormat(name);
  s.Excel = name == msg::kExcelDateTime ? TExcelKind::DateTime
            : name == msg::kExcelDate   ? TExcelKind::Date
            : name == msg::kExcelTime   ? TExcelKind::Time
                                        : TExcelKind::None;
  s.HasAmPm = Contains(name, "AM");
  s.HasMonth = ContainsText(name, "MON");
  s.IsISODate = Contains(name, msg::kISODate);
  adHocInfos_.push_back(std::move(s));
  return adHocInfos_.back();
}

const TDateFormatInfo& TDateFormatParser::ResolveChoice(std::string_view choice) {
  // recent_ compares the exact text, so choices differing only in case are cached separately.
  for (const auto& [text, info] : recent_)
    if (info && text == choice) return *info;
  const TDateFormatInfo* info = nullptr;
  // Order: a dialect form in any case, then a table name only when its case matches exactly;
  // anything else becomes an ad hoc info that keeps the choice as it stands. That info still finds
  // its pattern through the case-insensitive PatternOfName.
  auto it = byDialect_.find(Fold(choice));
  if (it != byDialect_.end()) {
    info = &tableInfos_[it->second];
  } else {
    auto n = byName_.find(Fold(choice));
    if (n != byName_.end() && tableInfos_[n->second].Name == choice) info = &tableInfos_[n->second];
    else info = &AdHocInfo(choice);
  }
  // At most 16 entries are kept, and the oldest is dropped first.
  if (recent_.size() >= 16) recent_.erase(recent_.begin());
  recent_.emplace_back(std::string(choice), info);
  return *info;
}

void TDateFormatParser::ClearCaches() {
  // Only the translation flags are reset; look-ups and recent choices stay.
  for (auto& s : tableInfos_) s.NeedsAmPm = s.NeedsMonth = false;
  for (auto& s : adHocInfos_) s.NeedsAmPm = s.NeedsMonth = false;
  cannotDetect_.NeedsAmPm = cannotDetect_.NeedsMonth = false;
}

std::string TDateFormatParser::ConvertDateValue(std::string_view value, std::string_view formatChoice) {
  // The value is converted as detection sees it: trimmed of blanks and
  // control characters, without its quotes.
  NormalizeDateText(value, value_);
  // An empty normalised value is returned before givenFormat_ and resolved_ change.
  if (value_.empty()) return value_;
  givenFormat_.assign(formatChoice);
  if (SameText(formatChoice, msg::kDetectPerRecord)) {
    int i = detector_.DetectIndex(value_);
    // When no pattern matches, cannotDetect_ (no pattern, no flags) is the resolved format.
    resolved_ = i < 0 ? &cannotDetect_ : &tableInfos_[i];
    ConvertPerRecord();
    return value_;
  }
  resolved_ = &ResolveChoice(formatChoice);
  ConvertResolved();
  return value_;
}

std::unique_ptr<TDateColumnFormat> TDateFormatParser::CompileColumn(const std::string& formatChoice, TFieldType kind) {
  auto c = std::make_unique<TDateColumnFormat>();
  c->Choice = formatChoice;
  c->PerRecord = SameText(formatChoice, msg::kDetectPerRecord);
  // Info is stored in the column object, so its translation flags belong to that column, and
  // resolved_ later points into it.
  if (!c->PerRecord) c->Info = ResolveChoice(formatChoice);
  c->Expression = GetDateParamExpression(formatChoice, kind);
  return c;
}

std::string TDateFormatParser::ConvertDateValue(std::string_view value, TDateColumnFormat& column) {
  if (column.Reader) {
    // A successful read skips normalisation and writes the canonical text; givenFormat_ and
    // resolved_ are not touched on this path.
    if (column.Reader->Read(value, column.Reading)) {
      value_.clear();
      TDateColumnReader::AppendCanonical(value_, column.Reading, column.FractionDigits);
      return value_;
    }
    NormalizeDateText(value, value_);
    if (value_.empty()) return value_;
    // "sysdate" in any case is the only text accepted after a failed read; anything else raises an
    // error naming the column's format.
    if (!SameText(value_, msg::kSysdate)) throw Exception(msg::DateDoesNotFit(value_, column.Info.Name));
    // The current date and time, as the server's SYSDATE (whole seconds).
    column.Reading = TDateReading{};
    column.Reading.Parts = NowParts();
    column.Reading.Parts.MSec = 0;
    value_.clear();
    TDateColumnReader::AppendCanonical(value_, column.Reading, column.FractionDigits);
    return value_;
  }
  NormalizeDateText(value, value_);
  if (value_.empty()) return value_;
  givenFormat_.assign(column.Choice);
  if (column.PerRecord) {
    int i = detector_.DetectIndex(value_);
    resolved_ = i < 0 ? &cannotDetect_ : &tableInfos_[i];
    ConvertPerRecord();
    return value_;
  }
  resolved_ = &column.Info;
  ConvertResolved();
  return value_;
}

void TDateFormatParser::ConvertResolved() {
  // Native formats go to the dialect hook, then Excel serial numbers; any other format leaves
  // value_ as normalised. AfterConvert runs in every case.
  if (resolved_->Native) ConvertNative();
  else if (resolved_->Excel != TExcelKind::None) ConvertExcelValue();
  AfterConvert();
}

void TDateFormatParser::ConvertExcelValue() {
  double x = 0;
  if (!ReadPointNumber(value_, x)) throw Exception("'" + value_ + msg::kNotAFloat);
  // The negated range test also rejects NaN, whose comparisons are all false.
  if (!(x >= kMinDateTime && x <= kMaxDateTime)) throw Exception(msg::kInvalidDateTime + value_);
  const TDateTimeParts p = DecodeDateTime(x);
  const bool hasPoint = value_.find('.') != std::string::npos;
  value_.clear();
  // "0.25" gives only a time text, "2" only a date text, and "2.5" a date then a time; the time
  // part of a value of 1 or more is written only when the text has a decimal point.
  if (x < 1) {
    AppendTimeText(value_, p);
  } else {
    AppendDateText(value_, p);
    if (hasPoint) {
      value_.push_back(' ');
      AppendTimeText(value_, p);
    }
  }
}

void TDateFormatParser::TranslateAmPmIfNeeded() {
  // resolved_ is declared const, but each object it is set to in this file is non-const storage
  // (tableInfos_, adHocInfos_, cannotDetect_ or a column's Info), so the flag can be written.
  TDateFormatInfo& s = const_cast<TDateFormatInfo&>(*resolved_);
  if (!s.NeedsAmPm) {
    // The search runs until a value of this format is found with a local designator; from then on,
    // every value of the format is translated without the search.
    if (!(s.HasAmPm && translator_->HasLocalAmPm(value_))) return;
    s.NeedsAmPm = true;
  }
  if (!translator_->AmPmIsEnglish()) value_ = translator_->TranslateAmPm(value_);
}

void TDateFormatParser::TranslateMonthIfNeeded() {
  TDateFormatInfo& s = const_cast<TDateFormatInfo&>(*resolved_);
  if (!s.NeedsMonth) {
    if (!(s.HasMonth && translator_->HasLocalMonth(value_))) return;
    s.NeedsMonth = true;
  }
  // Once flagged, every value of the format is translated.
  value_ = translator_->TranslateMonth(value_);
}

void TDateFormatParser::StripISODate() {
  if (!resolved_->IsISODate) return;
  static const std::string_view open = "ISODate(\"";
  // 'ISODate("2020-01-31")' becomes '2020-01-31'; without the closing '")' the rest of the text is
  // kept.
  std::size_t b = value_.find(open);
  if (b == std::string::npos) return;
  b += open.size();
  std::size_t e = value_.find("\")", b);
  value_ = value_.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

void TDateFormatParser::ReplaceSysdate() {
  if (!SameText(value_, msg::kSysdate)) return;
  value_ = FormatSysdate(givenFormat_);
}

std::string TDateFormatParser::FormatSysdate(const std::string& given) const {
  std::string f;
  if (given.empty()) {
    f = msg::kSysdateDefaultFormat;
  } else {
    // "YYYY-MM-DD HH24:MI:SS" becomes "YYYY-MM-DD HH:NN:SS". "FF6" becomes six literal zeros,
    // matching the whole seconds of sysdate.
    f = ReplaceAll(given, "MI", "NN");
    f = ReplaceAll(f, "mi", "NN");
    f = ReplaceAll(f, "24", "");
    f = ReplaceAll(f, "FF6", "\"000000\"");
  }
  return FormatDateTimeText(f, NowParts());
}

std::string TDateFormatParser::ResolveISODateFormat(const std::string& format) const {
  // Any name containing "ISODATE", in any case, maps to the resolved ISO form before dialect
  // conversion.
  return ToDialectFormat(ContainsText(format, "ISODATE") ? std::string(msg::kISODateResolved) : format);
}

// The base class returns the format unchanged, and dialect classes override it.
std::string TDateFormatParser::GetDateParamExpression(const std::string& format, TFieldType) { return format; }

std::string TDateFormatParser::ToDialectFormat(const std::string& name) const { return name; }

bool TDateFormatParser::ReadValueParts(std::string_view value, const TDatePattern& p, TDateValueParts& out) {
  out = TDateValueParts{};
  // The value is tried as it stands, then upper-cased in upper_. The second match is skipped when
  // upper-casing changes nothing, and value then views upper_, so offsets and the AM/PM scan use
  // the matched text.
  if (!p.Regex.Match(value, match_)) {
    upper_.assign(value);
    UpperCaseInPlace(upper_);
    if (upper_ == value || !p.Regex.Match(upper_, match_)) return false;
    value = upper_;
  }
  // Roles beyond the match's group count are ignored. Group 0 is the whole match, hence i + 1;
  // groups that took no part are skipped.
  const int n = std::min<int>(static_cast<int>(p.Roles.size()), match_.GroupCount());
  for (int i = 0; i < n; ++i) {
    if (!match_.GroupSet(i + 1)) continue;
    // The parts view value or upper_, so they are valid only until the next ReadValueParts or
    // until the caller's text changes.
    std::string_view t = TrimView(match_.Group(i + 1));
    switch (p.Roles[i]) {
      case TDateGroupRole::Century: out.Century = t; break;
      case TDateGroupRole::Year4: out.Year = t; out.YearIsTwoDigits = false; break;
      case TDateGroupRole::Year2: out.Year = t; out.YearIsTwoDigits = true; break;
      case TDateGroupRole::Month: out.Month = t; break;
      case TDateGroupRole::MonthWord:
        out.MonthFromWord = translator_->MonthNameToNumber(t);
        // Month views the number text held by MonthFromWord in the same struct.
        out.Month = out.MonthFromWord;
        break;
      case TDateGroupRole::Day: out.Day = t; break;
      case TDateGroupRole::Hour: out.Hour = t; break;
      case TDateGroupRole::Minute: out.Minute = t; break;
      case TDateGroupRole::Second: out.Second = t; break;
      case TDateGroupRole::Fraction: out.Fraction = t; break;
      case TDateGroupRole::OffsetHour: {
        out.OffsetHour = t;
        const std::size_t at = match_.GroupStart(i + 1);
        // The offset's sign is the character just before the offset hour group.
        out.OffsetNegative = at > 0 && value[at - 1] == '-';
        break;
      }
      case TDateGroupRole::OffsetMinute: out.OffsetMinute = t; break;
      case TDateGroupRole::Skip: break;
    }
  }
  // "PM" anywhere in the value, in any case, sets PM; "AM" counts only for formats whose name
  // contains "AM".
  out.PM = ContainsText(value, "PM");
  out.AM = !out.PM && Contains(p.Name, "AM") && ContainsText(value, "AM");
  return true;
}

TDateTime TDateFormatParser::ParseDateTime(std::string_view value, std::string_view formatName) {
  // The choice goes through ResolveChoice, so it shares the recent-choice cache; an ad hoc name
  // without a pattern fails below with "does not fit".
  const TDateFormatInfo& s = ResolveChoice(formatName);
  const std::string text = NormalizedDateText(value);
  if (s.Excel != TExcelKind::None) {
    // A serial value is already a date-time value.
    double x = 0;
    if (!ReadPointNumber(text, x)) throw Exception(msg::DateDoesNotFit(text, formatName));
    if (!(x >= kMinDateTime && x <= kMaxDateTime)) throw Exception(msg::kInvalidDateTime + text);
    // A serial value is returned without any reading of parts.
    return x;
  }
  TDateValueParts v;
  if (!s.Pattern || !ReadValueParts(text, *s.Pattern, v)) throw Exception(msg::DateDoesNotFit(text, formatName));
  return EncodeDateTime(ToDateTimeParts(v));
}

std::string TDateFormatParser::DetectValueFormat(std::string_view value) {
  // The translation flags are reset before each detection.
  ClearCaches();
  return detector_.Detect(value);
}

std::string TDateFormatParser::DetectDialectFormat(std::string_view value) {
  std::string d = ToDialectFormat(DetectValueFormat(value));
  // When nothing is detected, the default format is returned.
  return SameText(d, msg::kCannotDetectUpper) ? defaultFormat_ : d;
}

int TDateFormatParser::DecideColumnFormat(const TSampleRows& rows, int columnIndex, bool skipNA,
                                          std::string_view columnName) {
  TDateFormatSet common;
  // Every format starts as possible, and each sample used narrows the set to the formats under
  // which it is a valid date.
  common.set();
  // -2 marks that no sample was used. Rows too short for the column, empty fields and, with
  // skipNA, "N/A" in any case are skipped.
  int last = -2;
  for (const auto& row : rows) {
    if (static_cast<int>(row.size()) <= columnIndex) continue;
    const std::string& field = row[static_cast<std::size_t>(columnIndex)];
    if (field.empty() || (skipNA && SameText(field, "N/A"))) continue;
    ClearCaches();
    common &= detector_.ValidFormats(field);
    last = detector_.DetectIndex(field);
  }
  if (last == -2) return last;
  const std::string column =
      columnName.empty() ? "#" + std::to_string(columnIndex + 1) : std::string(columnName);
  const int chosen = TDateFormatDetector::Preferred(common);
  // When no format fits every sample, the last sample's own detection decides, and may be -1.
  if (chosen < 0) {
    if (last >= 0) GlobalLogger().Info(msg::DateColumnMixed(column, TDateFormatDetector::Patterns()[last].Name));
    return last;
  }
  std::string others;
  // Other formats that fit every sample with a different day, month and year order are listed in
  // preference order, quoted and comma-separated, in one info line.
  for (int i : TDateFormatDetector::PreferenceOrder()) {
    if (i == chosen || !common.test(static_cast<std::size_t>(i)) || !TDateFormatDetector::DifferentDateOrder(chosen, i))
      continue;
    if (!others.empty()) others += ", ";
    others += "\"" + TDateFormatDetector::Patterns()[static_cast<std::size_t>(i)].Name + "\"";
  }
  if (!others.empty())
    GlobalLogger().Info(msg::DateColumnAmbiguous(column, TDateFormatDetector::Patterns()[chosen].Name, others));
  return chosen;
}

std::string TDateFormatParser::DetectColumnFormat(const TSampleRows& rows, int columnIndex,
                                                  std::string_view columnName) {
  // Only the first row's width is checked; shorter later rows are skipped by DecideColumnFormat.
  if (columnIndex < 0 || rows.empty() || static_cast<int>(rows[0].size()) < columnIndex + 1) return defaultFormat_;
  const int i = DecideColumnFormat(rows, columnIndex, true, columnName);
  if (i < 0) return defaultFormat_;
  return ToDialectFormat(TDateFormatDetector::Patterns()[static_cast<std::size_t>(i)].Name);
}

std::string TDateFormatParser::DetectColumnFormatRaw(const TSampleRows& rows, int columnIndex,
                                                     std::string_view columnName) {
  if (columnIndex < 0 || rows.empty() || static_cast<int>(rows[0].size()) < columnIndex + 1)
    return msg::kCannotDetectUpper;
  // "N/A" is not skipped here, so it counts as a sample.
  const int i = DecideColumnFormat(rows, columnIndex, false, columnName);
  // No usable sample gives the upper-case "cannot detect" text, and an undecided column gives
  // kCannotDetect.
  if (i == -2) return msg::kCannotDetectUpper;
  if (i < 0) return msg::kCannotDetect;
  return TDateFormatDetector::Patterns()[static_cast<std::size_t>(i)].Name;
}

}  // namespace qm
