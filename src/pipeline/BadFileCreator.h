#pragma once
// TBadFileCreator: collects the source rows whose writing failed in a
// comma-separated file (UTF-8 with byte-order mark), one line per row, every
// value in double quotes; binary values are written as upper-case hex.
//
// The file is created at the first bad row of an item. It never replaces a
// file in use: an earlier file of the same name is kept as "<name>.bak"
// (replacing an older ".bak"), unless another run is still writing it; the
// run then writes "<stem>.2.csv" (or the next free number) instead, so runs
// of the same table at the same time keep their rows apart. The file is
// created exclusively and never through a symbolic link placed at its path.
// A run holds an exclusive advisory lock (flock) on its file from its
// creation until the creator is destroyed (the end of the session), so that
// a run of the same table that overlaps it never takes its file.
//
// Beside the file, a reasons file ("<name without .csv>.reasons.txt", see
// ReasonsFileNameFor) holds one line per rejected row, in the same order as
// the CSV lines: "row <source row number>: <why it was rejected>" (UTF-8,
// no byte-order mark, line breaks of the reason flattened, "\n" line ends).
// It is created, backed up, flushed, closed and removed together with the
// CSV, and a failure to write it counts as a failure of the file.
//
// A file that cannot be created or written does not stop the run: the
// failure is kept (GetFailure) with the number of rows rejected, for the
// run to report; the rows rejected by the item are then not all in the file.
#include <cstdint>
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

  // Called after the source reader is opened. A source without a table name
  // (a query) names its file after queryName (the session file) when given.
  void SetReader(TDataReader* reader, const std::string& queryName = std::string());
  // A new item begins.
  void StartCreate();
  // Copies the reader's current row into the file (opened at the first row)
  // and its reason, with the source row number rowNo, into the reasons file.
  void AddCurrentRecord(int64_t rowNo = 0, std::string_view reason = {});
  // Copies a row kept earlier (the reader's values of that row, in column
  // order, and whether each is binary) into the file, as AddCurrentRecord
  // would have done then.
  void AddRecord(const std::vector<std::string_view>& values, const std::vector<char>& binary, int64_t rowNo = 0,
                 std::string_view reason = {});
  // Closes the file; a run without bad rows leaves no file behind (a file
  // of the name that another run is writing is left alone).
  void Finish();

  const std::string& GetFileName() const { return FileName; }
  // The reasons file of the rows in GetFileName (meaningful once the file
  // holds rows).
  std::string GetReasonsFileName() const { return ReasonsFileNameFor(FileName); }
  // "/d/orders_bad.csv" -> "/d/orders_bad.reasons.txt" (the last extension
  // is replaced; a name without one gets ".reasons.txt" added).
  static std::string ReasonsFileNameFor(const std::string& badFile);
  bool GetHasBadRecords() const { return HasBadRecords; }
  TTxtWriter& GetWriter() { return *Writer; }
  // Why the file could not be created or written; empty when it could.
  const std::string& GetFailure() const { return Failure; }
  // Rows handed to the file by the current item.
  int64_t GetRejectedRows() const { return RejectedRows; }
  // Rejected rows whose line and reason both reached their files.
  int64_t GetWrittenRows() const { return WrittenRows; }

  std::string FileName;
  bool Opened = false;
  bool HasBadRecords = false;

 private:
  bool OpenFile();
  // Creates the file exclusively under FileName (or a free alternative
  // name) and returns its open, locked descriptor; raises on failure.
  int CreateExclusive(const std::string& wanted);
  void Fail(const std::string& reason);
  // The value text of column i as the file holds it.
  std::string_view FileValue(std::string_view value, bool binary);
  // Opens the reasons file beside FileName (an earlier one becomes ".bak").
  void OpenReasons();
  void WriteReason(int64_t rowNo, std::string_view reason);
  // Puts the row just written into its file, then its reason into the
  // reasons file, and counts the row.
  void WriteBoth(int64_t rowNo, std::string_view reason);
  TDataReader* Reader = nullptr;
  std::unique_ptr<TTxtWriter> Writer;
  std::unique_ptr<TTxtWriter> Reasons;  // the reasons file, open with Writer
  int ColumnCount = 0;
  std::string Failure;
  int64_t RejectedRows = 0;
  int64_t WrittenRows = 0;
  std::vector<int> heldLocks_;  // descriptors holding the locks of this session's files
  std::string hex_;  // reused per binary value
  std::string reasonLine_;  // reused per rejected row
};

}  // namespace qm
