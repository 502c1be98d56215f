/*
 * Converts a source's field kinds into the target database kind's column types, keeping the field
 * order, and logs both lists.
 */
#include "schema/TableCreateHelper.h"

#include "log/Log.h"
#include "base/DBKind.h"
#include "schema/Messages.h"

namespace qm {

void TTableCreateHelper::ConvertFieldKinds(const TNameValueList& fieldKinds, const DatabaseKind& targetKind) {
  KindMap.SetDBType(targetKind.Name());
  KindMap.SetDefaultStringType(targetKind.Config().DefaultFieldType);
  GlobalLogger().Debug(schema_msg::kSourceDBTypeQuery);
  GlobalLogger().Debug(fieldKinds.Text());
  // The list is cleared first, so calling this again replaces the earlier result instead of adding
  // to it.
  ConvertedFields.Clear();
  for (const auto& e : fieldKinds.Entries()) ConvertedFields.Add(e.first, KindMap.FieldKindToDBType(e.second));
  ApplyTypeListHook(*targetKind.NewDialect(), ConvertedFields);
  GlobalLogger().Debug(schema_msg::kDestDBType + targetKind.Name());
  GlobalLogger().Debug(ConvertedFields.Text());
}

}  // namespace qm
