#pragma once
// Connection rules of the SQLite logon dialog, kept apart from the window.
#include <string>

namespace qm {

class TUniConnection;

// Connects after the options were applied: without a password with
// "EncryptionAlgorithm" "leDefault" and an empty "EncryptionKey" (errors
// propagate); with one, each algorithm in turn with the password as key
// until one connects; when all fail, raises the last attempt's message.
void SqliteDialogConnect(TUniConnection& connection);

// Creates an empty database file at path: Database := path,
// "ForceCreateDatabase" and "Direct" := "True", open, close. The
// "ForceCreateDatabase" option is removed again afterwards.
void CreateSqliteDatabase(TUniConnection& connection, const std::string& path);

}  // namespace qm
