#pragma once
// A multi-statement SQL text run statement by statement.
//
// The text is cut into statements by the provider, using the engine's own
// idea of where a statement ends (so ";" inside literals, comments and
// trigger bodies is handled as the engine handles it). Each statement is
// prepared only when the ones before it have run.
//
// A failing statement (prepare or run) calls OnError with the error and
// the statement text. The handler chooses:
//   eaContinue  go on with the next statement,
//   eaFail      (the default, also without a handler) raise the error,
//   eaAbort     stop quietly.
// A handler may also raise an error of its own, which ends the run.
//
// When DataSet is set and the last statement returns rows, that statement
// is opened on DataSet (a TUniQuery), which then stands on its first row.
// Row-returning statements before the last one are run and their rows
// dropped.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "log/Exception.h"
#include "access/UniConnection.h"

namespace qm {

class TUniQuery;

enum TErrorAction { eaContinue, eaFail, eaAbort };

class TUniScript : public TUniConnectionClient {
 public:
  explicit TUniScript(TUniConnection* connection = nullptr);
  ~TUniScript() override;

  std::string SQL;
  // Not owned; may be null.
  TUniQuery* DataSet = nullptr;
  // Each statement is checked before it runs: one that would change the
  // database fails the run with uni_msg::kStatementWrites, and with DataSet
  // set a last statement without rows fails with kLastStatementNoRows.
  // These failures do not reach OnError and cannot be skipped.
  bool ReadOnly = false;

  using ErrorHandler = std::function<void(const Exception& error, std::string_view statement, TErrorAction& action)>;
  ErrorHandler OnError;
  // Called after each statement that ran without error, with its text and
  // the rows it changed (0 for one that returned rows); not for the last
  // statement opened on DataSet. Lets a caller show progress and keep a
  // window alive between statements; it may raise to end the run (the
  // statements before stay done).
  using StatementHandler = std::function<void(std::string_view statement, int64_t rowsAffected)>;
  StatementHandler OnStatement;

  // Runs SQL; "Connection is not active" when there is no open connection.
  void Execute();

 protected:
  void ConnectionClosing() override {}
};

}  // namespace qm
