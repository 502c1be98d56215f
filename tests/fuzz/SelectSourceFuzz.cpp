// The reader of a select's table and columns (the SQL window decides from
// it whether a result can be edited): any text gives an answer, and a
// simple one names a table and at least one item.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "db/ResultEditor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qm::TSelectSource s = qm::ParseSelectSource(qm::fuzz::AsText(data, size));
  if (s.Simple && (s.Table.empty() && !s.TableQuoted)) std::abort();
  if (s.Simple && s.Items.empty()) std::abort();
  if (!s.Simple && s.Reason.empty()) std::abort();
  return 0;
}
