#include "pipeline/WriteExecutor.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <charconv>
#include <cmath>
#include <utility>

#include "log/Log.h"
#include "parse/NumberFormatParser.h"
#include "platform/TextUtil.h"
#include "base/DBKind.h"
#include "pipeline/Messages.h"
#include "access/Messages.h"
#include "access/UniConnection.h"

namespace qm {

namespace {

// Every line of a statement followed by CR LF.
std::string StatementLines(std::string_view sql) {
  std::string out;
  size_t i = 0;
  while (i < sql.size()) {
    size_t e = i;
    while (e < sql.size() && sql[e] != '\r' && sql[e] != '\n') ++e;
    out.append(sql.substr(i, e - i));
    out += "\r\n";
    if (e < sql.size() && sql[e] == '\r' && e + 1 < sql.size() && sql[e + 1] == '\n') ++e;
    i = e + 1;
  }
  return out;
}

bool ReadBoolOption(const std::string& text) {
  const std::string t = LowerCase(TrimView(text));
  if (t == "true") return true;
  if (t == "false" || t.empty()) return false;
  int64_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size() && v != 0;
}

// Error texts by which a provider reports a lost session.
const char* const kLostConnectionCodes[] = {"ORA-00028", "ORA-01012", "ORA-02396", "ORA-03113", "ORA-03114",
                                            "ORA-03135", "ORA-12152", "ORA-12537", "ORA-12547", "ORA-12571",
                                            "ORA-25408"};

}  // namespace

bool ReadBooleanText(std::string_view text) {
  const std::string_view t = TrimView(text);
  static const char* const kTrue[] = {"true", "y", "yes", "\xE6\x98\xAF"};
  static const char* const kFalse[] = {"false", "n", "no", "\xE5\x90\xA6"};
  for (const char* w : kTrue)
    if (SameText(t, w)) return true;
  for (const char* w : kFalse)
    if (SameText(t, w)) return false;
  if (IsPlainNumber(t, true)) {
    // Non-zero when a digit before the exponent is.
    for (char c : t) {
      if (c == 'e' || c == 'E') break;
      if (c >= '1' && c <= '9') return true;
    }
    return false;
  }
  throw Exception("'" + std::string(text) + pipemsg::kNotABoolean);
}

void TDBWriteExecutor::SetDataSet(TUniQuery* query) {
  DataSet = query;
  TUniConnection* c = query ? query->Connection() : nullptr;
  Helper = c ? NewDBHelperFor(c) : nullptr;
}

TOneByOneExecutor::TBindGroup TOneByOneExecutor::GroupOfKind(TFieldType k) {
  switch (k) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftShortint:
    case TFieldType::ftByte:
    case TFieldType::ftLongWord:
      return TBindGroup::Integer;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
    case TFieldType::ftLargeint:
    case TFieldType::ftExtended:
    case TFieldType::ftSingle:
      return TBindGroup::Float;
    case TFieldType::ftBoolean:
      return TBindGroup::Boolean;
    case TFieldType::ftVarBytes:
      return TBindGroup::VarBytes;
    default:
      if (IsDateTimeKind(k)) return TBindGroup::Date;
      if (IsTextLobKind(k)) return TBindGroup::TextLob;
      if (IsBinaryLobKind(k)) return TBindGroup::BinaryLob;
      return TBindGroup::Text;
  }
}

TUniConnection* TOneByOneExecutor::Connection() const { return DataSet->Connection(); }

