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

#include "Version.h"
#include "platform/IniFile.h"
#include "platform/ProgramArgs.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"
#include "app/CmdLineMessages.h"
#include "app/help/HelpText.h"
#include "db/DBLogon.h"
#include "engine/ConvertStatus.h"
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

// ---------------------------------------------------------------------------
// TTerminalProgress

std::string TTerminalProgress::FormatDuration(double seconds) {
  const int64_t s = seconds < 0 ? 0 : static_cast<int64_t>(seconds + 0.5);
  auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  if (s >= 3600) return std::to_string(s / 3600) + ":" + two(s / 60 % 60) + ":" + two(s % 60);
  return std::to_string(s / 60) + ":" + two(s % 60);
}

std::string TTerminalProgress::FormatLine(const std::string& item, int64_t done, int64_t total, double elapsedMs) {
  const double seconds = elapsedMs / 1000.0;
  const int64_t rate = seconds > 0 ? static_cast<int64_t>(static_cast<double>(done) / seconds) : 0;
  std::string line = item + "  " + std::to_string(done);
  if (total > 0) line += "/" + std::to_string(total);
  line += " rows  " + std::to_string(rate) + " rows/s  " + FormatDuration(seconds) + " elapsed";
  if (total > 0 && rate > 0 && done <= total)
    line += "  " + FormatDuration(static_cast<double>(total - done) / static_cast<double>(rate)) + " left";
  return line;
}

void TTerminalProgress::Draw(const std::string& line) {
  os_ << '\r' << line;
  if (line.size() < lastWidth_) os_ << std::string(lastWidth_ - line.size(), ' ');
  lastWidth_ = line.size();
  os_.flush();
}

void TTerminalProgress::Update(const TConvertStatus& status) {
  const double elapsed = status.GetElapsed();
  if (lastDrawMs_ >= 0 && elapsed - lastDrawMs_ < 200) return;
  lastDrawMs_ = elapsed;
  Draw(FormatLine(item_, status.Converted, status.Total, elapsed));
}

void TTerminalProgress::Finish(const TConvertStatus& status) {
  const double elapsed = status.EndTick > status.StartTick ? status.EndTick - status.StartTick : status.GetElapsed();
  std::string line = FormatLine(item_, status.Converted, status.Total, elapsed);
  if (status.ErrorCount > 0) line += "  " + std::to_string(status.ErrorCount) + " rejected";
  Draw(line);
  os_ << std::endl;
  lastDrawMs_ = -1;
  lastWidth_ = 0;
}

void TTerminalProgress::Bind(TConvertStatus& status, const std::string& item) {
  item_ = item;
  auto chain = [](TConvertStatus::TEvent& event, std::function<void(TConvertStatus&)> added) {
    TConvertStatus::TEvent before = event;
    event = [before, added](TConvertStatus& s) {
      if (before) before(s);
      added(s);
    };
  };
  chain(status.OnStart, [this](TConvertStatus&) {
    lastDrawMs_ = -1;
    lastWidth_ = 0;
  });
  chain(status.OnProgress, [this](TConvertStatus& s) { Update(s); });
  chain(status.OnEnd, [this](TConvertStatus& s) { Finish(s); });
}

// ---------------------------------------------------------------------------
// Usage

std::string CommandLineVersion() { return std::string("Quernmill ") + QM_VERSION_TEXT; }

std::string CommandLineUsage() { return HelpText(); }

}  // namespace qm
