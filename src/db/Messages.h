#pragma once
#include <string>
// Message texts of the database-access subsystem, shared by code and tests.
namespace qm::dbmsg {

// Logons
inline constexpr const char* kIniLogonFailed = "Can not via ini login database ";
inline constexpr const char* kCmdLogonFailed = "Can not via cmd login database ";
inline constexpr const char* kAtSSHConnect = ". At SSH connect: ";

// Password scrambling
inline constexpr const char* kLastCharNull = "Error: the last char is NULL char.";
inline constexpr const char* kNotHexString = "Error: not a Hex String";
// The stored password format keeps one byte per character.
inline constexpr const char* kPasswordNotStorable =
    "The password cannot be saved: it holds characters beyond U+00FF, which a saved password cannot keep. "
    "It is used for this logon; leave it unsaved (give it at each logon, or through the environment for "
    "command-line runs) or choose another one.";

// SSH tunnel
inline constexpr const char* kBindListenPortError = "Can not use SSH tunneling: bing listen port error.";
inline constexpr const char* kHostKeyQuestionHead =
    "The authenticity of server can not be verified.\r\nFingerprint for the key received from server: ";
inline constexpr const char* kHostKeyQuestionLength = "Key length: ";
inline constexpr const char* kHostKeyQuestionTail = "Are you sure you want to continue connecting?";
inline constexpr const char* kSSHPrefix = "Can not use SSH tunneling: ";
inline constexpr const char* kHostKeyUnknownNoAsk =
    "the host key of %host% is not known and there is nobody to confirm it (fingerprint %fp%). "
    "Compare the fingerprint with the server's key, then accept it once by logging on through the logon "
    "window, or add the key to %file% (for example: ssh-keyscan -p %port% %hostname% >> \"%file%\").";
inline constexpr const char* kHostKeyRejected = "the host key of %host% was not accepted (fingerprint %fp%).";
inline constexpr const char* kHostKeyChanged =
    "the host key of %host% has changed (fingerprint %fp%); the connection is refused. If the change is "
    "expected, remove the old key of this host from %file% and connect again.";
inline constexpr const char* kSSHAuthFailed = "authentication by password failed for user %user% at %host%.";

// Logon option description
inline constexpr const char* kDescriptionFormat = "DBType: %s, UseSSH: %s, UseUnicode: %s";

// Dialect helper
inline constexpr const char* kShouldImplementStringToDate = " Should implement GetStringToDateFunction";

// SQLite logon options
inline constexpr const char* kChooseSqliteFile = "Please choose Sqlite file.";

// Editing the rows of a query result
inline constexpr const char* kResultNotOneTable =
    "The result cannot be edited: it does not read the rows of one table.";
inline constexpr const char* kResultTableNotFound = "The result cannot be edited: table %s was not found.";
inline constexpr const char* kResultColumnsUnmatched =
    "The result cannot be edited: its columns are not columns of %s.";
inline constexpr const char* kResultNoComparable =
    "The result cannot be edited: no column of it can find a row of %s again.";
inline constexpr const char* kResultColumnReadOnly = "Column %s of the result cannot be edited.";
inline constexpr const char* kRecordNotFound =
    "The record was not saved: no row of %s has the values it was read with (changed or deleted since).";
inline constexpr const char* kRecordNotUnique =
    "The record was not saved: %d rows of %s have the values it was read with; add the table's key to the "
    "query.";
inline constexpr const char* kDeleteNotFound =
    "The record was not deleted: no row of %s has the values it was read with (changed or deleted since).";
inline constexpr const char* kDeleteNotUnique =
    "The record was not deleted: %d rows of %s have the values it was read with; add the table's key to the "
    "query.";
inline constexpr const char* kInsertNoValues = "The record was not inserted: no value was entered.";
inline constexpr const char* kInsertNoRow = "The record was not inserted: no row was added to %s.";
inline constexpr const char* kInsertRows = "The record was not inserted: %d rows were added to %s.";

// Registry
inline constexpr const char* kRegistryRoot = "Software\\Brelvane\\";
inline constexpr const char* kLastTimeKey = "LastTime";

// SSH tunnel
inline constexpr const char* kSSHLost = "The SSH connection of the tunnel was lost; the tunnel takes no new connections";
// + the SSH library's message
inline constexpr const char* kSSHChannelFailed = "Cannot open a forwarding channel through the SSH tunnel: ";
// + host + kSSHKeyStored2 + fingerprint
inline constexpr const char* kSSHKeyStored = "The host key of ";
inline constexpr const char* kSSHKeyStored2 = " was stored in the known hosts, fingerprint ";
// + the SSH library's message (before the authentication failure is raised)
inline constexpr const char* kSSHAuthDetail = "SSH password authentication refused: ";
// Raised when a dictionary is used before a connection is set.
inline constexpr const char* kDictionaryWithoutConnection = "Cannot read the database's tables: no connection is set";
inline constexpr const char* kSSHOpening = "Opening the SSH tunnel as ";
inline constexpr const char* kSSHListening = "SSH tunnel listening on 127.0.0.1:";
// + the statement + "\r\n" + the database's message; the table then has no
// field names.
inline constexpr const char* kFieldNamesUnreadable = "Cannot read the field names of the table: ";

// A stored logon section whose "DBType" names a kind this program does not
// work with: file + ": [" + section + "] DBType=" + value + ": " + the
// kind table's reason.
inline std::string StoredKindNotSupported(const std::string& file, const std::string& section,
                                          const std::string& value, const std::string& reason) {
  return file + ": [" + section + "] DBType=" + value + ": " + reason;
}

// A logon dialog asked for where none is available (no desktop).
inline std::string NoLogonDialog(const std::string& kind) { return "There is no logon dialog for " + kind + "."; }

// + the reason; the logon itself stands.
inline constexpr const char* kLogonNotRemembered = "The logon could not be remembered for the next time: ";

// Exporting a result (db/ResultExport.h).
inline constexpr const char* kExportCancelled = "The export was cancelled; nothing was written.";
// + table name + kExportTableExists2 + file
inline constexpr const char* kExportTableExists = "The table \"";
inline constexpr const char* kExportTableExists2 = "\" already exists in ";
inline constexpr const char* kExportNoTable = "Give the name of the table the rows go to.";
inline constexpr const char* kExportNoFile = "Give the file the rows go to.";
inline constexpr const char* kExportNotAQuery = "The statement returned no rows to export.";

}  // namespace qm::dbmsg
