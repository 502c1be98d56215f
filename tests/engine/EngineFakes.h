/*
 * Test doubles for the engine. A FakeSession owns FakeItems, and each item pairs a FakeReader,
 * wrapped by a FakeSource, with a FakeDest that wraps a FakeWriter and may be shared by several
 * items. ConfigOne(index) loads that item's options and the session-wide limits into the one
 * shared TConvertItem, so calls that depend on the current item only see it after ConfigOne. The
 * writer keeps rows in pending and moves them to committed on commitEvery or AfterWork. Failure
 * fields make chosen calls throw, and LogCapture counts logger lines.
 */
#pragma once
// In-memory readers, writers, options and sessions for the record loop and
// the session executor.
#include "pipeline/WriteExecutor.h"
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/ConvertItem.h"
#include "engine/SessionExecutor.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "pipeline/DataReader.h"
#include "pipeline/DataWriter.h"

namespace qm::test {

// Serves rows built in its constructor through a 1-based RowNo cursor.
class FakeReader : public TDataReader {
 public:
  QM_CLASS_NAME(FakeReader)
  FakeReader(std::vector<std::string> columns, int rowCount, std::string badFile) : names(std::move(columns)), badFile(std::move(badFile)) {
    // Each cell is the column name, the row number and two spaces, so columns a and b with two
    // rows give "a1  ", "b1  " and then "a2  ", "b2  ".
    for (int r = 1; r <= rowCount; ++r) {
      std::vector<std::string> row;
      for (size_t c = 0; c < names.size(); ++c) row.push_back(names[c] + std::to_string(r) + "  ");
      rows.push_back(row);
    }
  }
  void Open() override {
    // Throws before RowNo or opened change, so a failed Open leaves the reader closed.
    if (failOpen) throw Exception("cannot open source");
    RowNo = 1;
    opened = true;
  }
  void Close() override {
    opened = false;
    ++closeCount;
  }
  void GotoIndex(int64_t n) override { RowNo = n; }
  // False for RowNo 0 or past the last row, so GotoIndex can move the cursor outside the data and
  // end the loop.
  bool HasRecord() override { return RowNo >= 1 && RowNo <= static_cast<int>(rows.size()); }
  void Next() override { ++RowNo; }
  std::string GetFieldName(int i) override { return names[i]; }
  // Reads rows[RowNo - 1], so callers must check HasRecord first.
  std::string_view GetValue(int i) override { return rows[RowNo - 1][i]; }
  std::string_view FilteredValue(int i) override {
    // Only column 0 of row failReadRow throws, and GetValue never does, so a plain read of the
    // same row still succeeds.
    if (RowNo == failReadRow && i == 0) throw Exception("cannot read");
    return GetValue(i);
  }
  // A closed reader counts nothing (as one that sampling already closed).
  int64_t GetRecordCount() override { return opened ? static_cast<int>(rows.size()) : 0; }
  int GetFieldCount() override { return static_cast<int>(names.size()); }
  std::string GetSourceDescription() override { return "From Table: src"; }
  std::string GetBadFileName() override { return badFile; }

  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
  std::string badFile;
  bool opened = false;
  bool failOpen = false;
  int failReadRow = -1;
  // Counts every Close call, including one on a reader that never opened.
  int closeCount = 0;
};

class FakeWriter : public TDataWriter {
 public:
  QM_CLASS_NAME(FakeWriter)
  explicit FakeWriter(std::vector<std::string> fields) : fields(std::move(fields)) {}
  const std::vector<std::string>& GetFieldNames() override { return fields; }
  void BeforeWork() override {
    ++beforeWork;
    open = true;
  }
  void AfterWork() override {
    ++afterWork;
    open = false;
    // pending is cleared before the throw, so rows written since the last commit never reach
    // committed, while afterWork and open are still updated.
    if (failAfterWork) {
      pending.clear();  // the final commit failed: the rows since the last commit are gone
      throw Exception("commit failed");
    }
    committed.insert(committed.end(), pending.begin(), pending.end());
    pending.clear();
  }
  // What the target committed: committedRows once closed when a test sets
  // it, else the rows moved to committed.
  int64_t GetCommittedRows() override {
    // With committedRows set to 5, this returns 0 until AfterWork has run at least once and 5
    // afterwards, whether or not that AfterWork threw.
    if (committedRows >= 0) return afterWork > 0 ? committedRows : 0;
    return static_cast<int64_t>(committed.size());
  }
  // Every field starts as "<unset>", so a column the loop never set shows up in pending and
  // committed.
  void NewRow() override { row.assign(fields.size(), "<unset>"); }
  void SetValue(int i, std::string_view text) override {
    // Throws only when column i matches and the text contains a 9. For example "a9  " and "a19  "
    // fail, but "a8  " does not.
    if (failSetValueColumn == i && std::string(text).find("9") != std::string::npos) throw Exception("bad value");
    row[i] = std::string(text);
  }
  void Write() override {
    // writeCalls also counts calls that throw.
    ++writeCalls;
    if (!open) throw Exception("writer not open");  // would be a crash in a real writer
    // abortWrite is checked before failWrite, so a row matched by both raises EWriterAborted.
    if (abortWrite && abortWrite(row)) throw EWriterAborted("database is locked");
    if (failWrite && failWrite(row)) {
      // The exception carries the statement text followed by the plain database message, and the
      // plain message on its own.
      if (!rejectPlain.empty()) throw ERowRejected("insert into DST values (...)\r\n" + rejectPlain, rejectPlain);
      throw Exception("constraint violated");
    }
    pending.push_back(row);
    // With commitEvery 2, the second write moves both rows to committed. A later failed AfterWork
    // then loses only the rows after that point.
    if (commitEvery > 0 && static_cast<int>(pending.size()) == commitEvery) {
      committed.insert(committed.end(), pending.begin(), pending.end());
      pending.clear();
    }
  }
  std::string GetDescription() override { return "To Table: DST"; }
  bool NeedsSourceStruct() override { return false; }
  bool NeedsSourceSample() override { return needsSample; }
  void ReadSourceSample(const TSampleRows& rows) override { sample = rows; }

