#pragma once
// The error type of the program. Failures are raised as errors carrying the
// message text that users and logs see; there are no numeric error codes.
#include <stdexcept>
#include <string>

namespace qm {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// Raised when a file cannot be opened, written or closed.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace qm
