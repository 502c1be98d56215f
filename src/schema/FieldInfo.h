#pragma once
// TFieldInfo: one column as the DDL generator consumes it.
#include <string>

#include "db/TableInfo.h"

namespace qm {

struct TFieldInfo {
  std::string Name;
  std::string FieldType;
  bool NotNull = false;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
  std::string DefaultValue;

  void Clear() { *this = TFieldInfo(); }
};

}  // namespace qm
