#include "app/VerifyCommand.h"

#include <algorithm>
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
#include "pipeline/ValueChecksum.h"
#include "session/ConvertSession.h"
#include "session/ItemMapOptions.h"
#include "session/SessionObjectFactory.h"
#include "session/SessionSides.h"
#include "uni/UniQuery.h"
#include "verify/AffinityEngine.h"
#include "verify/DateText.h"
#include "verify/StoredCell.h"

namespace qm {
namespace {

// What one target table is compared with: the rows of one item, or of all
// the parts of a many-to-one session.
struct TExpected {
  int64_t Rows = 0;
  int64_t Refused = 0;  // source rows the conversion refuses
  std::string FirstRefusal;
  std::vector<TColumnChecksum> Columns;
  std::vector<std::string> BadFiles;
  void Reset(size_t columns) {
    *this = TExpected();
    Columns.assign(columns, TColumnChecksum());
  }
};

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

// One SQLite target table compared row by row with the source rows the
// run wrote into it: both read as stored, the source value put through the
// target column's affinity by SQLite itself, then compared exactly (storage
// class and value, bit for bit). A column whose date format the session
// chose compares the moment the source text names in that format with the
// target's date. Rows follow the target's rowid order, which is the order
// the run inserted them in.
class TSqliteTableCheck {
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
  void AddSource(TDataReader& reader, const TRejectedRows& rejected) {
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

  enum TResult { kSame, kDiffer, kOnlyRejected };
  // Reads the target rows left over; writes the report lines. kOnlyRejected:
  // every row the run wrote matches, but the run rejected some.
  TResult Finish(const std::string& table, const std::function<void(const std::string&)>& line,
              const TRejectedRows& rejected, const std::vector<std::string>& badFiles) {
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

class TVerifier {
 public:
  TVerifier(TConvertSession& session, std::ostream& out) : session_(session), out_(out) {}

  int Run() {
    // A target table that is missing is reported, never created.
    if (auto* nton = dynamic_cast<TNToNItemMapOptions*>(session_.ItemMapOptions))
      if (auto* columns = dynamic_cast<TTableItemMapDestColumnOptions*>(&nton->DestColumn()))
        columns->CreateTargetTable = [this](const std::string&, const std::string& target) -> std::string {
          missingTable_ = target;
          throw Exception(verifymsg::TargetTableMissing(target));
        };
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
  void Line(const std::string& text) { out_ << text << "\n"; }

  void Fail(const std::string& table, const std::string& reason) {
    Line(verifymsg::ItemFailed(table, reason));
    if (!counted_) ++tables_;
    ++differ_;
    partsOpen_ = false;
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
        }
        return;
      }
      item.Prepare();
      auto* writer = dynamic_cast<TUniDBWriter*>(item.DataWriter);
      if (!writer) {
        Fail(table, verifymsg::kWritesScript);
        return;
      }
      const bool first = !part || item.DestOptions->IsFirstPart || !partsOpen_;
      TUniConnection* targetConnection = writer->GetQuery().Connection();
      if (targetConnection && LowerAscii(targetConnection->ProviderName) == "sqlite") {
        if (first) {
          exact_ = std::make_unique<TSqliteTableCheck>(targetConnection, writer->GetSqlCreator());
          exactRejected_ = TRejectedRows();
          exactBadFiles_.clear();
        }
        partsOpen_ = part;
        ReadSourceExact(item);
        if (lastPart) {
          partsOpen_ = false;
          ++tables_;
          counted_ = true;
          const auto result = exact_->Finish(table, [this](const std::string& l) { Line(l); }, exactRejected_,
                                             exactBadFiles_);
          exact_.reset();
          if (result != TSqliteTableCheck::kSame) ++differ_;
          if (result == TSqliteTableCheck::kOnlyRejected) ++onlyRejected_;
        }
        return;
      }
      probe_.Start(writer->GetSqlCreator());
      if (first) expected_.Reset(static_cast<size_t>(probe_.FieldCount()));
      partsOpen_ = part;
      ReadSource(item);
      if (lastPart) Compare(table, *writer);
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
          GlobalLogger().Error(e.what());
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

  void ReadSource(TConvertItem& item) {
    WithOpenSource(item, [&](TDataReader& reader) { ReadSourceRows(reader); });
    if (std::string bad = ExistingBadFile(item); !bad.empty()) expected_.BadFiles.push_back(bad);
  }

  void ReadSourceRows(TDataReader& reader) {
    const int n = probe_.FieldCount();
    if (reader.GetFieldCount() != n)
      throw Exception("the source gives " + std::to_string(reader.GetFieldCount()) + " columns, the target takes " +
                      std::to_string(n));
    values_.resize(static_cast<size_t>(n));
    nulls_.resize(static_cast<size_t>(n));
    for (; reader.HasRecord(); reader.Next()) {
      ++expected_.Rows;
      bool refused = false;
      for (int i = 0; i < n && !refused; ++i) {
        try {
          const std::string_view v = reader.FilteredValue(i);
          const bool isNull = reader.IsNullValue(i);
          nulls_[static_cast<size_t>(i)] = !(isNull ? probe_.ConvertNull(i, values_[static_cast<size_t>(i)])
                                                    : probe_.Convert(i, v, values_[static_cast<size_t>(i)]));
        } catch (const std::exception& e) {
          // A value the writer would refuse: counted and reported as the
          // rows a copy rejects (the first reason is kept for the report).
          refused = true;
          if (expected_.Refused == 0) expected_.FirstRefusal = FirstLine(e.what());
        }
      }
      if (refused) {
        ++expected_.Refused;
        continue;
      }
      for (int i = 0; i < n; ++i) {
        TColumnChecksum& c = expected_.Columns[static_cast<size_t>(i)];
        if (nulls_[static_cast<size_t>(i)])
          c.AddNull();
        else
          c.AddValue(values_[static_cast<size_t>(i)]);
      }
    }
  }

  void ReadSourceExact(TConvertItem& item) {
    TRejectedRows rejected;
    WithOpenSource(item, [&](TDataReader& reader) {
      if (std::string bad = ExistingBadFile(item); !bad.empty()) {
        rejected.Read(TBadFileCreator::ReasonsFileNameFor(bad));
        exactBadFiles_.push_back(bad);
      }
      exact_->AddSource(reader, rejected);
    });
    if (exactRejected_.FirstReason.empty()) exactRejected_.FirstReason = rejected.FirstReason;
    exactRejected_.Rows.insert(rejected.Rows.begin(), rejected.Rows.end());
  }

  // The last line of a message (the writer's text begins with its context).
  static std::string FirstLine(const std::string& message) {
    const size_t end = message.find_last_of("\r\n");
    return end == std::string::npos ? message : message.substr(end + 1);
  }

  void Compare(const std::string& table, TUniDBWriter& writer) {
    partsOpen_ = false;
    ++tables_;
    counted_ = true;
    TSqlCreator& creator = writer.GetSqlCreator();
    const std::vector<std::string> fields = creator.GetFieldNames();
    const int n = static_cast<int>(fields.size());
    std::vector<TColumnChecksum> actual(static_cast<size_t>(n));
    int64_t rows = 0;
    {
      TUniQuery q(writer.GetQuery().Connection());
      const std::string sql =
          "select " + creator.GetHelper().QuoteNames(fields) + " from " + creator.GetQualifiedTableName();
      q.SetSQL(sql);
      try {
        q.Open();
      } catch (const std::exception& e) {
        throw Exception(sql + ": " + e.what());
      }
      std::vector<TUniField*> f;
      for (int i = 0; i < n; ++i) f.push_back(&q.Fields(i));
      std::string canonical;
      for (; !q.Eof(); q.Next()) {
        ++rows;
        for (int i = 0; i < n; ++i) {
          TUniField& field = *f[static_cast<size_t>(i)];
          const bool isNull = field.IsNull();
          if (probe_.ReadBack(i, isNull, isNull ? std::string_view() : field.AsText(),
                              isNull ? std::string_view() : field.AsBytes(), canonical))
            actual[static_cast<size_t>(i)].AddValue(canonical);
          else
            actual[static_cast<size_t>(i)].AddNull();
        }
      }
      q.Close();
    }
    bool same = true;
    if (rows != expected_.Rows) {
      same = false;
      Line(verifymsg::RowCountsDiffer(table, expected_.Rows, rows));
    }
    if (expected_.Refused > 0) Line(verifymsg::RowsRefused(table, expected_.Refused, expected_.FirstRefusal));
    if (rows != expected_.Rows)
      for (const auto& bad : expected_.BadFiles) Line(verifymsg::BadFileHolds(table, bad));
    int compared = 0;
    if (rows != expected_.Rows - expected_.Refused) {
      same = false;
      Line(verifymsg::ColumnsNotCompared(table));
    } else {
      for (int i = 0; i < n; ++i) {
        const TColumnChecksum& e = expected_.Columns[static_cast<size_t>(i)];
        const TColumnChecksum& a = actual[static_cast<size_t>(i)];
        if (probe_.DateLeftToServer(i)) {
          Line(verifymsg::DateColumnNotCompared(table, fields[static_cast<size_t>(i)]));
          continue;
        }
        ++compared;
        if (e == a) continue;
        same = false;
        Line(e.Nulls == a.Nulls ? verifymsg::ColumnDiffers(table, fields[static_cast<size_t>(i)])
                                : verifymsg::ColumnNullsDiffer(table, fields[static_cast<size_t>(i)], e.Nulls, a.Nulls));
      }
    }
    if (same)
      Line(verifymsg::ItemMatches(table, rows, compared));
    else
      ++differ_;
  }

  TConvertSession& session_;
  std::ostream& out_;
  TConversionProbe probe_;
  std::unique_ptr<TSqliteTableCheck> exact_;  // the SQLite target table being compared
  TRejectedRows exactRejected_;
  std::vector<std::string> exactBadFiles_;
  TExpected expected_;
  bool partsOpen_ = false;  // parts of a many-to-one table are being summed
  bool counted_ = false;    // the current item's table is counted
  bool skipParts_ = false;  // the later parts of a table whose part failed
  std::string missingTable_;  // the current item's target table is missing
  int tables_ = 0;
  int differ_ = 0;
  int onlyRejected_ = 0;  // tables whose only difference is rows the run rejected
  std::vector<std::string> values_;
  std::vector<char> nulls_;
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
    struct SidesGuard {
      ~SidesGuard() { SetSessionSides({}); }
    } sidesGuard;
    SetSessionSides({SourceDBFactory, SourceConvertFactory, DestDBFactory, DestConvertFactory, false});
    std::unique_ptr<TConvertSession> session = sessions_.OpenSession(SessionFile);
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

int VerifySession(TConvertSession& session, std::ostream& out) { return TVerifier(session, out).Run(); }

int RunVerifyCommand(int argc, char** argv) {
  return RunSubcommand(argc, argv, verifymsg::kUsage, verifymsg::kSessionRequired);
}

}  // namespace qm
