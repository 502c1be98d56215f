#include "app/CheckCommand.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/CheckVerifyMessages.h"
#include "app/CmdLineMessages.h"
#include "app/CmdLineProcessor.h"
#include "platform/StopSignals.h"
#include "app/Quernmill.h"
#include "db/Messages.h"
#include "kinds/oracle/OciLoader.h"
#include "kinds/oracle/OracleSelfCheck.h"
#include "kinds/oracle/OracleTableCreator.h"
#include "kinds/oracle/OracleUniProvider.h"
#include "platform/AsciiText.h"
#include "factory/DBObjectFactory.h"
#include "access/UniConnection.h"
#include "access/UniQuery.h"

namespace qm {
namespace {

// The first value of the first row of a query; raises when there is none.
std::string QueryOne(TUniConnection& connection, const std::string& sql) {
  TUniQuery q(&connection);
  q.SetSQL(sql);
  q.Open();
  // An empty result or a row without columns raises, so Read reports the value as unreadable
  // rather than printing an empty one.
  if (q.Eof() || q.FieldCount() == 0) throw Exception("no row");
  std::string value = q.Fields(0).AsString();
  q.Close();
  return value;
}

// A value read by a query, or why it could not be read.
std::string Read(TUniConnection& connection, const std::string& sql) {
  try {
    return QueryOne(connection, sql);
  } catch (const std::exception& e) {
    // The reason closes the parenthesis opened by kUnreadable, e.g. a query with no row gives
    // "(not readable: no row)".
    return std::string(checkmsg::kUnreadable) + e.what() + ")";
  }
}

// The engine's own words: the logon's "Can not via ... login database D. "
// lead is dropped (the block names the side and the database).
std::string PlainReason(const std::string& message, const std::string& database) {
  // Both the command-line and the session-file logon leads are tried. Only the first that matches
  // is cut, and only when text follows it, so a message that is nothing but the lead stays whole.
  for (const char* lead : {dbmsg::kCmdLogonFailed, dbmsg::kIniLogonFailed}) {
    const std::string prefix = std::string(lead) + database + ". ";
    if (message.rfind(prefix, 0) == 0 && message.size() > prefix.size()) return message.substr(prefix.size());
  }
  return message;
}

using TLines = std::vector<std::pair<std::string, std::string>>;

void DescribeSqlite(TUniConnection& c, TLines& lines) {
  lines.emplace_back(checkmsg::kLibraryVersion, c.ServerVersion());
  lines.emplace_back(checkmsg::kPageSize, Read(c, "pragma page_size"));
  lines.emplace_back(checkmsg::kEncoding, Read(c, "pragma encoding"));
  lines.emplace_back(checkmsg::kJournalMode, Read(c, "pragma journal_mode"));
}

void DescribeOracle(TUniConnection& c, TLines& lines) {
  if (!c.Username.empty()) lines.emplace_back(checkmsg::kUser, c.Username);
  lines.emplace_back(checkmsg::kServerVersion, c.ServerVersion());
  std::string client;
  try {
    const TAppConfig& config = c.Kind() ? c.Kind()->Config() : DefaultAppConfig();
    const oci::TOciLibrary& lib = oci::OciClient(OracleProviderSettings(config).ClientLibrary);
    client = lib.VersionText() + " (" + lib.Path() + ")";
  } catch (const std::exception& e) {
    // Reported in the check's own line: the client could not be asked.
    client = std::string(checkmsg::kUnreadable) + e.what() + ")";
  }
  lines.emplace_back(checkmsg::kClientVersion, client);
  lines.emplace_back(checkmsg::kCharacterSet,
                     Read(c, "select value from nls_database_parameters where parameter = 'NLS_CHARACTERSET'"));
  lines.emplace_back(checkmsg::kNationalCharacterSet,
                     Read(c, "select value from nls_database_parameters where parameter = 'NLS_NCHAR_CHARACTERSET'"));
  // As the table creator reads it: the view every user may read, else the
  // parameter.
  std::string compatible;
  // The sources are tried in order; an error or an empty value moves to the next. When neither
  // yields a value, compatible stays empty, which IdentifierLimit prints as "compatible level not
  // readable".
  for (const char* sql : {"select value from database_compatible_level",
                          "select value from v$parameter where name = 'compatible'"}) {
    try {
      compatible = QueryOne(c, sql);
      if (!compatible.empty()) break;
    } catch (const std::exception&) {
      // The next source; none readable means the 30-byte limit.
    }
  }
  lines.emplace_back(checkmsg::kIdentifierLimit,
                     checkmsg::IdentifierLimit(OracleIdentifierLimit(compatible), compatible));
}

class TCheckCmdLineProcessor : public TDBConvertCmdLineProcessor {
 public:
  std::vector<std::string> KnownArgumentNames() const override {
    std::vector<std::string> names{"session", "logfile", "deep"};
    for (const auto& n : LogonArgumentNames()) names.push_back(n);
    return names;
  }
  bool Process() override {
    SessionFile = Param("session");
    CreateMissingTarget = false;
    ReadOnly = true;
    ReportsRun = false;
    if (!SessionFile.empty() && !IsReadableFile(SessionFile)) {
      LogError(cmdmsg::SessionNotExists(SessionFile));
      return false;
    }
    // The sides named by arguments or by a section of the session file.
    const std::string deep = Param("deep");
    if (!deep.empty() && deep != "0" && deep != "1") {
      LogError(checkmsg::kBadDeep);
      return false;
    }
    deep_ = deep == "1";
    const bool source = SourceDBFactory && (ParamsNameSide(SourceDBFactory) || SessionHasSection(cmdmsg::kSourceDBSection));
    const bool target = DestDBFactory && (ParamsNameSide(DestDBFactory) || SessionHasSection(cmdmsg::kTargetDBSection));
    if (!source && !target) {
      LogError(checkmsg::kNothingToCheck);
      return false;
    }
    bool all = true;
    // CheckSide is evaluated before "&& all", so the target is still checked and logged after the
    // source has failed.
    if (source) all = CheckSide(true) && all;
    if (target) all = CheckSide(false) && all;
    return all;
  }

