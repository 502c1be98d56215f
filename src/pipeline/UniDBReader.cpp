/*
 * Reads the rows of a table or query source through a query that a script component executes. Open
 * runs the SQL, records field names and kinds, and counts the rows; Next moves the cursor. RowNo
 * is the reader's current row and liveRow_ is the row the cursor stands on. For a query source, up
 * to kKeptRows rows are copied into kept_ as they are passed. A second Open of the same SQL on the
 * same connection then replays those rows and continues on the same cursor instead of running
 * again. Every value getter serves rows below liveRow_ from kept_ and the rest from the live
 * field.
 */
#include "pipeline/UniDBReader.h"

#include "platform/AsciiText.h"

#include <algorithm>

#include "platform/Folders.h"
#include "log/Log.h"
#include "pipeline/Messages.h"

namespace qm {

namespace {
// Any kind not listed here, including text, maps to Text.
TStoredKind KindOf(TUniValueKind kind) {
  switch (kind) {
    case TUniValueKind::Null: return TStoredKind::Null;
    case TUniValueKind::Integer: return TStoredKind::Integer;
    case TUniValueKind::Float: return TStoredKind::Float;
    case TUniValueKind::Bytes: return TStoredKind::Blob;
    default: return TStoredKind::Text;
  }
}

// Bytes up to and including space, which covers control characters, are removed from both ends.
std::string TrimText(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}
}  // namespace

// Slashes, backslashes, control characters and DEL become "_" and everything else is kept; for
// example "a/b" gives "a_b".
std::string SafeFileNamePart(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
  }
  return out;
}

std::string TDBReader::GetSourceDescription() {
  // Any source type other than a table is described by its SQL.
  if (SourceType != pipemsg::kSourceTypeTable) return pipemsg::kFromQuery + Sql;
  if (!SchemaName.empty()) return pipemsg::kFromTable + SchemaName + "." + TableName;
  return pipemsg::kFromTable + TableName;
}

std::string TDBReader::GetBadFileName() {
  return GetProductDocumentsFolder() + "/" + SafeFileNamePart(LowerAscii(TableName)) + pipemsg::kBadFileSuffix;
}

// ---- TUniDBReader

TUniDBReader::TUniDBReader() : Query(std::make_unique<TUniQuery>()), Script(std::make_unique<TUniScript>()) {
  Query->TrimFixedChar = false;
  Query->UniDirectional = true;
  Query->FetchRows = 50;
  Query->QueryRecCount = true;
  Script->DataSet = Query.get();
  // A failing statement is logged twice, to the debug log and to the command-line log, and the
  // action is set to eaFail.
  Script->OnError = [](const Exception& error, std::string_view statement, TErrorAction& action) {
    GlobalLogger().Debug(std::string(pipemsg::kScriptError) + std::string(statement) + "\r\n" + error.Message());
    TLog::GetLogger("cmdline").Error(std::string(pipemsg::kRunSqlError) + std::string(statement) + "\r\n" +
                                     error.Message());
    action = eaFail;
  };
}

TUniDBReader::~TUniDBReader() = default;

void TUniDBReader::SetConnection(TUniConnection* connection) {
  Connection = connection;
  Query->SetConnection(connection);
  Script->SetConnection(connection);
  Query->SpecificOptions.SetValue("FetchAll", "False");
  Query->QueryRecCount = true;
  // Without a connection there is no helper, so CountRecords goes straight to the wrapping count
  // statement and OpenFirst adds no row limit.
  Helper = connection ? NewDBHelperFor(connection) : nullptr;
}

void TUniDBReader::SetFetchRows(int n) { Query->FetchRows = n; }
int TUniDBReader::GetFetchRows() { return Query->FetchRows; }

void TUniDBReader::FillFieldNames() {
  // An existing list is kept; Close empties it so the next open fills it again.
  if (!FieldNames.empty()) return;
  const int n = Query->FieldCount();
  for (int i = 0; i < n; ++i) FieldNames.push_back(Query->Fields(i).FieldName());
}

