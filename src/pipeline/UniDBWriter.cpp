/*
 * Runs a load into a database table. TDBWriter hands field names, the description and source
 * sampling over to the table structure. TUniDBWriter expects this order of calls: BeforeWork, then
 * SetValue, SetNullValue or SetStoredValue and Write for each row, or TakeWriteResult when the
 * executor defers rows, then AfterWork. BeforeWork resets the counters, holds triggers as
 * HoldTriggers says, empties the table for a replace load and opens an array or one-by-one
 * executor. AfterWork closes the executor, which commits, and then lets the held triggers fire
 * again. The one Query runs the count, the trigger statements, the truncate or delete and the
 * executor's binding, so those statements run before the executor opens or after it closes.
 */
#include "pipeline/UniDBWriter.h"

#include "platform/Config.h"
#include "log/Log.h"
#include "platform/TextUtil.h"
#include "pipeline/Messages.h"
#include "access/UniConnection.h"

namespace qm {

TDBWriter::TDBWriter() : SqlCreator(std::make_unique<TSqlCreator>()) {}
TDBWriter::~TDBWriter() = default;

const std::vector<std::string>& TDBWriter::GetFieldNames() {
  // The names are read again from the structure on each call, because the executor keeps a pointer
  // to FieldNames (see OpenForRows). With no structure set, the previous contents are returned.
  if (TableStruct) FieldNames = TableStruct->GetFieldNames();
  return FieldNames;
}

std::string TDBWriter::GetDescription() { return pipemsg::kToTable + SqlCreator->GetQualifiedTableName(); }

bool TDBWriter::NeedsSourceSample() {
  if (!TableStruct) return false;
  for (const std::string& f : TableStruct->GetDateFormatFields())
    if (LowerCase(TableStruct->GetDateFormat(f)) == "auto detect") return true;
  return false;
}

// TableStruct is used here without a check. Callers follow NeedsSourceSample, which returns false
// when no structure is set.
void TDBWriter::ReadSourceSample(const TSampleRows& rows) { TableStruct->ReadSourceSample(rows); }

void TDBWriter::SetTableStruct(TTableStructView* structure) {
  TableStruct = structure;
  SqlCreator->SetTableStruct(structure);
}

std::string TDBWriter::GetLoadType() const { return TableStruct ? TableStruct->GetLoadType() : std::string(); }

// ---- TUniDBWriter

TUniDBWriter::TUniDBWriter() : Query(std::make_unique<TUniQuery>()) {}
TUniDBWriter::~TUniDBWriter() = default;

void TUniDBWriter::SetConnection(TUniConnection* connection) { Query->SetConnection(connection); }

void TUniDBWriter::BeforeWork() {
  // All counters are reset so that a writer used for a second run starts again from zero.
  RowCount = 0;
  committedRows_ = 0;
  notMatchedRows_ = 0;
  inEngineRows_ = 0;
  Refused = false;
  Executor.reset();
  Query->SetArraySize(1);
  if (GetFieldNames().empty()) throw Exception(pipemsg::kFieldNamesNotInit);
  CheckBeforeOpen();
  // A CheckBeforeOpen override can set Refused. Then no trigger is held and no executor is opened,
  // so any later SetValue or Write raises kWriterNotOpen.
  if (Refused) return;
  try {
    // A trigger held before a later one (or the opening) failed fires again.
    HoldTableTriggers();
    OpenForRows();
  } catch (...) {
    try {
      ReleaseTableTriggers();
    } catch (const std::exception& e) {
      GlobalLogger().Error(e.what());
    }
    throw;
  }
}

void TUniDBWriter::OpenForRows() {
  // The row count is noted before the table is emptied. Truncate is tried first; if it fails,
  // delete is used. Only the delete's error is raised, with its statement in front of the message.
  if (LowerCase(GetLoadType()) == pipemsg::kLoadReplace) {
    NoteRowsBeforeReplace();
    try {
      Query->SetSQL(SqlCreator->GetTruncateSql());
      Query->Execute();
    } catch (const std::exception&) {
      const std::string del = SqlCreator->GetDeleteSql();
      try {
        Query->SetSQL(del);
        Query->Execute();
      } catch (const std::exception& e) {
        throw Exception(del + "\r\n" + e.what());
      }
    }
  }
  AfterPrepareTable();
  ChooseWriteMethod();
  std::unique_ptr<TOneByOneExecutor> executor;
  // ChooseWriteMethod has just set WriteMethod. Only the "array" method reads the Overlap setting.
  if (WriteMethod == pipemsg::kArray) {
    auto array = std::make_unique<TArrayExecutor>();
    array->Overlap = ConfiguredOverlap(Settings());
    executor = std::move(array);
  } else
    executor = std::make_unique<TOneByOneExecutor>();
  executor->SetSqlCreator(SqlCreator.get());
  executor->SetFieldNames(&FieldNames);
  executor->SetDataSet(Query.get());
  // An upsert writes every row (it inserts what matches nothing); an update
  // leaves a row whose key matches no target row unwritten.
  executor->CountNotMatched = LowerCase(GetLoadType()) == pipemsg::kLoadUpdate;
  executor->Open();
  // Executor is set only after Open succeeds. A failed Open therefore leaves it null, and
  // AfterWork has nothing to close.
  Executor = std::move(executor);
}

void TUniDBWriter::NoteRowsBeforeReplace() {
  // When no OnNote is set, no count query runs. A failed count, including a result that std::stoll
  // cannot parse, becomes a note and does not stop the load.
  if (!OnNote) return;
  std::string note;
  try {
    Query->SetSQL("select count(*) from " + SqlCreator->GetQualifiedTableName());
    Query->Open();
    const std::string rows = Query->Fields(0).AsString();
    Query->Close();
    note = pipemsg::RowsBeforeReplace(SqlCreator->GetQualifiedTableName(), std::stoll(rows));
  } catch (const std::exception& e) {
    Query->Close();
    note = pipemsg::kCannotCountBeforeReplace + std::string(e.what());
  }
  OnNote(note);
}

bool TUniDBWriter::HoldsTrigger(const std::string& mode, const std::vector<std::string>& carried,
                                const std::string& name) {
  // kHoldAll holds every trigger. kHoldCarried holds only names that match CarriedTriggers,
  // ignoring case: mode "Carried" with {"TRG_A"} holds "trg_a". Any other mode holds none.
  if (mode == kHoldAll) return true;
  if (mode != kHoldCarried) return false;
  for (const auto& c : carried)
    if (SameText(c, name)) return true;
  return false;
}

void TUniDBWriter::HoldTableTriggers() {
  FiringTriggers.clear();
  HeldTriggers.clear();
  held_.clear();
  const TDBHelper& helper = SqlCreator->GetHelper();
  const std::string schema = TableStruct ? TableStruct->GetSchemaName() : std::string();
  const std::string table = TableStruct ? TableStruct->GetTableName() : std::string();
  // When there is no table name, or the helper gives no SQL, nothing is held and nothing is said
  // about firing triggers.
  const std::string sql = table.empty() ? std::string() : helper.GetTableTriggersSql(schema, table);
  if (sql.empty()) return;
  std::vector<std::pair<std::string, std::string>> triggers;
  try {
    Query->SetSQL(sql);
    Query->Open();
    while (!Query->Eof()) {
      triggers.emplace_back(Query->Fields(0).AsString(),
                            Query->Fields(1).IsNull() ? std::string() : Query->Fields(1).AsString());
      Query->Next();
    }
    Query->Close();
  } catch (const std::exception& e) {
    Query->Close();
    // Holding needs the list; without holding the load goes on, and the
    // log says that its triggers could not be named.
    const bool holding = HoldTriggers == kHoldAll || (HoldTriggers == kHoldCarried && !CarriedTriggers.empty());
    if (holding) throw Exception(pipemsg::TriggersUnknown(table, e.what()));
    GlobalLogger().Log(llWarn, pipemsg::TriggersUnknown(table, e.what()));
    return;
  }
  for (const auto& [name, create] : triggers) {
    if (!HoldsTrigger(HoldTriggers, CarriedTriggers, name)) {
      FiringTriggers.push_back(name);
      continue;
    }
    // Said with the statement that makes it again, before it is touched.
    if (OnNote) OnNote(pipemsg::TriggerHeld(table, name, create));
    Query->SetSQL(helper.GetHoldTriggerSql(schema, name));
    Query->Execute();
    // A trigger goes into held_ only after its hold statement succeeds. If a later hold fails,
    // held_ names exactly the triggers that BeforeWork's catch must release.
    held_.emplace_back(name, create);
    HeldTriggers.push_back(name);
  }
  if (!FiringTriggers.empty() && OnNote) OnNote(pipemsg::TriggersFire(table, JoinNames(FiringTriggers)));
}

void TUniDBWriter::ReleaseTableTriggers() {
  if (held_.empty()) return;
  const TDBHelper& helper = SqlCreator->GetHelper();
  const std::string schema = TableStruct ? TableStruct->GetSchemaName() : std::string();
  const std::string table = TableStruct ? TableStruct->GetTableName() : std::string();
  std::string failed;
  // Every held trigger is tried, even after one fails. The messages are joined with "; ".
  for (const auto& [name, create] : held_) {
    try {
      Query->SetSQL(helper.GetReleaseTriggerSql(schema, name, create));
      Query->Execute();
    } catch (const std::exception& e) {
      failed += (failed.empty() ? "" : "; ") + pipemsg::TriggerNotReleased(table, name, create, e.what());
    }
  }
  // held_ is cleared before raising, so a second call does nothing.
  held_.clear();
  if (!failed.empty()) throw Exception(failed);
}

void TUniDBWriter::AfterWork() {
  // If AfterWorkRows throws, this guard's destructor still releases the triggers and only logs a
  // release error, so the commit's error propagates. On success, done is set and the release runs
  // directly, so its error is raised.
  struct Release {
    TUniDBWriter& w;
    bool done = false;
    ~Release() {
      if (done) return;
      try {
        w.ReleaseTableTriggers();
      } catch (const std::exception& e) {
        GlobalLogger().Error(e.what());
      }
    }
  } release{*this};
  AfterWorkRows();
  release.done = true;
  ReleaseTableTriggers();
}

void TUniDBWriter::AfterWorkRows() {
  // Executor is moved out first, so it is null whatever happens next. GetCommittedRows and
  // GetNotMatchedRows then report the saved counts.
  std::unique_ptr<TDBWriteExecutor> executor = std::move(Executor);
  if (executor) {
    notMatchedRows_ = executor->NotMatchedRows();
    try {
      executor->Close();
    } catch (...) {
      committedRows_ = executor->CommittedRows();  // the final commit failed
      // A commit the database refused leaves its transaction open, holding
      // the target locked: the rows in it are lost either way.
      TUniConnection* conn = Query->Connection();
      try {
        if (conn && conn->Connected() && conn->InTransaction()) conn->Rollback();
      } catch (const std::exception& e) {
        // The commit's own error is the one raised; this one is logged.
        GlobalLogger().Error(std::string(pipemsg::kRollbackAfterCommitFailed) + e.what());
      }
      // On this path AfterClose is not called.
      throw;
    }
    committedRows_ = executor->CommittedRows();
  }
  // AfterClose runs even when no executor existed, as after a refused or failed BeforeWork.
  AfterClose();
}

void TUniDBWriter::SetValue(int i, std::string_view text) {
  if (!Executor) throw Exception(pipemsg::kWriterNotOpen);
  Executor->SetValue(RowCount, i, text);
}

void TUniDBWriter::SetNullValue(int i) {
  if (!Executor) throw Exception(pipemsg::kWriterNotOpen);
  Executor->SetNullValue(RowCount, i);
}

void TUniDBWriter::SetStoredValue(int i, const TStoredValue& v) {
  if (!Executor) throw Exception(pipemsg::kWriterNotOpen);
  Executor->SetStoredValue(RowCount, i, v);
}

void TUniDBWriter::Write() {
  if (!Executor) throw Exception(pipemsg::kWriterNotOpen);
  Executor->Write(RowCount);
  // A deferring executor advances RowCount only in TakeWriteResult, and only for rows that did not
  // fail. For example, three deferred rows with one failure add 2.
  if (!Executor->Defers()) ++RowCount;
}

bool TUniDBWriter::TakeWriteResult(TWriteResult& result, bool flush) {
  if (!Executor || !Executor->TakeResult(result, flush)) return false;
  if (!result.Failed) ++RowCount;
  return true;
}

void TUniDBWriter::DiscardWrites() {
  if (Executor) Executor->DiscardUntaken();
}

void TUniDBWriter::SetStopMargin(int64_t rows) {
  if (Executor) Executor->SetStopMargin(rows);
}

int64_t TUniDBWriter::GetCommittedRows() {
  // The count comes from the open executor, or else from the one last closed, plus the rows of an
  // in-engine copy.
  return (Executor ? Executor->CommittedRows() : committedRows_) + inEngineRows_;
}

void TUniDBWriter::TakeRecordLog(std::vector<std::string>& lines) {
  if (Executor) Executor->TakeRecordLog(lines);
}

const TAppConfig& TUniDBWriter::Settings() const {
  const TUniConnection* c = Query->Connection();
  return c && c->Kind() ? c->Kind()->Config() : DefaultAppConfig();
}

std::string TUniDBWriter::ConfiguredWriteMethod(const TAppConfig& config) {
  const std::string m = LowerCase(TrimView(config.Value(pipemsg::kWriteMethodSection, pipemsg::kWriteMethodKey, "")));
  // The value is trimmed and lower-cased. Anything other than kOneByOne, including a missing key,
  // chooses kArray.
  return m == pipemsg::kOneByOne ? pipemsg::kOneByOne : pipemsg::kArray;
}

bool TUniDBWriter::ConfiguredOverlap(const TAppConfig& config) {
  const std::string v = LowerCase(TrimView(config.Value(pipemsg::kWriteMethodSection, pipemsg::kOverlapKey, "")));
  // A missing or empty value leaves overlap on; only "0", "false", "no" or "off" turn it off.
  return !(v == "0" || v == "false" || v == "no" || v == "off");
}

}  // namespace qm
