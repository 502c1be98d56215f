/*
 * Builds the SQL that loads rows into the table a TTableStructView describes (insert, update,
 * upsert, truncate and delete), using a dialect helper taken from the structure's kind.
 * SetTableStruct must come first. Prepare, which GetStatementSql runs, fills parallel per-field
 * vectors in a fixed order: field names, unique parameter names, classes and column attributes,
 * then one value expression per field. Literal turns one raw value into an SQL literal by its
 * field's class, and FillValue puts it into a statement in place of that field's parameter. Number
 * columns fix their number shape from the first valid value they see.
 */
#include "pipeline/SqlCreator.h"

#include <algorithm>
#include <charconv>

#include "access/Messages.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "parse/Messages.h"
#include "platform/TextUtil.h"
#include "pipeline/Messages.h"

namespace qm {

namespace {

// ASCII letters, digits and underscore; MakeTemplate uses this so that ":A" is not matched inside
// a longer reference such as ":AB".
bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "'&" -> "&"; with flatten, CR and LF -> blank.
std::string CleanScriptText(std::string_view v, bool flatten) {
  std::string out;
  out.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    if (c == '\'' && i + 1 < v.size() && v[i + 1] == '&') continue;
    if (flatten && (c == '\r' || c == '\n')) {
      out.push_back(' ');
      continue;
    }
    out.push_back(c);
  }
  return out;
}

// Always throws; the message is the offending text in quotes followed by the fixed message suffix.
[[noreturn]] void NotANumber(std::string_view text) {
  throw Exception("'" + std::string(text) + pipemsg::kNotAFloat);
}

// Compared exactly, byte for byte, by IsEmptyDate; these count as no date and become SQL null.
const char* const kEmptyDates[] = {"1899-12-31", "1899-12-31 00:00:00", "1900-01-01", "1900-01-01 00:00:00",
                                   "0000-00-00 00:00:00.0", "00-00-0000", "0/0/0 0:0:0.0"};

}  // namespace

// Accepts an optional sign, at least one digit with at most one dot anywhere among them, and, only
// with allowExponent, an exponent that has digits: "-.5" and "1." pass, "." and "1.2.3" fail,
// "1e5" passes only with allowExponent, and "1e" never passes.
bool IsPlainNumber(std::string_view s, bool allowExponent) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  bool dot = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !dot) {
      dot = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i == s.size()) return true;
  if (!allowExponent || (s[i] != 'e' && s[i] != 'E')) return false;
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t expDigits = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++expDigits;
  return expDigits > 0 && i == s.size();
}

// The number parser exists from construction; TableStruct and Helper stay unset until
// SetTableStruct.
TSqlCreator::TSqlCreator() : NumberParser(std::make_unique<TNumberFormatParser>()) {}
TSqlCreator::~TSqlCreator() = default;

// A null structure clears Helper, and a structure with no kind throws; otherwise Helper is a fresh
// dialect from the kind, which every SQL builder below needs.
void TSqlCreator::SetTableStruct(TTableStructView* structure) {
  TableStruct = structure;
  if (structure && !structure->GetKind()) throw Exception(uni_msg::kProviderNotDefined);
  Helper = structure ? structure->GetKind()->NewDialect() : nullptr;
}

// Requires SetTableStruct with a non-null structure first.
void TSqlCreator::SetSampleRows(const TSampleRows& rows) {
  // The date fields follow from the formats the sample gives (see Classify).
  TableStruct->ReadSourceSampleForToFile(rows);
}

// Keeps only the names of number kinds, in order; Classify uses this list in place of the
// structure's number fields only when it is non-empty and the structure has no field kinds of its
// own.
void TSqlCreator::SetFieldKinds(const std::vector<std::pair<std::string, TFieldType>>& kinds) {
  KindNumericFields.clear();
  for (const auto& [name, kind] : kinds)
    if (IsNumberKind(kind)) KindNumericFields.push_back(name);
}

