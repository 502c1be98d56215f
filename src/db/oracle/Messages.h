#pragma once
// Message texts of the Oracle kind, shared by code and tests.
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
// + the server's message
inline constexpr const char* kObjectNamesUnreadable =
    "Cannot read the names of the schema's existing indexes and constraints; new names are not checked against them: ";

}  // namespace qm::oramsg
