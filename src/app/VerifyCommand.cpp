#include "app/VerifyCommand.h"

#include <algorithm>
#include <ctime>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "app/CheckVerifyMessages.h"
#include "app/CmdLineMessages.h"
#include "app/CmdLineProcessor.h"
#include "app/CmdLineSessions.h"
#include "app/Quernmill.h"
#include "db/DBDictionary.h"
#include "db/TableInfo.h"
#include "engine/ConvertItem.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "platform/AsciiText.h"
#include "platform/TextUtil.h"
#include "pipeline/BadFileCreator.h"
#include "pipeline/DataReader.h"
#include "pipeline/Messages.h"
#include "pipeline/SqlCreator.h"
#include "pipeline/UniDBWriter.h"
#include "session/ConvertSession.h"
#include "session/ItemMapOptions.h"
#include "session/SessionObjectFactory.h"
#include "session/SessionSides.h"
#include "access/UniQuery.h"
#include "verify/AffinityEngine.h"
#include "verify/ColumnChecksum.h"
#include "verify/DateText.h"
#include "verify/OracleValue.h"
#include "verify/StoredCell.h"

namespace qm {
namespace {

// The source rows a run rejected, by the reasons file beside its bad-records
// file ("row 5: 'two' is not a whole number for QUANTITY" per row).
struct TRejectedRows {
  std::set<int64_t> Rows;
  std::string FirstReason;
  void Read(const std::string& reasonsFile) {
    std::ifstream in(reasonsFile, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string prefix = pipemsg::kReasonRowPrefix;
      if (line.compare(0, prefix.size(), prefix) != 0) continue;
      const size_t sep = line.find(pipemsg::kReasonSeparator, prefix.size());
      if (sep == std::string::npos) continue;
      int64_t row = 0;
      const char* b = line.data() + prefix.size();
      const auto r = std::from_chars(b, line.data() + sep, row);
      if (r.ec != std::errc() || r.ptr != line.data() + sep) continue;
      if (Rows.empty()) FirstReason = line.substr(sep + std::string(pipemsg::kReasonSeparator).size());
      Rows.insert(row);
    }
  }
};

// One target table compared with the source rows the run wrote into it
// (the rows of one item, or of all the parts of a many-to-one session).
class TTableCheck {
 public:
  // kOnlyRejected: every row the run wrote matches, but the run rejected some.
  enum TResult { kSame, kDiffer, kOnlyRejected };
  virtual ~TTableCheck() = default;
  // Takes the rows of reader (open), leaving out those the run rejected.
  virtual void AddSource(TDataReader& reader, const TRejectedRows& rejected) = 0;
  // Reads the target and writes the report lines.
  virtual TResult Finish(const std::string& table, const std::function<void(const std::string&)>& line,
                         const TRejectedRows& rejected, const std::vector<std::string>& badFiles) = 0;
};

// One SQLite target table compared row by row with the source rows the
// run wrote into it: both read as stored, the source value put through the
// target column's affinity by SQLite itself, then compared exactly (storage
// class and value, bit for bit). A column whose date format the session
// chose compares the moment the source text names in that format with the
// target's date. Rows follow the target's rowid order, which is the order
// the run inserted them in.
class TSqliteTableCheck : public TTableCheck {
 public:
  static constexpr size_t kExamples = 3;

