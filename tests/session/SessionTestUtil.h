/*
 * Helpers for session tests: one DB-to-DB session factory shared by every call, a shortcut that
 * builds a session from a convert type name, and CRLF text building.
 */
#pragma once
#include <memory>
#include <string>

#include "session/ConvertSession.h"
#include "session/SessionObjectFactory.h"
#include "support/TestSupport.h"

namespace qm::test {

inline const TDBToDBSessionObjectFactory& Factory() {
  static TDBToDBSessionObjectFactory factory;
  return factory;
}

inline std::unique_ptr<TConvertSession> NewSessionOf(const std::string& convertType, const TSessionSides& sides = {}) {
  return Factory().NewSession(TConvertTypeOptions::FromConvertType(convertType), sides);
}

// Every line, the last included, ends in \r\n: {"a","b"} gives "a\r\nb\r\n".
inline std::string Crlf(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s += std::string(l) + "\r\n";
  return s;
}

}  // namespace qm::test