void TUniDBReader::Open() {
  GlobalLogger().Debug(pipemsg::kUniDBReaderOpen);
  GlobalLogger().Debug(Sql);
  // Reuse needs all four: reuse allowed, the same SQL text, a cursor still active, and the same
  // connection. liveRow_ is left as it is, so rows 1 up to liveRow_ - 1 are served from kept_.
  if (reusable_ && executedSql_ == Sql && Query->Active() && Query->Connection() == Connection) {
    // The source ran once already in this run: the same execution again.
    GlobalLogger().Debug(pipemsg::kReusedExecution);
    FillFieldNames();
    RecordCount = executedCount_;
    RowNo = 1;
    return;
  }
  reusable_ = false;
  kept_.clear();
  fieldKinds_.clear();
  // Each execution gets a fresh query, so the QueryRecCount setting is read before the old query
  // is replaced.
  const bool recCount = Query->QueryRecCount;
  Query->Close();
  auto fresh = std::make_unique<TUniQuery>(Connection);
  fresh->TrimFixedChar = false;
  fresh->FetchRows = 50;
  fresh->QueryRecCount = recCount;
  fresh->SpecificOptions.SetValue("FetchAll", "False");
  Query = std::move(fresh);
  Script->DataSet = Query.get();
  const std::string lower = LowerAscii(Sql);
  // SQL containing "declare " gets a cursor that can move in both directions; pivot and unpivot
  // SQL gets no record count from the query component.
  Query->UniDirectional = lower.find("declare ") == std::string::npos;
  Query->QueryRecCount =
      !(lower.find(" pivot") != std::string::npos || lower.find(" unpivot") != std::string::npos);
  Script->SQL = Sql;
  Script->ReadOnly = true;
  Script->Execute();
  FillFieldNames();
  for (int i = 0; i < Query->FieldCount(); ++i)
    fieldKinds_.emplace_back(Query->Fields(i).FieldName(), Query->Fields(i).DataType());
  CountRecords();
  RowNo = 1;
  liveRow_ = 1;
  executedSql_ = Sql;
  executedCount_ = RecordCount;
  // Only a query source is reusable; a table source runs again on every Open.
  reusable_ = SourceType == pipemsg::kSourceTypeQuery;
}

void TUniDBReader::KeepLiveRow() {
  const int n = Query->FieldCount();
  std::vector<TKeptValue> row(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    TUniField& f = Query->Fields(i);
    TKeptValue& k = row[static_cast<size_t>(i)];
    k.Text = std::string(f.AsText());
    k.Null = f.IsNull();
    k.Binary = f.IsRawBinary();
    k.Kind = KindOf(f.StoredKind());
    if (k.Kind == TStoredKind::Integer) k.Integer = f.AsInteger();
    if (k.Kind == TStoredKind::Float) k.Float = f.AsFloat();
    // Raw binary blobs keep their bytes in Text, which is why GetBlobValue returns Text for them;
    // other blobs are copied into Bytes.
    if (k.Kind == TStoredKind::Blob && !k.Binary) k.Bytes = std::string(f.AsBytes());
  }
  kept_.push_back(std::move(row));
}

void TUniDBReader::CountRecords() {
  // The component's own count is tried only when the helper supports the SQL, counting is on and
  // the query is open; if it throws, the wrapping statement counts instead.
  if (Helper && Connection && Helper->IsQuerySupported(*Connection, Sql) && Query->QueryRecCount &&
      Query->Active()) {
    try {
      RecordCount = Query->RecordCount();
      return;
    } catch (const std::exception&) {
      // counted by the wrapping statement below
    }
  }
  const std::string countSql = std::string(pipemsg::kCountSqlHead) + Sql + pipemsg::kCountSqlTail;
  try {
    TUniQuery q(Connection);
    q.QueryRecCount = false;
    q.SetSQL(countSql);
    q.Open();
    if (q.Eof() || q.FieldCount() < 1) throw Exception(pipemsg::kQueryIsEnd);
    const std::string_view text = q.Fields(0).AsText();
    int64_t v = 0;
    // Only unsigned digits are accepted: "42" gives 42, while "" or "-1" is rejected and ends as
    // an unknown count.
    bool ok = !text.empty();
    for (char c : text) {
      if (c < '0' || c > '9') {
        ok = false;
        break;
      }
      v = v * 10 + (c - '0');
    }
    if (!ok) throw Exception("'" + std::string(text) + pipemsg::kNotAnInteger);
    RecordCount = v;
  } catch (const std::exception& e) {
    // The rows are read to the end all the same; only the progress lacks a total.
    GlobalLogger().Info(std::string(pipemsg::kCountQueryError) + countSql + "\r\n" + e.what());
    // -1 marks the total as unknown.
    RecordCount = -1;
  }
}

void TUniDBReader::OpenFirst(int64_t n) {
  // A query source ignores n and is opened in full.
  if (SourceType == pipemsg::kSourceTypeQuery) {
    Open();
    return;
  }
  // The limit is written into Sql itself, so later opens run the limited statement.
  if (Helper) Sql = Helper->AddRowLimit(Sql, n);
  reusable_ = false;
  kept_.clear();
  // Kept rows are dropped and liveRow_ is set to RowNo, so every getter reads the live cursor.
  liveRow_ = RowNo;
  GlobalLogger().Debug(pipemsg::kUniDBReaderOpenFirst);
  GlobalLogger().Debug(Sql);
  Query->Close();
  Query->UniDirectional = true;
  Query->SetConnection(Connection);
  // The same SQL is tried a second time only when the first error's trimmed message equals
  // kInvalidExpression. Any other error, or a second failure, leaves the query inactive and the
  // field names unfilled.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      Query->SetSQL(Sql);
      Query->Open();
      break;
    } catch (const std::exception& e) {
      if (attempt == 0 && TrimText(e.what()) == pipemsg::kInvalidExpression) continue;
      break;
    }
  }
  if (Query->Active()) FillFieldNames();
  CountRecords();
}

