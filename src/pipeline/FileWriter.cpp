/*
 * Turns text rows into bytes in a file. FileEncodingFor picks an output form and byte-order mark
 * from an encoding name, and AppendEncoded re-encodes UTF-8 text as UTF-16 when that form is
 * chosen. TFlatFileWriter opens the file by backing up or appending to an old one, or by taking
 * over a caller's descriptor. It then writes through WriteText into one stdio stream and raises
 * EInOutError when opening, writing or closing fails. TTxtWriter builds each delimited line in
 * Row, so the loop calls NewRow, then SetValue for the columns in order, then Write.
 */
#include "pipeline/FileWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/SysUtils.h"
#include "log/Exception.h"
#include "platform/TextUtil.h"
#include "parse/NumberFormatParser.h"
#include "pipeline/Messages.h"

namespace qm {

namespace {
constexpr std::string_view kBomUtf8("\xEF\xBB\xBF", 3);
constexpr std::string_view kBomUtf16LE("\xFF\xFE", 2);
constexpr std::string_view kBomUtf16BE("\xFE\xFF", 2);

// Decodes one UTF-8 sequence at s[i]; advances i. Invalid bytes give U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  // The lead byte's high bits give the sequence length and its first payload bits. A stray
  // continuation byte (10xxxxxx) or a longer lead falls to the else branch.
  int len = 0;
  char32_t cp = 0;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    cp = c & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A failed sequence advances one byte only, so each following byte is decoded again: a truncated
  // E2 82 at the end of text gives two U+FFFD.
  if (i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  // Rejects values encoded longer than needed, such as C0 80 giving 0 in two bytes. Also rejects
  // values beyond U+10FFFF or in the surrogate range that UTF-16 reserves.
  const bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

void PutUnit(std::string& out, uint16_t u, bool bigEndian) {
  const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
  if (bigEndian) {
    out.push_back(hi);
    out.push_back(lo);
  } else {
    out.push_back(lo);
    out.push_back(hi);
  }
}
}  // namespace

TFileEncoding FileEncodingFor(const std::string& name) {
  if (name == pipemsg::kEncodingAnsi) return {TFileEncodingForm::Utf8, {}};
  // Checked before the substring test below, since "UTF-8 + BOM" also contains "UTF-8" and would
  // otherwise get no mark.
  if (name == pipemsg::kEncodingUtf8Bom) return {TFileEncodingForm::Utf8, kBomUtf8};
  if (name.find(pipemsg::kEncodingUtf8) != std::string::npos) return {TFileEncodingForm::Utf8, {}};
  if (name == pipemsg::kEncodingUnicode) return {TFileEncodingForm::Utf16LE, kBomUtf16LE};
  if (name == pipemsg::kEncodingUnicodeBE) return {TFileEncodingForm::Utf16BE, kBomUtf16BE};
  return {TFileEncodingForm::Utf16LE, {}};
}

void AppendEncoded(std::string& out, std::string_view text, TFileEncodingForm form) {
  // The UTF-8 form appends the bytes unchanged, without the U+FFFD replacement that the UTF-16
  // forms apply.
  if (form == TFileEncodingForm::Utf8) {
    out.append(text);
    return;
  }
  const bool be = form == TFileEncodingForm::Utf16BE;
  size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = NextCodePoint(text, i);
    // Code points above 16 bits become a surrogate pair: U+1F600 gives v = 0xF600, high 0xD800 +
    // 0x3D = 0xD83D, low 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      PutUnit(out, static_cast<uint16_t>(0xD800 + (v >> 10)), be);
      PutUnit(out, static_cast<uint16_t>(0xDC00 + (v & 0x3FF)), be);
    } else {
      PutUnit(out, static_cast<uint16_t>(cp), be);
    }
  }
}

// ---- TFileWriter

std::string TFileWriter::GetDescription() { return pipemsg::kToFile + ResolvedFileName; }

void TFileWriter::InitBySourceTableStruct(TTableStructView& structure) {
  SourceTableName = structure.GetTableName();
  SourceFieldNames = structure.GetFieldNames();
  // Cleared first so a second call replaces the kinds instead of adding to them.
  FieldKinds.clear();
  for (const std::string& f : SourceFieldNames) FieldKinds.emplace_back(f, structure.GetFieldKind(f));
}

TFieldType TFileWriter::SourceFieldKind(int i) const {
  // Indexes outside the source field list give ftUnknown; otherwise the first pair whose name
  // matches by SameText wins.
  if (i < 0 || static_cast<size_t>(i) >= SourceFieldNames.size()) return TFieldType::ftUnknown;
  const std::string& name = SourceFieldNames[static_cast<size_t>(i)];
  for (const auto& [n, k] : FieldKinds)
    if (SameText(n, name)) return k;
  return TFieldType::ftUnknown;
}

void TFileWriter::SetFileName(const std::string& name) {
  FileName = name;
  // The placeholders are expanded once here, so every later open of this writer uses the same
  // resolved name.
  ResolvedFileName = ExpandDateTemplate(name);
}

void TFileWriter::EnsureFolder() {
  const std::filesystem::path p(ResolvedFileName);
  // A bare file name has no parent path, so no folder is created.
  if (p.has_parent_path()) ForceFolders(p.parent_path().string());
}

// ---- TFlatFileWriter

TFlatFileWriter::~TFlatFileWriter() {
  // Close errors are not reported here; AfterWork reports them through CloseFile.
  if (Stream) std::fclose(Stream);
}