void TOneByOneExecutor::Open() {
  if (!DataSet || !DataSet->Connection() || !Helper) throw Exception(uni_msg::kNotConnected);
  TUniConnection& conn = *Connection();
  RowDateText.clear();
  Kind = FindKind(conn.ProviderName);
  CommitCount = Helper->GetCommitCount();
  if (CommitCount < 1) CommitCount = 1;
  UseUnicode = ReadBoolOption(conn.SpecificOptions.Value("UseUnicode"));
  useTransactions_ = Helper->UseTransactions();
  committedRows_ = 0;
  broken_ = false;
  brokenBusy_ = false;
  written_ = committed_ = 0;
  notMatched_ = 0;
  brokenMessage_.clear();
  if (useTransactions_ && conn.InTransaction()) {
    GlobalLogger().Info(pipemsg::kStrayTransaction);
    conn.Rollback();
  }
  if (DataSet->Prepared()) DataSet->Unprepare();
  DataSet->AutoPrepare = false;
  const std::string sql = SqlCreator->GetStatementSql();
  DataSet->SetArraySize(ArrayCapacity());
  DataSet->SetSQL(sql);
  statementText_ = StatementLines(sql);
  try {
    // Large-object values are bound per execution by the data-access layer,
    // so the statement is prepared once even when the table has them.
    DataSet->Prepare();
    if (useTransactions_) conn.StartTransaction();
    const int n = SqlCreator->FieldCount();
    Params.assign(static_cast<size_t>(n), nullptr);
    Kinds.assign(static_cast<size_t>(n), TFieldType::ftUnknown);
    Groups.assign(static_cast<size_t>(n), TBindGroup::Text);
    Exact.assign(static_cast<size_t>(n), 0);
    BinaryDouble.assign(static_cast<size_t>(n), 0);
    const bool inProcess = Kind && Kind->HasFeature(KindFeature::InProcess);
    for (int i = 0; i < n; ++i) {
      TUniParam& p = DataSet->ParamByName(SqlCreator->GetParamName(i));
      const TFieldType k = SqlCreator->GetFieldKind(i);
      Params[static_cast<size_t>(i)] = &p;
      Kinds[static_cast<size_t>(i)] = k;
      const TBindGroup g = GroupOfKind(k);
      Groups[static_cast<size_t>(i)] = g;
      p.DataType = k == TFieldType::ftUnknown ? TFieldType::ftString : k;
      if (g == TBindGroup::TextLob && k == TFieldType::ftOraClob && UseUnicode) p.DataType = TFieldType::ftWideMemo;
      p.ParamType = ptInput;
      p.National = Helper->IsNationalTextType(SqlCreator->GetColumnType(i));
      Exact[static_cast<size_t>(i)] = inProcess && !SqlCreator->DateFormatChosen(i);
      const std::string type = UpperCase(SqlCreator->GetColumnType(i));
      BinaryDouble[static_cast<size_t>(i)] =
          type.find("BINARY_DOUBLE") != std::string::npos || type.find("BINARY_FLOAT") != std::string::npos;
    }
  } catch (const std::exception& e) {
    throw Exception(statementText_ + "\r\n" + e.what());
  }
}

void TOneByOneExecutor::Close() {
  RowDateText.clear();
  TUniConnection* conn = DataSet ? Connection() : nullptr;
  if (useTransactions_ && conn && conn->Connected() && conn->InTransaction()) {
    conn->Commit();
    committed_ = Successes();
  }
  if (DataSet && DataSet->Prepared()) DataSet->Unprepare();
  if (DataSet) DataSet->SetArraySize(1);
}

void TOneByOneExecutor::SetValue(int row, int i, std::string_view text) {
  try {
    Bind(row, i, text);
  } catch (const std::exception& e) {
    ValueFailed(i, text, e);
  }
}

void TOneByOneExecutor::SetStoredValue(int row, int i, const TStoredValue& v) {
  if (v.Kind == TStoredKind::Null) {
    SetNullValue(row, i);
    return;
  }
  try {
    BindStored(row, i, v);
  } catch (const std::exception& e) {
    ValueFailed(i, v.Text, e);
  }
}

void TOneByOneExecutor::BindStored(int row, int i, const TStoredValue& v) {
  const size_t fi = static_cast<size_t>(i);
  TUniParam& p = *Params.at(fi);
  TUniValue& value = p.Value(slot_);
  if (SqlCreator->HasNullIf(i) && SqlCreator->IsNullValue(i, v.Text)) {
    value.SetNull();
    return;
  }
  if (Exact[fi]) {
    switch (v.Kind) {
      case TStoredKind::Integer: value.SetInteger(v.Integer); return;
      case TStoredKind::Float: value.SetFloat(v.Float); return;
      case TStoredKind::Blob: value.SetBytes(v.Bytes); return;
      default: value.SetText(v.Text); return;
    }
  }
  switch (Groups[fi]) {
    case TBindGroup::Integer:
    case TBindGroup::Float:
      if (v.Kind == TStoredKind::Integer) {
        value.SetInteger(v.Integer);
        return;
      }
      if (v.Kind == TStoredKind::Float) {
        BindDouble(value, fi, v.Float, v.Text);
        return;
      }
      if (v.Kind == TStoredKind::Blob) throw Exception(pipemsg::kBinaryNotANumber);
      break;
    case TBindGroup::Boolean:
      if (v.Kind == TStoredKind::Integer || v.Kind == TStoredKind::Float) {
        value.SetBoolean(v.Kind == TStoredKind::Integer ? v.Integer != 0 : v.Float != 0);
        return;
      }
      break;
    case TBindGroup::VarBytes:
      if (v.Kind == TStoredKind::Blob) {
        value.SetBytes(v.Bytes);
        return;
      }
      break;
    case TBindGroup::BinaryLob:
      if (v.Kind == TStoredKind::Blob && !IsTextLobFieldType(Kinds[fi])) {
        if (p.DataType != Kinds[fi]) p.DataType = Kinds[fi];
        value.SetBytes(v.Bytes);
        return;
      }
      break;
    default:
      break;
  }
  Bind(row, i, v.Text);
}

