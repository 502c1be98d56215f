#pragma once
// The texts of the wizards: errors of the framework, step captions and
// comments, page checks. Shared by the pages and their tests.
#include <string>

namespace qm::wmsg {

// Binding controls to a page.
inline std::string CanNotFind(const std::string& name, const std::string& page) {
  return "Can not find '" + name + "' in '" + page + "'";
}
inline constexpr const char* kInvalidClassTypecast = "Invalid class typecast";
inline std::string ShouldInheritInitUI(const std::string& className) {
  return "Should inherited InitUIForSubControllers for " + className;
}
// Controller load and save failures, as logged.
inline std::string LoadFailed(const std::string& className, const std::string& message) {
  return "Class: " + className + ".LoadSessionOptions, " + message;
}
inline std::string SaveFailed(const std::string& className, const std::string& message) {
  return "Class: " + className + ".SaveSessionOptions, " + message;
}
inline std::string UnknownWizardPart(const std::string& className) {
  return "Unknown wizard part: " + className;
}

}  // namespace qm::wmsg
