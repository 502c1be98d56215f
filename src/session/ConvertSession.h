#pragma once
// TTaskSession / TConvertSession: a session's six options objects and its
// session file (save with ".bak", load, compare, recent-session list).
#include <memory>
#include <string>
#include <vector>

#include "engine/ConvertItem.h"
#include "engine/SessionExecutor.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SessionSides.h"
#include "session/SourceOptions.h"

namespace qm {

class TConvertSessionObjectFactory;

class TTaskSession {
 public:
  virtual ~TTaskSession() = default;
  // The class's own name, as logs and messages show it.
  virtual std::string ClassName() const = 0;
  // The key of the recent-session list ("Software\Brelvane\Quernmill\" + name).
  std::string RecentListKey;
  std::string FileFilter;
  std::string DefaultExt;
  std::string Section;
  std::string FileName;
  // The warnings about keys of the session file that nothing reads (one
  // line each), as the file was read; empty for a new session.
  std::vector<std::string> UnknownKeys;

  void SetFileSetting(const TSessionFileSetting& setting);
  // Adds the file name to the recent-session list (errors are logged).
  void AddToRecentList(const std::string& fileName) const;
};

class TConvertSession : public TTaskSession, public TExecutableSession {
 public:
  QM_CLASS_NAME(TConvertSession)
  // Builds the options objects of the type through the factory and binds
  // them to a copy of sides, the databases this session works on.
  TConvertSession(std::unique_ptr<TConvertTypeOptions> typeOptions, const TConvertSessionObjectFactory& factory,
                  const TSessionSides& sides);
  ~TConvertSession() override;

  // Copies an existing file to name + ".bak" (failures ignored), adds the
  // name to the recent list, then saves the contents.
  virtual void Save(const std::string& fileName);
  virtual void Load(const std::string& fileName);
  virtual bool IsSame(const TConvertSession& other) const;
  // The six objects' keys only: no ".bak", no recent-list entry.
  void SaveContents(const std::string& fileName) override;
  virtual bool IsEmpty() const;
  virtual std::unique_ptr<TConvertSession> NewEmptyCopy() const;
  // "From : " + source description + CR LF + "To : " + destination description.
  virtual std::string GetDescription() const;
  // The file name when there is one, else GetDescription.
  std::string GetCaption() const;
  // True without a file name; otherwise compares with a fresh load of the
  // file. A file that cannot be read counts as changed.
  bool IsChanged() const;

  // The six objects in save order.
  const std::vector<TDataConvertModel*>& Models() const { return models_; }

  TConvertTypeOptions* ConvertTypeOptions = nullptr;
  TSourceSetOptions* SourceSetOptions = nullptr;
  TDestSetOptions* DestSetOptions = nullptr;
  TItemMapOptions* ItemMapOptions = nullptr;
  TConvertRowsSelectOptions* RowsSelectOptions = nullptr;
  TConvertMiscOptions* MiscOptions = nullptr;

  const TConvertSessionObjectFactory& Factory() const { return factory_; }
  // The databases this session reads from and writes to.
  const TSessionSides& Sides() const { return sides_; }

  // Execution.
  int ItemCount() override { return ItemMapOptions->ItemCount(); }
  void ConfigOne(int index) override;
  bool CanConvert() override { return ConvertItem.CanConvert(); }
  void AfterConvertOne(int) override { ItemMapOptions->AfterRun(); }
  void AfterConvertAll() override { ItemMapOptions->AfterRunAll(); }
  std::string GetSourceName() override;
  std::string GetDestName() override;
  void ItemNames(int index, std::string& source, std::string& target) override;
  std::string GetItemDescription() override;
  std::string GetSourceType() const override { return ConvertTypeOptions->SourceType; }
  TConvertItem& GetConvertItem() override { return ConvertItem; }
  void ItemsConverted(const std::vector<std::string>& succeeded) override { SourceSetOptions->ItemsConverted(succeeded); }
  std::string GetDefaultExt() const override { return DefaultExt; }
  void AdoptItemsOf(TExecutableSession& other) override;
  void ItemStopped(int index) override;
  void AfterAllStopped() override;

  TConvertItem ConvertItem;

  // Reads the six objects from the file without touching the recent list.
  void LoadContents(const std::string& fileName);

 private:
  const TConvertSessionObjectFactory& factory_;
  // Before the options, which refer to it.
  const TSessionSides sides_;
  std::vector<std::unique_ptr<TDataConvertModel>> owned_;
  std::vector<TDataConvertModel*> models_;
};

// Whether the session refuses a run that would lose a feature of the source
// ("StrictSchema": the table-set kind's load options, the table options of
// the one-target kinds).
bool SessionWantsStrictSchema(const TConvertSession& session);

// The table names of the session's selected items that a run cannot carry
// through unchanged (IsAwkwardTableName), each once, in item order: sources,
// and the targets the session names.
std::vector<std::string> AwkwardTableNames(TConvertSession& session);
// Why the session cannot be run as it is because of such names; "" when it has none.
std::string AwkwardTableNamesProblem(TConvertSession& session);

}  // namespace qm
