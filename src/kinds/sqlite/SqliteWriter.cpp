#include "kinds/sqlite/SqliteWriter.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "log/Log.h"
#include "platform/Config.h"
#include "platform/TextUtil.h"
#include "pipeline/Messages.h"
#include "pipeline/UniDBReader.h"
#include "access/UniConnection.h"
#include "access/UniQuery.h"

namespace qm {

namespace {

// "file:" URI of path, opened read-only: every byte outside the unreserved
// set and "/" is percent-encoded, so no name can add URI parameters.
std::string ReadOnlyUri(const std::string& path) {
  const auto plain = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
  };
  return "file:" + PercentEncoded(path, plain) + "?mode=ro";
}

bool IsSqlite(const TUniConnection* c) { return c && c->Connected() && LowerCase(c->ProviderName) == "sqlite"; }

class TSqliteInEngineCopy : public TInEngineCopy {
 public:
  struct TPlan {
    TUniConnection* Target = nullptr;
    std::string SourceFile;
    std::string SourceTable;    // as named in the source
    std::vector<std::string> SourceColumns;
    std::string TargetTable;    // qualified and quoted
    std::string TargetName;     // the bare name (sqlite_sequence)
    std::vector<std::string> TargetColumns;  // bare, in source column order
    std::function<std::string(const std::string&)> Quote;
    int64_t BlockRows = TSqliteWriter::kInEngineBlockRows;
    int64_t WholeTableBytes = TSqliteWriter::kInEngineWholeTableBytes;
    int64_t* Committed = nullptr;  // the writer's count of committed rows
  };

  explicit TSqliteInEngineCopy(TPlan plan) : plan_(std::move(plan)), query_(plan_.Target) {}
  ~TSqliteInEngineCopy() override {
    if (attached_) Finish();
  }

  // Attaches the source and checks that the copy can run: the source is an
  // ordinary table with rowids, the target holds no rows. False (with the
  // reason in Reason) when it cannot; the source is then detached again.
  bool Start() {
    TUniConnection& c = *plan_.Target;
    if (c.InTransaction()) c.Commit();  // the writer's transaction holds nothing yet
    query_.SetSQL("ATTACH DATABASE :file AS " + std::string(pipemsg::kInEngineSourceSchema));
    query_.ParamByName("file").SetAsString(ReadOnlyUri(plan_.SourceFile));
    try {
      query_.Execute();
    } catch (const std::exception& e) {
      // No error of the run: the table goes row by row, and the item's log
      // says why (InEngineCopyFrom writes Reason as its note).
      Reason = e.what();
      RestartWriterTransaction();
      return false;
    }
    attached_ = true;
    try {
      return Probe();
    } catch (const std::exception& e) {
      query_.Close();
      return Refuse(e.what());
    }
  }

  TBlock CopyBlock() override {
    TUniConnection& c = *plan_.Target;
    Rows = 0;
    if (done_) return TBlock::Done;
    stopped_ = false;
    if (bulkJournal_) c.SetBulkWrite(true);
    struct TBulk {
      TUniConnection& c;
      bool on;
      ~TBulk() {
        if (on && !c.InTransaction()) c.SetBulkWrite(false);
      }
    } bulkScope{c, bulkJournal_};
    c.StartTransaction();
    int64_t hi = 0, count = 0;
    WatchStop(true);
    try {
      if (whole_) {
        insert_.Execute();
        count = insert_.RowsAffected();
        done_ = true;
      } else {
        bounds_.ParamByName("lo").SetAsInteger(lo_);
        bounds_.ParamByName("n").SetAsInteger(plan_.BlockRows);
        bounds_.Open();
        count = bounds_.Fields(1).AsInteger();
        if (count > 0) hi = bounds_.Fields(0).AsInteger();
        bounds_.Close();
        if (count > 0) {
          insert_.ParamByName("lo").SetAsInteger(lo_);
          insert_.ParamByName("hi").SetAsInteger(hi);
          insert_.Execute();
        }
      }
      // A commit can fail as a statement does (a full disk takes the pages
      // only now): it is part of the block.
      if (count > 0) c.Commit();
      WatchStop(false);
    } catch (const std::exception& e) {
      WatchStop(false);
      bounds_.Close();
      RollBack();
      done_ = false;
      if (stopped_) return TBlock::Stopped;
      // A lock another connection held beyond the timeout ends the item as
      // it does row by row (waiting again would only wait again).
      if (dynamic_cast<const EUniBusy*>(&e)) throw;
      // Anything else (a row the target refuses, a damaged source page, a
      // full disk): the rows go one by one, where each failure is reported
      // and the rows before it are committed and counted as always.
      Reason = e.what();
      Undo();
      return TBlock::Refused;
    }
    if (count == 0) {
      c.Rollback();
      done_ = true;
      return TBlock::Done;
    }
    if (!whole_) {
      if (hi == std::numeric_limits<int64_t>::max())
        done_ = true;
      else
        lo_ = hi + 1;
    }
    Rows = count;
    *plan_.Committed += count;
    return TBlock::Copied;
  }

