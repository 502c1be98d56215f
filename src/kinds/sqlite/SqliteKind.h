#pragma once
#include "base/DatabaseKind.h"

namespace qm {

// The SQLite kind.
const DatabaseKind& SqliteKind();

}  // namespace qm
