#include "pipeline/BadFileCreator.h"

#include <cstdio>
#include <filesystem>

#include "app/Folders.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "pipeline/Messages.h"

namespace qm {

TBadFileCreator::TBadFileCreator() : Writer(std::make_unique<TTxtWriter>()) {
  Writer->SetEncoding(pipemsg::kEncodingUtf8Bom);
}

TBadFileCreator::~TBadFileCreator() = default;

void TBadFileCreator::SetReader(TDataReader* reader) {
  Reader = reader;
  FileName = reader->GetBadFileName();
  Writer->Delimiter = ",";
  Writer->QuoteChar = "\"";
  Writer->WriteHeader = reader->HasHeaderRow();
  ColumnCount = reader->GetFieldCount();
  Writer->FieldNames = reader->GetFieldNameList();
  Writer->SourceFieldNames = Writer->FieldNames;
}

bool TBadFileCreator::OpenFile() {
  try {
    HasBadRecords = false;
    // Probe the path; fall back to the product's documents folder.
    FILE* probe = std::fopen(FileName.c_str(), "wb");
    if (probe) {
      std::fputs("\r\n", probe);
      std::fclose(probe);
    } else {
      const std::string folder = GetProductDocumentsFolder();
      FileName = folder + "/" + std::filesystem::path(FileName).filename().string();
    }
    Writer->SetFileName(FileName);
    Writer->BeforeWork();
    Opened = true;
    return true;
  } catch (const std::exception& e) {
    GlobalLogger().Debug(std::string(pipemsg::kCreateBadFileError) + e.what());
    return false;
  }
}

void TBadFileCreator::AddCurrentRecord() {
  if (!Opened && !OpenFile()) return;
  try {
    Writer->NewRow();
    for (int i = 0; i < ColumnCount; ++i) Writer->SetValue(i, Reader->GetValue(i));
    Writer->Write();
    HasBadRecords = true;
  } catch (const std::exception& e) {
    GlobalLogger().Debug(std::string(pipemsg::kWriteBadFileError) + e.what());
  }
}

void TBadFileCreator::AddRecord(const std::vector<std::string_view>& values) {
  if (!Opened && !OpenFile()) return;
  try {
    Writer->NewRow();
    for (int i = 0; i < ColumnCount; ++i)
      Writer->SetValue(i, static_cast<size_t>(i) < values.size() ? values[static_cast<size_t>(i)] : std::string_view());
    Writer->Write();
    HasBadRecords = true;
  } catch (const std::exception& e) {
    GlobalLogger().Debug(std::string(pipemsg::kWriteBadFileError) + e.what());
  }
}

void TBadFileCreator::Finish() {
  if (Opened) {
    try {
      Writer->AfterWork();
    } catch (const std::exception& e) {
      GlobalLogger().Debug(std::string(pipemsg::kCloseBadFileError) + e.what());
    }
    Opened = false;
  }
  if (!HasBadRecords && !FileName.empty()) {
    std::error_code ec;
    std::filesystem::remove(FileName, ec);
  }
}

}  // namespace qm
