#pragma once
// TConvertTypeOptions: the kind of conversion a session performs and its
// source and destination item types; TSessionFileSetting: the file settings
// of each conversion type.
#include <memory>
#include <string>

#include "session/DataConvertModel.h"

namespace qm {

inline constexpr const char* kTableToTable = "TableToTable";
inline constexpr const char* kQueryToTable = "QueryToTable";
inline constexpr const char* kTableSetToTable = "TableSetToTable";
inline constexpr const char* kTableSetToTableSet = "TableSetToTableSet";

class TConvertTypeOptions : public TDataConvertModel {
 public:
  QM_CLASS_NAME(TConvertTypeOptions)

  std::string ConvertType;
  std::string SourceType;
  std::string DestType;
  std::string SourceStoreType;

  // ConvertType = name; SourceType / DestType = the text before / after the
  // first "To" (empty when there is none).
  static std::unique_ptr<TConvertTypeOptions> FromConvertType(const std::string& name);
  // Reads the four keys from the detected section; nullptr when no section
  // is found or SourceType or DestType is empty.
  static std::unique_ptr<TConvertTypeOptions> FromSessionFile(const std::string& fileName);

  void SetConvertType(const std::string& name);

  static bool IsSetType(const std::string& type);
  // The text before the first "Set" ("TableSet" gives "Table").
  static std::string ItemTypeOf(const std::string& setType);
  bool Is1To1() const;
  bool IsNTo1() const;
  bool IsNToN() const;
  // "ConvertType: %s, SourceType: %s, DestType: %s, SourceStoreType: %s"
  std::string Description() const;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
};

// The section of a session file: the first of "[load]", "[unload]",
// "[import]", "[export]", "[convert]" found in the lower-cased text gives
// "Load", "Unload", "Import", "Export" or "Convert"; none gives "".
std::string DetectSection(const std::string& fileName);

struct TSessionFileSetting {
  std::string RecentListName;
  std::string FileFilter;
  std::string DefaultExt;
  std::string Section;
};

}  // namespace qm
