/*
 * Opens a metadata list: it asks the open provider session for a cursor of MetaDataKind filtered
 * by Restrictions and hands it to the data set, which then owns it.
 */
#include "access/UniMetaData.h"

#include "log/Exception.h"
#include "access/Messages.h"

namespace qm {

TUniMetaData::TUniMetaData(TUniConnection* connection) {
  if (connection) SetConnection(connection);
}

void TUniMetaData::Open() {
  Close();
  if (!Connection() || !Connection()->Connected()) throw Exception(uni_msg::kNotConnected);
  auto cursor = Connection()->ProviderConnection().GetMetaData(MetaDataKind, Restrictions);
  TUniProviderCursor* raw = cursor.get();
  AttachCursor(raw, std::move(cursor));
}

}  // namespace qm
