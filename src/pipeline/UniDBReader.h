#pragma once
// Database readers: TDBReader holds what every database reader shares;
// TUniDBReader reads a table or query source through the data-access layer
// on a forward-only cursor.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/DBHelper.h"
#include "pipeline/DataReader.h"
#include "access/UniQuery.h"
#include "access/UniScript.h"

namespace qm {

class TDBReader : public TDataReader {
 public:
  QM_CLASS_NAME(TDBReader)
  int64_t GetRecordCount() override { return RecordCount; }
  int GetFieldCount() override { return static_cast<int>(FieldNames.size()); }
  // "From Query: " + Sql, or "From Table: " + [schema + "."] + table
  std::string GetSourceDescription() override;
  // The product's documents folder + "/" + the lower-cased table name (made
  // safe as a file name) + "_bad.csv"; "_bad.csv" for a query source.
  std::string GetBadFileName() override;
  virtual void SetFetchRows(int n) = 0;
  virtual int GetFetchRows() = 0;

  std::string SourceType = "Table";  // "Table" or "Query"
  std::string Sql;
  std::string SchemaName;
  std::string TableName;
  int64_t RecordCount = 0;
  std::vector<std::string> FieldNames;
};

// A query source runs once per run: Open executes it (each statement is
// checked first, and one that would change the database, or a last one that
// returns no rows, is refused before it runs), and its first rows are kept
// as they are read, so that the next Open of the same SQL (the run after
// the sampling) starts again from row 1 on that same execution, without
// running it again. Close keeps such an execution open for that Open; one
// read past its kept rows is closed and run again when opened again.
class TUniDBReader : public TDBReader {
 public:
  QM_CLASS_NAME(TUniDBReader)
  TUniDBReader();
  ~TUniDBReader() override;

  void Open() override;
  void Close() override;
  void OpenFirst(int64_t n) override;
  void GotoIndex(int64_t n) override;
  bool HasRecord() override;
  void Next() override;
  std::string GetFieldName(int i) override;
  std::string_view GetValue(int i) override;
  bool IsNullValue(int i) override;
  bool IsBinaryValue(int i) override;
  TStoredKind GetStoredKind(int i) override;
  int64_t GetIntegerValue(int i) override;
  double GetFloatValue(int i) override;
  std::string_view GetBlobValue(int i) override;
  void SetFetchRows(int n) override;
  int GetFetchRows() override;
  virtual void CountRecords();
  virtual void SetConnection(TUniConnection* connection);

  TUniQuery* GetQuery() const { return Query.get(); }
  // The field names and kinds of the last execution (kept after Close).
  const std::vector<std::pair<std::string, TFieldType>>& GetFieldKinds() const { return fieldKinds_; }
  // The rows of an execution kept for the next Open.
  static constexpr size_t kKeptRows = 16;

 protected:
  std::unique_ptr<TUniQuery> Query;
  std::unique_ptr<TUniScript> Script;
  std::unique_ptr<TDBHelper> Helper;
  TUniConnection* Connection = nullptr;

 private:
  void FillFieldNames();
  void KeepLiveRow();

  struct TKeptValue {
    std::string Text;
    bool Null = false;
    bool Binary = false;
    TStoredKind Kind = TStoredKind::Null;
    std::string Bytes;  // of a Blob whose Text is its hex
    int64_t Integer = 0;
    double Float = 0;
  };
  std::vector<std::vector<TKeptValue>> kept_;  // rows 1 .. kept_.size()
  int64_t liveRow_ = 0;      // the row the cursor stands on; the rows before it are kept
  bool reusable_ = false;    // the execution can serve the next Open from row 1
  std::string executedSql_;  // the Sql of that execution
  int64_t executedCount_ = 0;
  std::vector<std::pair<std::string, TFieldType>> fieldKinds_;
};

// A name safe for one file: "/", "\", NUL and control characters become "_".
std::string SafeFileNamePart(std::string_view name);

}  // namespace qm
