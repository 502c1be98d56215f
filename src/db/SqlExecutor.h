#pragma once
// Runs SQL scripts against a connection.
#include <string>
#include <vector>

#include "base/ClassName.h"
#include "access/UniScript.h"

namespace qm {

class TSqlExecutor {
 public:
  virtual ~TSqlExecutor() = default;
  virtual std::string ClassName() const { return "TSqlExecutor"; }
  // Runs a (multi-statement) SQL text; true when every statement succeeded.
  virtual bool Execute(const std::string& sql) = 0;
};

// The first failing statement ends the run with that statement's error.
class TUniSqlExecutor : public TSqlExecutor {
 public:
  QM_CLASS_NAME(TUniSqlExecutor)
  explicit TUniSqlExecutor(TUniConnection* connection) : Connection(connection) {}
  bool Execute(const std::string& sql) override;

  TUniScript Script;
  TUniConnection* Connection;  // not owned
  bool Succeeded = false;
};

// Keeps the statements in order instead of running them (DDL written into a
// script instead of executed).
class TStatementRecorder : public TSqlExecutor {
 public:
  QM_CLASS_NAME(TStatementRecorder)
  bool Execute(const std::string& sql) override {
    Statements.push_back(sql);
    return true;
  }
  std::vector<std::string> Statements;
};

}  // namespace qm