 private:
  static bool IsReadableFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
  }

  bool CheckSide(bool source) {
    const std::string side = source ? "source" : "target";
    try {
      if (!LogonSide(source, false)) return false;  // the reason is logged
    } catch (const std::exception& e) {
      TDBObjectFactory* factory = source ? SourceDBFactory : DestDBFactory;
      const TUniConnection* c = factory ? factory->GetConnection() : nullptr;
      // The name used in the message is the Database field, or the Server field when Database is
      // empty.
      const std::string database = !c ? "" : c->Database.empty() ? c->Server : c->Database;
      // PlainReason is applied twice: first with the Database field, as the logon leads name it,
      // then with the chosen name, which differs when Database is empty and Server is used
      // instead.
      const std::string reason = PlainReason(PlainReason(e.what(), c ? c->Database : ""), database);
      LogError(checkmsg::LogonFailed(
          side, database.empty() || reason.find(database) != std::string::npos ? reason : database + ": " + reason));
      return false;
    }
    TDBObjectFactory* factory = source ? SourceDBFactory : DestDBFactory;
    TLines lines;
    lines.emplace_back(checkmsg::kKind, factory->GetDBType());
    TUniConnection* c = factory->GetConnection();
    // LogonSide sets targetScriptOnly_ when the session only writes a script or the SQLite target
    // file is missing and not to be created; no connection was opened then, so only the status
    // line is shown.
    if (!source && targetScriptOnly_) {
      lines.emplace_back(checkmsg::kStatus, checkmsg::kNotLoggedOnScript);
    } else {
      // A server logon names its server in Server (host:port:sid or an alias).
      lines.emplace_back(checkmsg::kDatabase, c->Database.empty() ? c->Server : c->Database);
      lines.emplace_back(checkmsg::kStatus, checkmsg::kLoggedOn);
      try {
        if (LowerAscii(factory->GetDBType()) == "oracle") {
          DescribeOracle(*c, lines);
          if (deep_) {
            // A stop signal ends the check between its steps; the scratch
            // table is dropped all the same.
            const TSelfCheckResult r =
                RunOracleSelfCheck(*c, std::string(), std::string(), [] { return StopSignal() != 0; });
            for (const auto& s : r.Steps)
              lines.emplace_back(checkmsg::SelfCheckItem(s.Name), checkmsg::SelfCheckOutcome(s.Passed, s.Detail));
            // deepFailed_ is a member that persists across both CheckSide calls; once set, each
            // later call returns false as well.
            deepFailed_ = deepFailed_ || !r.Passed();
          }
        }
        else if (LowerAscii(factory->GetDBType()) == "sqlite")
          DescribeSqlite(*c, lines);
        else
          lines.emplace_back(checkmsg::kServerVersion, c->ServerVersion());
      } catch (const std::exception& e) {
        // A failure while describing the side is logged with the logon-failed wording, and no
        // block is printed for that side.
        LogError(checkmsg::LogonFailed(side, e.what()));
        return false;
      }
    }
    *Out << checkmsg::SideHeader(side) << "\n";
    for (const auto& [name, value] : lines) *Out << checkmsg::Item(name, value) << "\n";
    Out->flush();
    return !deepFailed_;
  }
  bool deep_ = false;
  bool deepFailed_ = false;
};

}  // namespace

std::unique_ptr<TDBConvertCmdLineProcessor> NewCheckProcessor() { return std::make_unique<TCheckCmdLineProcessor>(); }

int RunCheckCommand(int argc, char** argv) {
  return RunSubcommand(argc, argv, checkmsg::kUsage, checkmsg::kNothingToCheck);
}

}  // namespace qm