void TOneByOneExecutor::BindDouble(TUniValue& value, size_t i, double d, std::string_view text) {
  const double a = std::fabs(d);
  if (!BinaryDouble[i] && (!std::isfinite(d) || a >= 1e126 || (a != 0 && a < 1e-130)))
    throw Exception("'" + std::string(text) + pipemsg::kBeyondNumberRange);
  if (Groups[i] == TBindGroup::Integer && std::isfinite(d)) {
    if (d != std::trunc(d)) throw Exception("'" + std::string(text) + pipemsg::kNotWhole);
    if (a < 9.2e18) {
      value.SetInteger(static_cast<int64_t>(d));
      return;
    }
  }
  value.SetFloat(d);
}

void TOneByOneExecutor::ValueFailed(int i, std::string_view text, const std::exception& e) const {
  const size_t fi = static_cast<size_t>(i);
  const std::string& column = SqlCreator->GetFieldNames()[fi];
  const char* what = "";
  switch (fi < Groups.size() ? Groups[fi] : TBindGroup::Text) {
    case TBindGroup::Integer: what = pipemsg::kWholeNumberWord; break;
    case TBindGroup::Float: what = pipemsg::kNumberWord; break;
    case TBindGroup::Boolean: what = pipemsg::kBooleanWord; break;
    case TBindGroup::Date: what = pipemsg::kDateWord; break;
    default: break;
  }
  // A number refused for a reason of its own says that reason.
  const std::string_view inner = e.what();
  if (inner.find(pipemsg::kBeyondNumberRange) != std::string_view::npos ||
      inner.find(pipemsg::kNotInColumnShape) != std::string_view::npos ||
      inner.find(pipemsg::kBinaryNotANumber) != std::string_view::npos)
    what = "";
  throw EValueError(std::string(pipemsg::kSetValueError) + column + "\r\n" + e.what(),
                    pipemsg::PlainValueError(what, TrimView(text), column, e.what()));
}

void TOneByOneExecutor::SetNullValue(int row, int i) {
  SetValue(row, i, std::string_view());
  Params[static_cast<size_t>(i)]->Value(slot_).SetNull();
}

void TOneByOneExecutor::Bind(int row, int i, std::string_view text) {
  const size_t fi = static_cast<size_t>(i);
  TUniParam& p = *Params.at(fi);
  TUniValue& v = p.Value(slot_);
  const TFieldType kind = Kinds[fi];
  const TBindGroup group = Groups[fi];
  v.SetNull();
  // Only the field's own NULLIF text stands for NULL.
  if (SqlCreator->IsNullValue(i, text)) return;
  switch (group) {
    case TBindGroup::TextLob:
      if (!text.empty()) {
        // Set once: a batch running meanwhile reads it.
        const TFieldType lob = kind == TFieldType::ftOraClob && UseUnicode ? TFieldType::ftWideMemo : kind;
        if (p.DataType != lob) p.DataType = lob;
      }
      v.SetText(text);
      return;
    case TBindGroup::VarBytes:
      v.SetText(text);
      return;
    case TBindGroup::BinaryLob:
      if (p.DataType != kind) p.DataType = kind;
      if (IsTextLobFieldType(kind))
        v.SetText(text);
      else
        v.SetBytes(text);
      return;
    case TBindGroup::Integer:
    case TBindGroup::Float: {
      const std::string_view t = TrimView(text);
      if (IsEmptyMarker(t)) return;
      const bool isFloat = group == TBindGroup::Float;
      std::string_view n;
      if (SqlCreator->NumberFormatKnown(i) && IsPlainNumber(t, false)) {
        n = t;  // already a plain number: nothing to convert
      } else {
        scratch_ = SqlCreator->NumberValue(i, t, TNumberTarget::DB, isFloat);
        n = scratch_;
      }
      if (!isFloat && n.size() <= 9) {
        int64_t x = 0;
        const char* b = n.data();
        const char* e = b + n.size();
        if (b < e && *b == '+') ++b;
        auto r = std::from_chars(b, e, x);
        if (b == e || r.ec != std::errc() || r.ptr != e) throw Exception("'" + std::string(n) + pipemsg::kNotAnInteger);
        v.SetInteger(x);
      } else if (!IsPlainNumber(n, false)) {
        // An exponent form: exact enough as a double.
        double d = 0;
        auto r = std::from_chars(n.data(), n.data() + n.size(), d);
        if (r.ec != std::errc() || r.ptr != n.data() + n.size())
          throw Exception("'" + std::string(n) + pipemsg::kNotAFloat);
        v.SetFloat(d);
      } else {
        if (!isFloat) {
          for (char c : n)
            if (c == '.') throw Exception("'" + std::string(n) + pipemsg::kNotAnInteger);
        }
        v.SetDecimal(n);
      }
      return;
    }
    case TBindGroup::Boolean: {
      const std::string_view t = TrimView(text);
      if (t.empty() || SameText(t, "N/A")) return;
      v.SetBoolean(ReadBooleanText(t));
      return;
    }
    case TBindGroup::Date: {
      const std::string_view t = TrimView(text);
      if (row <= 20 && GlobalLogger().Accepts(llError)) {
        std::string& dates = *dateText_;
        dates += SqlCreator->GetFieldNames()[fi];
        dates += "=>\"";
        dates.append(t);
        dates += "\"    ";
      }
      if (TSqlCreator::IsEmptyDate(t)) return;
      v.SetText(SqlCreator->ConvertDate(i, t));
      return;
    }
    case TBindGroup::Text:
      v.SetText(text);
      return;
  }
}

