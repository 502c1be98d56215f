#pragma once
// TDataWriter: the abstract writer that receives the rows of the record
// loop, one value at a time (NewRow, SetValue for each column, Write).
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/TableStructView.h"
#include "registry/RttiUtil.h"

namespace qm {

class TDataWriter : public TObject {
 public:
  virtual const std::vector<std::string>& GetFieldNames() = 0;
  virtual void BeforeWork() {}
  virtual void AfterWork() {}
  virtual void NewRow() {}
  virtual void SetValue(int i, std::string_view text) {}
  virtual void Write() {}
  virtual std::string GetDescription() { return std::string(); }
  virtual bool NeedsSourceStruct() { return true; }
  virtual void InitBySourceTableStruct(TTableStructView& structure) {}
  virtual bool NeedsSourceSample() { return false; }
  virtual void ReadSourceSample(const TSampleRows& rows) {}

  // "DataWriter class " + class name + CR LF + " Desc: " + GetDescription
  std::string GetLogDescription();
};

}  // namespace qm
