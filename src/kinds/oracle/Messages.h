/*
 * Holds the Oracle kind's message texts as constants and small string builders. They are grouped
 * into table-creation checks, logon prompts, client library loading, connection, and the live
 * self-check. The table-creation builders start with the ORA code the server gives for the same
 * mistake, so a plan checked without a server reads like the server's refusal. Several constants
 * end in a colon and a space, ready for the server's message to follow. The two client-library
 * templates carry printf-style %s slots.
 */
#pragma once
// Message texts of the Oracle kind, shared by code and tests.
#include <string>

namespace qm::oramsg {

// The server's rules of table creation, checked without a server (a plan).
inline constexpr long long kDdlMaxKeyBytes = 6398;
// Example: DdlNameTooLong("ORDERS", 30) gives "ORA-00972: identifier is too long: ORDERS (more
// than 30 bytes)". The limit counts bytes, not characters.
inline std::string DdlNameTooLong(const std::string& name, int limit) {
  return "ORA-00972: identifier is too long: " + name + " (more than " + std::to_string(limit) + " bytes)";
}
// Takes no name, since an empty one would show nothing.
inline std::string DdlNameEmpty() { return "ORA-01741: illegal zero-length identifier"; }
// Oracle names cannot hold a double quote (nor can "" stand for one).
inline std::string DdlNameWithQuote(const std::string& name) {
  // Carries no ORA code, unlike the builders around it.
  return "a name holds a double quote, which Oracle names cannot: " + name;
}
inline std::string DdlNameUsed(const std::string& name) {
  return "ORA-00955: name is already used by an existing object: " + name;
}
// most is the largest length allowed, so DdlTypeLength("RAW(9000)", 2000) ends in "(at most
// 2000)".
inline std::string DdlTypeLength(const std::string& type, int most) {
  return "ORA-00910: specified length too long for its datatype: " + type + " (at most " + std::to_string(most) + ")";
}
inline std::string DdlTypeNeedsLength(const std::string& type) {
  return "ORA-00906: missing left parenthesis: " + type + " needs a length";
}
inline std::string DdlTypePrecision(const std::string& type) {
  return "ORA-01727: numeric precision specifier is out of range: " + type;
}
inline std::string DdlConstraintNameUsed(const std::string& name) {
  return "ORA-02264: name already used by an existing constraint: " + name;
}
inline std::string DdlIndexOverLob(const std::string& what, const std::string& column) {
  return "ORA-02327: " + what + " is over the LOB column " + column;
}
// Differs from DdlIndexOverLob only in its code: 02329 for keys rather than 02327 for indexes.
inline std::string DdlKeyOverLob(const std::string& what, const std::string& column) {
  return "ORA-02329: " + what + " is over the LOB column " + column;
}
// max defaults to kDdlMaxKeyBytes, and a caller can pass its own. Example: DdlKeyTooLong("index
// IX_A", 7000) gives "ORA-01450: maximum key length (6398) exceeded: index IX_A may hold 7000
// bytes".
inline std::string DdlKeyTooLong(const std::string& what, long long bytes, long long max = kDdlMaxKeyBytes) {
  return "ORA-01450: maximum key length (" + std::to_string(max) + ") exceeded: " + what + " may hold " +
         std::to_string(bytes) + " bytes";
}
inline std::string DdlListIndexed(const std::string& index) {
  return "ORA-01408: such column list already indexed: " + index;
}

// Logon options
inline constexpr const char* kEnterUsername = "Please enter Username.";
inline constexpr const char* kEnterPassword = "Please enter Password.";
inline constexpr const char* kEnterDatabase = "Please enter Database.";

// Logon dialog hint after a failed "OCI Connect" without an Oracle home.
inline constexpr const char* kTryTcpIpHint =
    "\r\nCan not connect with protocol \"OCI Connect\", please try with protocol \"TCP/IP Connect\".";

// Client library loading
inline constexpr const char* kClientNotLoaded = "Cannot load the Oracle client library (libclntsh.so).";
inline constexpr const char* kClientSearched = "Searched:";
inline constexpr const char* kClientInstallHint =
    "Install Oracle Instant Client 11.2 or later (package \"Basic\" or \"Basic Light\"; it also needs "
    "libaio, "
    "e.g. \"apt install libaio1\"), then either add its folder to LD_LIBRARY_PATH (export "
    "LD_LIBRARY_PATH=/opt/oracle/instantclient:$LD_LIBRARY_PATH) or register it with ldconfig, or set "
    "ClientLibrary=<full path of libclntsh.so> in the [Oracle] section of config.ini.";
// The first %s takes the library and the second the missing function names. kClientTooOld likewise
// takes the library first, then its version.
inline constexpr const char* kClientMissingSymbols = "The Oracle client library %s lacks the functions: %s.";
inline constexpr const char* kClientTooOld =
    "The Oracle client library %s is version %s; version 11.2 or later is needed.";

// Connection
inline constexpr const char* kConnectionLost = "The connection to the Oracle server was lost: ";
inline constexpr const char* kNotConnected = "Not connected to an Oracle database.";
// + the server's message; names are then written without an owner.
inline constexpr const char* kCurrentSchemaUnreadable = "Cannot read the current schema of the Oracle session: ";
// + the server's message (connection close)
inline constexpr const char* kDisconnectFailed = "The Oracle server reported an error while the connection was closed: ";

// Table creation
// + the server's message
inline constexpr const char* kCompatibleUnreadable =
    "Cannot read the database's compatible level; table, column and index names are kept to 30 bytes: ";
// + the server's message, or kBlockSizeUnknownSize
inline constexpr const char* kBlockSizeUnreadable =
    "Cannot read the block size of the target schema's default tablespace; keys and indexes are held to 6,398 bytes "
    "(8K blocks): ";
// Appended to kBlockSizeUnreadable when the dictionary returns no size, so the message still ends
// with a reason.
inline constexpr const char* kBlockSizeNoAnswer = "the dictionary gave no block size";
// After a key left out for its length, when the block size was not read.
inline constexpr const char* kKeyLimitAssumed = "8K blocks assumed, the block size of the target's tablespace is not known";
// + the server's message
inline constexpr const char* kObjectNamesUnreadable =
    "Cannot read the names of the schema's existing indexes and constraints; new names are not checked against them: ";

}  // namespace qm::oramsg

namespace qm::oramsg {

// The live self-check's steps and findings.
inline constexpr const char* kStepCreate = "create scratch table";
inline constexpr const char* kStepInsert = "insert rows";
inline constexpr const char* kStepMerge = "merge rows";
inline constexpr const char* kStepReadBack = "read back and compare";
inline constexpr const char* kStepDrop = "drop scratch table";
// These two are the reasons given for a step that did not run: an earlier step failed, or a stop
// was requested.
inline constexpr const char* kSkippedAfterFailure = "not run: an earlier step failed";
inline constexpr const char* kSkippedAfterStop = "not run: the check was asked to stop";
inline std::string ValueDiffers(int id, const std::string& column, const std::string& expected,
                                const std::string& actual) {
  // Example: ValueDiffers(3, "NAME", "abc", "ab") gives "row 3 column NAME: expected abc, read
  // ab".
  return "row " + std::to_string(id) + " column " + column + ": expected " + expected + ", read " + actual;
}
inline std::string RowsRead(size_t expected, size_t actual) {
  // The actual count comes first even though it is the second argument: RowsRead(5, 4) gives "4
  // rows read, 5 expected".
  return std::to_string(actual) + " rows read, " + std::to_string(expected) + " expected";
}

}  // namespace qm::oramsg
