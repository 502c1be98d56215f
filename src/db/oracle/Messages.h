/*
 * Holds the Oracle kind's user-facing texts as constants, plus two builders that format self-check
 * findings from their values.
 */
#pragma once
// Message texts of the Oracle kind, shared by code and tests.
#include <string>

namespace qm::oramsg {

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
// Formatted through its %s placeholders: the library first, then the list of missing function
// names.
inline constexpr const char* kClientMissingSymbols = "The Oracle client library %s lacks the functions: %s.";
// The two %s take the library and then its version.
inline constexpr const char* kClientTooOld =
    "The Oracle client library %s is version %s; version 11.2 or later is needed.";

// Connection
inline constexpr const char* kConnectionLost = "The connection to the Oracle server was lost: ";
inline constexpr const char* kNotConnected = "Not connected to an Oracle database.";

}  // namespace qm::oramsg

namespace qm::oramsg {

// The live self-check's steps and findings.
inline constexpr const char* kStepCreate = "create scratch table";
// Step names used to report each self-check step; kSkippedAfterFailure is the text for steps after
// one that failed.
inline constexpr const char* kStepInsert = "insert rows";
inline constexpr const char* kStepMerge = "merge rows";
inline constexpr const char* kStepReadBack = "read back and compare";
inline constexpr const char* kStepDrop = "drop scratch table";
inline constexpr const char* kSkippedAfterFailure = "not run: an earlier step failed";
// Example: ValueDiffers(3, "NAME", "a", "b") gives "row 3 column NAME: expected a, read b".
inline std::string ValueDiffers(int id, const std::string& column, const std::string& expected,
                                const std::string& actual) {
  return "row " + std::to_string(id) + " column " + column + ": expected " + expected + ", read " + actual;
}
// The actual count comes first: RowsRead(5, 4) gives "4 rows read, 5 expected".
inline std::string RowsRead(size_t expected, size_t actual) {
  return std::to_string(actual) + " rows read, " + std::to_string(expected) + " expected";
}

}  // namespace qm::oramsg