  TSqliteTableCheck(TUniConnection* connection, TSqlCreator& creator) {
    creator.Prepare();
    fields_ = creator.GetFieldNames();
    const size_t n = fields_.size();
    columns_.assign(n, TColumn());
    TTableStructView* view = creator.GetTableStruct();
    const std::string table = view ? view->GetTableName() : std::string();
    // The declared types and the key, from the table itself.
    std::vector<std::pair<int, std::string>> keys;
    {
      TUniQuery info(connection);
      info.SetSQL("select name, type, pk from pragma_table_info(:t)");
      info.ParamByName("t").SetAsString(table);
      info.Open();
      for (; !info.Eof(); info.Next()) {
        const std::string name(info.Fields(0).AsText());
        const std::string type(info.Fields(1).AsText());
        const int pk = static_cast<int>(info.Fields(2).AsInteger());
        for (size_t i = 0; i < n; ++i)
          if (SameText(fields_[i], name)) {
            columns_[i].Affinity = AffinityOfDeclaredType(type);
            if (pk > 0) keys.emplace_back(pk, fields_[i]);
          }
      }
    }
    std::sort(keys.begin(), keys.end());
    for (size_t i = 0; i < n; ++i) {
      TColumn& c = columns_[i];
      c.NullIf = view ? view->GetNullIf(fields_[i]) : std::string();
      if (creator.DateFormatChosen(static_cast<int>(i)) && view) c.DateFormat = view->GetDateFormat(fields_[i]);
      for (const auto& k : keys)
        if (k.second == fields_[i]) keyColumns_.push_back(i);
    }
    const std::string base = "select " + creator.GetHelper().QuoteNames(fields_) + " from " +
                             creator.GetQualifiedTableName();
    target_ = std::make_unique<TUniQuery>(connection);
    try {
      target_->SetSQL(base + " order by rowid");
      target_->Open();
    } catch (const std::exception&) {
      // A table without rowid: its key order.
      target_ = std::make_unique<TUniQuery>(connection);
      target_->SetSQL(base);
      target_->Open();
    }
    expected_.resize(n);
    actual_.resize(n);
  }

  // Compares the rows of reader (open) with the next target rows.
  void AddSource(TDataReader& reader, const TRejectedRows& rejected) override {
    const int n = static_cast<int>(fields_.size());
    TStoredValue v;
    for (; reader.HasRecord(); reader.Next()) {
      ++sourceRows_;
      if (rejected.Rows.count(reader.GetRowNo())) {
        ++rejectedRows_;
        continue;
      }
      if (target_->Eof()) {
        ++missing_;
        continue;
      }
      ++targetRows_;
      for (int i = 0; i < n; ++i) {
        reader.GetStoredValue(i, v);
        CompareValue(static_cast<size_t>(i), v, target_->Fields(i));
      }
      target_->Next();
    }
  }

  // Reads the target rows left over; writes the report lines.
  TResult Finish(const std::string& table, const std::function<void(const std::string&)>& line,
                 const TRejectedRows& rejected, const std::vector<std::string>& badFiles) override {
    int64_t extra = 0;
    for (; !target_->Eof(); target_->Next()) ++extra;
    target_->Close();
    const int64_t targetRows = targetRows_ + extra;
    bool same = true;
    if (targetRows != sourceRows_) {
      same = false;
      line(verifymsg::RowCountsDiffer(table, sourceRows_, targetRows));
    }
    if (rejectedRows_ > 0) {
      same = false;
      line(verifymsg::RowsRejected(table, rejectedRows_, rejected.FirstReason));
      for (const auto& bad : badFiles) line(verifymsg::BadFileHolds(table, bad));
    }
    if (extra > 0) {
      same = false;
      line(verifymsg::ExtraTargetRows(table, extra));
    }
    if (missing_ > 0) {
      same = false;
      line(verifymsg::MissingTargetRows(table, missing_));
    }
    if (extra > 0 || missing_ > 0) {
      // The rows no longer pair up: values are not compared.
      line(verifymsg::ColumnsNotCompared(table));
      return kDiffer;
    }
    bool valuesSame = true;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const TColumn& c = columns_[i];
      if (c.Differ == 0) continue;
      same = valuesSame = false;
      std::string first;
      for (const auto& e : c.Examples) first += (first.empty() ? "" : verifymsg::kExampleSeparator) + e;
      line(verifymsg::ColumnValuesDiffer(table, fields_[i], c.Differ, first));
    }
    if (same) line(verifymsg::ItemMatches(table, targetRows, static_cast<int>(fields_.size())));
    if (same) return kSame;
    return valuesSame && rejectedRows_ > 0 && targetRows + rejectedRows_ == sourceRows_ ? kOnlyRejected : kDiffer;
  }

 private:
  struct TColumn {
    TAffinity Affinity = TAffinity::Blob;
    std::string NullIf;
    std::string DateFormat;  // chosen by the session: dates compare as moments
    int64_t Differ = 0;
    std::vector<std::string> Examples;
  };

