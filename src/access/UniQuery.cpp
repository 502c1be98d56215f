/*
 * Implements TUniQuery on top of one provider statement. EnsureStatement prepares stmt_ lazily
 * from sql_ and the parameter names; Execute, ExecuteRows and Open run it, and Close resets any
 * open result. prepared_ separates a statement kept by Prepare from a temporary one, which
 * ReleaseTemporary drops after each run or failure. Every run path calls Close first, and each
 * failure path resets the statement before rethrowing so that it can run again. RecordCount
 * prepares its own count statement and caches the result until the next Open.
 */
#include "access/UniQuery.h"

#include "log/Exception.h"
#include "access/Messages.h"

namespace qm {

TUniQuery::TUniQuery(TUniConnection* connection) {
  if (connection) SetConnection(connection);
}

TUniQuery::~TUniQuery() {
  Close();
  stmt_.reset();
}

void TUniQuery::SetSQL(std::string_view sql) {
  Close();
  // stmt_ was prepared from the old text and parameter names, so it has to go.
  Unprepare();
  sql_.assign(sql.data(), sql.size());
  params_.Assign(ParseSqlParamNames(sql_));
  // Gives every rebuilt parameter arraySize_ values, e.g. 3 after SetArraySize(3).
  params_.SetValueCount(arraySize_);
}

void TUniQuery::SetArraySize(int n) {
  // 0 or -5 become 1.
  arraySize_ = n < 1 ? 1 : n;
  params_.SetValueCount(arraySize_);
}

void TUniQuery::EnsureStatement() {
  if (stmt_) return;
  if (!Connection() || !Connection()->Connected()) throw Exception(uni_msg::kNotConnected);
  // Text of only spaces, tabs and line breaks is refused before it reaches the provider.
  if (sql_.find_first_not_of(" \t\r\n") == std::string::npos) throw Exception(uni_msg::kSqlEmpty);
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(params_.Count()));
  // Names go in parameter-list order, the same order Execute binds params_.Pointers().
  for (int i = 0; i < params_.Count(); ++i) names.push_back(params_[i].Name());
  stmt_ = Connection()->ProviderConnection().Prepare(sql_, names);
}

void TUniQuery::Prepare() {
  EnsureStatement();
  prepared_ = true;
}

void TUniQuery::Unprepare() {
  Close();
  stmt_.reset();
  prepared_ = false;
}

void TUniQuery::ReleaseTemporary() {
  if (!prepared_) stmt_.reset();
}

void TUniQuery::Execute() {
  Close();
  EnsureStatement();
  if (stmt_->ReturnsRows()) {
    if (arraySize_ > 1) {
      // A temporary statement is dropped before raising, so the failed call leaves nothing
      // prepared.
      ReleaseTemporary();
      throw Exception(uni_msg::kArrayWithResult);
    }
    OpenCurrent();
    return;
  }
  rowsAffected_ = 0;
  try {
    stmt_->Execute(params_.Pointers(), arraySize_);
    rowsAffected_ = stmt_->RowsAffected();
    // Reset after a successful run so that the statement can run again; the catch does the same
    // before rethrowing.
    stmt_->Reset();
  } catch (...) {
    stmt_->Reset();
    ReleaseTemporary();
    throw;
  }
  ReleaseTemporary();
}

int TUniQuery::ExecuteRows(int first, int count, std::vector<TUniRowError>& errors) {
  Close();
  EnsureStatement();
  if (stmt_->ReturnsRows()) {
    ReleaseTemporary();
    throw Exception(uni_msg::kArrayWithResult);
  }
  // With arraySize_ 10, first 8 and count 2 pass; count 3 raises because 8 + 3 > 10.
  if (first < 0 || count < 0 || first + count > arraySize_) {
    ReleaseTemporary();
    throw Exception(uni_msg::kArrayRowsOutOfRange);
  }
  rowsAffected_ = 0;
  int done = 0;
  try {
    // Failed rows are appended to errors instead of raising; done may be smaller than count.
    done = stmt_->ExecuteRows(params_.Pointers(), first, count, errors);
    rowsAffected_ = stmt_->RowsAffected();
    stmt_->Reset();
  } catch (...) {
    stmt_->Reset();
    ReleaseTemporary();
    throw;
  }
  ReleaseTemporary();
  return done;
}

void TUniQuery::Open() {
  Close();
  EnsureStatement();
  OpenCurrent();
}

void TUniQuery::OpenCurrent() {
  recordCount_ = -1;
  rowsAffected_ = 0;
  try {
    stmt_->Execute(params_.Pointers(), 1);
    // stmt_ is not released on success; the data set reads from it until Close releases a
    // temporary one.
    AttachCursor(stmt_.get(), nullptr);
  } catch (...) {
    stmt_->Reset();
    ReleaseTemporary();
    throw;
  }
}

void TUniQuery::OpenStatement(std::string_view sql, std::unique_ptr<TUniProviderStatement> stmt) {
  Close();
  stmt_.reset();
  // A statement handed over by a script counts as temporary, so Close releases it.
  prepared_ = false;
  sql_.assign(sql.data(), sql.size());
  // Script statements are prepared without parameters, so the list is emptied.
  params_.Assign({});
  stmt_ = std::move(stmt);
  OpenCurrent();
}

void TUniQuery::Close() {
  // Taken before the base Close; only an open result needs a Reset.
  const bool wasActive = Active();
  TUniDataSet::Close();
  if (stmt_) {
    if (wasActive) stmt_->Reset();
    ReleaseTemporary();
  }
}

void TUniQuery::ConnectionClosing() {
  Close();
  stmt_.reset();
  prepared_ = false;
}

int64_t TUniQuery::RecordCount() {
  if (!Active()) return 0;
  // Without QueryRecCount the answer is RecNo, the rows fetched so far.
  if (!QueryRecCount) return RecNo();
  if (recordCount_ >= 0) return recordCount_;
  auto& conn = Connection()->ProviderConnection();
  std::vector<std::string> names;
  for (int i = 0; i < params_.Count(); ++i) names.push_back(params_[i].Name());
  std::string_view body = sql_;
  // Strips trailing semicolons and blanks because CountSql expects no trailing ";": "select 1;\n"
  // becomes "select 1".
  while (!body.empty() && (body.back() == ';' || body.back() == ' ' || body.back() == '\t' || body.back() == '\r' ||
                           body.back() == '\n'))
    body.remove_suffix(1);
  auto count = conn.Prepare(conn.CountSql(body), names);
  count->Execute(params_.Pointers(), 1);
  int64_t n = 0;
  if (count->Fetch() && !count->IsNull(0)) {
    std::string_view t = count->GetText(0);
    // Only digit characters are accumulated; "42" gives 4 * 10 + 2 = 42.
    for (char c : t)
      if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
  }
  count->Reset();
  // OpenCurrent sets recordCount_ back to -1, so the count runs again after the next Open.
  recordCount_ = n;
  return n;
}

}  // namespace qm
