/*
 * Builds the report of a command-line run. Add prints each unit's item lines to an error stream as
 * soon as the unit finishes, then keeps the unit. TotalsLine and SummaryJson both recount the kept
 * sessions through Count, so the final line and the JSON always agree. ShownName and OneLine keep
 * names and error text on a single report line. WriteSummary renders the JSON and writes it to a
 * file, refusing a symbolic link.
 */
#include "app/RunReport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <ostream>

#include "app/CmdLineMessages.h"
#include "platform/TextUtil.h"
#include "log/Exception.h"
#include "platform/AtomicFile.h"
#include "platform/JsonWriter.h"

namespace qm {

std::string TRunReport::UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char text[32];
  // "YYYY-MM-DDTHH:MM:SSZ" is 20 characters plus the terminator, well inside the 32-byte buffer.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// Example: "a  \n   b\n" becomes "a b". The blanks before the break are popped and the break sets
// pendingBreak. The blanks after it are skipped, and one blank goes in before "b". The final break
// adds nothing because no character follows it.
std::string TRunReport::OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingBreak = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      // A break at the start of the text has nothing to separate, so it adds no blank; only ' ' is
      // trimmed before a break, while tabs there stay.
      pendingBreak = !out.empty();
      continue;
    }
    if (pendingBreak) {
      if (c == ' ' || c == '\t') continue;
      out += ' ';
      pendingBreak = false;
    }
    out += c;
  }
  return out;
}

namespace {
std::string JoinShownNames(const std::vector<std::string>& names) {
  std::vector<std::string> shown;
  for (const auto& n : names) shown.push_back(TRunReport::ShownName(n));
  return JoinNames(shown);
}
}  // namespace

std::string TRunReport::ShownName(std::string_view name) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(name.size());
  for (char ch : name) {
    // The cast makes bytes above 0x7f compare as large values rather than negative ones, so they
    // never fall into the control range below and UTF-8 names pass unchanged.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string TRunReport::ItemLine(const TItemResult& item) const {
  std::string line = std::string(cmdmsg::kErrorPrefix) + item.Outcome + ": ";
  // An SQL-file item shows only its file and target; the row counts and name lists are written for
  // table items only.
  if (item.Kind == kKindSql) {
    line += cmdmsg::kSqlFileItem + ShownName(item.Source) + cmdmsg::kSqlFileOn + ShownName(item.Target);
  } else {
    line += ShownName(item.Source) + cmdmsg::kItemArrow + ShownName(item.Target) + ": " +
            cmdmsg::ItemCounts(item.Read, item.Written, item.Rejected);
    if (item.NotMatched > 0) line += cmdmsg::NotMatchedCount(item.NotMatched);
    if (!item.LeftOut.empty()) line += cmdmsg::kLeftOutLabel + JoinShownNames(item.LeftOut);
    if (!item.TriggersFired.empty()) line += cmdmsg::kTriggersFiredLabel + JoinShownNames(item.TriggersFired);
    if (!item.TriggersHeld.empty()) line += cmdmsg::kTriggersHeldLabel + JoinShownNames(item.TriggersHeld);
    if (!item.BadFile.empty()) line += cmdmsg::kBadRecordsLabel + item.BadFile;
    if (!item.ReasonsFile.empty()) line += cmdmsg::kReasonsLabel + item.ReasonsFile;
  }
  // The first error is added only when NameErrors is set, and OneLine keeps a multi-line database
  // error on the item's single line.
  if (NameErrors && !item.FirstError.empty()) line += cmdmsg::kFirstErrorLabel + OneLine(item.FirstError);
  return line;
}

// The session is taken by value and moved in, so a caller can hand it over with std::move. Its
// lines are written before the move, each flushed with std::endl.
void TRunReport::Add(TSessionReport session, std::ostream& err) {
  for (const TItemResult& item : session.Items)
    if (ShowsItem(item)) err << ItemLine(item) << std::endl;
  Sessions.push_back(std::move(session));
}

namespace {

struct TTotals {
  int ok = 0, partly = 0, failed = 0, stopped = 0;
  int64_t read = 0, written = 0, rejected = 0, notMatched = 0;
};

TTotals Count(const std::vector<TSessionReport>& sessions) {
  TTotals t;
  for (const auto& s : sessions) {
    for (const auto& item : s.Items) {
      const std::string& o = item.Outcome;
      // The nested conditional picks which counter to increment; any outcome other than ok, partly
      // and stopped, an empty one included, counts as failed.
      ++(o == kItemOk ? t.ok : o == kItemPartly ? t.partly : o == kItemStopped ? t.stopped : t.failed);
      // Row totals are 64-bit, so sums over many large items stay in range.
      t.read += item.Read;
      t.written += item.Written;
      t.rejected += item.Rejected;
      t.notMatched += item.NotMatched;
    }
  }
  return t;
}

}  // namespace

