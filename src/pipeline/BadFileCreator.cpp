#include "pipeline/BadFileCreator.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/SysUtils.h"
#include "log/Exception.h"
#include "log/Log.h"
#include "pipeline/Messages.h"
#include "pipeline/UniDBReader.h"

namespace qm {

namespace {

std::string ErrnoText(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// Moves from onto to when to does not exist; false with errno EEXIST when it
// does. Both names are taken as they are: a symbolic link is never followed.
bool MoveNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the exclusive rename: a hard link is exclusive too.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// "<stem>.<n><ext>" for n >= 2: "t_bad.2.csv".
std::string Numbered(const std::string& path, int n) {
  const std::filesystem::path p(path);
  return (p.parent_path() / (p.stem().string() + "." + std::to_string(n) + p.extension().string())).string();
}

}  // namespace

TBadFileCreator::TBadFileCreator() : Writer(std::make_unique<TTxtWriter>()), Reasons(std::make_unique<TTxtWriter>()) {
  Writer->SetEncoding(pipemsg::kEncodingUtf8Bom);
  Reasons->SetEncoding(pipemsg::kEncodingUtf8);
}

std::string TBadFileCreator::ReasonsFileNameFor(const std::string& badFile) {
  const std::filesystem::path p(badFile);
  return (p.parent_path() / (p.stem().string() + pipemsg::kReasonsFileSuffix)).string();
}

void TBadFileCreator::OpenReasons() {
  const std::string name = GetReasonsFileName();
  // This run holds the lock of FileName, so a reasons file of that name is
  // an earlier run's: kept as ".bak" (the link itself for a symbolic link).
  const std::string bak = name + pipemsg::kBakSuffix;
  if (::rename(name.c_str(), bak.c_str()) != 0 && errno != ENOENT)
    throw EInOutError(ErrnoText(pipemsg::kCannotCreateFile + bak + "\"", errno));
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) throw EInOutError(ErrnoText(pipemsg::kCannotCreateFile + name + "\"", errno));
  Reasons->OpenOn(fd, name);
}

void TBadFileCreator::WriteReason(int64_t rowNo, std::string_view reason) {
  reasonLine_.assign(pipemsg::kReasonRowPrefix);
  char number[24];
  const auto end = std::to_chars(number, number + sizeof number, rowNo).ptr;
  reasonLine_.append(number, end);
  reasonLine_ += pipemsg::kReasonSeparator;
  const size_t start = reasonLine_.size();
  for (char c : reason) {
    if (c == '\r' || c == '\n') {
      if (reasonLine_.size() > start && reasonLine_.back() != ' ') reasonLine_ += ' ';
    } else {
      reasonLine_ += c;
    }
  }
  while (reasonLine_.size() > start && reasonLine_.back() == ' ') reasonLine_.pop_back();
  if (reasonLine_.size() == start) reasonLine_ += pipemsg::kNoReason;
  reasonLine_ += '\n';
  Reasons->WriteText(reasonLine_);
}

// Every row's line and its reason go to their files together, so that the
// two files hold the same rows also when the process is killed: the line
// first, and its reason only once the line is in its file.
void TBadFileCreator::WriteBoth(int64_t rowNo, std::string_view reason) {
  Writer->Flush();
  WriteReason(rowNo, reason);
  Reasons->Flush();
  ++WrittenRows;
}

TBadFileCreator::~TBadFileCreator() {
  for (int fd : heldLocks_) ::close(fd);
}

void TBadFileCreator::SetReader(TDataReader* reader, const std::string& queryName) {
  Reader = reader;
  FileName = reader->GetBadFileName();
  const std::filesystem::path p(FileName);
  if (!queryName.empty() && p.filename() == pipemsg::kBadFileSuffix) {
    const std::string stem = std::filesystem::path(queryName).stem().string();
    if (!stem.empty())
      FileName = (p.parent_path() / (SafeFileNamePart(LowerAscii(stem)) + pipemsg::kBadFileSuffix)).string();
  }
  Writer->Delimiter = ",";
  Writer->QuoteChar = "\"";
  Writer->WriteHeader = reader->HasHeaderRow();
  ColumnCount = reader->GetFieldCount();
  Writer->FieldNames = reader->GetFieldNameList();
  Writer->SourceFieldNames = Writer->FieldNames;
}

void TBadFileCreator::StartCreate() {
  HasBadRecords = false;
  Failure.clear();
  RejectedRows = 0;
  WrittenRows = 0;
}

void TBadFileCreator::Fail(const std::string& reason) {
  if (Failure.empty()) Failure = reason;
}

int TBadFileCreator::CreateExclusive(const std::string& wanted) {
  const std::filesystem::path p(wanted);
  const std::string folder = p.parent_path().string();
  if (!folder.empty()) ForceFolders(folder);
  // A private file first, locked before it gets its name, so that no other
  // run ever sees it unlocked.
  std::string temp;
  int fd = -1;
  try {
    fd = CreateFileBeside(wanted, 0666, &temp);
  } catch (const EFileWriteError& e) {
    throw EInOutError(pipemsg::kCannotCreateFile + wanted + "\": " + e.Reason);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    throw EInOutError(ErrnoText(pipemsg::kCannotCreateFile + wanted + "\"", err));
  }
  std::string name = wanted;
  int number = 1;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (MoveNoReplace(temp, name)) {
      FileName = name;
      return fd;
    }
    const int err = errno;
    if (err != EEXIST) {
      ::close(fd);
      ::unlink(temp.c_str());
      throw EInOutError(ErrnoText(pipemsg::kCannotCreateFile + name + "\"", err));
    }
    // An earlier run's file, or one another run is writing: neither is
    // touched; this run's rows go to the next free number.
    name = Numbered(wanted, ++number);
  }
  ::close(fd);
  ::unlink(temp.c_str());
  throw EInOutError(pipemsg::kBadFileTaken);
}

