#pragma once
// The Oracle server's rules of table creation, checked on the statements a
// run would execute without a server (a plan): identifier lengths, names
// used twice in the schema, type ranges, keys and indexes over LOB columns
// or over more bytes than a key holds, and a second index over a column
// list already indexed. Reads the DDL generator's statement forms (CREATE
// TABLE, CREATE [UNIQUE] INDEX, ALTER TABLE ... ADD CONSTRAINT).
#include <string>
#include <vector>

namespace qm {

struct TOracleDdlRefusal {
  size_t Statement = 0;  // index into the statements
  std::string Reason;    // "ORA-nnnnn: ..." with the name it concerns
};

// Every statement the server would refuse, in order; identifierLimit in
// bytes (30, or 128 from 12.2); maxKeyBytes the most a key holds (by the
// tablespace's block size; 0: the 8K blocks' 6,398).
std::vector<TOracleDdlRefusal> CheckOracleDdl(const std::vector<std::string>& statements, int identifierLimit,
                                              long long maxKeyBytes = 0);

}  // namespace qm