bool TOneByOneExecutor::MessageMeansLost(const std::string& message) {
  for (const char* code : kLostConnectionCodes)
    if (message.find(code) != std::string::npos) return true;
  return false;
}

bool TOneByOneExecutor::ConnectionBroken(const std::string& message, bool lost) const {
  if (lost) return true;
  TUniConnection* conn = Connection();
  if (!conn || !conn->Connected()) return true;
  if (useTransactions_ && !conn->InTransaction()) return true;
  return MessageMeansLost(message);
}

std::string TOneByOneExecutor::BrokenMessage(const std::string& text) const {
  TUniConnection* conn = Connection();
  const bool txEnded = conn && conn->Connected() && useTransactions_ && !conn->InTransaction();
  return std::string(txEnded ? pipemsg::kTransactionLost : pipemsg::kConnectionLost) + "\r\n" + text;
}

void TOneByOneExecutor::FailRow(const std::string& message, bool lost) {
  if (RowIndex <= 20 && !RowDateText.empty()) {
    GlobalLogger().Error(pipemsg::kAllDateLog + RowDateText);
    RowDateText.clear();
  }
  RowDateText.clear();
  const std::string text = statementText_ + "\r\n" + message;
  if (ConnectionBroken(message, lost)) {
    broken_ = true;
    brokenMessage_ = BrokenMessage(text);
    throw EWriterAborted(brokenMessage_);
  }
  throw ERowRejected(text, message);
}

std::string TOneByOneExecutor::TargetFailedMessage(const std::string& message, bool busy) {
  return std::string(busy ? pipemsg::kTargetBusy : pipemsg::kTargetFailed) + "\r\n" + message;
}

void TOneByOneExecutor::FailBusy(const EUniTargetFailed& e) {
  RowDateText.clear();
  broken_ = true;
  brokenBusy_ = true;
  brokenMessage_ = TargetFailedMessage(e.what(), dynamic_cast<const EUniBusy*>(&e) != nullptr);
  throw EWriterBusy(brokenMessage_);
}

void TOneByOneExecutor::ThrowBroken() const {
  if (brokenBusy_) throw EWriterBusy(brokenMessage_);
  throw EWriterAborted(brokenMessage_);
}

void TOneByOneExecutor::Write(int row) {
  if (broken_) ThrowBroken();
  RowIndex = row;
  try {
    DataSet->Execute();
    ++written_;
    if (CountNotMatched && DataSet->RowsAffected() == 0) ++notMatched_;
    if (useTransactions_ && (row + 1) % CommitCount == 0) {
      TUniConnection& conn = *Connection();
      conn.Commit();
      committed_ = written_;
      conn.StartTransaction();
    }
  } catch (const EUniConnectionLost& e) {
    FailRow(e.what(), true);
  } catch (const EUniTargetFailed& e) {
    FailBusy(e);
  } catch (const std::exception& e) {
    FailRow(e.what(), false);
  }
  RowDateText.clear();
}

}  // namespace qm

// ---------------------------------------------------------------- TArrayExecutor

namespace qm {

// The thread a batch runs on while the record loop binds the next rows. One
// batch at a time: Submit starts RunBatch, Wait waits for it and hands over
// what it raised. The mutex orders everything the batch touched before what
// the caller does after Wait.
class TArrayExecutor::TRunner {
 public:
  explicit TRunner(TArrayExecutor& owner) : owner_(owner), thread_([this] { Loop(); }) {}
  ~TRunner() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      end_ = true;
    }
    wake_.notify_all();
    thread_.join();  // a batch still running ends first
  }
  TRunner(const TRunner&) = delete;
  TRunner& operator=(const TRunner&) = delete;

  void Submit() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = true;
      done_.store(false, std::memory_order_relaxed);
    }
    wake_.notify_all();
  }
  bool Done() const { return done_.load(std::memory_order_acquire); }
  std::exception_ptr Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return !job_; });
    return std::exchange(error_, nullptr);
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return job_ || end_; });
      if (!job_) return;
      lock.unlock();
      std::exception_ptr error;
      try {
        owner_.RunBatch();
      } catch (...) {
        error = std::current_exception();  // raised again on the loop's thread by Wait
      }
      lock.lock();
      error_ = error;
      job_ = false;
      done_.store(true, std::memory_order_release);
      wake_.notify_all();
    }
  }

  TArrayExecutor& owner_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool job_ = false, end_ = false;
  std::atomic<bool> done_{true};
  std::exception_ptr error_;
  std::thread thread_;  // last: starts when the rest exists
};