bool TBadFileCreator::OpenFile() {
  HasBadRecords = false;
  std::string firstError;
  const std::string wanted = FileName;
  for (int place = 0; place < 2; ++place) {
    try {
      std::string name = wanted;
      if (place == 1) {
        // The reader's folder cannot take it: the product's documents folder.
        const std::string fallback =
            GetProductDocumentsFolder() + "/" + std::filesystem::path(wanted).filename().string();
        if (fallback == wanted) break;
        name = fallback;
      }
      const int fd = CreateExclusive(name);
      // The lock outlives the writer's descriptor: kept until the session ends.
      const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (held >= 0) heldLocks_.push_back(held);
      Writer->BeginOn(fd, FileName);
      OpenReasons();
      Opened = true;
      return true;
    } catch (const std::exception& e) {
      if (firstError.empty()) firstError = e.what();
      for (TTxtWriter* w : {Writer.get(), Reasons.get()}) {
        if (!w->IsOpen()) continue;
        try {
          w->AfterWork();
        } catch (const std::exception& closeError) {
          GlobalLogger().Error(std::string(pipemsg::kCloseBadFileError) + closeError.what());
        }
      }
    }
  }
  FileName = wanted;
  GlobalLogger().Error(std::string(pipemsg::kCreateBadFileError) + firstError);
  Fail(firstError);
  return false;
}

std::string_view TBadFileCreator::FileValue(std::string_view value, bool binary) {
  if (!binary) return value;
  static const char kHex[] = "0123456789ABCDEF";
  hex_.resize(value.size() * 2);
  for (size_t k = 0; k < value.size(); ++k) {
    const auto c = static_cast<unsigned char>(value[k]);
    hex_[2 * k] = kHex[c >> 4];
    hex_[2 * k + 1] = kHex[c & 15];
  }
  return hex_;
}

void TBadFileCreator::AddCurrentRecord(int64_t rowNo, std::string_view reason) {
  ++RejectedRows;
  if (!Failure.empty()) return;
  if (!Opened && !OpenFile()) return;
  try {
    Writer->NewRow();
    for (int i = 0; i < ColumnCount; ++i) {
      std::string_view v;
      bool binary = false;
      try {
        v = Reader->GetValue(i);
        binary = Reader->IsBinaryValue(i);
      } catch (const std::exception& e) {
        // A value the source cannot give (the row's read error is reported
        // by the record loop): the row is kept with that value empty.
        GlobalLogger().Error(std::string(pipemsg::kWriteBadFileError) + e.what());
      }
      Writer->SetValue(i, FileValue(v, binary));
    }
    Writer->Write();
    HasBadRecords = true;
    WriteBoth(rowNo, reason);
  } catch (const std::exception& e) {
    GlobalLogger().Error(std::string(pipemsg::kWriteBadFileError) + e.what());
    Fail(e.what());
  }
}

void TBadFileCreator::AddRecord(const std::vector<std::string_view>& values, const std::vector<char>& binary,
                                int64_t rowNo, std::string_view reason) {
  ++RejectedRows;
  if (!Failure.empty()) return;
  if (!Opened && !OpenFile()) return;
  try {
    Writer->NewRow();
    for (int i = 0; i < ColumnCount; ++i) {
      const size_t k = static_cast<size_t>(i);
      Writer->SetValue(i, k < values.size() ? FileValue(values[k], k < binary.size() && binary[k]) : std::string_view());
    }
    Writer->Write();
    HasBadRecords = true;
    WriteBoth(rowNo, reason);
  } catch (const std::exception& e) {
    GlobalLogger().Error(std::string(pipemsg::kWriteBadFileError) + e.what());
    Fail(e.what());
  }
}

void TBadFileCreator::Finish() {
  if (Opened) {
    for (TTxtWriter* w : {Writer.get(), Reasons.get()}) {
      try {
        w->AfterWork();
      } catch (const std::exception& e) {
        // The rows still buffered did not reach the file.
        GlobalLogger().Error(std::string(pipemsg::kCloseBadFileError) + e.what());
        Fail(e.what());
      }
    }
    Opened = false;
  }
  // A run without rejected rows made no file; the files of earlier runs
  // of the same table are theirs, and stay.
}

}  // namespace qm
