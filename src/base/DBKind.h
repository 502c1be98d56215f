#pragma once
// The database kinds this program works with: their names, the names the
// data-access layer and stored files know them by, and what each can do.
#include <string>
#include <string_view>

namespace qm {

// The kind names as stored in "DBType" keys and shown in logs.
inline constexpr const char* kSqliteKind = "Sqlite";
inline constexpr const char* kOracleKind = "Oracle";

// Questions generic code asks of a kind instead of comparing its name.
enum class KindFeature : unsigned {
  Schemas = 1u << 0,          // a server database whose tables live in schemas
  SingleFile = 1u << 1,       // the database is one file; two logons can name the same one
  InProcess = 1u << 2,        // the engine runs in this process: no round trips to save
  UpperCaseNames = 1u << 3,   // unquoted names are held in upper case
  DynamicTyping = 1u << 4,    // a column keeps each value's own type
  ReleaseSavepoint = 1u << 5,  // a savepoint can be released
  CompareLargeText = 1u << 6,  // a large text column can be compared in a condition
  SlashBlocks = 1u << 7        // a script's procedural blocks end at a line holding only "/"
};

struct KindInfo {
  const char* Name;          // "Sqlite", "Oracle"
  const char* ProviderName;  // the data-access provider: "SQLite", "Oracle"
  unsigned Features;
  bool HasFeature(KindFeature f) const { return (Features & static_cast<unsigned>(f)) != 0; }
};

// The kind a name stands for: a kind name, a provider name or the "Ora"
// abbreviation (as KindFromProviderName(NormalizeKindAbbreviation(text))
// gives a kind name); null for a kind this program does not work with.
const KindInfo* FindKind(std::string_view text);
// FindKind, or an error naming the text and the supported kinds.
const KindInfo& RequireKind(std::string_view text);
// Whether the kind that text names has the feature (false for an unknown kind).
bool KindHasFeature(std::string_view text, KindFeature f);
// "Oracle, Sqlite": the kind names a stored file may give.
std::string SupportedKindNames();
// "The database kind \"<text>\" is not supported (supported: Oracle, Sqlite)."
std::string UnsupportedKindText(std::string_view text);

// "Ora" -> "Oracle"; anything else unchanged (case-sensitive).
std::string NormalizeKindAbbreviation(const std::string& text);
// "Sqlite" -> "SQLite"; anything else unchanged.
std::string KindToProviderName(const std::string& kind);
// Any text containing "sqlite" (in any case) -> "Sqlite"; anything else
// unchanged ("Oracle" stays "Oracle").
std::string KindFromProviderName(const std::string& text);

}  // namespace qm
