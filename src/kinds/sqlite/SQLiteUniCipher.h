#pragma once
// Opening encrypted SQLite files.
//
// An encrypted file is opened by trying ciphers in a fixed order with the
// password as key: after each attempt a probe read tells whether the key
// and cipher fit; the first attempt that reads wins; when all fail, the
// last attempt's message is the error.
//
// A cipher is one small object. This build links no cipher implementation,
// so every attempt fails with the "not supported by this build" message; a
// build that has one registers it with RegisterSQLiteCipher.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TSQLiteCipher {
 public:
  virtual ~TSQLiteCipher() = default;
  // The algorithm name ("leTripleDES", "leBlowfish", ...).
  virtual std::string Name() const = 0;
  // Applies key to a freshly opened handle (before anything is read).
  // Returns an error text, empty on success.
  virtual std::string Apply(sqlite3* db, std::string_view key) = 0;
};

// The algorithm names in the order they are tried.
const std::vector<std::string>& SQLiteCipherNames();

// Adds (or replaces, by name) a cipher implementation.
void RegisterSQLiteCipher(std::unique_ptr<TSQLiteCipher> cipher);
// The implementation for name; nullptr when this build has none.
TSQLiteCipher* FindSQLiteCipher(const std::string& name);

// Opens path with the ciphers: only the named algorithm when algorithm is
// set and not "leDefault", else every algorithm in order. open(db) opens a
// fresh handle; probe(db) returns an error text (empty when the file reads).
// Returns the open handle of the first success; raises qm::Exception with
// the last attempt's message when all fail.
struct TSQLiteCipherAttempt {
  virtual ~TSQLiteCipherAttempt() = default;
  virtual sqlite3* OpenHandle() = 0;          // raises on failure
  virtual std::string Probe(sqlite3* db) = 0;  // "" when readable
  virtual std::string UnsupportedMessage() = 0;
};
sqlite3* OpenWithCiphers(TSQLiteCipherAttempt& attempt, const std::string& algorithm, std::string_view key);

}  // namespace qm
