#pragma once
// A statement on a connection: executed without a result, or opened as a
// forward-only cursor.
//
// Writing rows (prepare once, bind by index, execute per row):
//   TUniQuery q(&conn);
//   q.SetSQL("insert into T (A, B) values (:a, :b)");
//   q.Prepare();
//   TUniParam& a = q.ParamByName("a");      // look up once
//   for (...) { a.SetAsInteger(n); ...; q.Execute(); }
//
// Reading rows: q.SetSQL("select ..."); q.Open(); walk as in UniDataSet.h.
//
// A statement that is not prepared explicitly is prepared for each Execute
// or Open and released afterwards; Prepare keeps it until Unprepare, a new
// SQL text, or the connection's Close.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/NameValueList.h"
#include "access/UniDataSet.h"
#include "access/UniParam.h"

namespace qm {

class TUniScript;

class TUniQuery : public TUniDataSet {
 public:
  explicit TUniQuery(TUniConnection* connection = nullptr);
  ~TUniQuery() override;

  // Sets the statement text: closes, unprepares and rebuilds the parameter
  // list from the ":name" references (values are reset to NULL).
  void SetSQL(std::string_view sql);
  const std::string& SQL() const { return sql_; }

  // Settings accepted for the callers that set them. The cursor is always
  // forward-only and streams rows from the engine (nothing is held beyond
  // the current row), whatever UniDirectional, FetchRows or "FetchAll" say.
  bool UniDirectional = true;
  int FetchRows = 25;
  // When true, RecordCount runs a separate count statement (see there).
  bool QueryRecCount = false;
  bool AutoPrepare = false;
  bool TrimFixedChar = false;
  TNameValueList SpecificOptions;

  // Prepares the statement once ("Connection is not active" when the
  // connection is closed or missing; the engine's message otherwise).
  void Prepare();
  void Unprepare();
  bool Prepared() const { return stmt_ != nullptr && prepared_; }

  TUniParams& Params() { return params_; }
  TUniParam& ParamByName(std::string_view name) { return params_.ParamByName(name); }
  TUniParam* FindParam(std::string_view name) { return params_.FindParam(name); }

  // Number of array rows bound per Execute (1 by default). Every parameter
  // gets this many values (TUniParam::Value(row)); Execute then applies the
  // statement to each row. Only for statements without a result.
  void SetArraySize(int n);
  int ArraySize() const { return arraySize_; }

  // Runs array rows [first, first + count) of a statement without a result,
  // collecting failed rows in errors instead of raising (see
  // TUniProviderStatement::ExecuteRows); returns the rows attempted.
  int ExecuteRows(int first, int count, std::vector<TUniRowError>& errors);

  // Runs the statement. A statement that returns rows is opened instead
  // (as Open). Raises the engine's error.
  void Execute();
  void ExecSQL() { Execute(); }
  // Rows changed by the last Execute.
  int64_t RowsAffected() const { return rowsAffected_; }

  // Runs the statement and stands on its first row.
  void Open();
  void Close() override;

  // With QueryRecCount: the result of the provider's count statement over
  // this SQL text and the current parameter values, run once per Open
  // (raises the count statement's error). Without: the rows fetched so far.
  int64_t RecordCount();

 protected:
  void ConnectionClosing() override;

 private:
  friend class TUniScript;
  // Opens an already prepared statement handed over by a script.
  void OpenStatement(std::string_view sql, std::unique_ptr<TUniProviderStatement> stmt);
  void EnsureStatement();
  void OpenCurrent();
  void ReleaseTemporary();

  std::string sql_;
  TUniParams params_;
  std::unique_ptr<TUniProviderStatement> stmt_;
  bool prepared_ = false;  // prepared by Prepare (kept across runs)
  int arraySize_ = 1;
  int64_t rowsAffected_ = 0;
  int64_t recordCount_ = -1;  // cached count of the current Open
};

}  // namespace qm
