#pragma once
// The two database sides a session reads from and writes to: the object
// factory of each side (logon, dictionary, connection) and its conversion
// factory (readers, writers). The program sets them after logging on; none
// is owned. Without a source side, options do not sample; without a target
// side, the target structure is not read.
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

void SetSessionSides(const TSessionSides& sides);
const TSessionSides& SessionSides();

// The logon description of a side ("" without one).
std::string SideLogonDescription(const TDBObjectFactory* side);
// The database of a side's connection ("" without one).
std::string SideDatabaseName(const TDBObjectFactory* side);
// The current schema of a side's dictionary ("" without one).
std::string SideCurrentSchema(const TDBObjectFactory* side);
// The source's connection when source and target are connected to the same
// SQLite file (hard links included), else null. Rows are then written
// through it: a second connection could not commit while the source is
// being read.
TUniConnection* SharedSqliteFileConnection();

}  // namespace qm