TArrayExecutor::TArrayExecutor() = default;
TArrayExecutor::~TArrayExecutor() = default;

void TArrayExecutor::Open() {
  runner_.reset();
  // An engine in the process has no round trips to save: short batches keep
  // the buffered rows in the processor's cache.
  const bool inProcess = DataSet && DataSet->Connection() &&
                         KindHasFeature(DataSet->Connection()->ProviderName, KindFeature::InProcess);
  if (inProcess && MaxBatchRows > InProcessBatchRows) MaxBatchRows = InProcessBatchRows;
  // Overlap needs a round trip to hide and a transaction to undo a batch
  // that a stop cuts short.
  overlap_ = Overlap && !inProcess && Helper && Helper->UseTransactions();
  TOneByOneExecutor::Open();
  const size_t cap = static_cast<size_t>(ArrayCapacity());
  ring_ = ArrayCapacity();
  bound_ = started_ = taken_ = 0;
  batchFirst_ = batchRows_ = 0;
  batchMargin_ = INT64_MAX;
  failedSinceMargin_ = 0;
  bytesDue_ = running_ = false;
  successes_ = takenSuccesses_ = committedAt_ = 0;
  notMatchedBeforeBatch_ = batchChanges_ = 0;
  savepoint_ = refused_ = freshTransaction_ = wholeRollback_ = false;
  refusedMessage_.clear();
  executions_ = savepoints_ = 0;
  states_.assign(cap, TRowState::NotRun);
  messages_.assign(cap, std::string());
  rowDates_.assign(cap, std::string());
  bindingDates_.clear();
  maxLen_.assign(Params.size(), 0);
  recordLog_.clear();
  slot_ = 0;
  dateText_ = &bindingDates_;
  SqlCreator->DeferredLog = &recordLog_;
  savepointQuery_.reset();
  rollbackQuery_.reset();
  releaseQuery_.reset();
  if (UseTransactions()) {
    TUniConnection* conn = Connection();
    const char* name = Kind && Kind->HasFeature(KindFeature::UpperCaseNames) ? "QM_BATCH" : "qm_batch";
    auto make = [&](const std::string& sql) {
      auto q = std::make_unique<TUniQuery>(conn);
      q->SetSQL(sql);
      q->Prepare();
      return q;
    };
    try {
      savepointQuery_ = make(std::string("SAVEPOINT ") + name);
      rollbackQuery_ = make(std::string("ROLLBACK TO SAVEPOINT ") + name);
      if (Kind && Kind->HasFeature(KindFeature::ReleaseSavepoint)) releaseQuery_ = make(std::string("RELEASE SAVEPOINT ") + name);
    } catch (const std::exception& e) {
      throw Exception(StatementText() + "\r\n" + e.what());
    }
  }
  if (overlap_) runner_ = std::make_unique<TRunner>(*this);
}

void TArrayExecutor::Close() {
  if (running_) {
    try {
      Collect();
    } catch (const std::exception& e) {
      // Only on a run that already ends by an error: Close goes on.
      GlobalLogger().Error(std::string(pipemsg::kDiscardFailed) + e.what());
    }
  }
  runner_.reset();
  // Rows the record loop never took are not written (it takes or discards
  // every row it wrote; this only matters when it ended by an error).
  if (bound_ > taken_) {
    try {
      DiscardUntaken();
    } catch (const std::exception& e) {
      // Close goes on: the transaction is ended by the caller either way.
      GlobalLogger().Error(std::string(pipemsg::kDiscardFailed) + e.what());
    }
  }
  if (SqlCreator) SqlCreator->DeferredLog = nullptr;
  savepointQuery_.reset();
  rollbackQuery_.reset();
  releaseQuery_.reset();
  dateText_ = &RowDateText;
  slot_ = 0;
  TOneByOneExecutor::Close();
}

void TArrayExecutor::SetValue(int row, int i, std::string_view text) {
  if (RingFull()) throw Exception(pipemsg::kRowsNotTaken);
  slot_ = Slot(bound_);
  dateText_ = &bindingDates_;
  TOneByOneExecutor::SetValue(row, i, text);
}

void TArrayExecutor::SetStoredValue(int row, int i, const TStoredValue& v) {
  if (RingFull()) throw Exception(pipemsg::kRowsNotTaken);
  slot_ = Slot(bound_);
  dateText_ = &bindingDates_;
  TOneByOneExecutor::SetStoredValue(row, i, v);
}

