#pragma once
// Database writers: TDBWriter writes into a table described by a table
// structure through a statement builder; TUniDBWriter does so through the
// data-access layer and hands the per-row work to a write executor. The
// kinds' writers (TSqliteWriter, TOracleWriter) derive from TUniDBWriter.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/DataWriter.h"
#include "pipeline/SqlCreator.h"
#include "pipeline/WriteExecutor.h"
#include "access/UniQuery.h"
#include "platform/Config.h"

namespace qm {

class TDBWriter : public TDataWriter {
 public:
  TDBWriter();
  ~TDBWriter() override;
  // The structure's target field names, in write order.
  const std::vector<std::string>& GetFieldNames() override;
  // "To Table: " + the qualified target table name
  std::string GetDescription() override;
  bool NeedsSourceStruct() override { return false; }
  // True when some field format is "auto detect" (any case).
  bool NeedsSourceSample() override;
  void ReadSourceSample(const TSampleRows& rows) override;

  // Stores the structure (not owned) and hands it to the statement builder.
  void SetTableStruct(TTableStructView* structure);
  TTableStructView* GetTableStruct() const { return TableStruct; }
  std::string GetLoadType() const;
  TSqlCreator& GetSqlCreator() { return *SqlCreator; }

 protected:
  TTableStructView* TableStruct = nullptr;
  std::unique_ptr<TSqlCreator> SqlCreator;
  std::vector<std::string> FieldNames;
};

class TUniDBWriter : public TDBWriter {
 public:
  QM_CLASS_NAME(TUniDBWriter)
  TUniDBWriter();
  ~TUniDBWriter() override;

  // Empties the table for "Replace" (truncate, else delete) and opens the
  // executor. Fails with "FieldNames is not init." without target fields.
  void BeforeWork() override;
  // Before Replace empties the target: tells OnNote how many rows it held.
  void NoteRowsBeforeReplace();
  // Closes the executor, which commits the rows written since the last
  // commit; safe after a failed BeforeWork or a failed row.
  void AfterWork() override;
  void SetValue(int i, std::string_view text) override;
  void SetNullValue(int i) override;
  void SetStoredValue(int i, const TStoredValue& v) override;
  // The executor's Write; a successful row advances RowCount.
  void Write() override;

  // Deferred row results of the "array" method (see TDataWriter).
  bool DefersWrites() override { return Executor && Executor->Defers(); }
  bool TakeWriteResult(TWriteResult& result, bool flush) override;
  void DiscardWrites() override;
  void SetStopMargin(int64_t rows) override;
  void TakeRecordLog(std::vector<std::string>& lines) override;
  int64_t GetCommittedRows() override;
  int64_t GetNotMatchedRows() override { return Executor ? Executor->NotMatchedRows() : notMatchedRows_; }

  // "one_by_one" here; the kinds' writers choose ConfiguredWriteMethod.
  virtual void ChooseWriteMethod() { WriteMethod = "one_by_one"; }
  // "one_by_one" when the configuration says so ("DBImport", "WriteMethod"),
  // else "array".
  static std::string ConfiguredWriteMethod(const TAppConfig& config);
  // The configuration of the target connection's kind (the defaults while no
  // connection with a kind is bound).
  const TAppConfig& Settings() const;
  // False when the configuration says "DBImport", "Overlap" = 0: a batch of
  // the "array" method then runs before the next rows are read.
  static bool ConfiguredOverlap(const TAppConfig& config);
  virtual void CheckBeforeOpen() {}
  virtual void AfterPrepareTable() {}
  virtual void AfterClose() {}
  void SetConnection(TUniConnection* connection);

  // The target table's triggers during the load: kHoldNone fire (the
  // default), kHoldAll are all held, kHoldCarried holds those named in
  // CarriedTriggers (the source's own, which a copy made). A held trigger
  // is kept from firing from BeforeWork until AfterWork, which lets it fire
  // again also after a failure.
  static constexpr const char* kHoldNone = "";
  static constexpr const char* kHoldAll = "1";
  static constexpr const char* kHoldCarried = "Carried";
  std::string HoldTriggers;
  std::vector<std::string> CarriedTriggers;
  // Whether a trigger of that name is held under mode and carried names.
  static bool HoldsTrigger(const std::string& mode, const std::vector<std::string>& carried, const std::string& name);

  int GetRowCount() const { return RowCount; }
  const std::string& GetWriteMethod() const { return WriteMethod; }
  TDBWriteExecutor* GetExecutor() const { return Executor.get(); }
  TUniQuery& GetQuery() { return *Query; }

 protected:
  std::unique_ptr<TDBWriteExecutor> Executor;
  std::unique_ptr<TUniQuery> Query;
  int RowCount = 0;
  int64_t committedRows_ = 0;  // of the executor that was closed
  int64_t notMatchedRows_ = 0;  // of the executor that was closed
  int64_t inEngineRows_ = 0;   // committed by an in-engine copy (InEngineCopyFrom)

  bool Refused = false;
  std::string WriteMethod;

 private:
  void HoldTableTriggers();
  void OpenForRows();
  void AfterWorkRows();
  // Lets every held trigger fire again; raises after trying them all.
  void ReleaseTableTriggers();
  std::vector<std::pair<std::string, std::string>> held_;  // name, statement that made it
};

}  // namespace qm
