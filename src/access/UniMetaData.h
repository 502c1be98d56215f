#pragma once
// Metadata lists of a connection, read like a forward-only query.
//
//   TUniMetaData md(&conn);
//   md.MetaDataKind = "Columns";
//   md.Restrictions.SetValue("TABLE_NAME", "Order Details");
//   md.Open();
//   for (; !md.Eof(); md.Next()) ... md.FieldByName("COLUMN_NAME").AsText()
//
// Kinds, restriction names and result fields (values are texts; columns a
// provider cannot fill are empty):
//
//  "Tables"       restrictions TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME,
//                 TABLE_TYPE ("TABLE" or "VIEW")
//                 fields TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE
//  "Columns"      restrictions TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME,
//                 COLUMN_NAME
//                 fields TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME,
//                 COLUMN_NAME, POSITION (1-based), DATA_TYPE, DATA_LENGTH,
//                 DATA_PRECISION, DATA_SCALE, NULLABLE ("0" = NOT NULL,
//                 "1" otherwise), DEFAULT_VALUE
//  "Indexes"      restrictions TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME,
//                 INDEX_NAME
//                 fields TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME,
//                 INDEX_CATALOG, INDEX_SCHEMA, INDEX_NAME, UNIQUE ("1"/"0")
//  "IndexColumns" restrictions TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME,
//                 INDEX_NAME
//                 fields TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME,
//                 INDEX_CATALOG, INDEX_SCHEMA, INDEX_NAME, COLUMN_NAME,
//                 COLUMN_POSITION (1-based), SORT_ORDER ("ASC"/"DESC")
//
// Restriction values are compared by the provider as the engine compares
// names; they are bound, never pasted into SQL.
#include <string>

#include "base/NameValueList.h"
#include "access/UniDataSet.h"

namespace qm {

class TUniMetaData : public TUniDataSet {
 public:
  explicit TUniMetaData(TUniConnection* connection = nullptr);

  std::string MetaDataKind;
  TNameValueList Restrictions;

  // Reads the list; "Connection is not active" when closed, "Unknown
  // metadata kind: <kind>" for another kind.
  void Open();
};

}  // namespace qm
