/*
 * Read-only helpers over TSessionSides that turn a missing side, or a missing part of one, into an
 * empty or null result instead of failing, plus the test for a source and target sharing one
 * single-file database.
 */
#include "session/SessionSides.h"

#include "platform/SysUtils.h"
#include "log/Log.h"
#include "platform/TextUtil.h"
#include "factory/DBObjectFactory.h"
#include "access/UniConnection.h"
#include "base/DatabaseKind.h"

namespace qm {

const TSessionSides& NoSessionSides() {
  // One shared instance, with every factory null and TargetScriptOnly false.
  static const TSessionSides none;
  return none;
}

std::string SideLogonDescription(const TDBObjectFactory* side) {
  if (!side || !side->GetLogon() || !side->GetLogon()->GetLogonOption()) return {};
  return side->GetLogon()->GetLogonOption()->GetDescription();
}

std::string SideDatabaseName(const TDBObjectFactory* side) {
  if (!side || !side->GetConnection()) return {};
  return side->GetConnection()->Database;
}

std::string SideCurrentSchema(const TDBObjectFactory* side, bool scriptOnly) {
  if (!side || !side->GetDictionary()) return {};
  // A target that is not logged on has no current schema.
  if (scriptOnly) return {};
  // A failing dictionary read is logged and yields an empty schema instead of propagating.
  try {
    return side->GetDictionary()->GetCurrentSchema();
  } catch (const std::exception& e) {
    GlobalLogger().Error(std::string("Cannot read the current schema of the database: ") + e.what());
    return {};
  }
}

TUniConnection* SharedSqliteFileConnection(const TSessionSides& sides) {
  if (!sides.SourceConvert || !sides.TargetConvert) return nullptr;
  TUniConnection* source = sides.SourceConvert->GetConnection();
  TUniConnection* target = sides.TargetConvert->GetConnection();
  // The same connection object on both sides is not reported; only two distinct, connected
  // connections count.
  if (!source || !target || source == target || !source->Connected() || !target->Connected()) return nullptr;
  // Two logons of a file-based kind can name the same file.
  const auto oneFile = [](const TUniConnection* c) { return c->Kind() && c->Kind()->HasFeature(KindFeature::SingleFile); };
  if (!oneFile(source) || !oneFile(target)) return nullptr;
  // An empty database name never counts as a shared file.
  if (source->Database.empty() || !IsSameFile(source->Database, target->Database)) return nullptr;
  return source;
}

}  // namespace qm
