#include "schema/TableCreateHelper.h"

#include "log/Log.h"
#include "base/DBKind.h"
#include "schema/Messages.h"

namespace qm {

void TTableCreateHelper::ConvertFieldKinds(const TNameValueList& fieldKinds, const std::string& targetKind) {
  KindMap.SetDBType(targetKind);
  GlobalLogger().Debug(schema_msg::kSourceDBTypeQuery);
  GlobalLogger().Debug(fieldKinds.Text());
  ConvertedFields.Clear();
  for (const auto& e : fieldKinds.Entries()) ConvertedFields.Add(e.first, KindMap.FieldKindToDBType(e.second));
  const std::string cls = QualifiedClassName(targetKind, "DBHelper");
  if (TRttiUtil::IsRegistered(cls)) {
    auto helper = TRttiUtil::CreateAs<TDBHelper>(cls, "TDBHelper");
    ApplyTypeListHook(*helper, ConvertedFields);
  }
  GlobalLogger().Debug(schema_msg::kDestDBType + targetKind);
  GlobalLogger().Debug(ConvertedFields.Text());
}

}  // namespace qm
