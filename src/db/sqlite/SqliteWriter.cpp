/*
 * Takes the configured write method as it is.
 */
#include "db/sqlite/SqliteWriter.h"

#include "pipeline/Messages.h"

namespace qm {

void TSqliteWriter::ChooseWriteMethod() { WriteMethod = ConfiguredWriteMethod(); }

}  // namespace qm