  static void FromSource(const TStoredValue& v, TStoredCell& c) {
    switch (v.Kind) {
      case TStoredKind::Null: c.SetNull(); break;
      case TStoredKind::Integer: c.SetInteger(v.Integer); break;
      case TStoredKind::Float: c.SetFloat(v.Float); break;
      case TStoredKind::Blob: c.SetBlob(v.Bytes); break;
      default: c.SetText(v.Text); break;
    }
  }

  static void FromTarget(TUniField& f, TStoredCell& c) {
    switch (f.StoredKind()) {
      case TUniValueKind::Null: c.SetNull(); break;
      case TUniValueKind::Integer: c.SetInteger(f.AsInteger()); break;
      case TUniValueKind::Float: c.SetFloat(f.AsFloat()); break;
      case TUniValueKind::Bytes: c.SetBlob(f.AsBytes()); break;
      default: c.SetText(f.AsText()); break;
    }
  }

  void CompareValue(size_t i, const TStoredValue& v, TUniField& field) {
    TColumn& c = columns_[i];
    TStoredCell& expected = expected_[i];
    TStoredCell& actual = actual_[i];
    FromTarget(field, actual);
    if (v.Kind != TStoredKind::Null && !c.NullIf.empty() && SameText(c.NullIf, v.Text)) {
      expected.SetNull();
    } else {
      FromSource(v, expected);
      affinity_.Apply(c.Affinity, expected);
    }
    if (SameCell(expected, actual)) return;
    if (!c.DateFormat.empty() && v.Kind == TStoredKind::Text && SameDate(i, v, actual)) return;
    Differ(i, DescribeCell(expected), actual);
  }

  // A date column whose format the session chose may hold the source's
  // date rewritten (trimmed, or as year-month-day): the same moment passes.
  bool SameDate(size_t i, const TStoredValue& v, const TStoredCell& actual) {
    const std::string& format = columns_[i].DateFormat;
    TDateParts source, target;
    if (TrimView(v.Text).empty()) return actual.Kind == TStoredKind::Null;
    if (!ReadDateByFormat(v.Text, format, source)) return false;
    std::string text;
    if (actual.Kind == TStoredKind::Text)
      text = actual.Bytes;
    else if (actual.Kind == TStoredKind::Integer)
      text = std::to_string(actual.Integer);  // "20220105" in a column of numeric affinity
    else
      return false;
    return (ReadStoredDate(text, target) && SameMoment(source, target)) ||
           (ReadDateByFormat(text, format, target) && SameMoment(source, target));
  }

  void Differ(size_t i, const std::string& expected, const TStoredCell& actual) {
    TColumn& c = columns_[i];
    if (c.Examples.size() < kExamples) c.Examples.push_back(verifymsg::ValueExample(Where(), expected, DescribeCell(actual)));
    ++c.Differ;
  }

  // The target row: its key values, else its number.
  std::string Where() {
    if (keyColumns_.empty()) return verifymsg::RowNumber(targetRows_);
    std::string w;
    TStoredCell k;
    for (size_t i : keyColumns_) {
      FromTarget(target_->Fields(static_cast<int>(i)), k);
      std::string shown = DescribeCell(k);
      const size_t blank = shown.find(' ');
      if (blank != std::string::npos && k.Kind != TStoredKind::Null) shown = shown.substr(blank + 1);
      w += (w.empty() ? "" : ", ") + fields_[i] + "=" + shown;
    }
    return w;
  }