// Order matters: BuildParamNames and Classify read FieldNames, and BuildValueExprs reads
// ParamNames, ColumnTypes and Classes. NumberFormats is reset so that each column learns its
// number shape again from its first value.
void TSqlCreator::Prepare() {
  TableStruct->ClearDateCaches();
  FieldNames = TableStruct->GetFieldNames();
  BuildParamNames();
  Classify();
  NumberFormats.assign(FieldNames.size(), nfUndefined);
  BuildValueExprs();
}

// Gives each field, in field order, a parameter name unique among those already given, compared
// with SameText.
void TSqlCreator::BuildParamNames() {
  ParamNames.clear();
  for (const std::string& field : FieldNames) {
    std::string name = MakeParamName(field);
    auto taken = [&](const std::string& n) {
      for (const std::string& p : ParamNames)
        if (SameText(p, n)) return true;
      return false;
    };
    // On a clash the name keeps its first 26 characters and gets "_" plus a counter. The counter
    // is 1, or the number after a "_" at index 26 plus one, so a long name already ending in "_1"
    // there moves on to 2. For a short name like "AMOUNT" a second clash yields "AMOUNT_" +
    // counter, and then that whole text + "_" + counter again. The loop repeats until the name is
    // free.
    while (taken(name)) {
      std::string base = name.substr(0, 26);
      int64_t next = 1;
      if (name.size() > 26 && name[26] == '_' && name.size() > 27) {
        std::string_view rest(name.data() + 27, name.size() - 27);
        int64_t k = 0;
        auto r = std::from_chars(rest.data(), rest.data() + rest.size(), k);
        if (r.ec == std::errc() && r.ptr == rest.data() + rest.size()) next = k + 1;
      }
      base += "_";
      AppendInt(base, next, 3);
      name = std::move(base);
    }
    ParamNames.push_back(std::move(name));
  }
}

// Fills one entry per field in each parallel vector. DateChosen is set only for a non-empty date
// format that is not "auto detect" and was not detected. LobCount and HasBinaryLob change only
// when the structure has field kinds.
void TSqlCreator::Classify() {
  const size_t n = FieldNames.size();
  Classes.assign(n, TFieldClass::Other);
  Kinds.assign(n, TFieldType::ftUnknown);
  ColumnTypes.assign(n, std::string());
  NullIfs.assign(n, std::string());
  DateFormats.assign(n, std::string());
  DateChosen.assign(n, 0);
  HasBinaryLob = false;
  LobCount = 0;
  const bool byKind = TableStruct->HasFieldKinds();
  std::vector<std::string> numeric;
  std::vector<std::string> dateFields;
  // Without field kinds, classes come from name lists, so only Date, Numeric and Other can occur.
  if (!byKind) {
    numeric = !KindNumericFields.empty() ? KindNumericFields : TableStruct->GetNumberFields();
    dateFields = TableStruct->GetDateFormatFields();
  }
  auto in = [](const std::vector<std::string>& list, const std::string& name) {
    for (const std::string& s : list)
      if (SameText(s, name)) return true;
    return false;
  };
  for (size_t i = 0; i < n; ++i) {
    const std::string& f = FieldNames[i];
    ColumnTypes[i] = TableStruct->GetFieldDBType(f);
    NullIfs[i] = TableStruct->GetNullIf(f);
    DateFormats[i] = TableStruct->GetDateFormat(f);
    DateChosen[i] = !DateFormats[i].empty() && !SameText(DateFormats[i], "auto detect") &&
                    !TableStruct->IsDateFormatDetected(f);
    // Kinds are tested in order date, number, LOB, Boolean; any other kind stays Other.
    if (byKind) {
      const TFieldType k = TableStruct->GetFieldKind(f);
      Kinds[i] = k;
      if (IsDateTimeKind(k)) {
        Classes[i] = TFieldClass::Date;
      } else if (IsNumberKind(k)) {
        Classes[i] = TFieldClass::Numeric;
      } else if (IsLobKind(k)) {
        Classes[i] = TFieldClass::Lob;
        ++LobCount;
        if (IsBinaryLobKind(k)) HasBinaryLob = true;
      } else if (k == TFieldType::ftBoolean) {
        Classes[i] = TFieldClass::Boolean;
      }
    } else if (in(dateFields, f)) {
      Classes[i] = TFieldClass::Date;
      Kinds[i] = TFieldType::ftDateTime;
    } else if (in(numeric, f)) {
      Classes[i] = TFieldClass::Numeric;
      Kinds[i] = TFieldType::ftFloat;
    }
  }
}

