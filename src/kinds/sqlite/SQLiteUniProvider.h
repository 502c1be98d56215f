#pragma once
// The SQLite provider of the data-access layer (ProviderName "SQLite"),
// over the SQLite C library, in-process.
//
// Connection options (TUniConnection::SpecificOptions, texts):
//   "ForceCreateDatabase"  "True": create a missing file in an existing
//                          folder (a missing folder is an error); the
//                          connection's DatabaseCreated then says so. Without
//                          it a missing file is an error and nothing is created.
//   "NativeDate"           "False": date/time columns are reported as
//                          ftString; otherwise as ftDate/ftTime/ftDateTime/
//                          ftTimeStamp. The value text is the stored text
//                          either way (nothing is converted).
//   "UseUnicode"           "True": text kinds are reported as their wide
//                          forms (ftWideString, ftFixedWideChar, ftWideMemo).
//   "EncryptionAlgorithm", "EncryptionKey"
//                          see "Encrypted files" below.
//   "Direct"               accepted; access is always in-process.
//   "BusyTimeout"          milliseconds a statement waits for a lock held by
//                          another connection; without it the config.ini
//                          setting [Sqlite] BusyTimeout (seconds, default
//                          10). A lock that lasts longer raises EUniBusy.
//   "LoadSync"             "True": while the connection is open the file runs
//                          with write-ahead logging and synchronous=NORMAL
//                          (commits survive a crash of the process; no sync
//                          per commit); on close a file that was in a
//                          rollback-journal mode is put back into it. Set
//                          for load targets (see TSqliteDBLogonOption).
//
// Opening a file. Errors name the file:
//   - missing file (without ForceCreateDatabase), a directory, no file name;
//   - a text file or another non-database file: SQLite's message + the path;
//   - a damaged file (also one shorter than its header says): SQLite's
//     "database disk image is malformed" + the path;
//   - a file that looks encrypted (no SQLite header, binary, a whole number
//     of 512-byte pages): tried with the ciphers of SQLiteUniCipher.h; this
//     build has none, so it fails with "encrypted SQLite files are not
//     supported by this build" and the path.
// Opening reads the file only; a file that fails to open is left untouched.
// A password given for a plain file is ignored (a debug line says so).
//
// Field kinds from the declared column type (upper-cased; the first rule
// that matches wins; n = the length in parentheses):
//
//   declared type                               field kind
//   ------------------------------------------  ---------------------------
//   BIGINT, INT8, UNSIGNED BIG INT, INT64       ftLargeint
//   SMALLINT, INT2, TINYINT                     ftSmallint
//   BOOLEAN, BOOL, BIT                          ftBoolean
//   other types containing "INT"                ftInteger
//   REAL, DOUBLE, DOUBLE PRECISION, FLOAT,
//     NUMERIC, DECIMAL, NUMBER                  ftFloat
//   MONEY, CURRENCY                             ftCurrency
//   DATE                                        ftDate       (ftString with
//   TIME                                        ftTime        NativeDate
//   DATETIME                                    ftDateTime    "False")
//   TIMESTAMP                                   ftTimeStamp
//   CHAR(n), NCHAR(n), CHARACTER(n)             ftFixedChar
//   other types containing "CHAR" with (n)      ftString
//   TEXT, CLOB, NTEXT, LONGTEXT, MEDIUMTEXT,
//     types containing "CHAR" without (n)       ftMemo
//   BINARY(n)                                   ftBytes
//   VARBINARY(n)                                ftVarBytes
//   BLOB, IMAGE, LONGBLOB, other "BLOB" types   ftBlob
//   GUID, UNIQUEIDENTIFIER                      ftGuid
//   any other declared type                     ftString
//   no declared type (expressions, untyped):
//     by the first row's value: integer         ftLargeint
//                               real            ftFloat
//                               text or none    ftString
//                               blob            ftBlob
// With "UseUnicode" "True": ftString, ftFixedChar and ftMemo become
// ftWideString, ftFixedWideChar and ftWideMemo.
//
// Value texts: integers in decimal; reals with the fewest significant
// digits (at most 17) that read back as the same double, trailing zeros
// dropped (12.0 -> "12", 0.1 + 0.2 -> "0.30000000000000004"), an exponent
// only from 1e15 up or below 0.00001 ("1E15", "1.5E-7"); text as stored,
// byte for byte (invalid UTF-8 included); NULL as "" with IsNull; blobs as
// their bytes, and as upper-case hex in ftBytes/ftVarBytes fields.
// StoredKind gives each value's storage class (NULL, INTEGER, REAL, TEXT,
// BLOB) and GetInteger / GetFloat the exact stored number.
//
// Metadata lists ("Tables", "Columns", "Indexes", "IndexColumns", fields as
// in uni/UniMetaData.h) come from sqlite_master and the table-valued pragma
// functions with the names bound. TABLE_NAME, INDEX_NAME and COLUMN_NAME
// restrictions compare without regard to ASCII case; TABLE_CATALOG and
// TABLE_SCHEMA are not used. Automatic indexes (of UNIQUE and PRIMARY KEY
// constraints) are listed. DATA_TYPE is the declared type without its
// parenthesised part; DATA_LENGTH holds n of "type(n)", DATA_PRECISION and
// DATA_SCALE p and s of "decimal/numeric(p,s)" (s is "0" for "(p)").
//
// Scripts are cut into statements by SQLite's own parser (the tail of
// sqlite3_prepare_v2; after a failed prepare, sqlite3_complete finds the end).
#include <memory>
#include <string>

#include "access/UniProvider.h"
#include "platform/Config.h"

namespace qm {

class TSQLiteUniProvider : public TUniProvider {
 public:
  QM_CLASS_NAME(TSQLiteUniProvider)
  // busyTimeoutMs: how long a connection waits for another's lock (config.ini
  // "Sqlite"/"BusyTimeout"); a connection's "BusyTimeout" option overrides it.
  explicit TSQLiteUniProvider(int busyTimeoutMs = kDefaultBusyTimeoutMs) : busyTimeoutMs_(busyTimeoutMs) {}
  std::string GetProviderName() const override { return "SQLite"; }
  std::unique_ptr<TUniProviderConnection> CreateConnection() override;

 private:
  int busyTimeoutMs_;
};


// The text of a REAL value as described above (exposed for tests and for
// callers that format doubles the same way).
std::string SQLiteFloatToText(double v);
// The same text into out, whose room is reused (for a value of every row).
void AssignSQLiteFloatText(std::string& out, double v);

}  // namespace qm