void TFlatFileWriter::OpenFile() {
  CloseFile();
  EnsureFolder();
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string& name = ResolvedFileName;
  // A failed existence check counts as no file. Appending writes no byte-order mark.
  if (AppendToFile && fs::exists(name, ec)) {
    Stream = std::fopen(name.c_str(), "ab");
    if (!Stream) throw EInOutError(pipemsg::kCannotCreateFile + name + "\": " + std::strerror(errno));
    Form = FileEncodingFor(Encoding);
    return;
  }
  if (fs::exists(name, ec)) {
    // An older backup is removed so the rename can take its name; only a failed rename raises.
    const std::string bak = name + pipemsg::kBakSuffix;
    if (fs::exists(bak, ec)) fs::remove(bak, ec);
    fs::rename(name, bak, ec);
    if (ec) throw EInOutError(pipemsg::kCannotCreateFile + name + "\": " + ec.message());
  }
  // Created holding one line break, then written from its start.
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) throw EInOutError(pipemsg::kCannotCreateFile + name + "\": " + std::strerror(errno));
  std::fputs("\r\n", f);
  std::fclose(f);
  // Reopened for update, so writing starts at offset zero over the line break.
  Stream = std::fopen(name.c_str(), "r+b");
  if (!Stream) throw EInOutError(pipemsg::kCannotCreateFile + name + "\": " + std::strerror(errno));
  Form = FileEncodingFor(Encoding);
  if (!Form.Bom.empty()) WriteRaw(Form.Bom);
}

void TFlatFileWriter::OpenOn(int fd, const std::string& name) {
  CloseFile();
  FileName = ResolvedFileName = name;
  Stream = ::fdopen(fd, "wb");
  if (!Stream) {
    // errno is saved before close, which may change it; the descriptor is closed even here because
    // the writer owns it from the call on.
    const int err = errno;
    ::close(fd);
    throw EInOutError(pipemsg::kCannotCreateFile + name + "\": " + std::strerror(err));
  }
  Form = FileEncodingFor(Encoding);
  if (!Form.Bom.empty()) WriteRaw(Form.Bom);
}

void TFlatFileWriter::Flush() {
  if (Stream && std::fflush(Stream) != 0)
    throw EInOutError(pipemsg::kCannotWriteFile + ResolvedFileName + "\": " + std::strerror(errno));
}

void TFlatFileWriter::WriteRaw(std::string_view bytes) {
  if (!Stream) throw EInOutError(pipemsg::kFileNotOpen);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), Stream) != bytes.size())
    throw EInOutError(pipemsg::kCannotWriteFile + ResolvedFileName + "\": " + std::strerror(errno));
}

void TFlatFileWriter::WriteText(std::string_view text) {
  if (Form.Form == TFileEncodingForm::Utf8) {
    WriteRaw(text);
    return;
  }
  encoded_.clear();
  AppendEncoded(encoded_, text, Form.Form);
  WriteRaw(encoded_);
}

void TFlatFileWriter::CloseFile() {
  if (!Stream) return;
  FILE* f = Stream;
  // Stream is cleared before fclose so a failed close is not tried again by the destructor or a
  // later CloseFile.
  Stream = nullptr;
  if (std::fclose(f) != 0)
    throw EInOutError(pipemsg::kCannotWriteFile + ResolvedFileName + "\": " + std::strerror(errno));
}

void TFlatFileWriter::AfterWork() { CloseFile(); }

// ---- TTxtWriter

void TTxtWriter::BeforeWork() {
  OpenFile();
  // The header comes after OpenFile so it follows the byte-order mark; with AppendToFile it is
  // appended after the old rows too.
  WriteHeaderLine();
}

void TTxtWriter::BeginOn(int fd, const std::string& name) {
  OpenOn(fd, name);
  WriteHeaderLine();
}

void TTxtWriter::WriteHeaderLine() {
  if (!WriteHeader) return;
  std::string line;
  for (size_t i = 0; i < FieldNames.size(); ++i) {
    // Names are wrapped in QuoteChar without doubling quotes inside them: names A and B with the
    // defaults give "A","B" then CR LF.
    line += QuoteChar + FieldNames[i] + QuoteChar;
    if (i + 1 < FieldNames.size() || TrailingDelimiter) line += Delimiter;
  }
  line += "\r\n";
  WriteText(line);
}

void TTxtWriter::SetValue(int i, std::string_view value) {
  // With QuoteAll no kind is looked up; otherwise number kinds are written bare and every other
  // kind is quoted.
  const TFieldType kind = QuoteAll ? TFieldType::ftUnknown : SourceFieldKind(i);
  if (!QuoteAll && IsNumberKind(kind)) {
    Row.append(value);
  } else {
    Row += QuoteChar;
    const bool doubleQuotes = QuoteChar == "\"";
    for (char c : value) {
      if (doubleQuotes && c == '"') {
        Row += "\"\"";
      } else if (ReplaceLineBreaks && c == '\r') {
        Row += ' ';
      } else if (ReplaceLineBreaks && c == '\n') {
        // removed
      } else {
        Row += c;
      }
    }
    Row += QuoteChar;
  }
  // The delimiter follows every column but the last of FieldNames, so columns must arrive in
  // order: with three names, indexes 0 and 1 get one, index 2 none unless TrailingDelimiter.
  const size_t count = FieldNames.size();
  if (static_cast<size_t>(i) + 1 < count || TrailingDelimiter) Row += Delimiter;
}

void TTxtWriter::Write() {
  // Row is not cleared here; without NewRow the next row's values would be appended to this one.
  Row += "\r\n";
  WriteText(Row);
}

}  // namespace qm
