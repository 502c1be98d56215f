/*
 * Lists the keys read from a session's own section and from its logon sections, and finds the keys
 * outside those lists. UnknownSessionKeys goes through the file's sections, checks only the own
 * section and "SourceDB"/"TargetDB", and asks NearestKnownKey for a suggestion for each key it
 * does not know. Both lists are built once, on first use.
 */
#include "session/SessionKeys.h"

#include <algorithm>
#include <cctype>

#include "platform/IniFile.h"
#include "platform/TextUtil.h"

namespace qm {

const std::vector<std::string>& KnownSessionKeys() {
  static const std::vector<std::string> keys{
      // the kind of conversion
      "ConvertType", "SourceType", "DestType", "SourceStoreType",
      // the source
      "SourceSchema", "Schema", "SourceTable", "Table", "ShowViews", "Columns", "SelectedColumnNames", "MapColumns",
      "Sql", "SelectedItems", "SelectedTables", "Tables", "Collections", "SelectedFields", "UnloadFields",
      // the target
      "DestSchema", "DestTable", "LoadType", "UpdateKey", "SaveToSqlFile", "SqlToSqlEncoding", "DestFields", "Fields",
      "StrictSchema", "TextTypesFromData", "HoldTriggers",
      // the mapping of many tables
      "TableMaps", "FieldsMaps", "DropColumns", "NewTablesOnly",
      // rows and the run
      "LoadRowsType", "LoadRows", "SkipRows", "ErrorsToAllow", "LogFile", "Jobs", "Strict"};
  return keys;
}

const std::vector<std::string>& KnownLogonKeys() {
  static const std::vector<std::string> keys{
      "DBType",        "Database", "Username", "Password",   "PasswordEncrypted", "SavePassword",
      "Server",        "Port",     "Mode",     "Protocol",   "UseUnicode",        "UseSSH",
      "SSHHost",       "SSHPort",  "SSHUserName", "SSHPassword", "SSHPasswordEncrypted", "SSHSavePassword"};
  return keys;
}

namespace {

// Edit distance computed one row at a time, ignoring case. diagonal carries the previous row's
// value at j-1 before row[j] is overwritten.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

bool Known(const std::vector<std::string>& known, const std::string& key) {
  return std::any_of(known.begin(), known.end(), [&](const std::string& k) { return SameText(k, key); });
}

}  // namespace

std::string NearestKnownKey(const std::string& key, const std::vector<std::string>& known) {
  std::string best;
  // The limit is one above the allowed distance, max(2, size/3). For "LoadTyp" (7 characters) the
  // limit is 3, so "LoadType" at distance 1 is taken. Because the test is strict "<", a tie keeps
  // the first key in list order.
  size_t bestDistance = std::max<size_t>(2, key.size() / 3) + 1;
  for (const auto& k : known) {
    const size_t d = EditDistance(key, k);
    if (d < bestDistance) {
      bestDistance = d;
      best = k;
    }
  }
  return best;
}

std::vector<TSessionKeyProblem> UnknownSessionKeys(const std::string& fileName, const std::string& section) {
  std::vector<TSessionKeyProblem> problems;
  const TMyIniFile ini(fileName);
  for (const std::string& name : ini.ReadSections()) {
    const bool own = SameText(name, section);
    const bool logon = SameText(name, "SourceDB") || SameText(name, "TargetDB");
    if (!own && !logon) continue;
    const std::vector<std::string>& known = own ? KnownSessionKeys() : KnownLogonKeys();
    for (const std::string& key : ini.ReadSection(name)) {
      // Keys are trimmed before they are compared and blank keys are skipped, but the problem
      // reports the key as the file spells it.
      if (Trim(key).empty() || Known(known, Trim(key))) continue;
      problems.push_back({name, key, NearestKnownKey(Trim(key), known)});
    }
  }
  return problems;
}

}  // namespace qm