  std::vector<std::string> fields_;
  std::vector<TColumn> columns_;
  std::vector<size_t> keyColumns_;
  std::unique_ptr<TUniQuery> target_;
  TAffinityEngine affinity_;
  std::vector<TStoredCell> expected_, actual_;
  int64_t sourceRows_ = 0, targetRows_ = 0, rejectedRows_ = 0, missing_ = 0;
};

// One Oracle target table compared with the source rows the run wrote into
// it, without the load's conversions: each target column read in the text
// form of its type (verify/OracleValue.h), each source value put into the
// same form by the column's type alone (and by the date format where the
// session chose one), then an order-independent checksum per column. The
// rows the run rejected (its reasons files) are left out of the source.
// Source values the column's type gives no form to (a formatted number
// text, a date text in no form the session chose) are named and leave their
// column out of the comparison.
class TOracleTableCheck : public TTableCheck {
 public:
  TOracleTableCheck(TUniConnection* connection, TSqlCreator& creator) : connection_(connection), creator_(creator) {
    creator.Prepare();
    fields_ = creator.GetFieldNames();
    columns_.assign(fields_.size(), TColumn());
    TTableStructView* view = creator.GetTableStruct();
    // The columns' types with their precision and scale, as the target
    // itself lists them.
    std::unique_ptr<TTableInfo> info;
    if (view) info = NewDBDictionaryFor(connection)->GetTableInfo(view->GetSchemaName(), view->GetTableName());
    for (size_t i = 0; i < fields_.size(); ++i) {
      TColumn& c = columns_[i];
      c.TypeName = info && info->FieldTypes.Contains(fields_[i]) ? info->FieldTypes.Value(fields_[i])
                                                                 : creator.GetColumnType(static_cast<int>(i));
      for (char& ch : c.TypeName)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');  // as Oracle names its types
      c.Type = ClassifyOracleType(c.TypeName);
      c.NullIf = view ? view->GetNullIf(fields_[i]) : std::string();
      if (creator.DateFormatChosen(static_cast<int>(i)) && view) c.DateFormat = view->GetDateFormat(fields_[i]);
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    currentYear_ = local.tm_year + 1900;
  }

  void AddSource(TDataReader& reader, const TRejectedRows& rejected) override {
    const int n = static_cast<int>(fields_.size());
    if (reader.GetFieldCount() != n)
      throw Exception("the source gives " + std::to_string(reader.GetFieldCount()) + " columns, the target takes " +
                      std::to_string(n));
    TStoredValue v;
    for (; reader.HasRecord(); reader.Next()) {
      ++sourceRows_;
      if (rejected.Rows.count(reader.GetRowNo())) {
        ++rejectedRows_;
        continue;
      }
      for (int i = 0; i < n; ++i) {
        reader.GetStoredValue(i, v);
        Expect(columns_[static_cast<size_t>(i)], v);
      }
    }
  }

  // Reads the target and writes the report lines (as the SQLite check).
  TResult Finish(const std::string& table, const std::function<void(const std::string&)>& line,
                 const TRejectedRows& rejected, const std::vector<std::string>& badFiles) override {
    const int64_t targetRows = ReadTarget();
    const int64_t written = sourceRows_ - rejectedRows_;
    bool same = true;
    if (targetRows != sourceRows_) {
      same = false;
      line(verifymsg::RowCountsDiffer(table, sourceRows_, targetRows));
    }
    if (rejectedRows_ > 0) {
      line(verifymsg::RowsRejected(table, rejectedRows_, rejected.FirstReason));
      for (const auto& bad : badFiles) line(verifymsg::BadFileHolds(table, bad));
    }
    if (targetRows > written) line(verifymsg::ExtraTargetRows(table, targetRows - written));
    if (targetRows < written) line(verifymsg::MissingTargetRows(table, written - targetRows));
    if (targetRows != written) {
      line(verifymsg::ColumnsNotCompared(table));
      return kDiffer;
    }
    bool valuesSame = true;
    int compared = 0;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const TColumn& c = columns_[i];
      if (c.Type.Class == TOracleColumnClass::Other) {
        line(verifymsg::TypeNotCompared(table, fields_[i], c.TypeName));
        continue;
      }
      if (c.NotComparable > 0) {
        line(verifymsg::ValuesNotCompared(table, fields_[i], c.NotComparable, c.TypeName, c.FirstNotComparable));
        continue;
      }
      ++compared;
      if (c.Expected == c.Actual) continue;
      same = valuesSame = false;
      line(c.Expected.Nulls == c.Actual.Nulls
               ? verifymsg::ColumnDiffers(table, fields_[i])
               : verifymsg::ColumnNullsDiffer(table, fields_[i], c.Expected.Nulls, c.Actual.Nulls));
    }
    if (same && rejectedRows_ == 0) {
      line(verifymsg::ItemMatches(table, targetRows, compared));
      return kSame;
    }
    return valuesSame ? kOnlyRejected : kDiffer;
  }

 private:
  struct TColumn {
    std::string TypeName;
    TOracleColumnType Type;
    std::string NullIf;
    std::string DateFormat;  // chosen by the session
    TColumnChecksum Expected, Actual;
    int64_t NotComparable = 0;
    std::string FirstNotComparable;
  };
  enum class TKeyed { Null, Value, Unknown };

