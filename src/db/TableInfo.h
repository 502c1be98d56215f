#pragma once
// TTableInfo: the in-memory description of one table -- columns with types,
// not-null, key, auto-increment and default values, and its indexes. The
// metadata dictionaries fill it; table creation reads it.
//
// Lists are name=value lists (names compared without regard to case); flags
// are boolean texts ("-1" true, "0" false). IndexTypes also holds every
// column name with the value "No"; such entries have no IndexFields entry.
#include <string>
#include <vector>

#include "base/NameValueList.h"

namespace qm {

// The longest text of a column, in characters and in bytes; -1 when the
// column holds no value. Known is false when the dictionary cannot tell.
struct TTextLength {
  long long Chars = -1;
  long long Bytes = -1;
  bool Known = false;
  long long Values = 0;  // values that are not NULL
  long long Blobs = 0;   // of them, values stored as blobs
};

// A relation to another table: Columns of this table refer to RefColumns of
// RefTable (in the same schema).
struct TForeignKey {
  std::string Name;
  std::vector<std::string> Columns;
  std::string RefTable;
  std::vector<std::string> RefColumns;
  // The actions as the source declares them ("CASCADE", "SET NULL", ...);
  // empty or "NO ACTION" when none.
  std::string OnDelete, OnUpdate;
};

// A piece of a CHECK condition in the target kind's SQL: a column of the
// table (its source name; the generator writes it as it names the column)
// or text written as it is.
struct TCheckPiece {
  std::string Text;
  bool Column = false;
};

class TTableInfo {
 public:
  std::string SchemaName;
  std::string TableName;
  std::vector<std::string> FieldNames;
  TNameValueList FieldTypes;
  TNameValueList NotNulls;
  TNameValueList PrimaryKeys;
  TNameValueList AutoIncrements;
  TNameValueList DefaultValues;
  TNameValueList IndexFields;  // index name -> "col1,col2"
  TNameValueList IndexTypes;   // index name -> "UNIQUE" / "NON_UNIQUE"
  // Partial indexes: index name -> the condition after WHERE (source text).
  TNameValueList IndexWheres;
  std::vector<TForeignKey> ForeignKeys;

  // Kinds that keep each object's own statement (SQLite): the table's
  // CREATE TABLE (or CREATE VIRTUAL TABLE) text and the CREATE INDEX texts of
  // its explicit indexes, as the source holds them. A target of the same
  // kind is created from them; other kinds never see them.
  std::string CreateSql;
  std::vector<std::string> IndexSql;
  bool VirtualTable = false;
  // Generated columns: computed by the database, never written.
  std::vector<std::string> GeneratedColumns;
  // The table's last AUTOINCREMENT value (SQLite's sqlite_sequence); empty
  // when it has none.
  std::string SequenceValue;
  // Column -> its default as an expression of the target kind, written as
  // it is (set when a source default was translated for the target).
  TNameValueList DefaultSql;
  // Columns that hold 0 and 1 only (an SQLite BOOLEAN for a kind without
  // one): the generator adds CHECK (column IN (0, 1)).
  std::vector<std::string> FlagColumns;
  // CHECK conditions translated for the target kind: the generator adds
  // CHECK (condition) to the table.
  std::vector<std::vector<TCheckPiece>> Checks;
  // Indexes whose key columns compare without regard to case: index name
  // -> "NOCASE".
  TNameValueList IndexCollations;
  // Index key columns kept in descending order: index name -> "col1,col2".
  TNameValueList IndexDescending;
};

}  // namespace qm
