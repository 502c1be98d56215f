#pragma once
// Message texts of the per-side factories.
namespace qm::factorymsg {

// A reader or writer that is not of the data-access reader or writer class.
inline constexpr const char* kInvalidTypeCast = "Invalid class typecast";

}  // namespace qm::factorymsg
