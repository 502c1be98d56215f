#pragma once
// Message texts of the data-access layer, shared by code and tests.
namespace qm::uni_msg {

inline constexpr const char* kProviderNotDefined = "Provider name is not defined";
inline constexpr const char* kNotConnected = "Connection is not active";
inline constexpr const char* kTransactionActive = "Transaction is already active";
inline constexpr const char* kTransactionNotActive = "Transaction is not active";
// Connect or Close called while a statement runs on the connection.
inline constexpr const char* kBusy = "A statement is running on this connection";
// + the reason; the connection is closed anyway.
inline constexpr const char* kClientCloseFailed = "A query on the connection could not be closed: ";
inline constexpr const char* kCloseWhileBusy =
    "A statement is running on this connection: it is stopped, and the connection stays open until it has ended";
inline constexpr const char* kDataSetNotActive = "Data set is not active";
inline constexpr const char* kNoCurrentRecord = "No current record";
inline constexpr const char* kSqlEmpty = "SQL statement is empty";
// A stop signal arrived while a script ran: + signal name
inline constexpr const char* kScriptStoppedBySignal = "Stopped before the next statement by ";
// + name + "' not found"
inline constexpr const char* kParamNotFoundPrefix = "Parameter '";
inline constexpr const char* kFieldNotFoundPrefix = "Field '";
inline constexpr const char* kNotFoundSuffix = "' not found";
// + kind
inline constexpr const char* kUnknownMetaDataKind = "Unknown metadata kind: ";
inline constexpr const char* kArrayRowsOutOfRange = "Array rows out of range";
inline constexpr const char* kRowErrorsNotSupported = "Row-level results of an array execution are not supported by this provider";
// + the statement: a script that may only read (TUniScript::ReadOnly).
inline constexpr const char* kStatementWrites =
    "The source query may only read, but this statement would change the database (nothing was run): ";
inline constexpr const char* kLastStatementNoRows =
    "The last statement of the source query returns no rows (nothing was run): ";
inline constexpr const char* kArrayWithResult = "Array execution is not possible for a statement that returns rows";

}  // namespace qm::uni_msg