// The column's date format is compiled into DateColumns[i] before any early return, so ConvertDate
// can use it even when the dialect needs no conversion function.
std::string TSqlCreator::DateExpression(int i, const std::string& plainRef) {
  const TFieldType kind = TableStruct->HasFieldKinds() ? Kinds[static_cast<size_t>(i)] : TFieldType::ftDateTime;
  std::unique_ptr<TDateColumnFormat>& column = DateColumns[static_cast<size_t>(i)];
  column = TableStruct->CompileDateColumn(DateFormats[static_cast<size_t>(i)], kind);
  // With no string-to-date function in the dialect, the typed plain reference stands as it is.
  if (!Helper->NeedsStringToDateFunction()) return plainRef;
  const std::string& p = ParamNames[static_cast<size_t>(i)];
  const std::string& e = column->Expression;
  if (TrimView(e).empty() || LowerCase(e) == "auto detect") return plainRef;
  // A format that holds the parameter placeholder is a complete expression: its first placeholder
  // becomes ":" + name. Otherwise the value is wrapped as F(:name,'format') with the dialect's
  // function F for this kind. Both forms use the bare ":" + name, not plainRef.
  if (Contains(e, msg::kParamName)) return ReplaceFirst(e, msg::kParamName, ":" + p);
  return Helper->GetStringToDateFunction(kind) + "(:" + p + ",'" + e + "')";
}

// Builds one expression per field in field order; DateColumns is resized so that non-date fields
// keep a null entry.
void TSqlCreator::BuildValueExprs() {
  ValueExprs.clear();
  DateColumns.clear();
  DateColumns.resize(FieldNames.size());
  for (size_t i = 0; i < FieldNames.size(); ++i) {
    const std::string& p = ParamNames[i];
    const std::string& t = ColumnTypes[i];
    // LOB fields take the dialect's LOB reference when a column type is given, else the bare
    // parameter.
    if (Classes[i] == TFieldClass::Lob) {
      ValueExprs.push_back(t.empty() ? ":" + p : Helper->GetLobParamRef(p, t));
      continue;
    }
    std::string plain = t.empty() ? ":" + p : Helper->GetParamRef(p, t);
    if (Classes[i] == TFieldClass::Date)
      ValueExprs.push_back(DateExpression(static_cast<int>(i), plain));
    else
      ValueExprs.push_back(std::move(plain));
  }
}

// Empty text when there is no dialect or structure.
std::string TSqlCreator::GetQualifiedTableName() {
  if (!Helper || !TableStruct) return std::string();
  return Helper->QualifiedName(TableStruct->GetSchemaName(), TableStruct->GetTableName());
}

std::string TSqlCreator::GetTruncateSql() { return "truncate table " + GetQualifiedTableName(); }
std::string TSqlCreator::GetDeleteSql() { return "delete from " + GetQualifiedTableName(); }

// The column list and the values list follow the same field order; this relies on Prepare having
// built ValueExprs.
std::string TSqlCreator::GetInsertSql() {
  std::string values;
  for (size_t i = 0; i < ValueExprs.size(); ++i) {
    if (i) values += ",";
    values += ValueExprs[i];
  }
  return "insert into " + GetQualifiedTableName() + " (" + Helper->QuoteNames(FieldNames) + ") " + "\r\n" +
         "  values (" + values + ") ";
}