void TArrayExecutor::TakeRecordLog(std::vector<std::string>& lines) {
  for (auto& l : recordLog_) lines.push_back(std::move(l));
  recordLog_.clear();
}

int TArrayExecutor::BatchTarget() const {
  const int64_t c = CommitCount < 1 ? 1 : CommitCount;
  int64_t target = c - successes_ % c;
  if (target > BatchRows()) target = BatchRows();
  if (!UseTransactions() && target > margin_) target = margin_ < 1 ? 1 : margin_;
  return static_cast<int>(target);
}

void TArrayExecutor::Write(int row) {
  // A batch running now that breaks the writer is seen when its rows are
  // taken; the rows written meanwhile are then discarded.
  if (!running_ && broken_) ThrowBroken();
  if (RingFull()) throw Exception(pipemsg::kRowsNotTaken);
  const int r = Slot(bound_);
  size_t perRow = 0;
  for (size_t i = 0; i < Params.size(); ++i) {
    const size_t len = Params[i]->Value(r).Buffer().size() + 8;
    if (len > maxLen_[i]) maxLen_[i] = len;
    perRow += maxLen_[i];
  }
  std::swap(rowDates_[static_cast<size_t>(r)], bindingDates_);
  bindingDates_.clear();
  ++bound_;
  slot_ = Slot(bound_);
  if (perRow * static_cast<size_t>(bound_ - started_) >= MaxBatchBytes) bytesDue_ = true;
  StartBatch(false);
}

bool TArrayExecutor::StartBatch(bool flush) {
  // Every outcome before the batch has been taken: the loop has gone on past
  // each of those rows.
  if (running_ || taken_ < started_ || bound_ == started_) return false;
  const int first = Slot(started_);
  int64_t rows = bound_ - started_;
  if (rows > ring_ - first) rows = ring_ - first;  // a batch never wraps
  const int target = BatchTarget();
  if (!flush && !bytesDue_ && rows < target && first + rows < ring_) return false;
  if (rows > target) rows = target;
  batchFirst_ = first;
  batchRows_ = static_cast<int>(rows);
  // Outcomes taken since the loop set the margin count against it.
  batchMargin_ = margin_ == INT64_MAX ? margin_ : std::max<int64_t>(0, margin_ - failedSinceMargin_);
  started_ += rows;
  bytesDue_ = false;
  std::fill(maxLen_.begin(), maxLen_.end(), 0);
  if (runner_) {
    running_ = true;
    runner_->Submit();
    // The runner was woken on this thread's processor, where it would wait
    // until the loop blocks (a batch's reading): every other batch then
    // reached the target only after the next one was read. Letting it run
    // now sends the batch at once; it leaves the processor as soon as it
    // waits for the target.
    std::this_thread::yield();
  } else {
    RunBatch();
  }
  return true;
}

void TArrayExecutor::Collect() {
  std::exception_ptr error = runner_->Wait();
  running_ = false;
  if (!error) return;
  // What escaped the batch leaves its rows unknown: none of them is taken
  // as written, the writer takes no more rows, and the batch is undone
  // where a savepoint allows it.
  std::string message;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = pipemsg::kBatchFailed;
  }
  broken_ = true;
  brokenMessage_ = BrokenMessage(StatementText() + "\r\n" + message);
  std::fill(states_.begin() + batchFirst_, states_.begin() + batchFirst_ + batchRows_, TRowState::NotRun);
  if (savepoint_) {
    try {
      UndoBatch();
    } catch (const std::exception& e) {
      GlobalLogger().Error(std::string(pipemsg::kDiscardFailed) + e.what());
    }
  }
  std::rethrow_exception(error);
}

void TArrayExecutor::ExecuteControl(TUniQuery* q) {
  if (!q) return;
  q->Execute();
  ++executions_;
}

void TArrayExecutor::UndoBatch() {
  savepoint_ = false;
  if (wholeRollback_) {
    wholeRollback_ = false;
    TUniConnection& conn = *Connection();
    conn.Rollback();
    ++executions_;
    conn.StartTransaction();
    freshTransaction_ = true;
    return;
  }
  ExecuteControl(rollbackQuery_.get());
}

void TArrayExecutor::CommitIfDue() {
  const int64_t c = CommitCount < 1 ? 1 : CommitCount;
  if (!UseTransactions() || successes_ <= committedAt_ || successes_ % c != 0) return;
  TUniConnection& conn = *Connection();
  conn.Commit();
  committed_ = successes_;
  conn.StartTransaction();
  ++executions_;
  committedAt_ = successes_;
  savepoint_ = wholeRollback_ = false;
  freshTransaction_ = true;
}

