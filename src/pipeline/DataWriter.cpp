/*
 * Builds the writer's log line from its class name and its own GetDescription text.
 */
#include "pipeline/DataWriter.h"

#include "pipeline/Messages.h"

namespace qm {

std::string TDataWriter::GetLogDescription() {
  return std::string(pipemsg::kDataWriterClass) + ClassName() + "\r\n" + pipemsg::kDescPrefix + GetDescription();
}

}  // namespace qm
