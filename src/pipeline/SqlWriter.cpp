/*
 * Writes a SQL script with one statement per source row. BeforeWork opens the file and writes the
 * preamble and, for a Replace load, one delete statement. It then cuts the load type's statement
 * into a template of text pieces and value slots and sizes the per-field row state. For each row,
 * NewRow clears that state, SetValue or SetNullValue stores each field's literal, and Write joins
 * the template with those literals. A long binary large-object value is built in a variable by
 * chunk statements, and its row is wrapped in a block that declares that variable.
 */
#include "pipeline/SqlWriter.h"

#include <algorithm>

#include "parse/NumberFormatParser.h"
#include "platform/TextUtil.h"
#include "pipeline/Messages.h"

namespace qm {

TSqlWriter::TSqlWriter() : SqlCreator(std::make_unique<TSqlCreator>()) {}
TSqlWriter::~TSqlWriter() = default;

void TSqlWriter::SetTableStruct(TTableStructView* structure) {
  SqlCreator->SetTableStruct(structure);
  FieldNames = structure->GetFieldNames();
}

void TSqlWriter::InitBySourceTableStruct(TTableStructView& structure) {
  TFileWriter::InitBySourceTableStruct(structure);
  // The base initialisation fills FieldKinds from the source, and the builder takes its numeric
  // fields from that list.
  SqlCreator->SetFieldKinds(FieldKinds);
}

void TSqlWriter::ReadSourceSample(const TSampleRows& rows) { SqlCreator->SetSampleRows(rows); }

void TSqlWriter::BeforeWork() {
  // A script is UTF-8 unless the session names another encoding.
  if (Encoding.empty()) Encoding = pipemsg::kEncodingUtf8;
  OpenFile();
  for (const std::string& statement : Preamble) WriteText(statement + ";" + "\r\n");
  // The load type is compared in lower case, so "Replace" in any letter case writes the delete
  // once, ahead of every row.
  if (LowerCase(SqlCreator->GetTableStruct()->GetLoadType()) == pipemsg::kLoadReplace)
    WriteText(SqlCreator->GetDeleteSql() + ";" + "\r\n");
  Template = SqlCreator->GetStatementSql() + ";" + "\r\n";
  // The statement is cut into pieces once here, so Write can join pieces and literals without
  // scanning text that already holds literals.
  slots_ = SqlCreator->MakeTemplate(Template);
  const size_t n = static_cast<size_t>(SqlCreator->FieldCount());
  // These four vectors are indexed by field in SetValue, SetNullValue and Write, so BeforeWork
  // must run before the first row.
  literals_.assign(n, std::string());
  wholeExpr_.assign(n, 0);
  set_.assign(n, 0);
  blobChunks_.assign(n, std::string());
}

void TSqlWriter::AppendStatements(const std::vector<std::string>& statements) {
  AppendToFile = true;
  OpenFile();
  for (const std::string& statement : statements) WriteText(statement + ";" + "\r\n");
  CloseFile();
}

void TSqlWriter::NewRow() {
  Row.clear();
  // Clearing set_ makes a field that gets no value in this row keep its parameter reference
  // instead of reusing the previous row's literal.
  std::fill(set_.begin(), set_.end(), 0);
  for (auto& c : blobChunks_) c.clear();
}

void TSqlWriter::SetValue(int i, std::string_view value) {
  const size_t f = static_cast<size_t>(i);
  // Only a binary large-object field whose value is longer than the helper's inline limit, and is
  // not the field's NULLIF text, takes this path.
  if (SqlCreator->GetFieldClass(i) == TFieldClass::Lob && IsBinaryLobKind(SqlCreator->GetFieldKind(i)) &&
      value.size() > SqlCreator->GetHelper().GetMaxInlineBlob() && !SqlCreator->IsNullValue(i, value)) {
    // Too long for one literal: the row's block builds it in a variable.
    const std::string var = "qm_blob_" + std::to_string(i + 1);
    blobChunks_.at(f) = SqlCreator->GetHelper().GetBlobChunks(var, value, "\r\n");
    literals_.at(f) = var;
    wholeExpr_[f] = 0;
    set_[f] = 1;
    return;
  }
  bool whole = false;
  literals_.at(static_cast<size_t>(i)) = SqlCreator->Literal(i, value, whole);
  wholeExpr_[static_cast<size_t>(i)] = whole;
  set_[static_cast<size_t>(i)] = 1;
}

void TSqlWriter::SetNullValue(int i) {
  literals_.at(static_cast<size_t>(i)) = "null";
  // A NULL is marked as whole so that, in a date slot, "null" replaces the whole conversion
  // expression instead of going between its Before and After texts.
  wholeExpr_[static_cast<size_t>(i)] = 1;
  set_[static_cast<size_t>(i)] = 1;
}

void TSqlWriter::Write() {
  Row.clear();
  for (size_t k = 0; k < slots_.Slots.size(); ++k) {
    Row += slots_.Texts[k];
    const TSqlCreator::TSlot& s = slots_.Slots[k];
    const size_t f = static_cast<size_t>(s.Field);
    // Every slot is filled in one of three ways: the ":" parameter reference, the literal alone,
    // or the literal between the expression texts.
    if (!set_[f]) {
      // A field without a value keeps its reference.
      const std::string ref = ":" + SqlCreator->GetParamName(s.Field);
      Row += s.WholeExpr ? s.Before + ref + s.After : ref;
    } else if (wholeExpr_[f] || !s.WholeExpr) {
      Row += literals_[f];
    } else {
      Row += s.Before;
      Row += literals_[f];
      Row += s.After;
    }
  }
  // Texts holds one more piece than Slots, so the last piece follows the last slot.
  Row += slots_.Texts.back();
  bool chunks = false;
  // The row needs a block as soon as any field has chunk statements.
  for (const auto& c : blobChunks_) chunks = chunks || !c.empty();
  if (!chunks) {
    WriteText(Row);
    return;
  }
  // The block declares each chunked field's variable as BLOB, runs the chunk statements and then
  // the row, and ends with a "/" line.
  block_ = "DECLARE\r\n";
  for (size_t f = 0; f < blobChunks_.size(); ++f)
    if (!blobChunks_[f].empty()) block_ += "  " + literals_[f] + " BLOB;\r\n";
  block_ += "BEGIN\r\n";
  for (const auto& c : blobChunks_) block_ += c;
  block_ += Row;
  block_ += "END;\r\n/\r\n";
  WriteText(block_);
}

}  // namespace qm
