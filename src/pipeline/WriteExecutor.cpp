#include "pipeline/WriteExecutor.h"

#include <charconv>

#include "log/Log.h"
#include "parse/NumberFormatParser.h"
#include "parse/TextUtil.h"
#include "pipeline/Messages.h"
#include "uni/Messages.h"
#include "uni/UniConnection.h"

namespace qm {

namespace {

// Every line of a statement followed by CR LF.
std::string StatementLines(std::string_view sql) {
  std::string out;
  size_t i = 0;
  while (i < sql.size()) {
    size_t e = i;
    while (e < sql.size() && sql[e] != '\r' && sql[e] != '\n') ++e;
    out.append(sql.substr(i, e - i));
    out += "\r\n";
    if (e < sql.size() && sql[e] == '\r' && e + 1 < sql.size() && sql[e + 1] == '\n') ++e;
    i = e + 1;
  }
  return out;
}

bool ReadBoolOption(const std::string& text) {
  const std::string t = LowerCase(TrimView(text));
  if (t == "true") return true;
  if (t == "false" || t.empty()) return false;
  int64_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size() && v != 0;
}

// Error texts by which a provider reports a lost session.
const char* const kLostConnectionCodes[] = {"ORA-00028", "ORA-01012", "ORA-02396", "ORA-03113", "ORA-03114",
                                            "ORA-03135", "ORA-12152", "ORA-12537", "ORA-12547", "ORA-12571",
                                            "ORA-25408"};

}  // namespace

bool ReadBooleanText(std::string_view text) {
  const std::string_view t = TrimView(text);
  static const char* const kTrue[] = {"true", "y", "yes", "\xE6\x98\xAF"};
  static const char* const kFalse[] = {"false", "n", "no", "\xE5\x90\xA6"};
  for (const char* w : kTrue)
    if (SameText(t, w)) return true;
  for (const char* w : kFalse)
    if (SameText(t, w)) return false;
  if (IsPlainNumber(t, true)) {
    for (char c : t)
      if (c >= '1' && c <= '9') return true;
    return false;
  }
  throw Exception("'" + std::string(text) + pipemsg::kNotABoolean);
}

void TDBWriteExecutor::SetDataSet(TUniQuery* query) {
  DataSet = query;
  TUniConnection* c = query ? query->Connection() : nullptr;
  Helper = c ? NewDBHelperFor(c->ProviderName) : nullptr;
}

TUniConnection* TOneByOneExecutor::Connection() const { return DataSet->Connection(); }

void TOneByOneExecutor::Open() {
  if (!DataSet || !DataSet->Connection() || !Helper) throw Exception(uni_msg::kNotConnected);
  TUniConnection& conn = *Connection();
  RowDateText.clear();
  Provider = LowerCase(conn.ProviderName);
  CommitCount = Helper->GetCommitCount();
  if (CommitCount < 1) CommitCount = 1;
  UseUnicode = ReadBoolOption(conn.SpecificOptions.Value("UseUnicode"));
  useTransactions_ = Helper->UseTransactions();
  broken_ = false;
  brokenMessage_.clear();
  if (useTransactions_ && conn.InTransaction()) {
    GlobalLogger().Info(pipemsg::kStrayTransaction);
    conn.Rollback();
  }
  if (DataSet->Prepared()) DataSet->Unprepare();
  DataSet->AutoPrepare = false;
  const std::string sql = SqlCreator->GetStatementSql();
  DataSet->SetSQL(sql);
  statementText_ = StatementLines(sql);
  try {
    // Large-object values are bound per execution by the data-access layer,
    // so the statement is prepared once even when the table has them.
    DataSet->Prepare();
    if (useTransactions_) conn.StartTransaction();
    const int n = SqlCreator->FieldCount();
    Params.assign(static_cast<size_t>(n), nullptr);
    Kinds.assign(static_cast<size_t>(n), TFieldType::ftUnknown);
    Groups.assign(static_cast<size_t>(n), TBindGroup::Text);
    for (int i = 0; i < n; ++i) {
      TUniParam& p = DataSet->ParamByName(SqlCreator->GetParamName(i));
      const TFieldType k = SqlCreator->GetFieldKind(i);
      Params[static_cast<size_t>(i)] = &p;
      Kinds[static_cast<size_t>(i)] = k;
      TBindGroup g = TBindGroup::Text;
      switch (k) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftAutoInc:
        case TFieldType::ftShortint:
        case TFieldType::ftByte:
        case TFieldType::ftLongWord:
          g = TBindGroup::Integer;
          break;
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
        case TFieldType::ftBCD:
        case TFieldType::ftFMTBcd:
        case TFieldType::ftLargeint:
        case TFieldType::ftExtended:
        case TFieldType::ftSingle:
          g = TBindGroup::Float;
          break;
        case TFieldType::ftBoolean:
          g = TBindGroup::Boolean;
          break;
        case TFieldType::ftVarBytes:
          g = TBindGroup::VarBytes;
          break;
        default:
          if (IsDateTimeKind(k))
            g = TBindGroup::Date;
          else if (IsTextLobKind(k))
            g = TBindGroup::TextLob;
          else if (IsBinaryLobKind(k))
            g = TBindGroup::BinaryLob;
      }
      Groups[static_cast<size_t>(i)] = g;
      p.DataType = k == TFieldType::ftUnknown ? TFieldType::ftString : k;
      p.ParamType = ptInput;
    }
  } catch (const std::exception& e) {
    throw Exception(statementText_ + "\r\n" + e.what());
  }
}

