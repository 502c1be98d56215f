#pragma once
// TSqlWriter: writes a SQL script instead of the target table -- one
// statement with literal values per source row, built by the statement
// builder. A "Replace" script starts with one delete statement.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/FileWriter.h"
#include "pipeline/SqlCreator.h"

namespace qm {

class TSqlWriter : public TFlatFileWriter {
 public:
  QM_CLASS_NAME(TSqlWriter)
  TSqlWriter();
  ~TSqlWriter() override;

  void SetTableStruct(TTableStructView* structure);
  void InitBySourceTableStruct(TTableStructView& structure) override;
  bool NeedsSourceSample() override { return true; }
  void ReadSourceSample(const TSampleRows& rows) override;

  void BeforeWork() override;
  void NewRow() override;
  // Fails (for the row) when a value cannot be written as its literal.
  void SetValue(int i, std::string_view value) override;
  // A NULL source value is NULL in the script, for every type.
  void SetNullValue(int i) override;
  void Write() override;

  // Statements written before the rows (the table's CREATE TABLE when the
  // script makes it).
  std::vector<std::string> Preamble;

  // Adds statements to the end of the script already written (opened,
  // written and closed again).
  void AppendStatements(const std::vector<std::string>& statements);

  TSqlCreator& GetSqlCreator() { return *SqlCreator; }
  const std::string& GetTemplate() const { return Template; }

 protected:
  std::string Row;
  std::string Template;
  std::unique_ptr<TSqlCreator> SqlCreator;

 private:
  TSqlCreator::TTemplate slots_;
  std::vector<std::string> literals_;  // per field, for the current row
  std::vector<char> wholeExpr_;
  std::vector<char> set_;
  std::vector<std::string> blobChunks_;  // per field: statements that build a long binary value
  std::string block_;                    // scratch: a row wrapped in a PL/SQL block
};

}  // namespace qm
