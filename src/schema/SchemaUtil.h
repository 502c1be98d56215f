#pragma once
// Small text helpers of the schema subsystem. Case changes touch ASCII
// letters only, so UTF-8 names pass through intact.
#include <optional>
#include <string>
#include <vector>

namespace qm {

std::string SchemaTrim(const std::string& s);  // drops characters <= ' ' at both ends
std::string SchemaLower(const std::string& s);
std::string SchemaUpper(const std::string& s);
bool SchemaContains(const std::string& s, const std::string& part);
bool SchemaSameText(const std::string& a, const std::string& b);  // ASCII case-insensitive
std::string SchemaReplaceAll(std::string s, const std::string& from, const std::string& to);
// Whole text as a 64-bit integer (optional sign, digits only).
std::optional<long long> SchemaToInt(const std::string& s);
// Plain number: optional sign, digits, optional "." and digits, optional exponent.
bool SchemaIsPlainNumber(const std::string& s);
// Reads a flag: any number (non-zero is true), "true"/"false" in any case;
// anything else is false.
bool ReadFlag(const std::string& s);
inline const char* FlagText(bool b) { return b ? "-1" : "0"; }
// The longest prefix of s of at most maxBytes bytes that ends on a UTF-8
// character boundary (a character is never split).
std::string Utf8Cut(const std::string& s, size_t maxBytes);
// s without its last n bytes, backed up to a character boundary.
std::string Utf8DropLast(const std::string& s, size_t n);
std::vector<std::string> SchemaSplit(const std::string& s, char sep);
// The lower-cased kind key of a database kind or provider name ("Oracle" ->
// "oracle", "SQLite" -> "sqlite"); other names are lower-cased.
std::string TypeMapKindKey(const std::string& kindName);

}  // namespace qm
