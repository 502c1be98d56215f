#pragma once
// TConvertItem: one source copied into one destination table. It turns the
// current item's options into a ready reader and writer, applies the row
// selection and checks that the writer takes every column read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parse/DateFormatParser.h"

namespace qm {

class TDataReader;
class TDataWriter;
class TTableStructView;
class TBadFileCreator;
class TPartRowDataReader;

// What a conversion item needs of its source options.
class TConvertSource {
 public:
  virtual ~TConvertSource() = default;
  virtual void PrepareConvert() = 0;
  // The reader to read from after PrepareConvert (not owned by the caller).
  virtual TDataReader* DataReader() = 0;
  // The source table structure (null when there is none).
  virtual TTableStructView* SourceTableStruct() = 0;
  virtual const TSampleRows& GetSampleRows() const = 0;
  virtual const std::vector<int>& GetSelectedPositions() const = 0;
  virtual int SelectedColumnCount() const = 0;
  virtual int OriginColumnCount() const = 0;
  virtual std::string DescribeForLog() const = 0;

  // Source columns the item does not carry because the session named them
  // as left out on purpose (an existing target without a field for them);
  // set when the item is configured, named by the run's reports.
  std::vector<std::string> LeftOutColumns;
};

// What a conversion item needs of its destination options.
class TConvertDest {
 public:
  virtual ~TConvertDest() = default;
  // Refresh, then the writer configuration.
  virtual void PrepareConvert() = 0;
  virtual TDataWriter* DataWriter() = 0;
  virtual bool IsWriteData() const = 0;
  // True when some field's format is "auto detect".
  virtual bool HasAutoDetectFormats() const = 0;
  virtual std::string DescribeForLog() const = 0;

  // Set by the many-to-one item map for each item.
  bool PartOfMany = false;
  bool IsFirstPart = false;
  bool IsLastPart = false;
  // Counts the writer starts (BeforeWork that succeeded) of this
  // destination, so that its options can tell whether an item wrote.
  int64_t WorkStarts = 0;
};

class TConvertItem {
 public:
  TConvertItem();
  ~TConvertItem();

  TConvertSource* SourceOptions = nullptr;  // not owned
  TConvertDest* DestOptions = nullptr;      // not owned
  // Row selection and run settings of the session.
  std::string LoadRowsType = "All";
  int64_t LoadRows = 0;
  int64_t SkipRows = 0;
  int64_t ErrorsToAllow = 50;
  bool IsMultiItem = false;
  // The session file; a query source's bad-records file is named after it.
  std::string SessionFileName;

  TDataReader* DataReader = nullptr;  // the source's reader or the row window over it
  TDataWriter* DataWriter = nullptr;  // the destination's writer
  TBadFileCreator& BadFileCreator() { return *badFileCreator_; }

  // The writer has started its work (BeforeWork) and not ended it yet. In a
  // many-to-one run the writer stays open from the first part that starts
  // to the last part that runs.
  bool WriterOpened = false;

  // Builds reader and writer for the current item.
  void Prepare();
  // After the reader is opened: the bad-record file gets the reader, the
  // row window is checked against the full row count, and the column counts
  // are compared.
  void DoAfterDataReaderOpen();
  bool CanConvert() const { return DestOptions->IsWriteData(); }
  int64_t GetErrorsToAllow() const { return ErrorsToAllow; }
  // True when this item is a later part of a many-to-one run.
  bool IsLaterPart() const;
  // The sample rows reduced to the selected columns, in selection order.
  TSampleRows SelectedSampleRows() const;

 private:
  std::unique_ptr<TBadFileCreator> badFileCreator_;
  std::unique_ptr<TPartRowDataReader> rowWindow_;
  TDataReader* sourceReader_ = nullptr;
};

}  // namespace qm
