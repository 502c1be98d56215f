#pragma once
// Registers the SQLite kind's classes in the class registry.
namespace qm {

// Idempotent. Registers USqliteDBLogonOption.TSqliteDBLogonOption,
// USqliteDBHelper.TSqliteDBHelper, USqliteDBDictionary.TSqliteDBDictionary
// and the SQLite data-access provider.
void RegisterSqliteKind();

}  // namespace qm