void TUniDBReader::GotoIndex(int64_t n) {
  GlobalLogger().Debug(std::string(pipemsg::kGotoIndexLog) + std::to_string(n) + pipemsg::kGotoIndexSelf +
                       std::to_string(RowNo) + pipemsg::kGotoIndexRecNo +
                       std::to_string(Query ? Query->RecNo() : 0));
  // Going back to row 1 from another row is checked but does not rewind the cursor. The loop below
  // only moves forward, so an n below RowNo changes nothing.
  if (n == 1 && RowNo != 1) {
    if (!Query) throw Exception(pipemsg::kQueryIsNil);
    if (!Query->Active()) throw Exception(pipemsg::kQueryNotActive);
    if (Query->Eof()) throw Exception(pipemsg::kQueryIsEnd);
  }
  while (RowNo < n) Next();
}

// A record is available while a kept row lies ahead or while the cursor is open and not at its
// end.
bool TUniDBReader::HasRecord() { return RowNo < liveRow_ || (Query->Active() && !Query->Eof()); }

void TUniDBReader::Next() {
  // Trace of the first run: with RowNo 1 and liveRow_ 1, row 1 is kept, the cursor moves, and
  // liveRow_ becomes 2. After three rows, kept_ holds three rows and liveRow_ is 4. A reused run
  // steps RowNo from 1 to 4 here without touching the cursor.
  const int64_t from = RowNo++;
  if (from < liveRow_) return;  // the next row is kept or the live one
  if (!Query->Active() || Query->Eof()) return;
  if (reusable_) {
    if (from <= static_cast<int64_t>(kKeptRows) && static_cast<int64_t>(kept_.size()) + 1 == from)
      KeepLiveRow();
    else
      reusable_ = false;  // read past its kept rows: run again when opened again
  }
  Query->Next();
  liveRow_ = RowNo;
}

void TUniDBReader::Close() {
  FieldNames.clear();
  // A reusable cursor stays open so that the next Open of the same SQL can replay and resume it.
  if (!reusable_) Query->Close();
  RecordCount = 0;
}

std::string TUniDBReader::GetFieldName(int i) { return Query->Fields(i).FieldName(); }

std::string_view TUniDBReader::GetValue(int i) {
  // Kept rows are indexed from zero, so row RowNo is kept_[RowNo - 1].
  if (RowNo < liveRow_) return kept_[static_cast<size_t>(RowNo - 1)][static_cast<size_t>(i)].Text;
  return Query->Fields(i).AsText();
}
bool TUniDBReader::IsNullValue(int i) {
  if (RowNo < liveRow_) return kept_[static_cast<size_t>(RowNo - 1)][static_cast<size_t>(i)].Null;
  return Query->Fields(i).IsNull();
}
bool TUniDBReader::IsBinaryValue(int i) {
  if (RowNo < liveRow_) return kept_[static_cast<size_t>(RowNo - 1)][static_cast<size_t>(i)].Binary;
  return Query->Fields(i).IsRawBinary();
}
TStoredKind TUniDBReader::GetStoredKind(int i) {
  if (RowNo < liveRow_) return kept_[static_cast<size_t>(RowNo - 1)][static_cast<size_t>(i)].Kind;
  return KindOf(Query->Fields(i).StoredKind());
}
int64_t TUniDBReader::GetIntegerValue(int i) {
  if (RowNo < liveRow_) return kept_[static_cast<size_t>(RowNo - 1)][static_cast<size_t>(i)].Integer;
  return Query->Fields(i).AsInteger();
}
std::string_view TUniDBReader::GetBlobValue(int i) {
  if (RowNo < liveRow_) {
    const TKeptValue& k = kept_[static_cast<size_t>(RowNo - 1)][static_cast<size_t>(i)];
    return k.Binary ? std::string_view(k.Text) : std::string_view(k.Bytes);
  }
  return Query->Fields(i).AsBytes();
}
double TUniDBReader::GetFloatValue(int i) {
  if (RowNo < liveRow_) return kept_[static_cast<size_t>(RowNo - 1)][static_cast<size_t>(i)].Float;
  return Query->Fields(i).AsFloat();
}

}  // namespace qm
