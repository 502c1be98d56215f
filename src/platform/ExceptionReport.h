#pragma once
// The exception report shown for unhandled errors. The window layer installs
// its dialog; without one the message goes to standard error.
#include <functional>
#include <string>

namespace qm {

using TExceptionReportHandler = std::function<void(const std::string& message)>;
void SetExceptionReportHandler(TExceptionReportHandler handler);
void ShowExceptionReport(const std::string& message);

}  // namespace qm