int TArrayExecutor::RunRowByRow(int first, int count) {
  for (int r = first; r < first + count; ++r) {
    const size_t before = errors_.size();
    try {
      DataSet->ExecuteRows(r, 1, errors_);
      batchChanges_ += DataSet->RowsAffected();
    } catch (const EUniConnectionLost&) {
      throw;
    } catch (const std::exception& e) {
      errors_.push_back(RowErrorOf(r, e));
    }
    ++executions_;
    if (errors_.size() > before && errors_.back().TargetFailed) return r - first + 1;
    if (errors_.size() > before && UseTransactions()) {
      TUniConnection* conn = Connection();
      if (!conn->Connected() || !conn->InTransaction()) return r - first + 1;
    }
  }
  return count;
}

void TArrayExecutor::RunBatch() {
  const int f = batchFirst_;
  const int n = batchRows_;
  if (n == 0) return;
  auto state = [&](int r) -> TRowState& { return states_[static_cast<size_t>(f + r)]; };
  auto notRun = [&] { std::fill(states_.begin() + f, states_.begin() + f + n, TRowState::NotRun); };
  if (broken_) {
    notRun();
    return;
  }
  try {
    CommitIfDue();
    savepoint_ = wholeRollback_ = false;
    const bool fresh = freshTransaction_;
    freshTransaction_ = false;  // this batch writes into the transaction
    if (!UseTransactions() || n <= batchMargin_ || !savepointQuery_) {
      // No undo: none is needed (no stop can fall inside the batch) or
      // possible (no transaction).
    } else if (fresh && !releaseQuery_) {
      savepoint_ = wholeRollback_ = true;
    } else {
      if (releaseQuery_ && savepoints_ > 0) {
        // The previous batch's savepoint is no longer needed (SQLite keeps
        // a stack of them).
        try {
          ExecuteControl(releaseQuery_.get());
        } catch (const std::exception&) {
          // Expected when the savepoint ended with its transaction (rows
          // undone or discarded since): there is nothing left to release,
          // and no row depends on it.
        }
      }
      ExecuteControl(savepointQuery_.get());
      ++savepoints_;
      savepoint_ = true;
    }
  } catch (const EUniTargetFailed& e) {
    // The commit or savepoint waited for a lock in vain, or the target
    // cannot be written: the rows cannot run; the item stops without
    // counting them as rejected.
    broken_ = true;
    brokenBusy_ = true;
    brokenMessage_ = TargetFailedMessage(e.what(), dynamic_cast<const EUniBusy*>(&e) != nullptr);
    notRun();
    return;
  } catch (const std::exception& e) {
    // A failed commit or savepoint: the rows cannot run; the first of them
    // stops the item with this message.
    broken_ = true;
    brokenMessage_ = BrokenMessage(StatementText() + "\r\n" + e.what());
    notRun();
    return;
  }
  std::fill(states_.begin() + f, states_.begin() + f + n, TRowState::Ok);
  errors_.clear();
  notMatchedBeforeBatch_ = notMatched_;
  batchChanges_ = 0;
  int done = n;
  int lostRow = -1;
  std::string lostMessage;
  try {
    if (refused_ || n == 1) {
      done = RunRowByRow(f, n);
    } else {
      try {
        done = DataSet->ExecuteRows(f, n, errors_);
        batchChanges_ += DataSet->RowsAffected();
        ++executions_;
      } catch (const EUniConnectionLost&) {
        throw;
      } catch (const EUniTargetFailed& e) {
        errors_.push_back(RowErrorOf(f, e));
        done = 1;
      } catch (const std::exception& e) {
        // The provider refused the multi-row execution as a whole: this
        // batch and the rest of the run go one row per execution (nothing
        // is logged, so that the log stays that of a one-by-one run).
        refusedMessage_ = e.what();
        refused_ = true;
        errors_.clear();
        batchChanges_ = 0;
        done = RunRowByRow(f, n);
      }
    }
  } catch (const EUniConnectionLost& e) {
    lostRow = 0;
    for (const auto& err : errors_)
      if (err.Row - f + 1 > lostRow) lostRow = err.Row - f + 1;
    if (lostRow >= n) lostRow = n - 1;
    lostMessage = e.what();
    done = lostRow + 1;
  }
  for (const auto& err : errors_) {
    const int r = err.Row - f;
    if (r < 0 || r >= n) continue;
    state(r) = err.TargetFailed ? TRowState::Busy : TRowState::Failed;
    messages_[static_cast<size_t>(f + r)] = err.TargetFailed ? TargetFailedMessage(err.Message, err.Busy) : err.Message;
  }
  for (int r = done; r < n; ++r) state(r) = TRowState::NotRun;
  const int last = done - 1;
  if (lostRow >= 0) {
    state(last) = TRowState::Aborted;
    messages_[static_cast<size_t>(f + last)] = lostMessage;
  } else if (state(last) == TRowState::Failed) {
    TUniConnection* conn = Connection();
    if (!conn->Connected() || (UseTransactions() && !conn->InTransaction())) state(last) = TRowState::Aborted;
  }
  int64_t ok = 0;
  for (int r = 0; r < done; ++r)
    if (state(r) == TRowState::Ok) ++ok;
  successes_ += ok;
  if (CountNotMatched && batchChanges_ < ok) notMatched_ += ok - batchChanges_;
  if (!UseTransactions()) committedRows_ = successes_;
}

