/*
 * Holds the table of supported kinds with their feature bit sets. Every lookup first normalizes
 * the given text, expanding the abbreviation and then folding provider names, and compares the
 * result with the kind names. Messages list the kinds in table order.
 */
#include "base/DBKind.h"

#include <algorithm>
#include <cctype>

#include "log/Exception.h"
#include "base/Messages.h"

namespace qm {

namespace {

// Each KindFeature value is a distinct bit, so OR-ing them builds a set.
constexpr unsigned Bits(KindFeature f) { return static_cast<unsigned>(f); }

constexpr KindInfo kKinds[] = {
    {kOracleKind, "Oracle",
     Bits(KindFeature::Schemas) | Bits(KindFeature::UpperCaseNames) | Bits(KindFeature::SlashBlocks)},
    {kSqliteKind, "SQLite",
     Bits(KindFeature::SingleFile) | Bits(KindFeature::InProcess) | Bits(KindFeature::DynamicTyping) |
         Bits(KindFeature::ReleaseSavepoint) | Bits(KindFeature::CompareLargeText)},
};

}  // namespace

// Traces: "Ora" -> "Oracle" matches; "SQLite3" -> "Sqlite" matches; "oracle" stays "oracle" and
// matches nothing, because both the abbreviation and the name comparison are case-sensitive.
const KindInfo* FindKind(std::string_view text) {
  const std::string name = KindFromProviderName(NormalizeKindAbbreviation(std::string(text)));
  for (const KindInfo& k : kKinds)
    if (name == k.Name) return &k;
  return nullptr;
}

const KindInfo& RequireKind(std::string_view text) {
  if (const KindInfo* k = FindKind(text)) return *k;
  throw Exception(UnsupportedKindText(text));
}

bool KindHasFeature(std::string_view text, KindFeature f) {
  const KindInfo* k = FindKind(text);
  return k && k->HasFeature(f);
}

std::string SupportedKindNames() {
  std::string out;
  // The separator goes only before the second and later names, giving "Oracle, Sqlite".
  for (const KindInfo& k : kKinds) out += (out.empty() ? "" : ", ") + std::string(k.Name);
  return out;
}

std::string UnsupportedKindText(std::string_view text) {
  return kindmsg::UnsupportedKind(text, SupportedKindNames());
}

std::string NormalizeKindAbbreviation(const std::string& text) { return text == "Ora" ? kOracleKind : text; }

std::string KindToProviderName(const std::string& kind) { return kind == kSqliteKind ? "SQLite" : kind; }

std::string KindFromProviderName(const std::string& text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // A match anywhere counts, so "SQLite3" or "my_sqlite" both give "Sqlite".
  if (lower.find("sqlite") != std::string::npos) return kSqliteKind;
  return text;
}

}  // namespace qm
