#include "session/SessionSides.h"

#include "log/Log.h"
#include "registry/factory/DBObjectFactory.h"

namespace qm {

namespace {
TSessionSides& Sides() {
  static TSessionSides sides;
  return sides;
}
}  // namespace

void SetSessionSides(const TSessionSides& sides) { Sides() = sides; }
const TSessionSides& SessionSides() { return Sides(); }

std::string SideLogonDescription(const TDBObjectFactory* side) {
  if (!side || !side->GetLogon() || !side->GetLogon()->GetLogonOption()) return {};
  return side->GetLogon()->GetLogonOption()->GetDescription();
}

std::string SideDatabaseName(const TDBObjectFactory* side) {
  if (!side || !side->GetConnection()) return {};
  return side->GetConnection()->Database;
}

std::string SideCurrentSchema(const TDBObjectFactory* side) {
  if (!side || !side->GetDictionary()) return {};
  try {
    return side->GetDictionary()->GetCurrentSchema();
  } catch (const std::exception& e) {
    GlobalLogger().Error(std::string("GetCurrentSchema: ") + e.what());
    return {};
  }
}

}  // namespace qm
