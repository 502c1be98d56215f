// The progress line on a terminal, and the texts of --version and --help.
#include "app/CmdLineProcessor.h"
#include "app/CmdLineParts.h"
#include "schema/Messages.h"

#include "platform/AsciiText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <vector>

#include "Version.h"
#include "platform/IniFile.h"
#include "platform/ProgramArgs.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"
#include "app/CmdLineMessages.h"
#include "app/help/HelpText.h"
#include "db/DBLogon.h"
#include "engine/ConvertStatus.h"
#include "engine/SessionExecutor.h"
#include "log/Log.h"
#include "db/SqlExecutor.h"
#include "base/DBKind.h"
#include "platform/TextUtil.h"
#include "platform/StopSignals.h"
#include "factory/DBObjectFactory.h"
#include "log/Exception.h"
#include "session/DataConvertModel.h"
#include "session/ItemMapOptions.h"
#include "session/Messages.h"
#include "session/SessionSides.h"

namespace qm {

namespace {
// Characters on the terminal: the bytes that do not continue a UTF-8
// sequence.
size_t Columns(const std::string& text) {
  // Counts the bytes whose top two bits are not 10, so each UTF-8 sequence counts once. For
  // example, "é" is two bytes and counts as one column. A wide character still counts as one
  // column.
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first width characters of text.
std::string FirstColumns(const std::string& text, size_t width) {
  size_t cut = 0;
  // The loop stops at the lead byte of character width+1, so every continuation byte of the last
  // kept character stays. For example, width 2 of "abc" breaks at cut 2 and gives "ab". Text that
  // is no longer than width is kept whole.
  for (size_t n = 0; cut < text.size(); ++cut)
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80 && n++ == width) break;
  return text.substr(0, cut);
}

// A name as the terminal shows it: control characters (outside input that
// would steer the terminal) as "?".
std::string Shown(const std::string& name) {
  std::string text = name;
  // Bytes from 0x80 up are left alone, so UTF-8 names pass through unchanged.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return text;
}
}  // namespace

// ---------------------------------------------------------------------------
// TTerminalProgress

std::string TTerminalProgress::FormatDuration(double seconds) {
  // Rounds to the nearest whole second, and negative values become 0. For example, 3725.4 gives
  // "1:02:05" and 65 gives "1:05".
  const int64_t s = seconds < 0 ? 0 : static_cast<int64_t>(seconds + 0.5);
  auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  if (s >= 3600) return std::to_string(s / 3600) + ":" + two(s / 60 % 60) + ":" + two(s % 60);
  return std::to_string(s / 60) + ":" + two(s % 60);
}

std::string TTerminalProgress::FormatLine(const std::string& item, int64_t done, int64_t total, double elapsedMs,
                                          int64_t rejected, size_t width) {
  const double seconds = elapsedMs / 1000.0;
  // Whole rows per second. It is 0 until time has passed, which keeps the division below safe.
  const int64_t rate = seconds > 0 ? static_cast<int64_t>(static_cast<double>(done) / seconds) : 0;
  std::string figures = "  " + std::to_string(done);
  if (total > 0) figures += "/" + std::to_string(total);
  figures += " rows  " + std::to_string(rate) + " rows/s  " + FormatDuration(seconds) + " elapsed";
  // The time left needs a known total and a non-zero rate, and done must not be past the total.
  // For example, total 1000, done 250 and rate 50 give 750/50 = 15 s, shown as "0:15 left".
  if (total > 0 && rate > 0 && done <= total)
    figures += "  " + FormatDuration(static_cast<double>(total - done) / static_cast<double>(rate)) + " left";
  if (rejected > 0) figures += "  " + std::to_string(rejected) + " rejected";
  std::string name = Shown(item);
  if (width == 0 || Columns(name) + Columns(figures) <= width) return name + figures;
  // Too wide for the terminal, where it would wrap and every redraw would
  // leave a line behind: the name gives way to the figures.
  const size_t room = width > Columns(figures) ? width - Columns(figures) : 0;
  if (room >= 4) return FirstColumns(name, room - 3) + "..." + figures;
  return FirstColumns(name + figures, width);
}

void TTerminalProgress::Update(const TConvertStatus& status) {
  const double elapsed = status.GetElapsed();
  // Redraws at most every 200 ms. A lastDrawMs_ of -1 forces the next update to draw.
  if (lastDrawMs_ >= 0 && elapsed - lastDrawMs_ < 200) return;
  lastDrawMs_ = elapsed;
  // Rejected rows show only on the final line. A width of 0, or no width callback, means no limit.
  line_.Draw(FormatLine(item_, status.Converted, status.Total, elapsed, 0, width_ ? width_() : 0));
}

void TTerminalProgress::Finish(const TConvertStatus& status) {
  // Uses the start-to-end span once the end tick is past the start, and the elapsed time so far
  // otherwise.
  const double elapsed = status.EndTick > status.StartTick ? status.EndTick - status.StartTick : status.GetElapsed();
  line_.End(FormatLine(item_, status.Converted, status.Total, elapsed, status.ErrorCount, width_ ? width_() : 0));
  lastDrawMs_ = -1;
}

void TTerminalProgress::Bind(TConvertStatus& status, const std::string& item) {
  item_ = item;
  // Keeps any handler already bound and runs it before the added one. The lambdas capture this, so
  // this object must outlive the status's events.
  auto chain = [](TConvertStatus::TEvent& event, std::function<void(TConvertStatus&)> added) {
    TConvertStatus::TEvent before = event;
    event = [before, added](TConvertStatus& s) {
      if (before) before(s);
      added(s);
    };
  };
  chain(status.OnStart, [this](TConvertStatus&) { lastDrawMs_ = -1; });
  chain(status.OnProgress, [this](TConvertStatus& s) { Update(s); });
  chain(status.OnEnd, [this](TConvertStatus& s) { Finish(s); });
}

std::string TTerminalProgress::FormatItemsLine(const TItemsAtOnceProgress& progress, size_t width) {
  const std::string head = std::to_string(progress.Done) + " of " + std::to_string(progress.Total) + " items done";
  std::vector<std::string> parts;
  for (const TRunningItem& item : progress.Running) {
    std::string part = Shown(item.Name) + " " + std::to_string(item.Rows) + " rows";
    if (item.Rejected > 0) part += " (" + std::to_string(item.Rejected) + " rejected)";
    parts.push_back(std::move(part));
  }
  // As many running items as fit, the others counted.
  for (size_t kept = parts.size();; --kept) {
    std::string line = head;
    for (size_t i = 0; i < kept; ++i) line += (i == 0 ? ", running: " : ", ") + parts[i];
    if (kept < parts.size())
      line += kept == 0 ? ", " + std::to_string(parts.size()) + " running"
                        : " and " + std::to_string(parts.size() - kept) + " more";
    if (width == 0 || Columns(line) <= width || kept == 0) {
      // Not even the count fits: the line's beginning.
      if (width > 0 && Columns(line) > width) return FirstColumns(line, width);
      return line;
    }
  }
}

// ---------------------------------------------------------------------------
// TLiveLine

void TLiveLine::Draw(const std::string& text) {
  if (!os_) return;
  // Holds the log's lock, so log output cannot land in the middle of the line. The lock is
  // recursive because End calls Draw while holding it.
  std::lock_guard<std::recursive_mutex> guard(LogLock());
  const size_t columns = Columns(text);
  *os_ << '\r' << text;
  // Spaces cover what is left of a longer earlier line, then the text is redrawn so the cursor
  // ends right after it.
  if (columns < shown_) *os_ << std::string(shown_ - columns, ' ') << '\r' << text;
  shown_ = columns;
  drawn_ = true;
  os_->flush();
}

void TLiveLine::Clear() {
  if (!os_) return;
  std::lock_guard<std::recursive_mutex> guard(LogLock());
  // Nothing is on the terminal, so no spaces are written.
  if (!drawn_) return;
  *os_ << '\r' << std::string(shown_, ' ') << '\r';
  os_->flush();
  shown_ = 0;
  drawn_ = false;
}

void TLiveLine::End(const std::string& text) {
  if (!os_) return;
  std::lock_guard<std::recursive_mutex> guard(LogLock());
  Draw(text);
  *os_ << '\n';
  os_->flush();
  shown_ = 0;
  drawn_ = false;
}

// ---------------------------------------------------------------------------
// Usage

std::string CommandLineVersion() { return std::string("Quernmill ") + QM_VERSION_TEXT; }

// The usage text is the full help text.
std::string CommandLineUsage() { return HelpText(); }

}  // namespace qm