  void Finish() override {
    bounds_.SetConnection(nullptr);
    insert_.SetConnection(nullptr);
    TUniConnection& c = *plan_.Target;
    if (attached_) {
      attached_ = false;
      if (c.InTransaction()) c.Rollback();
      c.ExecSQL("DETACH DATABASE " + std::string(pipemsg::kInEngineSourceSchema));
    }
    RestartWriterTransaction();
  }

 private:
  bool Probe() {
    const std::string schema = std::string("'") + pipemsg::kInEngineSourceSchema + "'";
    // An ordinary table (not a view, a virtual or a shadow table), with rowids.
    query_.SetSQL("SELECT type, wr FROM pragma_table_list WHERE schema = " + schema + " AND name = :t");
    query_.ParamByName("t").SetAsString(plan_.SourceTable);
    query_.Open();
    const bool ordinary = !query_.Eof() && query_.Fields(0).AsString() == "table" && query_.Fields(1).AsInteger() == 0;
    query_.Close();
    if (!ordinary) return Refuse("the source is not an ordinary table with rowids");
    const std::vector<std::string> sourceColumns = Columns(schema, plan_.SourceTable);
    // A name for the rowid that no column of the source takes.
    for (const char* candidate : {"_rowid_", "rowid", "oid"}) {
      bool taken = false;
      for (const std::string& name : sourceColumns) taken = taken || LowerCase(name) == candidate;
      if (!taken) {
        rowid_ = candidate;
        break;
      }
    }
    if (rowid_.empty()) return Refuse("the source's columns take every name of its rowid");
    query_.SetSQL("SELECT 1 FROM " + plan_.TargetTable + " LIMIT 1");
    query_.Open();
    const bool empty = query_.Eof();
    query_.Close();
    if (!empty) return Refuse("the target table holds rows");
    query_.SetSQL("SELECT count(*) FROM sqlite_schema WHERE name = 'sqlite_sequence'");
    query_.Open();
    hasSequence_ = query_.Fields(0).AsInteger() > 0;
    query_.Close();
    if (hasSequence_) {
      query_.SetSQL("SELECT seq FROM sqlite_sequence WHERE name = :t");
      query_.ParamByName("t").SetAsString(plan_.TargetName);
      query_.Open();
      if (!query_.Eof()) sequence_ = query_.Fields(0).AsString();
      query_.Close();
    }
    // A source file small enough is copied in one statement (one block).
    query_.SetSQL("SELECT page_count * page_size FROM " + std::string(pipemsg::kInEngineSourceSchema) +
                  ".pragma_page_count, " + pipemsg::kInEngineSourceSchema + ".pragma_page_size");
    query_.Open();
    whole_ = query_.Fields(0).AsInteger() <= plan_.WholeTableBytes;
    query_.Close();
    bulkJournal_ = false;
    if (whole_) {
      query_.SetSQL("SELECT coalesce(max(" + rowid_ + "), 0) FROM " + std::string(pipemsg::kInEngineSourceSchema) + "." +
                    plan_.Quote(plan_.SourceTable));
      query_.Open();
      bulkJournal_ = query_.Fields(0).AsInteger() >= TSqliteWriter::kInEngineBulkJournalRows;
      query_.Close();
    }
    const std::string from = " FROM " + std::string(pipemsg::kInEngineSourceSchema) + "." + plan_.Quote(plan_.SourceTable);
    std::string sourceList, targetList;
    for (size_t i = 0; i < plan_.SourceColumns.size(); ++i) {
      if (i) {
        sourceList += ",";
        targetList += ",";
      }
      sourceList += plan_.Quote(plan_.SourceColumns[i]);
      targetList += plan_.Quote(plan_.TargetColumns[i]);
    }
    insert_.SetConnection(plan_.Target);
    if (whole_) {
      // Every column of both tables, in the same order: SQLite then moves
      // each record as it is stored, without taking it apart.
      const bool same = SameNames(sourceColumns, plan_.SourceColumns) &&
                        SameNames(Columns("'main'", plan_.TargetName), plan_.TargetColumns);
      insert_.SetSQL(same ? "INSERT INTO " + plan_.TargetTable + " SELECT *" + from
                          : "INSERT INTO " + plan_.TargetTable + " (" + targetList + ") SELECT " + sourceList + from);
    } else {
      bounds_.SetConnection(plan_.Target);
      bounds_.SetSQL("SELECT max(r), count(*) FROM (SELECT " + rowid_ + " AS r" + from + " WHERE " + rowid_ +
                     " >= :lo ORDER BY " + rowid_ + " LIMIT :n)");
      insert_.SetSQL("INSERT INTO " + plan_.TargetTable + " (" + targetList + ") SELECT " + sourceList + from +
                     " WHERE " + rowid_ + " >= :lo AND " + rowid_ + " <= :hi ORDER BY " + rowid_);
    }
    GlobalLogger().Debug(insert_.SQL());
    return true;
  }