std::vector<int> TSqlCreator::ResolveUpdateKeys() {
  const std::string key = TableStruct->GetUpdateKey();
  // One field by the whole text (a name may hold a comma), else each of a
  // comma-separated list: every part names exactly one field, once.
  auto resolve = [this](const std::string& name) {
    // Returns the index only when the name is non-empty and matches exactly one field, compared
    // with SameText; no match or a duplicate field name gives -1.
    int found = -1, count = 0;
    for (size_t i = 0; i < FieldNames.size(); ++i) {
      if (!name.empty() && SameText(FieldNames[i], name)) {
        if (found < 0) found = static_cast<int>(i);
        ++count;
      }
    }
    return count == 1 ? found : -1;
  };
  if (Trim(key).empty()) throw Exception(pipemsg::kUpdateKeyMissing);
  // "id, code" tried whole matches no field, so its parts "id" and "code" are resolved one by one;
  // "id,id" throws on the repeat.
  const int whole = resolve(Trim(key));
  if (whole >= 0) return {whole};
  std::vector<int> keys;
  // Running to at == key.size() makes a trailing comma produce an empty last part, which resolve
  // rejects, so "id," throws.
  for (size_t at = 0; at <= key.size();) {
    size_t comma = key.find(',', at);
    if (comma == std::string::npos) comma = key.size();
    const int k = resolve(Trim(key.substr(at, comma - at)));
    if (k < 0 || std::find(keys.begin(), keys.end(), k) != keys.end())
      throw Exception(pipemsg::kUpdateKeyHead + key + pipemsg::kUpdateKeyTail);
    keys.push_back(k);
    at = comma + 1;
  }
  return keys;
}

// Key fields go to the where clause joined by "and", all others to the set list. For fields A, B,
// C with key B this gives "update T set A=<A>,C=<C>" then a line break and "where B=<B> ".
std::string TSqlCreator::GetUpdateSql() {
  const std::vector<int> keys = ResolveUpdateKeys();
  std::string assigns, where;
  for (size_t i = 0; i < FieldNames.size(); ++i) {
    const std::string q = Helper->QuoteName(FieldNames[i]);
    if (std::find(keys.begin(), keys.end(), static_cast<int>(i)) != keys.end()) {
      where += (where.empty() ? "where " : "and ") + q + "=" + ValueExprs[i] + " ";
      continue;
    }
    if (!assigns.empty()) assigns += ",";
    assigns += q + "=" + ValueExprs[i];
  }
  // Only key fields: the row is found and left as it is.
  if (assigns.empty()) {
    // keys is never empty here, because ResolveUpdateKeys throws when it cannot return one.
    const size_t k = static_cast<size_t>(keys.front());
    assigns = Helper->QuoteName(FieldNames[k]) + "=" + ValueExprs[k];
  }
  return "update " + GetQualifiedTableName() + " set " + assigns + "\r\n" + where;
}

// Runs Prepare on each call. The load type is lowercased and compared to the update and upsert
// constants; any other value yields an insert.
std::string TSqlCreator::GetStatementSql() {
  Prepare();
  const std::string lt = LowerCase(TableStruct->GetLoadType());
  if (lt == pipemsg::kLoadUpdate) return GetUpdateSql();
  if (lt == pipemsg::kLoadUpsert) {
    std::vector<std::string> keys;
    for (int k : ResolveUpdateKeys()) keys.push_back(FieldNames[static_cast<size_t>(k)]);
    return Helper->GetUpsertSql(TableStruct->GetSchemaName(), TableStruct->GetTableName(), ValueExprs, FieldNames,
                                keys);
  }
  return GetInsertSql();
}

// Exact, case-sensitive comparison against each field's column type.
bool TSqlCreator::HasColumnType(const std::string& text) const {
  for (const std::string& t : ColumnTypes)
    if (t == text) return true;
  return false;
}

