#pragma once
// The two database sides a session reads from and writes to: the object
// factory of each side (logon, dictionary, connection) and its conversion
// factory (readers, writers). The program sets them after logging on; none
// is owned. Without a source side, options do not sample; without a target
// side, the target structure is not read.
namespace qm {

class TDBObjectFactory;
class TDBConvertObjectFactory;

struct TSessionSides {
  TDBObjectFactory* Source = nullptr;
  TDBConvertObjectFactory* SourceConvert = nullptr;
  TDBObjectFactory* Target = nullptr;
  TDBConvertObjectFactory* TargetConvert = nullptr;
};

void SetSessionSides(const TSessionSides& sides);
const TSessionSides& SessionSides();

}  // namespace qm
