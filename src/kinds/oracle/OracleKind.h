#pragma once
#include "db/DatabaseKind.h"

namespace qm {

// The Oracle kind.
const DatabaseKind& OracleKind();

// Makes the Oracle classes that are still found by name (provider, dialect,
// dictionary, table creator, date parser) creatable through the class
// registry. Idempotent.
void RegisterOracleKind();

}  // namespace qm
