#pragma once
// File writers: TFileWriter (file name with date placeholders, folder
// creation), TFlatFileWriter (the open output file with its encoding and
// byte-order mark, ".bak" of an existing file) and TTxtWriter (delimited
// text lines, as the bad-records file uses them).
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/DataWriter.h"
#include "base/FieldType.h"

namespace qm {

// How text is written for an encoding name (compared exactly):
//   "ANSI"               no mark, the program's text unchanged (UTF-8 on Linux)
//   "UTF-8 + BOM"        EF BB BF, UTF-8
//   other "UTF-8" names  no mark, UTF-8
//   "Unicode"            FF FE, UTF-16 little-endian
//   "Unicode Big Endian" FE FF, UTF-16 big-endian
//   anything else        no mark, UTF-16 little-endian
enum class TFileEncodingForm { Utf8, Utf16LE, Utf16BE };
struct TFileEncoding {
  TFileEncodingForm Form = TFileEncodingForm::Utf16LE;
  std::string_view Bom;
};
TFileEncoding FileEncodingFor(const std::string& name);
// Appends text (UTF-8) in the given form; invalid UTF-8 bytes become U+FFFD.
void AppendEncoded(std::string& out, std::string_view text, TFileEncodingForm form);

class TFileWriter : public TDataWriter {
 public:
  const std::vector<std::string>& GetFieldNames() override { return FieldNames; }
  // "To File: " + ResolvedFileName
  std::string GetDescription() override;
  // Copies the source structure's table name, field names and field kinds.
  void InitBySourceTableStruct(TTableStructView& structure) override;

  void SetEncoding(const std::string& name) { Encoding = name; }
  // Expands "#yyyy#", "#mm#", "#dd#", "#hh#", "#mi#", "#ss#" (any case) with
  // the current local date and time.
  void SetFileName(const std::string& name);
  // Creates every missing folder of ResolvedFileName's folder.
  void EnsureFolder();

  const std::string& GetFileName() const { return FileName; }
  const std::string& GetResolvedFileName() const { return ResolvedFileName; }

  std::string SourceTableName;
  std::vector<std::pair<std::string, TFieldType>> FieldKinds;
  std::string Encoding;
  std::vector<std::string> FieldNames;
  std::vector<std::string> SourceFieldNames;

 protected:
  TFieldType SourceFieldKind(int i) const;
  std::string FileName;
  std::string ResolvedFileName;
};

class TFlatFileWriter : public TFileWriter {
 public:
  ~TFlatFileWriter() override;
  // Closes the file (a close error is raised).
  void AfterWork() override;
  // EnsureFolder; an existing file is renamed to <name>.bak (replacing an
  // older one); the file is created and its byte-order mark written.
  void OpenFile();
  // OpenFile adds to an existing file (no backup, no byte-order mark).
  bool AppendToFile = false;
  // Writes into a file the caller created and opened (fd, owned from now
  // on, closed by AfterWork); its byte-order mark is written.
  void OpenOn(int fd, const std::string& name);
  // Writes text in the file's encoding, no line break added.
  void WriteText(std::string_view text);
  // Writes what is buffered to the file (a write error is raised).
  void Flush();
  bool IsOpen() const { return Stream != nullptr; }

 protected:
  void CloseFile();
  void WriteRaw(std::string_view bytes);
  FILE* Stream = nullptr;
  TFileEncoding Form;
  std::string encoded_;  // reused buffer
};

class TTxtWriter : public TFlatFileWriter {
 public:
  QM_CLASS_NAME(TTxtWriter)
  void BeforeWork() override;
  // As BeforeWork, on a file the caller opened (see OpenOn).
  void BeginOn(int fd, const std::string& name);
  void NewRow() override { Row.clear(); }
  void SetValue(int i, std::string_view value) override;
  void Write() override;

  std::string Row;
  std::string Delimiter = ",";
  std::string QuoteChar = "\"";
  bool WriteHeader = false;
  bool TrailingDelimiter = false;
  bool QuoteAll = true;
  bool ReplaceLineBreaks = true;

 private:
  void WriteHeaderLine();
};

}  // namespace qm