  std::vector<std::string> fields;
  std::vector<std::string> row;
  std::vector<std::vector<std::string>> pending, committed;
  std::function<bool(const std::vector<std::string>&)> failWrite;
  std::function<bool(const std::vector<std::string>&)> abortWrite;  // the row also ends the transaction
  std::string rejectPlain;  // failWrite rows are refused with this database message
  int failSetValueColumn = -1;
  bool failAfterWork = false;
  int commitEvery = 0;  // commit after this many pending rows (0: only at AfterWork)
  int64_t committedRows = -1;  // what the writer says the target committed (-1: cannot tell)
  bool needsSample = false;
  bool open = false;
  int beforeWork = 0, afterWork = 0, writeCalls = 0;
  TSampleRows sample;
};

// PrepareConvert counts its calls and throws failPrepare as the message when it is set.
class FakeSource : public TConvertSource {
 public:
  explicit FakeSource(FakeReader* r) : reader(r) {}
  void PrepareConvert() override {
    ++prepares;
    if (failPrepare) throw Exception(failPrepare);
  }
  TDataReader* DataReader() override { return reader; }
  // No table structure is offered, so callers must cope with a null here.
  TTableStructView* SourceTableStruct() override { return nullptr; }
  const TSampleRows& GetSampleRows() const override { return sampleRows; }
  const std::vector<int>& GetSelectedPositions() const override { return positions; }
  // Selected columns come from positions, which is empty by default and then gives 0. The origin
  // count always follows the reader's names.
  int SelectedColumnCount() const override { return static_cast<int>(positions.size()); }
  int OriginColumnCount() const override { return static_cast<int>(reader->names.size()); }
  std::string DescribeForLog() const override { return "source"; }

