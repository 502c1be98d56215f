// The SQL script splitter: any text cut statement by statement as an Oracle
// script is run. Every cut must move on and stay inside the text.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "kinds/oracle/OracleUniProvider.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest = qm::fuzz::AsText(data, size);
  while (!rest.empty()) {
    qm::TOracleScriptPiece piece;
    try {
      piece = qm::SplitFirstOracleStatement(rest);
    } catch (const std::exception&) {
      return 0;
    }
    if (piece.Length == 0 || piece.Length > rest.size()) std::abort();  // no progress, or past the end
    rest.remove_prefix(piece.Length);
  }
  return 0;
}