std::string TRunReport::TotalsLine(int status, const std::string& meaning) const {
  // Totals count items only; a session's own Error does not add to the failed count.
  const TTotals t = Count(Sessions);
  return cmdmsg::kErrorPrefix +
         cmdmsg::RunTotals(t.ok, t.partly, t.failed, t.stopped, t.read, t.written, t.rejected, status, meaning);
}

std::string TRunReport::SummaryJson(int status, const std::string& meaning, const std::string& endedUtc) const {
  const TTotals t = Count(Sessions);
  TJsonWriter w;
  w.BeginObject();
  w.Key("format").String("quernmill-run-summary");
  w.Key("version").Number(1);
  w.Key("session").StringOrNull(SessionFile);
  w.Key("workspace").StringOrNull(WorkspaceFile);
  w.Key("sql_file").StringOrNull(SqlFile);
  w.Key("log_file").StringOrNull(LogFile);
  w.Key("started").String(StartedUtc);
  w.Key("ended").String(endedUtc);
  w.Key("exit_status").Number(status);
  w.Key("exit_meaning").String(meaning);
  w.Key("error").StringOrNull(RunError);
  w.Key("schema_warnings").BeginArray();
  for (const auto& line : SchemaWarnings) w.String(line);
  w.EndArray();
  w.Key("totals").BeginObject();
  w.Key("items_ok").Number(t.ok);
  w.Key("items_partly").Number(t.partly);
  w.Key("items_failed").Number(t.failed);
  w.Key("items_stopped").Number(t.stopped);
  w.Key("rows_read").Number(t.read);
  w.Key("rows_written").Number(t.written);
  w.Key("rows_rejected").Number(t.rejected);
  w.Key("rows_not_matched").Number(t.notMatched);
  w.EndObject();
  w.Key("sessions").BeginArray();
  for (const auto& s : Sessions) {
    w.BeginObject();
    w.Key("file").String(s.File);
    w.Key("kind").String(s.Kind);
    w.Key("outcome").String(s.Outcome);
    w.Key("error").StringOrNull(s.Error);
    w.Key("items").BeginArray();
    for (const auto& item : s.Items) {
      w.BeginObject();
      w.Key("kind").String(item.Kind);
      w.Key("source").String(item.Source);
      w.Key("target").String(item.Target);
      w.Key("rows_read").Number(item.Read);
      w.Key("rows_written").Number(item.Written);
      w.Key("rows_rejected").Number(item.Rejected);
      w.Key("rows_not_matched").Number(item.NotMatched);
      w.Key("columns_left_out").BeginArray();
      for (const auto& column : item.LeftOut) w.String(column);
      w.EndArray();
      w.Key("triggers_fired").BeginArray();
      for (const auto& name : item.TriggersFired) w.String(name);
      w.EndArray();
      w.Key("triggers_held").BeginArray();
      for (const auto& name : item.TriggersHeld) w.String(name);
      w.EndArray();
      w.Key("bad_records_file").StringOrNull(item.BadFile);
      w.Key("reasons_file").StringOrNull(item.ReasonsFile);
      w.Key("first_error").StringOrNull(item.FirstError);
      w.Key("outcome").String(item.Outcome);
      w.EndObject();
    }
    w.EndArray();
    // The key is written first and then either null or an object, so every session entry has
    // "verify".
    w.Key("verify");
    if (!s.Verified) {
      w.Null();
    } else {
      w.BeginObject();
      w.Key("outcome").String(s.VerifyOutcome);
      w.Key("tables").BeginArray();
      for (const auto& table : s.VerifyTables) {
        w.BeginObject();
        w.Key("table").String(table.Table);
        w.Key("result").String(table.Result);
        w.Key("lines").BeginArray();
        for (const auto& line : table.Lines) w.String(line);
        w.EndArray();
        w.EndObject();
      }
      w.EndArray();
      w.EndObject();
    }
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return w.Text();
}

void TRunReport::WriteSummary(const std::string& path, int status, const std::string& meaning) const {
  // The text is rendered and timestamped before the path is checked, so "ended" is the moment the
  // summary was built.
  const std::string text = SummaryJson(status, meaning, UtcNow());
  // As with bad-records files, a symbolic link at the path is never
  // written through (it could point at any file of the user's).
  struct stat st {};
  // lstat examines the path itself, not what it points to; a path that does not exist yet fails
  // lstat and is written normally.
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) throw Exception(cmdmsg::kSummaryIsLink);
  try {
    AtomicWriteFile(path, text, 0666);
  } catch (const EFileWriteError& e) {
    throw Exception(e.Reason);  // the caller's message names the file
  }
}

}  // namespace qm
