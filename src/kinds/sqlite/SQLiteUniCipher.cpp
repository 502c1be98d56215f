/*
 * Keeps a process-wide cipher registry by name and opens an encrypted file by trying ciphers in
 * turn: each try opens a fresh handle, applies the key and probes a read, returning the first
 * handle that reads or raising the last error.
 */
#include "kinds/sqlite/SQLiteUniCipher.h"

#include "log/Exception.h"

namespace qm {

namespace {
// Function-local static, built on first use and shared by register and find.
std::vector<std::unique_ptr<TSQLiteCipher>>& Ciphers() {
  static std::vector<std::unique_ptr<TSQLiteCipher>> ciphers;
  return ciphers;
}
}  // namespace

const std::vector<std::string>& SQLiteCipherNames() {
  static const std::vector<std::string> names = {"leTripleDES", "leBlowfish", "leAES128", "leAES192",
                                                 "leAES256",    "leCast128",  "leRC4"};
  return names;
}

void RegisterSQLiteCipher(std::unique_ptr<TSQLiteCipher> cipher) {
  // A duplicate name replaces the earlier cipher, so each name appears once.
  for (auto& c : Ciphers())
    if (c->Name() == cipher->Name()) {
      c = std::move(cipher);
      return;
    }
  Ciphers().push_back(std::move(cipher));
}

TSQLiteCipher* FindSQLiteCipher(const std::string& name) {
  for (auto& c : Ciphers())
    if (c->Name() == name) return c.get();
  return nullptr;
}

sqlite3* OpenWithCiphers(TSQLiteCipherAttempt& attempt, const std::string& algorithm, std::string_view key) {
  std::vector<std::string> order;
  if (!algorithm.empty() && algorithm != "leDefault")
    order.push_back(algorithm);
  else
    order = SQLiteCipherNames();
  std::string lastError = attempt.UnsupportedMessage();
  for (const std::string& name : order) {
    TSQLiteCipher* cipher = FindSQLiteCipher(name);
    // An unregistered cipher or an empty key skips the try without opening a handle.
    if (!cipher || key.empty()) {
      lastError = attempt.UnsupportedMessage();
      continue;
    }
    sqlite3* db = attempt.OpenHandle();
    std::string error = cipher->Apply(db, key);
    if (error.empty()) error = attempt.Probe(db);
    if (error.empty()) return db;
    // A failed handle is closed before the next try.
    sqlite3_close_v2(db);
    lastError = error;
  }
  throw Exception(lastError);
}

}  // namespace qm
