#pragma once
// Message texts of the SQLite provider, shared by code and tests. Each is
// followed by the file path where noted.
namespace qm::sqlite_uni_msg {

inline constexpr const char* kNoFileName = "Database file name is not defined";
// + path
inline constexpr const char* kFileNotFound = "Database file not found: ";
// + folder + kForFile + path: a database file to create in a folder that is not there
inline constexpr const char* kFolderNotFound = "The folder of the database file does not exist: ";
inline constexpr const char* kForFile = ", for ";
// + path
inline constexpr const char* kIsDirectory = "Database path is a directory, not a file: ";
// SQLite's message + kPathSeparator + path
inline constexpr const char* kPathSeparator = ": ";
// "Cannot open " + path + ": " + kEncryptedNotSupported
inline constexpr const char* kCannotOpen = "Cannot open ";
inline constexpr const char* kEncryptedNotSupported = "encrypted SQLite files are not supported by this build";
// + kPathSeparator + path
inline constexpr const char* kTruncated = "database disk image is malformed (the file is shorter than its header says)";
// + path
inline constexpr const char* kPasswordIgnored =
    "TSQLiteUniProvider.Connect: the file is not encrypted, the password is ignored: ";
// + path + kPathSeparator + SQLite's message: "LoadSync" could not put the
// file back into its rollback journal at the end
inline constexpr const char* kJournalNotRestored =
    "The database file stays in write-ahead-log mode, another connection still has it open: ";

// SQLite's "database is locked" + kPathSeparator + path + kBusyNote
inline constexpr const char* kBusyNote =
    " (another connection held the database locked for longer than the busy timeout, "
    "setting BusyTimeout of section [Sqlite] in config.ini)";

}  // namespace qm::sqlite_uni_msg