  void Expect(TColumn& c, const TStoredValue& v) {
    if (v.Kind == TStoredKind::Null || (!c.NullIf.empty() && SameText(c.NullIf, v.Text))) {
      c.Expected.AddNull();
      return;
    }
    switch (SourceKey(c, v, key_)) {
      case TKeyed::Null:
        c.Expected.AddNull();
        break;
      case TKeyed::Value:
        c.Expected.AddValue(key_);
        break;
      case TKeyed::Unknown:
        if (c.NotComparable++ == 0) {
          TStoredCell cell;
          switch (v.Kind) {
            case TStoredKind::Integer: cell.SetInteger(v.Integer); break;
            case TStoredKind::Float: cell.SetFloat(v.Float); break;
            case TStoredKind::Blob: cell.SetBlob(v.Bytes); break;
            default: cell.SetText(v.Text); break;
          }
          c.FirstNotComparable = DescribeCell(cell);
        }
        break;
    }
  }

  TKeyed SourceKey(const TColumn& c, const TStoredValue& v, std::string& key) const {
    const bool text = v.Kind == TStoredKind::Text;
    // Oracle keeps an empty text as NULL.
    if (text && v.Text.empty()) return TKeyed::Null;
    switch (c.Type.Class) {
      case TOracleColumnClass::Number:
        if (v.Kind == TStoredKind::Integer) {
          NumberKeyOfInteger(v.Integer, c.Type.Scale, key);
          return TKeyed::Value;
        }
        if (v.Kind == TStoredKind::Float)
          return NumberKeyOfDouble(v.Float, c.Type.Scale, key) ? TKeyed::Value : TKeyed::Unknown;
        if (text && TrimView(v.Text).empty()) return TKeyed::Null;
        return text && NumberKeyOfDecimal(v.Text, c.Type.Scale, key) ? TKeyed::Value : TKeyed::Unknown;
      case TOracleColumnClass::BinaryDouble:
      case TOracleColumnClass::BinaryFloat: {
        const bool single = c.Type.Class == TOracleColumnClass::BinaryFloat;
        if (v.Kind == TStoredKind::Integer || v.Kind == TStoredKind::Float) {
          BinaryKeyOfDouble(v.Kind == TStoredKind::Integer ? static_cast<double>(v.Integer) : v.Float, single, key);
          return TKeyed::Value;
        }
        return TKeyed::Unknown;
      }
      case TOracleColumnClass::Date:
      case TOracleColumnClass::Timestamp: {
        if (!text) return TKeyed::Unknown;
        if (TrimView(v.Text).empty()) return TKeyed::Null;
        TDateParts d;
        const bool read = c.DateFormat.empty() ? ReadStoredDate(TrimView(v.Text), d)
                                               : ReadDateByFormat(v.Text, c.DateFormat, d);
        if (!read || !d.HasDate) return TKeyed::Unknown;
        if (d.TwoDigitYear) d.Year = YearOfTwoDigits(d.Year, currentYear_);
        key = MomentKey(d, c.Type.Class == TOracleColumnClass::Date ? 0 : c.Type.FractionDigits);
        return TKeyed::Value;
      }
      case TOracleColumnClass::Text:
      case TOracleColumnClass::PaddedText: {
        if (v.Kind == TStoredKind::Blob) return TKeyed::Unknown;
        std::string_view t = v.Text;  // numbers: their text as the source gives it
        if (c.Type.Class == TOracleColumnClass::PaddedText)
          while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        key.assign("t:").append(t);
        return TKeyed::Value;
      }
      case TOracleColumnClass::Blob:
        if (v.Kind != TStoredKind::Blob) return TKeyed::Unknown;
        if (v.Bytes.empty()) return TKeyed::Null;
        key.assign("b:").append(v.Bytes);
        return TKeyed::Value;
      case TOracleColumnClass::Raw:
        if (v.Kind != TStoredKind::Blob) return TKeyed::Unknown;
        if (v.Bytes.empty()) return TKeyed::Null;
        key = HexKey(v.Bytes);
        return TKeyed::Value;
      case TOracleColumnClass::Other:
        return TKeyed::Value;  // the column is not compared
    }
    return TKeyed::Unknown;
  }