  // The columns of table in schema (quoted), hidden ones included: a table
  // with a hidden or generated column is never copied with "*".
  std::vector<std::string> Columns(const std::string& schema, const std::string& table) {
    std::vector<std::string> names;
    query_.SetSQL("SELECT name, hidden FROM pragma_table_xinfo(:t, " + schema + ")");
    query_.ParamByName("t").SetAsString(table);
    for (query_.Open(); !query_.Eof(); query_.Next())
      names.push_back(query_.Fields(1).AsInteger() == 0 ? query_.Fields(0).AsString() : std::string());
    query_.Close();
    return names;
  }

  static bool SameNames(const std::vector<std::string>& table, const std::vector<std::string>& written) {
    if (table.size() != written.size()) return false;
    for (size_t i = 0; i < table.size(); ++i)
      if (table[i].empty() || LowerCase(table[i]) != LowerCase(written[i])) return false;
    return true;
  }

  // While a block runs, StopRequested is asked every tenth of a second or
  // so; true interrupts the block's statement.
  void WatchStop(bool on) {
    if (!StopRequested) return;
    if (!on) {
      plan_.Target->SetProgressHandler({});
      return;
    }
    auto last = std::chrono::steady_clock::now();
    plan_.Target->SetProgressHandler([this, last]() mutable {
      const auto now = std::chrono::steady_clock::now();
      if (now - last < std::chrono::milliseconds(100)) return false;
      last = now;
      if (StopRequested()) stopped_ = true;
      return stopped_;
    });
  }

  bool Refuse(const std::string& reason) {
    Reason = reason;
    Finish();
    return false;
  }

  // The writer's executor works inside a transaction of its own.
  void RestartWriterTransaction() {
    TUniConnection& c = *plan_.Target;
    if (c.Connected() && !c.InTransaction()) c.StartTransaction();
  }

  void RollBack() {
    TUniConnection& c = *plan_.Target;
    if (c.Connected() && c.InTransaction()) c.Rollback();
  }

  // Takes back every committed block: the target held no rows before the
  // copy, and its AUTOINCREMENT counter goes back to where it stood.
  void Undo() {
    if (*plan_.Committed == 0) return;  // the rolled-back block took its own changes back
    TUniConnection& c = *plan_.Target;
    c.StartTransaction();
    c.ExecSQL("DELETE FROM " + plan_.TargetTable);
    if (hasSequence_) {
      query_.SetSQL(sequence_.empty() ? "DELETE FROM sqlite_sequence WHERE name = :t"
                                      : "UPDATE sqlite_sequence SET seq = :seq WHERE name = :t");
      query_.ParamByName("t").SetAsString(plan_.TargetName);
      if (!sequence_.empty()) query_.ParamByName("seq").SetAsInteger(std::stoll(sequence_));
      query_.Execute();
    }
    c.Commit();
    *plan_.Committed = 0;
    lo_ = std::numeric_limits<int64_t>::min();
    done_ = false;
  }

