#include "db/oracle/OracleTableCreator.h"

#include "db/oracle/OracleDBHelper.h"
#include "schema/SchemaUtil.h"

namespace qm {

TOracleTableCreator::TOracleTableCreator() { Initialize(); }

std::unique_ptr<TDBHelper> TOracleTableCreator::CreateDBHelper() const { return std::make_unique<TOracleDBHelper>(); }

std::string TOracleTableCreator::NormalizeName(const std::string& name) const { return SchemaUpper(name); }

std::string TOracleTableCreator::GetDefaultValueClause() const {
  const std::string& type = field_.FieldType;
  const std::string& value = field_.DefaultValue;
  if (type == "date") return " DEFAULT sysdate ";
  if (SchemaContains(type, "timestamp")) return " DEFAULT CURRENT_TIMESTAMP ";
  // A NULL default means no value, never the text NULL.
  if (SchemaUpper(value) == "NULL") return " DEFAULT NULL ";
  if (type == "number(1)") {
    const std::string lower = SchemaLower(value);
    if (lower == "false") return " DEFAULT 0 ";
    if (lower == "true") return " DEFAULT 1 ";
    // Only a plain number is written as it is; anything else is a literal.
    if (SchemaIsPlainNumber(value)) return " DEFAULT " + value + " ";
  }
  return QuotedDefaultClause();
}

void TOracleTableCreator::FillDataTypes(std::vector<std::string>& types, std::string& defaultType) const {
  types = {"binary_double", "binary_float", "blob",           "clob",
           "char(255)",     "date",         "long",           "long raw",
           "nclob",         "number",       "nvarchar2(255)", "raw(2000)",
           "timestamp",     "timestamp with local time zone", "timestamp with time zone",
           "varchar2(255)"};
  defaultType = "nvarchar2(255)";
}

void TOracleTableCreator::FillLobTypes(std::vector<std::string>& types) const {
  types = {"blob", "clob", "long", "long raw", "nclob"};
}

}  // namespace qm
