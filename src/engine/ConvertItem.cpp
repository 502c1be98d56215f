/*
 * Prepares one conversion item. Prepare gets the source reader, builds the writer unless a
 * many-to-one run already holds one open, wraps the reader in a row window for a partial load, and
 * hands the writer the source structure and sample it asks for. DoAfterDataReaderOpen checks the
 * window and the column counts, so it must follow both Prepare and the opening of the reader.
 */
#include "engine/ConvertItem.h"

#include "engine/Messages.h"
#include "log/Log.h"
#include "platform/TextUtil.h"
#include "pipeline/BadFileCreator.h"
#include "pipeline/DataReader.h"
#include "pipeline/DataWriter.h"

namespace qm {

TConvertItem::TConvertItem() : badFileCreator_(std::make_unique<TBadFileCreator>()) {}
TConvertItem::~TConvertItem() = default;

// All three must hold: a first part, or a part whose writer never opened, builds its own writer.
bool TConvertItem::IsLaterPart() const { return DestOptions->PartOfMany && WriterOpened && DataWriter; }

TSampleRows TConvertItem::SelectedSampleRows() const {
  const TSampleRows& rows = SourceOptions->GetSampleRows();
  const std::vector<int>& positions = SourceOptions->GetSelectedPositions();
  // With no selection the rows come back unchanged; otherwise a position outside a row gives an
  // empty cell, e.g. positions {2, 0} on row {a, b} give {"", a}.
  if (positions.empty()) return rows;
  TSampleRows out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    TSampleRow r;
    r.reserve(positions.size());
    for (int p : positions) r.push_back(p >= 0 && p < static_cast<int>(row.size()) ? row[p] : std::string());
    out.push_back(std::move(r));
  }
  return out;
}

void TConvertItem::Prepare() {
  TLogger& log = GlobalLogger();
  log.Debug("SourceOptions.PrepareConvert");
  TLog::GetLogger("cmdline").Info("SourceOptions.PrepareConvert");
  SourceOptions->PrepareConvert();

  log.Debug("SourceOptions.DataReader");
  sourceReader_ = SourceOptions->DataReader();
  DataReader = sourceReader_;
  // DataReader already points at the source reader when the old window is freed, so it never
  // points into a freed window.
  rowWindow_.reset();

  // A later part skips the destination preparation and keeps DataWriter and WriterOpened as they
  // are.
  if (!IsLaterPart()) {
    log.Debug("DestOptions.PrepareConvert");
    DestOptions->PrepareConvert();
    log.Debug("DestOptions.DataWriter");
    DataWriter = DestOptions->DataWriter();
    WriterOpened = false;
  }

  log.Debug("ConfigDataReaderWithConvertRowsSelectOptions");
  if (LowerCase(LoadRowsType) == "part") {
    // Compared in lower case, so "Part" also selects the window; SkipRows 10 and LoadRows 100 give
    // a window that starts at row 11 with a maximum of 100.
    const int64_t first = SkipRows + 1;
    const int64_t max = LoadRows;
    rowWindow_ = std::make_unique<TPartRowDataReader>(sourceReader_, first, max);
    DataReader = rowWindow_.get();
  }

  if (DataWriter->NeedsSourceStruct()) {
    log.Debug("FDataWriter.InitBySourceTableStruct");
    if (TTableStructView* s = SourceOptions->SourceTableStruct()) DataWriter->InitBySourceTableStruct(*s);
  }
  // "auto detect" formats are resolved from the sample for every session,
  // on the selected columns.
  if (DataWriter->NeedsSourceSample() && (IsMultiItem || DestOptions->HasAutoDetectFormats())) {
    log.Debug("FDataWriter.ReadSourceSample");
    DataWriter->ReadSourceSample(SelectedSampleRows());
  }

  if (log.Accepts(llDebug)) {
    log.Debug(SourceOptions->DescribeForLog());
    log.Debug(DestOptions->DescribeForLog());
    log.Debug(DataReader->GetDescription());
    log.Debug(DataWriter->GetLogDescription());
  }
}

void TConvertItem::DoAfterDataReaderOpen() {
  badFileCreator_->SetReader(DataReader, SessionFileName);
  if (rowWindow_) {
    // The full count of the convert statement, now that it is open.
    const int64_t total = sourceReader_->GetRecordCount();
    // Only a count above zero is checked: with SkipRows 10, a count of 8 fails (8 < 11), a count
    // of 11 passes, and a count of 0 is not checked.
    if (total > 0 && total < SkipRows + 1) throw Exception(msg::SkipRowsError(SkipRows, total));
  }
  const int64_t r = DataReader->GetFieldCount();
  const int64_t w = static_cast<int64_t>(DataWriter->GetFieldNames().size());
  // The writer may take more fields than are read, but not fewer: 5 read columns against 4 writer
  // fields throw.
  if (w < r)
    throw Exception(msg::ColumnCountError(r, w, SourceOptions->SelectedColumnCount(), SourceOptions->OriginColumnCount()));
}

}  // namespace qm
