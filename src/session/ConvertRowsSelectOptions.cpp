/*
 * Stores two groups of session settings, row selection and run settings, as keys of one section of
 * an INI-style session file. Each save writes its keys between BeginUpdate and EndUpdate. Each
 * load reads every key back with the same default as the member's initializer, so a file without a
 * key loads like a new object. IsSame compares field by field and is false against any other model
 * class.
 */
#include "session/ConvertRowsSelectOptions.h"

#include "platform/IniFile.h"
#include "platform/TextUtil.h"
#include "session/Messages.h"

namespace qm {

// Matched without regard to case, so "Part" and "PART" both count; "All", an empty value or any
// other text does not.
bool TConvertRowsSelectOptions::IsPart() const { return LowerCase(LoadRowsType) == "part"; }

void TConvertRowsSelectOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.BeginUpdate();
  ini.WriteString(section, "LoadRowsType", LoadRowsType);
  ini.WriteInteger(section, "LoadRows", LoadRows);
  ini.WriteInteger(section, "SkipRows", SkipRows);
  ini.EndUpdate();
}

void TConvertRowsSelectOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  LoadRowsType = ini.ReadString(section, "LoadRowsType", "");
  LoadRows = ReadCountValue(ini, section, "LoadRows", 0);
  SkipRows = ReadCountValue(ini, section, "SkipRows", 0);
}

bool TConvertRowsSelectOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TConvertRowsSelectOptions*>(&other);
  // The cast yields null for a model of another class, so such a comparison is false and never
  // dereferences a wrong type.
  return o && LoadRowsType == o->LoadRowsType && LoadRows == o->LoadRows && SkipRows == o->SkipRows;
}

void TConvertMiscOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.BeginUpdate();
  ini.WriteInteger(section, "ErrorsToAllow", ErrorsToAllow);
  ini.WriteString(section, "LogFile", LogFile);
  // Written only when set: a session of one item at a time is stored as before.
  if (Jobs != 1)
    ini.WriteInteger(section, "Jobs", Jobs);
  else if (ini.ValueExists(section, "Jobs"))
    ini.DeleteKey(section, "Jobs");
  ini.EndUpdate();
}

void TConvertMiscOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  // The default 50 equals the member initializer, so a file without the key compares equal to a
  // fresh object.
  ErrorsToAllow = ReadCountValue(ini, section, "ErrorsToAllow", 50);
  LogFile = ini.ReadString(section, "LogFile", "");
  const int64_t jobs = ReadCountValue(ini, section, "Jobs", 1);
  // Checked on the 64-bit value before the narrowing cast below, so a huge value cannot wrap into
  // range; e.g. 0 or 65 is refused, and the message quotes the raw text of the key.
  if (jobs < 1 || jobs > kMaxJobs)
    throw Exception(msg::InvalidSessionValue(ini.FileName(), "Jobs", ini.ReadString(section, "Jobs", ""), msg::kJobsRange));
  Jobs = static_cast<int>(jobs);
}

bool TConvertMiscOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TConvertMiscOptions*>(&other);
  return o && LogFile == o->LogFile && ErrorsToAllow == o->ErrorsToAllow && Jobs == o->Jobs;
}

}  // namespace qm
