#pragma once
#include <memory>

#include "base/DatabaseKind.h"

namespace qm {

// The Oracle kind with the given configuration (null: the built-in defaults).
std::unique_ptr<DatabaseKind> NewOracleKind(std::shared_ptr<const TAppConfig> config);
// The Oracle kind with the built-in defaults, as if config.ini did not exist.
const DatabaseKind& OracleKind();

}  // namespace qm
