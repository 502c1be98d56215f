#pragma once
// TDBConvertApp: the database-to-database level of the application object.
// It knows the two database kinds and owns one database object factory and
// one convert object factory per side, and runs the command line.
#include <memory>
#include <string>

#include "app/ConvertApp.h"

namespace qm {

class TDBObjectFactory;
class TDBConvertObjectFactory;

class TDBConvertApp : public TConvertApp {
 public:
  TDBConvertApp();
  ~TDBConvertApp() override;

  std::string SourceDBType;
  std::string DestDBType;
  // The subcommand the command line runs ("copy", "plan"); "" for the
  // name=value run of sessions, workspaces and SQL files.
  std::string Subcommand;
  // The "Do not show on start" choice read at start-up, for the window run.
  bool NotShowLaunch = false;
  // The factories of the two sides, owned by this object (see the owners
  // below); DestDBFactory is the same object as SourceDBFactory when
  // IsSameDB. A side without a kind has no TDBObjectFactory; both convert
  // factories always exist. The run passes these down to what it builds.
  TDBObjectFactory* SourceDBFactory = nullptr;
  TDBObjectFactory* DestDBFactory = nullptr;
  TDBConvertObjectFactory* SourceConvertFactory = nullptr;
  TDBConvertObjectFactory* DestConvertFactory = nullptr;

  // Operations a database-to-database application may change.
  virtual void InitSourceDBType();
  virtual void InitDestDBType();
  virtual bool IsSameDB();

  bool RunCommandLine() override;
  void GetSystemInfo(std::string& text) override;
  void CreateDBFactories() override;
  void FreeDBFactories() override;
  TDBLogonOption* GetSourceLogonOption() override;
  TDBLogonOption* GetDestLogonOption() override;

  // "DB Type: <kind>" CR LF "Version: <server version>" of a side whose
  // connection is open, otherwise empty.
  // Binds the target's convert factory to the connection of factory (not
  // owned; DestDBFactory or another target kind the window run offers).
  // DestDBFactory itself is unchanged.
  void UseDestDBFactory(TDBObjectFactory* factory);

  std::string GetSourceDBInfo();
  std::string GetDestDBInfo();

  // The application object as a TDBConvertApp; raises "TDBConvertApp not
  // create." when there is none.
  static TDBConvertApp* DBConvertApp();

 protected:
  // The kind abbreviations the product declares ("" here); InitSourceDBType
  // and InitDestDBType normalise them ("Ora" becomes "Oracle").
  virtual std::string SourceDBAbbreviation() const { return {}; }
  virtual std::string DestDBAbbreviation() const { return {}; }

 private:
  std::unique_ptr<TDBObjectFactory> ownedSourceDB_;
  std::unique_ptr<TDBObjectFactory> ownedDestDB_;  // null when IsSameDB
  std::unique_ptr<TDBConvertObjectFactory> ownedSourceConvert_;
  std::unique_ptr<TDBConvertObjectFactory> ownedDestConvert_;
};

}  // namespace qm
