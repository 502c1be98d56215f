#pragma once
// The two database sides a session reads from and writes to: the object
// factory of each side (logon, dictionary, connection) and its conversion
// factory (readers, writers). A run builds them after logging on and hands
// them to each session it creates (the session keeps its own copy and binds
// its options to it); none of the factories is owned. Without a source
// side, options do not sample; without a target side, the target structure
// is not read.
#include <string>

namespace qm {

class TDBObjectFactory;
class TDBConvertObjectFactory;
class TUniConnection;

struct TSessionSides {
  TDBObjectFactory* Source = nullptr;
  TDBConvertObjectFactory* SourceConvert = nullptr;
  TDBObjectFactory* Target = nullptr;
  TDBConvertObjectFactory* TargetConvert = nullptr;
  // The target is not logged on: the session writes a script, and the
  // tables it creates are described from the source, mapped onto the
  // target's kind, without touching a database.
  bool TargetScriptOnly = false;
};

// No sides: what options see before they are bound to a session's sides.
const TSessionSides& NoSessionSides();

// The logon description of a side ("" without one).
std::string SideLogonDescription(const TDBObjectFactory* side);
// The database of a side's connection ("" without one).
std::string SideDatabaseName(const TDBObjectFactory* side);
// The current schema of a side's dictionary ("" without one, and for a
// target that is not logged on).
std::string SideCurrentSchema(const TDBObjectFactory* side, bool scriptOnly = false);
// The source's connection when source and target are connected to the same
// SQLite file (hard links included), else null. Rows are then written
// through it: a second connection could not commit while the source is
// being read.
TUniConnection* SharedSqliteFileConnection(const TSessionSides& sides);

}  // namespace qm
