#pragma once
// Message texts of the SQLite provider, shared by code and tests. Each is
// followed by the file path where noted.
#include <string>

namespace qm::sqlite_uni_msg {

inline constexpr const char* kNoFileName = "Database file name is not defined";
// + path
inline constexpr const char* kFileNotFound = "Database file not found: ";
inline constexpr const char* kNotARegularFile =
    "Not a database file (a pipe, a device or another special file, which is never opened as a database): ";
// + folder + kForFile + path: a database file to create in a folder that is not there
inline constexpr const char* kFolderNotFound = "The folder of the database file does not exist: ";
inline constexpr const char* kForFile = ", for ";
// + path
inline constexpr const char* kIsDirectory = "Database path is a directory, not a file: ";
// The longest file name SQLite can create: its journal ("-journal") and
// write-ahead log ("-wal") are made beside the file, and a name has at
// most 255 bytes on most file systems.
inline constexpr size_t kLongestNewFileName = 255 - 8;
// + path: a name the file system refuses, or one without room for the
// journal's name.
inline std::string NameTooLong(size_t bytes, const std::string& path) {
  return "The database file name is too long (" + std::to_string(bytes) + " bytes; SQLite keeps a journal named " +
         "after it beside it, so a new file's name may have at most " + std::to_string(kLongestNewFileName) +
         "): " + path;
}
// SQLite's message + kPathSeparator + path
inline constexpr const char* kPathSeparator = ": ";
// "Cannot open " + path + ": " + kEncryptedNotSupported
inline constexpr const char* kCannotOpen = "Cannot open ";
inline constexpr const char* kEncryptedNotSupported = "encrypted SQLite files are not supported by this build";
// + kPathSeparator + path
inline constexpr const char* kTruncated = "database disk image is malformed (the file is shorter than its header says)";
// + path
inline constexpr const char* kPasswordIgnored =
    "The file is not encrypted; the password given for it is not used: ";
// + path + kPathSeparator + SQLite's message: "LoadSync" could not put the
// file back into its rollback journal at the end
// Beside a database whose write-ahead log a load switched on (see the
// provider's load mode).
inline constexpr const char* kWalMarkerSuffix = "-quernmill-wal";
inline constexpr const char* kJournalNotRestored =
    "The database file stays in write-ahead-log mode, another connection still has it open: ";
// A whole-table copy went back to the rollback journal and the log could not
// be switched on again after it (nothing is lost; later commits cost more).
inline constexpr const char* kWalNotResumed =
    "The database file keeps its rollback journal for the rest of the load, the write-ahead log could not be "
    "switched on again: ";

// SQLite's "database is locked" + kPathSeparator + path + kBusyNote
inline constexpr const char* kBusyNote =
    " (another connection held the database locked for longer than the busy timeout, "
    "setting BusyTimeout of section [Sqlite] in config.ini)";

// + cipher name + kCipherTried2 + the reason (debug: the next cipher is
// tried, and the last reason is the error raised)
inline constexpr const char* kCipherTried = "The file did not open with the cipher ";
inline constexpr const char* kCipherTried2 = ": ";

}  // namespace qm::sqlite_uni_msg