  // The key of a target value read through OracleReadExpression; a text
  // that does not read as its type keeps itself (and so differs).
  void TargetKey(const TColumn& c, TUniField& f, std::string& key) const {
    const std::string_view text = f.AsText();
    switch (c.Type.Class) {
      case TOracleColumnClass::Number:
        if (!NumberKeyOfDecimal(text, -1, key)) key.assign("?").append(text);
        return;
      case TOracleColumnClass::Date:
      case TOracleColumnClass::Timestamp: {
        TDateParts d;
        if (ReadStoredDate(text, d))
          key = MomentKey(d, c.Type.Class == TOracleColumnClass::Date ? 0 : c.Type.FractionDigits);
        else
          key.assign("?").append(text);
        return;
      }
      case TOracleColumnClass::PaddedText: {
        std::string_view t = text;
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        key.assign("t:").append(t);
        return;
      }
      case TOracleColumnClass::Text:
        key.assign("t:").append(text);
        return;
      case TOracleColumnClass::Blob:
        key.assign("b:").append(f.AsBytes());
        return;
      default:  // hexadecimal digits (binary numbers, RAW)
        key.clear();
        for (char ch : text) key += static_cast<char>(ch >= 'a' && ch <= 'f' ? ch - 'a' + 'A' : ch);
        return;
    }
  }

  int64_t ReadTarget() {
    std::string sql = "select ";
    for (size_t i = 0; i < fields_.size(); ++i) {
      const std::string quoted = creator_.GetHelper().QuoteName(fields_[i]);
      if (i > 0) sql += ", ";
      sql += OracleReadExpression(columns_[i].Type, quoted);
      if (columns_[i].Type.Class != TOracleColumnClass::Text && columns_[i].Type.Class != TOracleColumnClass::Other &&
          columns_[i].Type.Class != TOracleColumnClass::PaddedText && columns_[i].Type.Class != TOracleColumnClass::Blob)
        sql += " " + quoted;
    }
    sql += " from " + creator_.GetQualifiedTableName();
    TUniQuery q(connection_);
    q.SetSQL(sql);
    try {
      q.Open();
    } catch (const std::exception& e) {
      throw Exception(sql + ": " + e.what());
    }
    const int n = static_cast<int>(fields_.size());
    int64_t rows = 0;
    for (; !q.Eof(); q.Next()) {
      ++rows;
      for (int i = 0; i < n; ++i) {
        TColumn& c = columns_[static_cast<size_t>(i)];
        TUniField& f = q.Fields(i);
        if (f.IsNull()) {
          c.Actual.AddNull();
          continue;
        }
        TargetKey(c, f, key_);
        const bool noBytes = (c.Type.Class == TOracleColumnClass::Blob && key_ == "b:") ||
                             (c.Type.Class == TOracleColumnClass::Raw && key_.empty());
        if (noBytes) {
          c.Actual.AddNull();  // an empty LOB reads as no bytes: as NULL, as the source side counts it
          continue;
        }
        c.Actual.AddValue(key_);
      }
    }
    q.Close();
    return rows;
  }

  TUniConnection* connection_;  // not owned
  TSqlCreator& creator_;
  std::vector<std::string> fields_;
  std::vector<TColumn> columns_;
  std::string key_;  // reused per value
  int currentYear_ = 2000;
  int64_t sourceRows_ = 0, rejectedRows_ = 0;
};

class TVerifier {
 public:
  TVerifier(TConvertSession& session, std::ostream& out, std::vector<TVerifyTableResult>* results)
      : session_(session), out_(out), results_(results) {}

  int Run() {
    // A target table that is missing is reported, never created.
    if (auto* nton = dynamic_cast<TNToNItemMapOptions*>(session_.ItemMapOptions))
      if (auto* columns = dynamic_cast<TTableItemMapDestColumnOptions*>(&nton->DestColumn())) {
        // The tables a copy made are what is compared.
        columns->NewTablesOnly = false;
        columns->CreateTargetTable = [this](const std::string&, const std::string& target) -> std::string {
          missingTable_ = target;
          throw Exception(verifymsg::TargetTableMissing(target));
        };
      }
    const int count = session_.ItemCount();
    for (int index = 0; index < count; ++index) VerifyItem(index);
    out_ << (differ_ == 0 ? verifymsg::AllMatch(tables_) : verifymsg::SomeDiffer(differ_, tables_)) << "\n";
    out_.flush();
    if (differ_ == 0 && tables_ > 0) return kExitSucceeded;
    // Every written row matches; the differences are rows the run rejected.
    if (differ_ > 0 && differ_ == onlyRejected_) return kExitPartly;
    return kExitFailed;
  }