  FakeReader* reader;
  const char* failPrepare = nullptr;
  int prepares = 0;
  TSampleRows sampleRows;
  std::vector<int> positions;
};

class FakeDest : public TConvertDest {
 public:
  explicit FakeDest(FakeWriter* w) : writer(w) {}
  void PrepareConvert() override { ++prepares; }
  TDataWriter* DataWriter() override { return writer; }
  // writeData and autoDetect let a test switch the destination's behaviour without a real writer.
  bool IsWriteData() const override { return writeData; }
  bool HasAutoDetectFormats() const override { return autoDetect; }
  std::string DescribeForLog() const override { return "dest"; }
  FakeWriter* writer;
  bool writeData = true;
  bool autoDetect = false;
  int prepares = 0;
};

// One item of a fake session: its own source, and a destination that may be
// shared by several items (many-to-one).
struct FakeItem {
  std::string name;
  std::unique_ptr<FakeReader> reader;
  std::unique_ptr<FakeSource> source;
  // Not owned, so several items can point at the same FakeDest for many-to-one.
  FakeDest* dest = nullptr;
  // When set, ConfigOne throws this message for the item before the convert item changes.
  const char* failConfig = nullptr;
  const char* failAfter = nullptr;  // AfterConvertOne raises this (indexes)
};

class FakeSession : public TExecutableSession {
 public:
  int ItemCount() override { return static_cast<int>(items.size()); }
  void ConfigOne(int index) override {
    // current is set before the failConfig check, so GetSourceName still names the item that
    // failed.
    current = index;
    FakeItem& it = items[index];
    if (it.failConfig) throw Exception(it.failConfig);
    item.SourceOptions = it.source.get();
    item.DestOptions = it.dest;
    // Marks parts by index. With three items, index 0 is first, index 2 is last, and index 1 is
    // neither.
    if (manyToOne) {
      it.dest->PartOfMany = true;
      it.dest->IsFirstPart = index == 0;
      it.dest->IsLastPart = index + 1 == ItemCount();
    }
    // IsMultiItem comes from the item count alone, so one item in many-to-one mode is not
    // multi-item.
    item.IsMultiItem = ItemCount() > 1;
    item.LoadRowsType = loadRowsType;
    item.LoadRows = loadRows;
    item.SkipRows = skipRows;
    item.ErrorsToAllow = errorsToAllow;
  }
  bool CanConvert() override { return item.CanConvert(); }
  void AfterConvertOne(int index) override {
    if (items[index].failAfter) throw Exception(items[index].failAfter);
  }
  std::string GetSourceName() override { return items[current].name; }
  std::string GetDestName() override { return "DST"; }
  std::string GetItemDescription() override { return "DB: test, Table: " + items[current].name; }
  std::string GetSourceType() const override { return sourceType; }
  TConvertItem& GetConvertItem() override { return item; }
  // Keeps the list the executor reports as converted, for tests to compare.
  void ItemsConverted(const std::vector<std::string>& s) override { succeeded = s; }
  std::string GetDefaultExt() const override { return "uld"; }
  void SaveContents(const std::string&) override {}

  // Later Add calls can move the items vector and invalidate the returned reference. Readers and
  // sources live behind unique_ptr, so their addresses stay valid.
  FakeItem& Add(const std::string& name, int rows, FakeDest* dest, const std::string& badFile,
                std::vector<std::string> columns = {"a", "b", "c"}) {
    FakeItem it;
    it.name = name;
    it.reader = std::make_unique<FakeReader>(std::move(columns), rows, badFile);
    it.source = std::make_unique<FakeSource>(it.reader.get());
    it.dest = dest;
    items.push_back(std::move(it));
    return items.back();
  }

  std::vector<FakeItem> items;
  TConvertItem item;
  int current = 0;
  bool manyToOne = false;
  std::string sourceType = "Table";
  std::string loadRowsType = "All";
  // Each ConfigOne copies these limits into the convert item, so changing them between items
  // affects only later items.
  int64_t loadRows = 0, skipRows = 0, errorsToAllow = 50;
  std::vector<std::string> succeeded;
};

// Captures what reaches the global logger.
class LogCapture {
 public:
  // Registers at debug level for the object's lifetime and unregisters in the destructor, so only
  // lines logged while it exists are captured.
  LogCapture() : appender(llDebug, 0) { GlobalLogger().AddAppender(&appender); }
  ~LogCapture() { GlobalLogger().RemoveAppender(&appender); }
  // Counts matching lines, not occurrences, so a line that contains part twice adds 1.
  int Count(const std::string& part) const {
    int n = 0;
    for (const auto& l : appender.Lines)
      if (l.find(part) != std::string::npos) ++n;
    return n;
  }
  TMemoryLogAppender appender;
};

}  // namespace qm::test
