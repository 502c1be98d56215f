/*
 * Runs a script one statement at a time: PrepareFirst cuts and prepares the next piece of the
 * remaining text, which is executed, drained of any rows and reported to OnStatement. Prepare and
 * run errors go to OnError, whose action raises, stops quietly or goes on. When a statement
 * returning rows is the last real one and DataSet is set, it is handed to that query already open
 * instead of being run here. ReadOnly refuses writing statements, and a stop signal is checked
 * before each piece.
 */
#include "access/UniScript.h"

#include "platform/StopSignals.h"

#include "access/Messages.h"
#include "access/UniQuery.h"

namespace qm {

namespace {

// Strips leading blanks and semicolons, trailing blanks and one trailing ";": " ;select 1 ;\n"
// gives "select 1".
std::string_view TrimStatement(std::string_view s) {
  const char* ws = " \t\r\n";
  size_t b = s.find_first_not_of(" \t\r\n;");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(ws);
  s = s.substr(b, e - b + 1);
  if (!s.empty() && s.back() == ';') {
    s.remove_suffix(1);
    e = s.find_last_not_of(ws);
    s = e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
  }
  return s;
}

// True when nothing but blanks, comments and empty statements remains.
bool IsBlankScript(TUniProviderConnection& conn, std::string_view rest) {
  while (!rest.empty()) {
    TUniScriptPiece piece = conn.PrepareFirst(rest);
    // Length 0 ends the walk, as it does in Execute.
    if (piece.Length == 0) return true;
    if (piece.Statement || !piece.Error.empty()) return false;
    // Clamped so that a Length past the end cannot overrun rest.
    rest.remove_prefix(piece.Length < rest.size() ? piece.Length : rest.size());
  }
  return true;
}

}  // namespace

TUniScript::TUniScript(TUniConnection* connection) {
  if (connection) SetConnection(connection);
}

TUniScript::~TUniScript() = default;

void TUniScript::Execute() {
  if (!Connection() || !Connection()->Connected()) throw Exception(uni_msg::kNotConnected);
  TUniProviderConnection& conn = Connection()->ProviderConnection();
  // Script pieces have no parameters, so each runs with this empty list and one row.
  static const std::vector<TUniParam*> kNoParams;
  // Closes the target query before any statement of the script runs.
  if (DataSet) DataSet->Close();

  // The handler's choice for a failed statement (eaFail raises).
  auto action = [&](const Exception& e, std::string_view statement) {
    TErrorAction a = eaFail;
    if (OnError) OnError(e, statement, a);
    return a;
  };

  std::string_view rest = SQL;
  while (!rest.empty()) {
    if (const int signal = StopSignal()) throw Exception(uni_msg::kScriptStoppedBySignal + SignalName(signal));
    TUniScriptPiece piece = conn.PrepareFirst(rest);
    if (piece.Length == 0) break;
    const size_t len = piece.Length < rest.size() ? piece.Length : rest.size();
    // The trimmed text is what OnError, OnStatement and the messages show.
    const std::string_view text = TrimStatement(rest.substr(0, len));
    rest.remove_prefix(len);
    if (!piece.Error.empty()) {
      const Exception e(piece.Error);
      const TErrorAction a = action(e, text);
      if (a == eaFail) throw e;
      if (a == eaAbort) return;
      continue;
    }
    // Blanks, comments and a lone ";" prepare to no statement and are skipped.
    if (!piece.Statement) continue;
    if (ReadOnly) {
      if (!piece.Statement->IsReadOnly()) throw Exception(uni_msg::kStatementWrites + std::string(text));
      // In read-only mode with a DataSet, the last real statement must return rows.
      if (DataSet && !piece.Statement->ReturnsRows() && IsBlankScript(conn, rest))
        throw Exception(uni_msg::kLastStatementNoRows + std::string(text));
    }
    int64_t affected = 0;
    try {
      // IsBlankScript looks ahead by preparing the following pieces; only when none holds a
      // statement does DataSet take ownership of this one.
      if (piece.Statement->ReturnsRows() && DataSet && IsBlankScript(conn, rest)) {
        if (DataSet->Connection() != Connection()) DataSet->SetConnection(Connection());
        DataSet->OpenStatement(text, std::move(piece.Statement));
        return;
      }
      piece.Statement->Execute(kNoParams, 1);
      const bool rows = piece.Statement->ReturnsRows();
      if (rows)
        while (piece.Statement->Fetch()) {
        }
      piece.Statement->Reset();
      // A statement that returns rows reports 0 changed rows.
      affected = rows ? 0 : piece.Statement->RowsAffected();
    } catch (const Exception& e) {
      // Rethrown as caught: a derived error (a lost connection) keeps its type.
      const TErrorAction a = action(e, text);
      if (a == eaFail) throw;
      if (a == eaAbort) return;
      continue;
    }
    if (OnStatement) OnStatement(text, affected);
  }
}

}  // namespace qm