 private:
  void Line(const std::string& text) {
    out_ << text << "\n";
    if (results_) lines_.push_back(text);
  }

  // The table's comparison is over: its result and the lines since the last
  // table's end go into the results.
  void EndTable(const std::string& table, const char* result) {
    if (results_) results_->push_back({table, result, std::move(lines_)});
    lines_.clear();
  }

  void Fail(const std::string& table, const std::string& reason) {
    Line(verifymsg::ItemFailed(table, reason));
    if (!counted_) ++tables_;
    ++differ_;
    partsOpen_ = false;
    EndTable(table, verifymsg::kResultFailed);
  }

  void VerifyItem(int index) {
    std::string table = "item " + std::to_string(index + 1);
    bool lastPart = true;
    counted_ = false;
    missingTable_.clear();
    try {
      session_.ConfigOne(index);
      table = session_.GetDestName();
      TConvertItem& item = session_.GetConvertItem();
      const bool part = item.DestOptions && item.DestOptions->PartOfMany;
      lastPart = !part || item.DestOptions->IsLastPart;
      if (part && item.DestOptions->IsFirstPart) skipParts_ = false;
      if (part && skipParts_) {
        // An earlier part of this table failed: the table is reported.
        if (lastPart) skipParts_ = false;
        return;
      }
      if (!session_.CanConvert()) {
        if (lastPart) {
          Line(verifymsg::StructureOnly(table));
          ++tables_;
          EndTable(table, verifymsg::kResultStructureOnly);
        }
        return;
      }
      item.Prepare();
      // Columns the target has no field for are compared nowhere: named,
      // as the session leaves them out on purpose (any other such column
      // refused the item above).
      if (item.SourceOptions && !item.SourceOptions->LeftOutColumns.empty())
        Line(verifymsg::ColumnsLeftOut(table, JoinNames(item.SourceOptions->LeftOutColumns)));
      auto* writer = dynamic_cast<TUniDBWriter*>(item.DataWriter);
      if (!writer) {
        Fail(table, verifymsg::kWritesScript);
        return;
      }
      const bool first = !part || item.DestOptions->IsFirstPart || !partsOpen_;
      TUniConnection* targetConnection = writer->GetQuery().Connection();
      if (first) {
        if (targetConnection && LowerAscii(targetConnection->ProviderName) == "sqlite")
          check_ = std::make_unique<TSqliteTableCheck>(targetConnection, writer->GetSqlCreator());
        else
          check_ = std::make_unique<TOracleTableCheck>(targetConnection, writer->GetSqlCreator());
        rejected_ = TRejectedRows();
        badFiles_.clear();
      }
      partsOpen_ = part;
      ReadSourceRows(item, [this](TDataReader& reader, const TRejectedRows& rejected) {
        check_->AddSource(reader, rejected);
      });
      if (lastPart) {
        partsOpen_ = false;
        ++tables_;
        counted_ = true;
        const auto result =
            check_->Finish(table, [this](const std::string& l) { Line(l); }, rejected_, badFiles_);
        check_.reset();
        if (result != TTableCheck::kSame) ++differ_;
        if (result == TTableCheck::kOnlyRejected) ++onlyRejected_;
        EndTable(table, result == TTableCheck::kSame           ? verifymsg::kResultMatch
                        : result == TTableCheck::kOnlyRejected ? verifymsg::kResultOnlyRejected
                                                               : verifymsg::kResultDiffer);
      }
    } catch (const std::exception& e) {
      Fail(missingTable_.empty() ? table : missingTable_, e.what());
      skipParts_ = !lastPart;
    }
  }

