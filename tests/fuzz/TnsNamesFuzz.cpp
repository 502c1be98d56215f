// The tnsnames.ora parser: any text read for its aliases; each alias is then
// turned into a server text and connect string as a logon does.
#include <string>

#include "FuzzSupport.h"
#include "kinds/oracle/OracleClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(qm::fuzz::AsText(data, size));
  try {
    for (const auto& alias : qm::TnsAliasesFromText(text)) {
      try {
        (void)qm::OracleConnectString(qm::OracleServerText("TCP", alias, "", alias));
      } catch (const std::exception&) {
      }
    }
  } catch (const std::exception&) {
  }
  try {
    (void)qm::OracleConnectString(text);
  } catch (const std::exception&) {
  }
  return 0;
}