void TOneByOneExecutor::Close() {
  RowDateText.clear();
  TUniConnection* conn = DataSet ? Connection() : nullptr;
  if (useTransactions_ && conn && conn->Connected() && conn->InTransaction()) conn->Commit();
  if (DataSet && DataSet->Prepared()) DataSet->Unprepare();
}

void TOneByOneExecutor::SetValue(int row, int i, std::string_view text) {
  try {
    Bind(row, i, text);
  } catch (const std::exception& e) {
    throw Exception(std::string(pipemsg::kSetValueError) + SqlCreator->GetFieldNames()[static_cast<size_t>(i)] +
                    "\r\n" + e.what());
  }
}

void TOneByOneExecutor::Bind(int row, int i, std::string_view text) {
  const size_t fi = static_cast<size_t>(i);
  TUniParam& p = *Params.at(fi);
  const TFieldType kind = Kinds[fi];
  const TBindGroup group = Groups[fi];
  p.Clear();
  if (IsNullText(text) || SqlCreator->IsNullValue(i, text)) {
    p.SetNull(p.DataType);
    return;
  }
  switch (group) {
    case TBindGroup::TextLob:
      if (text.empty()) {
        p.SetAsString(text);
      } else {
        p.SetLob(text, kind == TFieldType::ftOraClob && UseUnicode ? TFieldType::ftWideMemo : kind);
      }
      return;
    case TBindGroup::VarBytes:
      p.SetAsString(text);
      return;
    case TBindGroup::BinaryLob:
      p.SetLob(text, kind);
      return;
    case TBindGroup::Integer:
    case TBindGroup::Float: {
      const std::string_view t = TrimView(text);
      if (IsEmptyMarker(t)) {
        p.SetNull(p.DataType);
        return;
      }
      const bool isFloat = group == TBindGroup::Float;
      std::string_view n;
      if (SqlCreator->NumberFormatKnown(i) && IsPlainNumber(t, false)) {
        n = t;  // already a plain number: nothing to convert
      } else {
        scratch_ = SqlCreator->NumberValue(i, t, TNumberTarget::DB, isFloat);
        n = scratch_;
      }
      if (!isFloat && n.size() <= 9) {
        int64_t v = 0;
        const char* b = n.data();
        const char* e = b + n.size();
        if (b < e && *b == '+') ++b;
        auto r = std::from_chars(b, e, v);
        if (b == e || r.ec != std::errc() || r.ptr != e) throw Exception("'" + std::string(n) + pipemsg::kNotAnInteger);
        p.SetAsInteger(v);
      } else if (!IsPlainNumber(n, false)) {
        // An exponent form: exact enough as a double.
        double d = 0;
        auto r = std::from_chars(n.data(), n.data() + n.size(), d);
        if (r.ec != std::errc() || r.ptr != n.data() + n.size())
          throw Exception("'" + std::string(n) + pipemsg::kNotAFloat);
        p.SetAsFloat(d);
      } else {
        if (!isFloat) {
          for (char c : n)
            if (c == '.') throw Exception("'" + std::string(n) + pipemsg::kNotAnInteger);
        }
        p.SetAsDecimal(n);
      }
      return;
    }
    case TBindGroup::Boolean: {
      const std::string_view t = TrimView(text);
      if (t.empty() || SameText(t, "N/A")) {
        p.SetNull(p.DataType);
        return;
      }
      p.SetAsBoolean(ReadBooleanText(t));
      return;
    }
    case TBindGroup::Date: {
      const std::string_view t = TrimView(text);
      if (row <= 20 && GlobalLogger().Accepts(llError)) {
        RowDateText += SqlCreator->GetFieldNames()[fi];
        RowDateText += "=>\"";
        RowDateText.append(t);
        RowDateText += "\"    ";
      }
      if (TSqlCreator::IsEmptyDate(t)) {
        p.SetNull(p.DataType);
        return;
      }
      p.SetAsString(SqlCreator->ConvertDate(i, t));
      return;
    }
    case TBindGroup::Text:
      p.SetAsString(text);
      return;
  }
}

bool TOneByOneExecutor::ConnectionBroken(const std::string& message) const {
  TUniConnection* conn = Connection();
  if (!conn || !conn->Connected()) return true;
  if (useTransactions_ && !conn->InTransaction()) return true;
  for (const char* code : kLostConnectionCodes)
    if (message.find(code) != std::string::npos) return true;
  return false;
}

void TOneByOneExecutor::FailRow(const std::string& message) {
  if (RowIndex <= 20 && !RowDateText.empty()) {
    GlobalLogger().Error(pipemsg::kAllDateLog + RowDateText);
    RowDateText.clear();
  }
  RowDateText.clear();
  const std::string text = statementText_ + "\r\n" + message;
  if (ConnectionBroken(message)) {
    broken_ = true;
    TUniConnection* conn = Connection();
    const bool txEnded = conn && conn->Connected() && useTransactions_ && !conn->InTransaction();
    brokenMessage_ = std::string(txEnded ? pipemsg::kTransactionLost : pipemsg::kConnectionLost) + "\r\n" + text;
    throw EWriterAborted(brokenMessage_);
  }
  throw Exception(text);
}

void TOneByOneExecutor::Write(int row) {
  if (broken_) throw EWriterAborted(brokenMessage_);
  RowIndex = row;
  try {
    DataSet->Execute();
    if (useTransactions_ && (row + 1) % CommitCount == 0) {
      TUniConnection& conn = *Connection();
      conn.Commit();
      conn.StartTransaction();
    }
  } catch (const std::exception& e) {
    FailRow(e.what());
  }
  RowDateText.clear();
}

}  // namespace qm