// An empty NULLIF text never matches, so an empty value is not null by this test; .at throws for
// an index outside the prepared fields.
bool TSqlCreator::IsNullValue(int i, std::string_view value) const {
  const std::string& n = NullIfs.at(static_cast<size_t>(i));
  return !n.empty() && SameText(n, value);
}

// Uses the first field whose name matches; an unknown field is never null.
bool TSqlCreator::IsNullValue(const std::string& field, std::string_view value) const {
  for (size_t i = 0; i < FieldNames.size(); ++i)
    if (SameText(FieldNames[i], field)) return IsNullValue(static_cast<int>(i), value);
  return false;
}

// "null" must be lowercase, while "N/A" matches in any case.
bool TSqlCreator::IsEmptyDate(std::string_view text) {
  if (text.empty() || text == "-" || text == "--" || text == "null" || SameText(text, "N/A")) return true;
  for (const char* d : kEmptyDates)
    if (text == d) return true;
  return false;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits, optionally grouped by threes with sep ("1234", "1,234,567").
// Returns the length of the integer part, 0 when there is none.
size_t GroupedDigits(std::string_view t, char sep) {
  size_t k = 0;
  while (k < t.size() && IsDigit(t[k])) ++k;
  // No separator after the digits returns the plain digit run, so "0123" gives 4. "1,234,567" with
  // ',' takes the groups ",234" and ",567" and gives 9, while "1,23", "1234,5" and "12,3456" give
  // 0.
  if (k == 0 || k >= t.size() || t[k] != sep) return k;
  // A grouped number starts with one to three digits, not with a zero.
  if (k > 3 || t[0] == '0') return 0;
  while (k < t.size() && t[k] == sep) {
    for (size_t d = 1; d <= 3; ++d)
      if (k + d >= t.size() || !IsDigit(t[k + d])) return 0;
    k += 4;
    if (k < t.size() && IsDigit(t[k])) return 0;
  }
  return k;
}

// A number written with decimal point dot and thousands separator group,
// an optional leading sign (or, with trailingMinus, a trailing "-") and,
// for a "." decimal point, an exponent.
bool FitsNumberShape(std::string_view t, char dot, char group, bool trailingMinus) {
  // With trailingMinus, a leading sign is looked at only when there is no trailing "-".
  if (trailingMinus && !t.empty() && t.back() == '-') t.remove_suffix(1);
  else if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  size_t k = GroupedDigits(t, group);
  bool digits = k > 0;
  // An integer part with bad grouping, such as "1,23", returns 0 from GroupedDigits but starts
  // with a digit, so it fails here.
  if (k == 0 && !t.empty() && t[0] != dot) return false;
  if (k < t.size() && t[k] == dot) {
    ++k;
    while (k < t.size() && IsDigit(t[k])) {
      ++k;
      digits = true;
    }
  }
  if (!digits) return false;
  // Only the dot-decimal shapes take an exponent, and an exponent with no digits fails.
  if (dot == '.' && k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
    ++k;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    const size_t e = k;
    while (k < t.size() && IsDigit(t[k])) ++k;
    if (k == e) return false;
  }
  return k == t.size();
}

}  // namespace

// Trims the text, then strips one pair of matching single quotes and then one pair of double
// quotes before testing.
bool NumberFitsShape(std::string_view text, TNumberFormat shape) {
  std::string_view t = TrimView(text);
  for (char q : {'\'', '"'})
    if (t.size() >= 2 && t.front() == q && t.back() == q) t = TrimView(t.substr(1, t.size() - 2));
  switch (shape) {
    case nfNethedland:
      return FitsNumberShape(t, ',', '.', true);
    case nfDollar:
      // A dollar amount may carry a "US$" or "$" prefix, then be written either with a dot decimal
      // point or with a comma decimal point and a trailing minus.
      if (t.rfind("US$", 0) == 0)
        t.remove_prefix(3);
      else if (!t.empty() && t[0] == '$')
        t.remove_prefix(1);
      t = TrimView(t);
      return FitsNumberShape(t, '.', ',', false) || FitsNumberShape(t, ',', '.', true);
    case nfBoolean: {
      // A Boolean column also accepts these listed words in any case, besides a plain number.
      for (const char* w : {"true", "false", "y", "n", "yes", "no", "\xE6\x98\xAF", "\xE5\x90\xA6"})
        if (SameText(t, w)) return true;
      return FitsNumberShape(t, '.', ',', false);
    }
    case nfHex:
      // Only digits and uppercase A-F; no sign, prefix or lowercase letters.
      if (t.empty()) return false;
      for (char c : t)
        if (!IsDigit(c) && !(c >= 'A' && c <= 'F')) return false;
      return true;
    default:
      return FitsNumberShape(t, '.', ',', false);
  }
}

