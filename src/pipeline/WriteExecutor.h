#pragma once
// Write executors: the per-row work of a database writer.
//
// TOneByOneExecutor runs one prepared, parameterised statement (INSERT,
// UPDATE or the dialect's upsert) once per row inside a transaction that is
// committed after every CommitCount successfully written rows and at Close.
// Parameters are looked up once at Open and kept by field index; values are
// bound into buffers that are reused row after row.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/DBHelper.h"
#include "log/Exception.h"
#include "pipeline/SqlCreator.h"
#include "uni/UniQuery.h"

namespace qm {

// Raised by Write when the failed row also ended the target transaction or
// connection: the rows since the last commit are gone, so the item must stop
// instead of counting further rows as bad.
class EWriterAborted : public Exception {
 public:
  using Exception::Exception;
};

class TDBWriteExecutor : public TObject {
 public:
  QM_CLASS_NAME(TDBWriteExecutor)
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void Write(int row) = 0;
  virtual void SetValue(int row, int i, std::string_view text) = 0;
  virtual void SetDataSet(TUniQuery* query);

  void SetSqlCreator(TSqlCreator* creator) { SqlCreator = creator; }
  void SetFieldNames(const std::vector<std::string>* names) { FieldNames = names; }
  int GetCommitCount() const { return CommitCount; }

 protected:
  TUniQuery* DataSet = nullptr;  // not owned
  int CommitCount = 1000;
  const std::vector<std::string>* FieldNames = nullptr;  // not owned
  TSqlCreator* SqlCreator = nullptr;                     // not owned
  int RowIndex = 0;
  std::unique_ptr<TDBHelper> Helper;
};

class TOneByOneExecutor : public TDBWriteExecutor {
 public:
  QM_CLASS_NAME(TOneByOneExecutor)
  void Open() override;
  void Close() override;
  void Write(int row) override;
  void SetValue(int row, int i, std::string_view text) override;

  // The statement as error messages show it: every line followed by CR LF.
  const std::string& GetStatementText() const { return statementText_; }
  const std::string& GetRowDateText() const { return RowDateText; }

 protected:
  enum class TBindGroup : uint8_t { Text, TextLob, BinaryLob, VarBytes, Integer, Float, Boolean, Date };
  void Bind(int row, int i, std::string_view text);
  [[noreturn]] void FailRow(const std::string& message);
  bool ConnectionBroken(const std::string& message) const;

  std::string RowDateText;
  std::string Provider;
  bool UseUnicode = false;
  std::vector<TUniParam*> Params;
  std::vector<TFieldType> Kinds;
  std::vector<TBindGroup> Groups;

 private:
  TUniConnection* Connection() const;
  bool useTransactions_ = true;
  bool broken_ = false;
  std::string brokenMessage_;
  std::string statementText_;
  std::string scratch_;  // reused per value
};

// Reads a Boolean text: the words true/false, y/n, yes/no (any case), 是/否,
// or a number (non-zero is true). Anything else is raised as
// "'<text>' is not a valid boolean value".
bool ReadBooleanText(std::string_view text);

}  // namespace qm
