#pragma once
#include "db/DatabaseKind.h"

namespace qm {

// The SQLite kind.
const DatabaseKind& SqliteKind();

// Makes the SQLite classes that are still found by name (provider, dialect,
// dictionary, table creator, date parser) creatable through the class
// registry. Idempotent.
void RegisterSqliteKind();

}  // namespace qm
