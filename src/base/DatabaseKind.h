#pragma once
// DatabaseKind: one database kind as an object. Each kind makes its own
// data-access provider, dialect, dictionary, logon options, table creator,
// writer and date parser; generic code asks the kind instead of naming its
// classes. The logon dialog is the desktop's: it is made by the factory the
// desktop hands to TDBLogon, never by a kind.
//
// A kind carries the program's configuration (config.ini as read at
// start-up): the objects it makes take their settings from it. The
// application builds its kinds once; tests build kinds with the settings
// they need.
#include <memory>
#include <string>

#include "base/DBKind.h"
#include "platform/Config.h"

namespace qm {

class TUniProvider;
class TDBHelper;
class TDBDictionary;
class TDBLogonOption;
class TDateFormatParser;
class TTableCreator;
class TDBWriter;

class DatabaseKind {
 public:
  // A null config means the built-in defaults.
  DatabaseKind(const KindInfo& info, std::shared_ptr<const TAppConfig> config)
      : info_(info), config_(config ? std::move(config) : Defaults()) {}
  virtual ~DatabaseKind() = default;
  DatabaseKind(const DatabaseKind&) = delete;
  DatabaseKind& operator=(const DatabaseKind&) = delete;

  const KindInfo& Info() const { return info_; }
  // The name stored in "DBType" keys and shown in logs ("Sqlite", "Oracle").
  std::string Name() const { return info_.Name; }
  // The data-access provider's name ("SQLite", "Oracle").
  std::string ProviderName() const { return info_.ProviderName; }
  bool HasFeature(KindFeature f) const { return info_.HasFeature(f); }
  // The configuration this kind and everything it makes read.
  const TAppConfig& Config() const { return *config_; }
  const std::shared_ptr<const TAppConfig>& SharedConfig() const { return config_; }

  virtual std::unique_ptr<TUniProvider> NewProvider() const = 0;
  virtual std::unique_ptr<TDBHelper> NewDialect() const = 0;
  // Not yet bound to a connection.
  virtual std::unique_ptr<TDBDictionary> NewDictionary() const = 0;
  virtual std::unique_ptr<TDBLogonOption> NewLogonOption() const = 0;
  virtual std::unique_ptr<TTableCreator> NewTableCreator() const = 0;
  // Not yet bound to a connection.
  virtual std::unique_ptr<TDBWriter> NewWriter() const = 0;
  virtual std::unique_ptr<TDateFormatParser> NewDateFormatParser() const = 0;

 private:
  static std::shared_ptr<const TAppConfig> Defaults() {
    return std::shared_ptr<const TAppConfig>(std::shared_ptr<const TAppConfig>(), &DefaultAppConfig());
  }
  const KindInfo& info_;
  std::shared_ptr<const TAppConfig> config_;
};

}  // namespace qm
