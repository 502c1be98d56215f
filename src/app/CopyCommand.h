#pragma once
// "quernmill copy ...": a many-to-many run built from arguments. The
// session is built in memory with the same options objects a session file
// loads into (so save=FILE.ula writes exactly the session that ran), then
// run as "session=" runs a file.
// "quernmill plan session=FILE" and "copy ... plan=1": what the run would
// do, on standard output, with nothing written anywhere.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CmdLineProcessor.h"
#include "app/RunReport.h"

namespace qm {

class TConvertSession;
class TConvertSessionObjectFactory;

// What copy's arguments ask for.
struct TCopySpec {
  std::vector<std::string> Tables;   // names or "*"/"?" patterns; empty: every table
  std::vector<std::string> Exclude;  // patterns
  std::string Load = "create";       // create, append, replace, update or upsert
  std::string Schema;                // target schema; empty: the logon's own
  bool StrictSchema = false;         // strict_schema=1
  // Source columns an existing target may lack ("column" or "table.column"):
  // left out on purpose and named by the reports (drop_columns=).
  std::vector<std::string> DropColumns;
  // The target's triggers during the load (triggers=): by default those
  // the source has too (the ones a copy made) are held.
  std::string Triggers = "Carried";
};

// The load type of the session for a load= value ("" for an unknown value):
// create and append load with "Append" (create only into tables the run
// makes), replace with "Replace", update with "Update", upsert with "Upsert".
std::string CopyLoadType(const std::string& load);

// Checks copy's arguments (argv after "copy"); "" when they can run, else
// the usage error. job receives tables, exclude, load and schema.
std::string CheckCopyArguments(const std::vector<std::string>& args, TCopySpec* job = nullptr);
// The same for plan's arguments.
std::string CheckPlanArguments(const std::vector<std::string>& args);

// The many-to-many session of job on the current session sides (both
// logged on, or the target not logged on for a plan): every selected
// source table mapped onto the target table of its name (ignoring case, or
// the name the run would give a table it creates) or "To Be Created".
// Raises for an unknown table, a selection left empty, and, for
// load=create, targets that already exist.
std::unique_ptr<TConvertSession> BuildCopySession(const TConvertSessionObjectFactory& factory, const TSessionSides& sides,
                                                  const TCopySpec& job);

class TCopyCmdLineProcessor : public TDBConvertCmdLineProcessor {
 public:
  enum class TMode { Copy, Plan };
  TCopyCmdLineProcessor(TMode mode, const TConvertSessionObjectFactory& factory);
  ~TCopyCmdLineProcessor() override;

  bool Process() override;
  // The arguments were checked before the run started (CheckCopyArguments).
  std::vector<std::string> KnownArgumentNames() const override { return {}; }

  // Called after a load that did not fail with the session that ran; an
  // answer other than 0 fails the run.
  std::function<int(TConvertSession& session)> AfterLoad;

 private:
  // The per-table results of the comparison after the load (verify=1).
  std::vector<TVerifyTableResult> verifyTables_;
  bool RunCopy(std::unique_ptr<TConvertSession> session);
  bool RunPlan(TConvertSession& session, const std::string& what);
  TMode mode_;
  const TConvertSessionObjectFactory& factory_;
};

// The command-line processor of a subcommand run by the application
// object ("copy", "plan"); null for another name.
std::unique_ptr<TDBConvertCmdLineProcessor> NewSubcommandProcessor(const std::string& name,
                                                                   const TConvertSessionObjectFactory& factory);

// argv[0] is "copy" or "plan". Returns the exit status.
int RunCopyCommand(int argc, char** argv);
int RunPlanCommand(int argc, char** argv);

}  // namespace qm