  TPlan plan_;
  TUniQuery query_, bounds_, insert_;
  bool attached_ = false;
  bool whole_ = false;    // one statement copies the whole table
  bool bulkJournal_ = false;  // ... with the rollback journal (a large table)
  bool stopped_ = false;  // StopRequested ended the running block
  bool hasSequence_ = false;
  std::string sequence_;  // the target's AUTOINCREMENT counter before the copy; empty: none
  std::string rowid_;
  int64_t lo_ = std::numeric_limits<int64_t>::min();  // the first rowid of the next block, at least
  bool done_ = false;  // no rows are left to copy
};

}  // namespace

void TSqliteWriter::ChooseWriteMethod() { WriteMethod = ConfiguredWriteMethod(Settings()); }

std::unique_ptr<TInEngineCopy> TSqliteWriter::InEngineCopyFrom(TDataReader& reader) {
  if (!Executor || Refused) return nullptr;
  const TAppConfig& config = Settings();
  if (TrimView(config.Value(pipemsg::kWriteMethodSection, pipemsg::kInEngineCopyKey, "1")) == "0") return nullptr;
  auto* source = dynamic_cast<TUniDBReader*>(&reader);
  if (!source || source->SourceType != pipemsg::kSourceTypeTable) return nullptr;
  if (!source->SchemaName.empty() && LowerCase(source->SchemaName) != "main") return nullptr;
  TUniConnection* from = source->GetQuery() ? source->GetQuery()->Connection() : nullptr;
  TUniConnection* to = Query->Connection();
  if (!IsSqlite(from) || !IsSqlite(to) || from == to || from->Database.empty()) return nullptr;
  // An encrypted source cannot be attached by name alone.
  if (!from->Password.empty() || !from->SpecificOptions.Value("EncryptionKey").empty()) return nullptr;
  const std::string load = LowerCase(GetLoadType());
  if (load != pipemsg::kLoadAppend && load != pipemsg::kLoadReplace && !load.empty()) return nullptr;
  const int n = SqlCreator->FieldCount();
  if (n == 0 || n != reader.GetFieldCount()) return nullptr;
  // Every value travels as stored: no format, no NULL token, a plain bind.
  for (int i = 0; i < n; ++i)
    if (SqlCreator->DateFormatChosen(i) || SqlCreator->HasNullIf(i) ||
        SqlCreator->GetValueExpr(i) != ":" + SqlCreator->GetParamName(i))
      return nullptr;

  TSqliteInEngineCopy::TPlan plan;
  plan.Target = to;
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::absolute(from->Database, ec);
  if (ec) return nullptr;
  plan.SourceFile = file.string();
  plan.SourceTable = source->TableName;
  TDBHelper& helper = SqlCreator->GetHelper();
  plan.Quote = [&helper](const std::string& name) { return helper.QuoteName(name); };
  for (int i = 0; i < n; ++i) {
    plan.SourceColumns.push_back(reader.GetFieldName(i));
    plan.TargetColumns.push_back(SqlCreator->GetFieldNames()[static_cast<size_t>(i)]);
  }
  plan.TargetTable = SqlCreator->GetQualifiedTableName();
  plan.TargetName = TableStruct ? TableStruct->GetTableName() : std::string();
  auto setting = [&config](const char* key, int64_t fallback) {
    const std::string stored = config.Value(pipemsg::kWriteMethodSection, key, "");
    const std::string_view text = TrimView(stored);
    int64_t value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && value >= 0 ? value : fallback;
  };
  plan.WholeTableBytes = setting(pipemsg::kInEngineWholeTableBytesKey, kInEngineWholeTableBytes);
  plan.BlockRows = std::max<int64_t>(1, setting(pipemsg::kInEngineBlockRowsKey, kInEngineBlockRows));
  plan.Committed = &inEngineRows_;
  inEngineRows_ = 0;
  auto copy = std::make_unique<TSqliteInEngineCopy>(std::move(plan));
  if (!copy->Start()) {
    const std::string note = pipemsg::InEngineCopyNotUsed(copy->Reason);
    if (OnNote)
      OnNote(note);
    else
      GlobalLogger().Info(note);
    return nullptr;
  }
  return copy;
}

}  // namespace qm
