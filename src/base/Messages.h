#pragma once
// Message texts of the database kind table.
#include <string>
#include <string_view>

namespace qm::kindmsg {

// A stored or given kind name this program does not work with.
inline std::string UnsupportedKind(std::string_view name, const std::string& supported) {
  return "The database kind \"" + std::string(name) + "\" is not supported (supported: " + supported + ").";
}

}  // namespace qm::kindmsg
