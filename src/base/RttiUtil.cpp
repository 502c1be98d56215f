/*
 * Holds two name-to-creator maps, one for plain classes and one for owned components. Each lives
 * in a function-local static, so it exists whenever registration first reaches it, whatever the
 * order of static initialization. A failed lookup is logged and raised as an Exception.
 */
#include "base/RttiUtil.h"

#include <map>

#include "log/Log.h"

namespace qm {

namespace {
std::map<std::string, TRttiUtil::Creator>& Classes() {
  static std::map<std::string, TRttiUtil::Creator> classes;
  return classes;
}
std::map<std::string, TRttiUtil::ComponentCreator>& Components() {
  static std::map<std::string, TRttiUtil::ComponentCreator> components;
  return components;
}
[[noreturn]] void NotFound(const std::string& name) {
  const std::string msg = "Can not find class type: " + name;
  GlobalLogger().Error(msg);
  throw Exception(msg);
}
}  // namespace

void TRttiUtil::RegisterClass(const std::string& qualifiedName, Creator creator) {
  // operator[] replaces any earlier creator under the same name.
  Classes()[qualifiedName] = std::move(creator);
}

void TRttiUtil::RegisterComponentClass(const std::string& qualifiedName, ComponentCreator creator) {
  Components()[qualifiedName] = std::move(creator);
}

bool TRttiUtil::IsRegistered(const std::string& qualifiedName) {
  // A name counts as registered if either map holds it.
  return Classes().count(qualifiedName) != 0 || Components().count(qualifiedName) != 0;
}

std::unique_ptr<TObject> TRttiUtil::CreateObject(const std::string& qualifiedName) {
  auto it = Classes().find(qualifiedName);
  if (it == Classes().end()) NotFound(qualifiedName);
  // The creator's result is returned as it comes; the registry does not check it for null.
  return it->second();
}

std::unique_ptr<TComponent> TRttiUtil::CreateComponent(const std::string& qualifiedName, TComponent* owner) {
  auto it = Components().find(qualifiedName);
  if (it == Components().end()) NotFound(qualifiedName);
  return it->second(owner);
}

// Example: ("TObject", "TDBHelper", "TFoo") gives "Cast Error: TObject to TDBHelper, Real type:
// TFoo".
std::string TRttiUtil::CastErrorText(const std::string& declared, const std::string& base, const std::string& real) {
  return "Cast Error: " + declared + " to " + base + ", Real type: " + real;
}

}  // namespace qm