// Needs Prepare first, since Classes and NumberFormats are read with .at. Returns the text
// formatted under the column's one cached shape.
std::string TSqlCreator::ParseNumber(int i, std::string_view text, TNumberTarget target) {
  TNumberFormat own = NumberParser->DetectNumberFormat(text);
  // Digits that merely look hexadecimal ("FF", "1A") and words for true and
  // false are numbers only in a column whose values are Booleans.
  const bool booleanColumn = Classes.at(static_cast<size_t>(i)) == TFieldClass::Boolean;
  if (own == nfHex || (own == nfBoolean && !booleanColumn)) own = nfNormal;
  // "1,200.50": a point after the first comma makes the comma a thousands
  // separator, whatever the machine's decimal separator.
  if (own == nfNethedland) {
    const size_t comma = text.find(',');
    if (comma != std::string_view::npos && text.find('.', comma) != std::string_view::npos &&
        NumberFitsShape(text, nfNormal))
      own = nfNormal;
  }
  // A text that is no number in any shape says so, and never decides the
  // column's shape.
  if (!NumberFitsShape(text, own)) NotANumber(text);
  // The first valid value of a column fixes its shape until the next Prepare; the choice is logged
  // once, to DeferredLog when one is set.
  TNumberFormat& cached = NumberFormats.at(static_cast<size_t>(i));
  if (cached == nfUndefined) {
    cached = own;
    std::string line = std::string(pipemsg::kParseNumberLog) + FieldNames[static_cast<size_t>(i)] +
                       pipemsg::kParseNumberArrow + NumberFormatName(own);
    if (DeferredLog)
      DeferredLog->push_back(std::move(line));
    else
      GlobalLogger().Debug(line);
  }
  // Every value of the column is read under the column's one shape; a value
  // written otherwise is refused rather than read wrongly.
  if (own != cached && !NumberFitsShape(text, cached))
    throw Exception("'" + std::string(text) + pipemsg::kNotInColumnShape + NumberFormatName(cached) + ")");
  return NumberParser->FormatNumber(text, cached, target);
}

// Strips accounting parentheses or a letters-only wrapper, parses the rest under the column shape,
// and checks the result as a plain number. Nested parentheses, as in "((1))", are refused.
std::string TSqlCreator::NumberValue(int i, std::string_view trimmed, TNumberTarget target, bool allowExponent) {
  std::string_view t = trimmed;
  bool negative = false;
  const size_t open = t.find('(');
  if (open != std::string_view::npos) {
    if (open == 0) {
      // Accounting notation: "(12.5)" is -12.5.
      if (t.size() < 3 || t.back() != ')') NotANumber(trimmed);
      t = t.substr(1, t.size() - 2);
      negative = true;
    } else {
      // A function-like wrapper such as NumberInt(42).
      for (size_t k = 0; k < open; ++k)
        if (!IsLetter(t[k])) NotANumber(trimmed);
      // The closing parenthesis must be the last character: "Num(4)2" is refused.
      const size_t close = t.find(')', open + 1);
      if (close == std::string_view::npos || close != t.size() - 1) NotANumber(trimmed);
      t = t.substr(open + 1, close - open - 1);
    }
    t = TrimView(t);
    if (t.empty() || t.find('(') != std::string_view::npos) NotANumber(trimmed);
  }
  std::string n = ParseNumber(i, t, target);
  const char d = NumberParser->DecimalSeparator();
  if (target == TNumberTarget::DB && d != '.') {
    // Parameter texts use the machine's separator; bind with ".".
    std::string plain;
    plain.reserve(n.size());
    // With "," as the separator, "1.234,5" becomes "1234.5": dots are group marks in that setting
    // and are dropped.
    for (char c : n) {
      if (c == '.') continue;
      plain.push_back(c == d ? '.' : c);
    }
    n.swap(plain);
  }
  // "(-5)" would be a double negative and is refused; a leading "+" is dropped before the "-" is
  // added.
  if (negative) {
    if (!n.empty() && n[0] == '-') NotANumber(trimmed);
    if (!n.empty() && n[0] == '+') n.erase(0, 1);
    n.insert(0, "-");
  }
  if (!IsPlainNumber(n, allowExponent)) NotANumber(trimmed);
  return n;
}

