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
#include "uni/UniQuery.h"
#include "uni/UniScript.h"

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
  void SetFetchRows(int n) override;
  int GetFetchRows() override;
  virtual void CountRecords();
  virtual void SetConnection(TUniConnection* connection);

  TUniQuery* GetQuery() const { return Query.get(); }

 protected:
  std::unique_ptr<TUniQuery> Query;
  std::unique_ptr<TUniScript> Script;
  std::unique_ptr<TDBHelper> Helper;
  TUniConnection* Connection = nullptr;

 private:
  void FillFieldNames();
};

// A name safe for one file: "/", "\", NUL and control characters become "_".
std::string SafeFileNamePart(std::string_view name);

}  // namespace qm
