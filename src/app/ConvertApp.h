#pragma once
// TConvertApp: the conversion framework level of the application object. It
// owns the session object factory, the session manager and the logon batch
// file creator, and builds the per-side database factories.
//
// The application object is made through CreateApp<T>(), which runs the
// construction steps that need the object's own overrides (the factories)
// after the C++ constructor. Its caller owns it; while it lives it is the
// one App.
#include <memory>
#include <string>

#include "app/App.h"
#include "factory/DBObjectFactory.h"
#include "session/SessionObjectFactory.h"

namespace qm {

class TDBLogonOption;
class TSessionManager;
class TLogonBatchFileCreator;

class TConvertApp : public TApp {
 public:
  TConvertApp();
  ~TConvertApp() override;

  // The session object factory (owned).
  std::unique_ptr<TSessionObjectFactory> SessionObjectFactory;
  // The session manager and the logon batch file creator (owned); the
  // manager opens the creator for a saved session file.
  std::unique_ptr<TSessionManager> SessionManager;
  std::unique_ptr<TLogonBatchFileCreator> LogonBatchFileCreator;

  // Operations each kind of application supplies.
  virtual void CreateDBFactories() = 0;
  virtual void FreeDBFactories() = 0;
  virtual void CreateSessionObjectFactory() = 0;
  virtual bool UseIsoDateTimeText();
  virtual TDBLogonOption* GetSourceLogonOption() = 0;
  virtual TDBLogonOption* GetDestLogonOption() = 0;

  // The application object as a TConvertApp; raises "TConvertApp not
  // create." when there is none.
  static TConvertApp* ConvertApp();

  // The kinds this run works with, carrying the configuration it was made
  // with (config.ini as read at start-up).
  const TDatabaseKinds& Kinds() const { return *kinds_; }
  const TAppConfig& Config() const { return kinds_->Config(); }

  // Creates the application object of class T with the given configuration
  // (null: the built-in defaults) unless one exists (then the construction
  // is refused silently and null returned). A failure of the factories is
  // shown through the exception report and gives null.
  template <class T>
  static std::unique_ptr<T> CreateApp(std::shared_ptr<const TAppConfig> config = nullptr) {
    if (App) return nullptr;
    auto app = std::make_unique<T>();
    app->kinds_ = std::make_unique<TDatabaseKinds>(std::move(config));
    if (!app->Construct()) return nullptr;
    return app;
  }

 protected:
  // Sets App, creates the session object factory and the database
  // factories; on failure shows the exception report, frees what was
  // built, clears App and returns false.
  bool Construct();
  // The destruction steps that need the object's own overrides; the level
  // that frees the database factories calls it from its destructor.
  void Finish();

 private:
  std::unique_ptr<TDatabaseKinds> kinds_ = std::make_unique<TDatabaseKinds>();
  bool finished_ = false;
};

}  // namespace qm
