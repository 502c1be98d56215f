/*
 * Parses the arguments of "quernmill script" into TScriptOptions and runs WriteMigrationScript
 * with them. Every argument must be name=value. Names are matched without regard to case, and a
 * later repeat overwrites an earlier one. The first bad or unknown argument ends the run with the
 * usage text and status 1. The exit status is 0 when the script is written, 3 when rows were
 * rejected and 1 for any error.
 */
#include "app/ScriptCommand.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/CmdLineProcessor.h"
#include "platform/SysUtils.h"
#include "log/Exception.h"
#include "schema/SchemaUtil.h"
#include "script/Messages.h"
#include "script/MigrationScript.h"

namespace qm {

// Example: "a, b,,c*" gives {"a", "b", "c*"}; an empty value gives an empty list.
std::vector<std::string> SplitArgumentList(const std::string& v) {
  std::vector<std::string> out;
  for (const auto& p : SchemaSplit(v, ',')) {
    const std::string t = SchemaTrim(p);
    if (!t.empty()) out.push_back(t);
  }
  return out;
}

namespace {

int Usage(const std::string& error) {
  std::fprintf(stderr, "quernmill: %s\n%s", error.c_str(), script_msg::kUsage);
  return 1;
}

}  // namespace

int RunScriptCommand(int argc, char** argv) {
  TScriptOptions o;
  bool haveSource = false, haveScript = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(script_msg::kUsage, stdout);
      return 0;
    }
    const size_t eq = a.find('=');
    if (eq == std::string::npos) return Usage(script_msg::kUnknownArgument + a);
    // Only the name is lowered; values keep their case, except dialect, which is compared with
    // SchemaSameText.
    const std::string name = SchemaLower(a.substr(0, eq));
    const std::string value = a.substr(eq + 1);
    if (!o.OptionsText.empty()) o.OptionsText += " ";
    if (name == "sqlite_database") {
      o.SourcePath = value;
      // An empty path, as in "sqlite_database=", leaves the argument missing, and that is reported
      // after the loop.
      haveSource = !value.empty();
    } else if (name == "script") {
      o.ScriptPath = value;
      haveScript = !value.empty();
    } else if (name == "tables") {
      o.Tables = SplitArgumentList(value);
    } else if (name == "exclude") {
      o.Exclude = SplitArgumentList(value);
    } else if (name == "schema") {
      o.Schema = SchemaTrim(value);
    } else if (name == "data") {
      if (value == "inserts") o.Data = TScriptData::Inserts;
      else if (value == "sqlldr") o.Data = TScriptData::Sqlldr;
      else if (value == "none") o.Data = TScriptData::None;
      else return Usage(script_msg::kBadValue + a);
    } else if (name == "identifier_limit") {
      if (value == "30") o.IdentifierLimit = 30;
      else if (value == "128") o.IdentifierLimit = 128;
      else return Usage(script_msg::kBadValue + a);
    } else if (name == "replace") {
      if (value == "0" || value == "1") o.Replace = value == "1";
      else return Usage(script_msg::kBadValue + a);
    } else if (name == "strict_schema") {
      if (value == "0" || value == "1") o.StrictSchema = value == "1";
      else return Usage(script_msg::kBadValue + a);
    } else if (name == "dialect") {  // the tests' end-to-end check of the data path
      if (SchemaSameText(value, "oracle")) o.Dialect = "Oracle";
      else if (SchemaSameText(value, "sqlite")) o.Dialect = "Sqlite";
      else return Usage(script_msg::kBadValue + a);
    } else {
      return Usage(script_msg::kUnknownArgument + ShownArgument(a));
    }
    // OptionsText gathers the accepted option arguments as they were written, in order, leaving
    // out the two paths.
    if (name != "sqlite_database" && name != "script") o.OptionsText += a;
  }
  if (!haveSource) return Usage(std::string(script_msg::kMissingArgument) + "sqlite_database");
  if (!haveScript) return Usage(std::string(script_msg::kMissingArgument) + "script");
  // The plain text comparison rejects identical paths whatever IsSameFile finds.
  if (IsSameFile(o.SourcePath, o.ScriptPath) || o.SourcePath == o.ScriptPath) {
    std::fprintf(stderr, "quernmill: %s%s\n", script_msg::kOutputIsInput, o.ScriptPath.c_str());
    return 1;
  }
  try {
    // Loading the config inside the try reports its failure as "quernmill: reason" with status 1.
    o.Config = std::make_shared<const TAppConfig>(LoadAppConfig());
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    TScriptProgress progress;
    // Progress lines go to standard error only when it is a terminal; otherwise progress stays
    // empty.
    if (terminal)
      progress = [](const std::string& table, int64_t rows) {
        std::fprintf(stderr, script_msg::kProgress, table.c_str(), static_cast<long long>(rows));
      };
    const TScriptReport r = WriteMigrationScript(o, progress);
    for (const auto& f : r.Files) std::printf("%s%s\n", script_msg::kWritten, f.c_str());
    // Rejected rows turn a written script into status 3, and the bad-record files are listed
    // separated by commas.
    if (r.Rejected > 0) {
      std::string files;
      for (const auto& f : r.BadFiles) files += (files.empty() ? "" : ", ") + f;
      std::fprintf(stderr, "quernmill: %s\n", script_msg::RowsRejected(r.Rejected, files).c_str());
      return 3;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quernmill: %s\n", e.what());
    return 1;
  }
}

}  // namespace qm
