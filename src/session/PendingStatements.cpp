/*
 * Keeps statements in an INI file with one section per target and one key per statement,
 * "<table>#<n>". Keep replaces a table's statements, Of reads them back in the section's key
 * order, and Forget removes them and drops a section left empty. Line breaks are encoded on write
 * and decoded on read, so a statement of many lines fits in one value.
 */
#include "session/PendingStatements.h"

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/TextUtil.h"
#include "session/DataConvertModel.h"

namespace qm {
namespace {

// Keys "<table>#<n>", n from 1; a table's keys are found by that prefix.
bool KeyOf(const std::string& key, const std::string& table) {
  // Splits at the last '#', so a table whose name holds '#' still matches: key "a#b#2" gives table
  // "a#b".
  const size_t hash = key.rfind('#');
  return hash != std::string::npos && SameText(key.substr(0, hash), table);
}

}  // namespace

TPendingStatements::TPendingStatements() : file_(GetAppDataDir(kProductName) + "pending.ini") {}

void TPendingStatements::Keep(const std::string& target, const std::string& table,
                              const std::vector<std::string>& statements) {
  if (statements.empty()) return;
  // Removing the old keys first stops a shorter list from leaving stale ones behind: keeping 3
  // statements and then 2 would otherwise leave "#3".
  Forget(target, table);
  TMyIniFile ini(file_);
  ini.BeginUpdate();
  for (size_t i = 0; i < statements.size(); ++i)
    ini.WriteString(target, table + "#" + std::to_string(i + 1), EncodeLineBreaks(statements[i]));
  ini.EndUpdate();
}

std::vector<std::string> TPendingStatements::Of(const std::string& target, const std::string& table) const {
  std::vector<std::string> out;
  const TMyIniFile ini(file_);
  if (!ini.SectionExists(target)) return out;
  for (const auto& key : ini.ReadSection(target))
    if (KeyOf(key, table)) out.push_back(DecodeLineBreaks(ini.ReadString(target, key, "")));
  return out;
}

void TPendingStatements::Forget(const std::string& target, const std::string& table) {
  TMyIniFile ini(file_);
  if (!ini.SectionExists(target)) return;
  ini.BeginUpdate();
  for (const auto& key : ini.ReadSection(target))
    if (KeyOf(key, table)) ini.DeleteKey(target, key);
  // Reads the section again after the deletions, so the section is erased only when no key of
  // another table is left in it.
  if (ini.ReadSection(target).empty()) ini.EraseSection(target);
  ini.EndUpdate();
}

}  // namespace qm