// Uses the compiled column from DateExpression when there is one, else the field's date format
// text.
std::string TSqlCreator::ConvertDate(int i, std::string_view value) {
  const size_t fi = static_cast<size_t>(i);
  if (fi < DateColumns.size() && DateColumns[fi]) return TableStruct->ConvertDateValue(value, *DateColumns[fi]);
  return TableStruct->ConvertDateValue(value, DateFormats.at(fi));
}

// wholeExpr tells FillValue that the literal replaces the field's whole date expression, which
// happens for null and the current-date function, instead of going inside the conversion function.
std::string TSqlCreator::Literal(int i, std::string_view value, bool& wholeExpr) {
  wholeExpr = false;
  const size_t fi = static_cast<size_t>(i);
  const TFieldClass cls = Classes.at(fi);
  if (cls == TFieldClass::Boolean) {
    // The Boolean branch does not look at NULLIF; only an empty value is null.
    if (value.empty()) return "null";
    const std::string n = ParseNumber(i, value, TNumberTarget::SQL);
    int64_t v = 0;
    const char* b = n.data();
    const char* e = b + n.size();
    // The parsed value must be a whole integer with an optional "+", so "+1" gives "1" and "1.5"
    // throws.
    if (b < e && *b == '+') ++b;
    auto r = std::from_chars(b, e, v);
    if (b == e || r.ec != std::errc() || r.ptr != e)
      throw Exception("'" + std::string(value) + pipemsg::kNotABoolean);
    return std::to_string(v);
  }
  if (cls == TFieldClass::Lob && IsBinaryLobKind(Kinds.at(fi))) {
    // Binary data as the dialect's hex literal, never raw bytes in a string.
    if (IsNullValue(i, value)) return "null";
    return Helper->GetBlobLiteral(value);
  }
  // A NULLIF match becomes the text "null", which the date and numeric branches below turn into
  // SQL null.
  const std::string_view v0 = IsNullValue(i, value) ? std::string_view("null") : value;
  switch (cls) {
    case TFieldClass::Date: {
      const std::string c = Helper->GetCurrentDateFunction();
      const std::string v = Helper->QuoteString(CleanScriptText(v0, true));
      const std::string w = LowerCase(TrimView(v));
      // The value is flattened and quoted by the dialect, then lowercased and trimmed for these
      // tests.
      if (IsEmptyDate(w)) {
        wholeExpr = true;
        return "null";
      }
      if (!c.empty() && w == c) {
        wholeExpr = true;
        return w;
      }
      return "'" + ConvertDate(i, v) + "'";
    }
    case TFieldClass::Numeric: {
      const std::string v = CleanScriptText(v0, true);
      const std::string_view t = TrimView(v);
      const std::string w = LowerCase(t);
      // Null-like tokens, compared in lowercase, and blank text give SQL null.
      if (w == "null" || w == "n/a" || w == "na" || w == "nan" || w == "-" || w == "--" || w.empty()) return "null";
      // The exponent form is a number literal too (SQLite writes large and
      // small REAL values so).
      return NumberValue(i, t, TNumberTarget::SQL, true);
    }
    default: {
      // Only the field's NULLIF text stands for NULL; the text "null" is text.
      if (IsNullValue(i, value)) return "null";
      return Helper->GetTextLiteral(CleanScriptText(v0, false));
    }
  }
}

