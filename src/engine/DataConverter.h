#pragma once
// The record loop: TIterativeConverter is the template of one item's run
// (Init, StartConvert, the records, EndConvert, CleanUp); TGridDataConverter
// moves each record column by column as text from the reader to the writer.
//
// The loop is free of windows: after every record it calls ProcessMessages
// (the desktop lets pending window events run there, the command line passes
// nothing) and it ends before the next record once Stop was called.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/ConvertStatus.h"

namespace qm {

class TConvertItem;
class TDataReader;
class TDataWriter;
class TBadFileCreator;

class TIterativeConverter {
 public:
  virtual ~TIterativeConverter() = default;

  // Runs one item. Errors that end the item propagate after CleanUp.
  bool Execute();
  void Stop() { Stopped = true; }
  bool IsStopped() const { return Stopped; }

  bool Stopped = false;
  int64_t ErrorsToAllow = 0;  // 0 or less: no limit
  TConvertStatus Status;
  int LoggedErrorCount = 0;
  int64_t DataIndex = 0;
  std::string CurrentStep;
  // Called after every record.
  std::function<void()> ProcessMessages;

 protected:
  virtual void Init() {}
  virtual void StartConvert();
  virtual void EndConvert();
  virtual void CleanUp() {}
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual void ConvertOneRecord() = 0;
  virtual bool IsTotalUnknown() { return Status.Total == -1; }
  virtual void CalcTotalRows() = 0;
  virtual int64_t GetRecordIndex() = 0;

  bool ShouldStop();
  void ReportRecordError(const std::string& text, const std::string& message);
  void HandleRecordException(const std::string& message);

 private:
  void RunRecords();
};

class TGridDataConverter : public TIterativeConverter {
 public:
  TConvertItem* ConvertItem = nullptr;  // not owned
  int ColumnCount = 0;
  TDataReader* DataReader = nullptr;
  TDataWriter* DataWriter = nullptr;
  TBadFileCreator* BadFileCreator = nullptr;

 protected:
  void Init() override;
  void StartConvert() override;
  void EndConvert() override;
  void CleanUp() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  bool IsTotalUnknown() override;
  void CalcTotalRows() override;
  int64_t GetRecordIndex() override;

 private:
  void ReadError(const std::string& message);
  void SetValueError(const std::string& message, int column, std::string_view value);
  void WriteError(const std::string& message);
  void CloseWriter();
  bool failed_ = false;  // the item ended with an error
};

}  // namespace qm
