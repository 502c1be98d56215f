/*
 * Parses a conversion type name into its source and destination types, stores the four type keys
 * in a session file section and finds which section a session file uses. FromSessionFile joins the
 * two: it finds the section, loads the keys and refuses a file missing either type.
 */
#include "session/ConvertTypeOptions.h"

#include "platform/IniFile.h"
#include "platform/TextUtil.h"
#include "session/Messages.h"

namespace qm {

namespace {
constexpr const char* kKeyConvertType = "ConvertType";
constexpr const char* kKeySourceType = "SourceType";
constexpr const char* kKeyDestType = "DestType";
constexpr const char* kKeySourceStoreType = "SourceStoreType";
}  // namespace

void TConvertTypeOptions::SetConvertType(const std::string& name) {
  ConvertType = name;
  // Cleared on every call; callers that need it save and restore it.
  SourceStoreType.clear();
  // The first "To" splits the name: "TableSetToTable" gives "TableSet" and "Table". Without one,
  // both types are cleared.
  size_t p = name.find("To");
  if (p == std::string::npos) {
    SourceType.clear();
    DestType.clear();
    return;
  }
  SourceType = name.substr(0, p);
  DestType = name.substr(p + 2);
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::FromConvertType(const std::string& name) {
  auto r = std::make_unique<TConvertTypeOptions>();
  r->SetConvertType(name);
  return r;
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::FromSessionFile(const std::string& fileName) {
  std::string section = DetectSection(fileName);
  // No known section, or either type empty after loading, gives null.
  if (section.empty()) return nullptr;
  auto r = std::make_unique<TConvertTypeOptions>();
  r->LoadFromFile(fileName, section);
  if (r->SourceType.empty() || r->DestType.empty()) return nullptr;
  return r;
}

// Any "Set" in the text counts, matched with case.
bool TConvertTypeOptions::IsSetType(const std::string& type) { return type.find("Set") != std::string::npos; }

std::string TConvertTypeOptions::ItemTypeOf(const std::string& setType) {
  size_t p = setType.find("Set");
  // "TableSet" gives "Table"; a type without "Set" is returned unchanged.
  return p == std::string::npos ? setType : setType.substr(0, p);
}

// A single source with a set destination is none of these three kinds.
bool TConvertTypeOptions::Is1To1() const { return !IsSetType(SourceType) && !IsSetType(DestType); }
bool TConvertTypeOptions::IsNTo1() const { return IsSetType(SourceType) && !IsSetType(DestType); }
bool TConvertTypeOptions::IsNToN() const { return IsSetType(SourceType) && IsSetType(DestType); }

std::string TConvertTypeOptions::Description() const {
  return msg::ConvertTypeDescription(ConvertType, SourceType, DestType, SourceStoreType);
}

void TConvertTypeOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.BeginUpdate();
  ini.WriteString(section, kKeyConvertType, ConvertType);
  ini.WriteString(section, kKeySourceType, SourceType);
  ini.WriteString(section, kKeyDestType, DestType);
  ini.WriteString(section, kKeySourceStoreType, SourceStoreType);
  ini.EndUpdate();
}

void TConvertTypeOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  // The name is expanded before reading; missing keys read as empty.
  TMyIniFile ini(ExpandFileName(fileName));
  ConvertType = ini.ReadString(section, kKeyConvertType, "");
  SourceType = ini.ReadString(section, kKeySourceType, "");
  DestType = ini.ReadString(section, kKeyDestType, "");
  SourceStoreType = ini.ReadString(section, kKeySourceStoreType, "");
}

bool TConvertTypeOptions::IsSame(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TConvertTypeOptions*>(&other);
  return o && ConvertType == o->ConvertType && SourceType == o->SourceType && DestType == o->DestType &&
         SourceStoreType == o->SourceStoreType;
}

std::string DetectSection(const std::string& fileName) {
  // The text is lower-cased so headers match in any case; the first match in the list order wins,
  // and a needle found anywhere in the text counts.
  const std::string text = LowerCase(ReadSessionFileText(fileName));
  static const std::pair<const char*, const char*> kSections[] = {
      {"[load]", "Load"}, {"[unload]", "Unload"}, {"[import]", "Import"}, {"[export]", "Export"}, {"[convert]", "Convert"}};
  for (const auto& [needle, name] : kSections)
    if (text.find(needle) != std::string::npos) return name;
  return {};
}

}  // namespace qm
