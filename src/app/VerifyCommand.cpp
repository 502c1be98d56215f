#include "app/VerifyCommand.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/CheckVerifyMessages.h"
#include "app/CmdLineMessages.h"
#include "app/CmdLineProcessor.h"
#include "app/CmdLineSessions.h"
#include "app/Quernmill.h"
#include "engine/ConvertItem.h"
#include "log/Exception.h"
#include "pipeline/BadFileCreator.h"
#include "pipeline/DataReader.h"
#include "pipeline/SqlCreator.h"
#include "pipeline/UniDBWriter.h"
#include "pipeline/ValueChecksum.h"
#include "session/ConvertSession.h"
#include "session/ItemMapOptions.h"
#include "session/SessionObjectFactory.h"
#include "session/SessionSides.h"
#include "uni/UniQuery.h"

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
    return differ_ == 0 && tables_ > 0 ? kExitSucceeded : kExitFailed;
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

  void ReadSource(TConvertItem& item) {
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
    const std::string& bad = item.BadFileCreator().GetFileName();
    if (!bad.empty() && std::filesystem::exists(bad)) expected_.BadFiles.push_back(bad);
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
  TExpected expected_;
  bool partsOpen_ = false;  // parts of a many-to-one table are being summed
  bool counted_ = false;    // the current item's table is counted
  bool skipParts_ = false;  // the later parts of a table whose part failed
  std::string missingTable_;  // the current item's target table is missing
  int tables_ = 0;
  int differ_ = 0;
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
