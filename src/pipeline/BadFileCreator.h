#pragma once
// TBadFileCreator: collects the source rows whose writing failed in a
// comma-separated file (UTF-8 with byte-order mark), one line per row, every
// value in double quotes. Failures of the file itself never stop a run:
// they are logged at debug level.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/DataReader.h"
#include "pipeline/FileWriter.h"

namespace qm {

class TBadFileCreator {
 public:
  TBadFileCreator();
  ~TBadFileCreator();

  // Called after the source reader is opened.
  void SetReader(TDataReader* reader);
  void StartCreate() { HasBadRecords = false; }
  // Copies the reader's current row into the file (opened at the first row).
  void AddCurrentRecord();
  // Copies a row kept earlier (the reader's values of that row, in column
  // order) into the file, as AddCurrentRecord would have done then.
  void AddRecord(const std::vector<std::string_view>& values);
  // Closes the file; a run without bad rows leaves no file behind.
  void Finish();

  const std::string& GetFileName() const { return FileName; }
  bool GetHasBadRecords() const { return HasBadRecords; }
  TTxtWriter& GetWriter() { return *Writer; }

  std::string FileName;
  bool Opened = false;
  bool HasBadRecords = false;

 private:
  bool OpenFile();
  TDataReader* Reader = nullptr;
  std::unique_ptr<TTxtWriter> Writer;
  int ColumnCount = 0;
};

}  // namespace qm
