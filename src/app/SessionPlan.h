#pragma once
// What running a session would do, item by item, written for a person: the
// source and target of each item, whether the run creates the target (with
// the statements it would run), the load type and update key, the source
// row count and the column mapping with types and formats. Nothing is
// written to either database or to any file: the items are configured as
// the run configures them, with table creation recorded instead of run.
#include <iosfwd>
#include <string>
#include <vector>

namespace qm {

class TConvertSession;

// Writes the plan of the session on the current session sides to out and
// answers the number of items that cannot be run as they are (each with
// its reason in the plan). what names the session in the heading.
int WriteSessionPlan(TConvertSession& session, const std::string& what, std::ostream& out);
// The plan as text, named by the session's file (or as the window's
// session): what the window's summary page shows before a run.
std::string SessionPlanText(TConvertSession& session);

// The schema report's lines a run of the session would give (its plan is
// made on it, so give a session of its own, not the one that runs).
std::vector<std::string> SessionSchemaReport(TConvertSession& probe);

}  // namespace qm
