#pragma once
#include "base/DatabaseKind.h"

namespace qm {

// The Oracle kind.
const DatabaseKind& OracleKind();

}  // namespace qm