  // Opens the item's source reader for read, closing it again however read
  // ends (a failed close is an error line).
  template <class F>
  static void WithOpenSource(TConvertItem& item, F&& read) {
    TDataReader& reader = *item.DataReader;
    reader.Open();
    struct Closer {
      TDataReader& r;
      ~Closer() {
        try {
          r.Close();
        } catch (const std::exception& e) {
          // What was read stands; the failed close is an error line.
          GlobalLogger().Error(cmdmsg::kSourceCloseFailed + std::string(e.what()));
        }
      }
    } closer{reader};
    item.DoAfterDataReaderOpen();
    read(reader);
  }

  // The bad-records file of the item's last run, "" when there is none.
  static std::string ExistingBadFile(TConvertItem& item) {
    const std::string& bad = item.BadFileCreator().GetFileName();
    return !bad.empty() && std::filesystem::exists(bad) ? bad : std::string();
  }

  // Reads the item's source rows into add, with the rows its last run
  // rejected (by the reasons file beside its bad-records file).
  template <class F>
  void ReadSourceRows(TConvertItem& item, F&& add) {
    TRejectedRows rejected;
    WithOpenSource(item, [&](TDataReader& reader) {
      if (std::string bad = ExistingBadFile(item); !bad.empty()) {
        rejected.Read(TBadFileCreator::ReasonsFileNameFor(bad));
        badFiles_.push_back(bad);
      }
      add(reader, rejected);
    });
    if (rejected_.FirstReason.empty()) rejected_.FirstReason = rejected.FirstReason;
    rejected_.Rows.insert(rejected.Rows.begin(), rejected.Rows.end());
  }

  TConvertSession& session_;
  std::ostream& out_;
  std::unique_ptr<TTableCheck> check_;  // the target table being compared
  TRejectedRows rejected_;
  std::vector<std::string> badFiles_;
  bool partsOpen_ = false;  // parts of a many-to-one table are being summed
  bool counted_ = false;    // the current item's table is counted
  bool skipParts_ = false;  // the later parts of a table whose part failed
  std::string missingTable_;  // the current item's target table is missing
  int tables_ = 0;
  int differ_ = 0;
  int onlyRejected_ = 0;  // tables whose only difference is rows the run rejected
  std::vector<TVerifyTableResult>* results_ = nullptr;  // not owned; null: lines only
  std::vector<std::string> lines_;  // the current table's lines (with results_)
};

class TVerifyCmdLineProcessor : public TDBConvertCmdLineProcessor {
 public:
  explicit TVerifyCmdLineProcessor(const TSessionObjectFactory& sessions) : sessions_(sessions) { ReportsRun = false; }
  std::vector<std::string> KnownArgumentNames() const override {
    std::vector<std::string> names{"session", "logfile"};
    for (const auto& n : LogonArgumentNames()) names.push_back(n);
    return names;
  }

  bool Process() override {
    SessionFile = Param("session");
    if (SessionFile.empty()) {
      LogError(verifymsg::kSessionRequired);
      return false;
    }
    CreateMissingTarget = false;
    ReadOnly = true;
    if (!Logon()) return false;
    if (targetScriptOnly_) {
      LogError(verifymsg::kNoTargetForScript);
      return false;
    }
    std::unique_ptr<TConvertSession> session = sessions_.OpenSession(SessionFile, RunSides());
    if (!session) {
      LogError(cmdmsg::InvalidSessionFile(SessionFile));
      return false;
    }
    if (const std::string problem = AwkwardTableNamesProblem(*session); !problem.empty()) {
      LogError(problem);
      NoteOutcome(TRunOutcome::Failed);
      return true;
    }
    if (VerifySession(*session, *Out) != kExitSucceeded) NoteOutcome(TRunOutcome::Failed);
    return true;
  }

 private:
  const TSessionObjectFactory& sessions_;
};

}  // namespace

std::unique_ptr<TDBConvertCmdLineProcessor> NewVerifyProcessor(const TSessionObjectFactory& sessions) {
  return std::make_unique<TVerifyCmdLineProcessor>(sessions);
}

int VerifySession(TConvertSession& session, std::ostream& out, std::vector<TVerifyTableResult>* results) {
  return TVerifier(session, out, results).Run();
}

int RunVerifyCommand(int argc, char** argv) {
  return RunSubcommand(argc, argv, verifymsg::kUsage, verifymsg::kSessionRequired);
}

}  // namespace qm