bool TArrayExecutor::TakeResult(TWriteResult& result, bool flush) {
  if (!running_ && taken_ >= started_ && !StartBatch(flush)) return false;
  if (running_) {
    // Without flush the loop goes on reading while the batch runs, unless
    // every array row is taken.
    if (!flush && !RingFull() && !runner_->Done()) return false;
    Collect();
  }
  const size_t r = static_cast<size_t>(Slot(taken_++));
  result.Failed = false;
  result.Aborted = false;
  result.Busy = false;
  result.Message.clear();
  result.Plain.clear();
  RowIndex = static_cast<int>(takenSuccesses_);
  const TRowState state = states_[r];
  if (state == TRowState::Ok) {
    ++takenSuccesses_;
  } else if (state == TRowState::NotRun) {
    result.Failed = result.Aborted = true;
    result.Busy = brokenBusy_;
    result.Message = brokenMessage_;
  } else if (state == TRowState::Busy) {
    broken_ = true;
    brokenBusy_ = true;
    brokenMessage_ = messages_[r];
    result.Failed = result.Aborted = result.Busy = true;
    result.Message = brokenMessage_;
  } else {
    const std::string& dates = rowDates_[r];
    if (RowIndex <= 20 && !dates.empty()) GlobalLogger().Error(pipemsg::kAllDateLog + dates);
    const std::string text = StatementText() + "\r\n" + messages_[r];
    result.Failed = true;
    result.Plain = messages_[r];
    if (state == TRowState::Aborted || MessageMeansLost(messages_[r])) {
      broken_ = true;
      brokenMessage_ = BrokenMessage(text);
      result.Aborted = true;
      result.Message = brokenMessage_;
    } else {
      result.Message = text;
    }
  }
  if (result.Failed) ++failedSinceMargin_;
  if (taken_ == bound_) ResetRing();
  return true;
}

void TArrayExecutor::ResetRing() {
  // Every row written was taken: the next one goes to the first array row.
  bound_ = started_ = taken_ = 0;
  std::fill(maxLen_.begin(), maxLen_.end(), 0);
  bytesDue_ = false;
  slot_ = 0;
}

void TArrayExecutor::DiscardUntaken() {
  if (running_) Collect();
  if (started_ > taken_) {
    // Untaken rows that ran belong to the last batch: every batch before it
    // was taken in full before it started.
    const int f = batchFirst_;
    const int takenRows = static_cast<int>(taken_ - (started_ - batchRows_));
    bool ran = false;
    for (int r = takenRows; r < batchRows_; ++r)
      if (states_[static_cast<size_t>(f + r)] == TRowState::Ok) ran = true;
    if (ran) {
      if (!savepoint_) throw Exception(pipemsg::kCannotUndoBatch);
      UndoBatch();
      // Run again only the rows whose outcomes were taken (failed rows left
      // nothing behind, so they are not run again).
      successes_ = takenSuccesses_;
      notMatched_ = notMatchedBeforeBatch_;
      int kept = 0;
      for (int r = 0; r < takenRows; ++r)
        if (states_[static_cast<size_t>(f + r)] == TRowState::Ok) ++kept;
      if (kept > 0) {
        // Only the rows that were written run again: a failed row is
        // reported as failed, so it must not pass the second time. They
        // move to the front of the batch, so that they still go in one
        // execution.
        int dst = 0;
        for (int r = 0; r < takenRows; ++r) {
          if (states_[static_cast<size_t>(f + r)] != TRowState::Ok) continue;
          if (dst != r)
            for (TUniParam* p : Params) std::swap(p->Value(f + dst), p->Value(f + r));
          ++dst;
        }
        errors_.clear();
        if (refused_ || kept == 1) {
          for (int r = 0; r < kept; ++r) {
            DataSet->ExecuteRows(f + r, 1, errors_);
            ++executions_;
          }
        } else {
          DataSet->ExecuteRows(f, kept, errors_);
          ++executions_;
        }
        if (!errors_.empty()) GlobalLogger().Error(pipemsg::kRerunDiffers);
        freshTransaction_ = false;
      }
    }
  }
  // Rows written but not run yet are simply dropped, with their dates.
  ResetRing();
  for (auto& d : rowDates_) d.clear();
  bindingDates_.clear();
}

}  // namespace qm
