#pragma once
#include <memory>

#include "base/DatabaseKind.h"

namespace qm {

// The SQLite kind with the given configuration (null: the built-in defaults).
std::unique_ptr<DatabaseKind> NewSqliteKind(std::shared_ptr<const TAppConfig> config);
// The SQLite kind with the built-in defaults, as if config.ini did not exist.
const DatabaseKind& SqliteKind();

}  // namespace qm