// Splits sql into texts and slots that alternate, so Texts always holds one more entry than Slots.
// At each position the longest match wins: a date field's whole value expression that differs from
// and contains its reference, or a ":name" reference followed by no word character. On equal
// length the earlier field wins.
TSqlCreator::TTemplate TSqlCreator::MakeTemplate(const std::string& sql) const {
  TTemplate t;
  std::string text;
  size_t pos = 0;
  while (pos < sql.size()) {
    int bestField = -1;
    bool bestWhole = false;
    size_t bestLen = 0;
    for (size_t f = 0; f < ParamNames.size(); ++f) {
      const std::string& expr = ValueExprs[f];
      const std::string ref = ":" + ParamNames[f];
      if (Classes[f] == TFieldClass::Date && expr != ref && expr.size() > bestLen &&
          sql.compare(pos, expr.size(), expr) == 0 && Contains(expr, ref)) {
        bestField = static_cast<int>(f);
        bestWhole = true;
        bestLen = expr.size();
      }
      // The reference test comes after the expression test and needs a strictly longer match, so a
      // longer whole expression of the same field is kept.
      if (ref.size() > bestLen && sql.compare(pos, ref.size(), ref) == 0 &&
          (pos + ref.size() == sql.size() || !IsWordChar(sql[pos + ref.size()]))) {
        bestField = static_cast<int>(f);
        bestWhole = false;
        bestLen = ref.size();
      }
    }
    if (bestField < 0) {
      text.push_back(sql[pos++]);
      continue;
    }
    TSlot slot;
    slot.Field = bestField;
    slot.WholeExpr = bestWhole;
    if (bestWhole) {
      const std::string& expr = ValueExprs[static_cast<size_t>(bestField)];
      const std::string ref = ":" + ParamNames[static_cast<size_t>(bestField)];
      // Before and After are the parts around the first reference in the expression that ends at a
      // word boundary, or the first reference at all when none does. "F(:D,'x')" gives "F(" and
      // ",'x')".
      size_t at = 0;
      while ((at = expr.find(ref, at)) != std::string::npos) {
        if (at + ref.size() == expr.size() || !IsWordChar(expr[at + ref.size()])) break;
        at += ref.size();
      }
      if (at == std::string::npos) at = expr.find(ref);
      slot.Before = expr.substr(0, at);
      slot.After = expr.substr(at + ref.size());
    }
    t.Texts.push_back(std::move(text));
    text.clear();
    t.Slots.push_back(std::move(slot));
    pos += bestLen;
  }
  t.Texts.push_back(std::move(text));
  return t;
}

// Rebuilds the template on every call and fills in only field i; each other field's slot is
// written back as its reference or its whole expression.
std::string TSqlCreator::FillValue(const std::string& sql, int i, std::string_view value) {
  const TTemplate t = MakeTemplate(sql);
  bool whole = false;
  const std::string literal = Literal(i, value, whole);
  std::string out;
  for (size_t k = 0; k < t.Slots.size(); ++k) {
    out += t.Texts[k];
    const TSlot& s = t.Slots[k];
    const std::string ref = ":" + ParamNames[static_cast<size_t>(s.Field)];
    // For field i, a whole literal or a plain slot replaces the slot entirely; otherwise the
    // literal goes between Before and After, inside the conversion function.
    if (s.Field != i) {
      out += s.WholeExpr ? s.Before + ref + s.After : ref;
    } else if (whole || !s.WholeExpr) {
      out += literal;
    } else {
      out += s.Before + literal + s.After;
    }
  }
  out += t.Texts.back();
  return out;
}

}  // namespace qm
