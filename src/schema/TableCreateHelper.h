#pragma once
// TTableCreateHelper: what the create-table commands know about the table
// to create before the dialog opens: schema, table name, and the source's
// fields, either with converted column types or as names only.
#include <string>
#include <vector>

#include "base/DatabaseKind.h"
#include "base/NameValueList.h"
#include "schema/FieldTypeMap.h"

namespace qm {

class TTableCreateHelper {
 public:
  // fieldKinds: field name -> field kind name ("ftString", ...). Fills the
  // converted fields with the target kind's column types, in order.
  void ConvertFieldKinds(const TNameValueList& fieldKinds, const DatabaseKind& targetKind);

  std::string SchemaName;
  std::string TableName;
  TNameValueList ConvertedFields;       // field name -> column type
  std::vector<std::string> FieldNames;  // for sources that give names only
  TFieldKindTypeMap KindMap;
};

}  // namespace qm
