#pragma once
// Row selection and run settings of a session.
#include <cstdint>
#include <string>

#include "session/DataConvertModel.h"

namespace qm {

class TConvertRowsSelectOptions : public TDataConvertModel {
 public:
  QM_CLASS_NAME(TConvertRowsSelectOptions)
  std::string LoadRowsType = "All";  // "All" or "Part"
  int64_t LoadRows = 0;
  int64_t SkipRows = 0;

  // True when LoadRowsType, lower-cased, is "part".
  bool IsPart() const;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
};

class TConvertMiscOptions : public TDataConvertModel {
 public:
  QM_CLASS_NAME(TConvertMiscOptions)
  int64_t ErrorsToAllow = 50;
  std::string LogFile;
  // Items run at once ("Jobs", absent: 1, one after another).
  int Jobs = 1;
  static constexpr int kMaxJobs = 64;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
};

}  // namespace qm
