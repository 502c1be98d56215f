#pragma once
// The Oracle provider of the data-access layer, over the Oracle Call
// Interface (the client library is opened at the first logon).
//
// Connection settings: Server is the server text -- "host:port:sid" becomes
// a TCP connect descriptor, anything else is a TNS alias or connect
// identifier handed to the client unchanged. Username and Password log on.
// Provider option "ConnectMode": "cmNormal", "cmSysDBA", "cmSysOper".
// Both connect forms need the Oracle client library.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kinds/oracle/OciConnection.h"
#include "access/UniProvider.h"
#include "platform/Config.h"

namespace qm {

// What the provider takes from config.ini's [Oracle] section.
struct TOracleProviderSettings {
  std::string ClientLibrary;                  // "ClientLibrary": the client to load first
  size_t MaxBindBytes = oci::kDefaultMaxBindBytes;  // "BatchMemoryMB": one array execution's bind buffers
};
TOracleProviderSettings OracleProviderSettings(const TAppConfig& config);

class TOracleUniProvider : public TUniProvider {
 public:
  QM_CLASS_NAME(TOracleUniProvider)
  explicit TOracleUniProvider(TOracleProviderSettings settings = {}) : settings_(std::move(settings)) {}
  std::string GetProviderName() const override { return "Oracle"; }
  std::unique_ptr<TUniProviderConnection> CreateConnection() override;

 private:
  TOracleProviderSettings settings_;
};

// The data-access field kind of a described Oracle column.
TFieldType OracleFieldType(const oci::TOciColumn& column);

// The first statement of an Oracle script: its length in bytes (terminator
// included) and its text (a SQL statement without its ";", a PL/SQL block
// with its final "END;"); an empty text for a piece holding no statement.
// SQL statements end at ";" or at a line holding only "/"; PL/SQL blocks
// (BEGIN, DECLARE, CREATE [OR REPLACE] PROCEDURE/FUNCTION/PACKAGE/TRIGGER/
// TYPE) end only at a line holding only "/" or at the end of the script.
struct TOracleScriptPiece {
  size_t Length = 0;
  std::string Statement;
};
TOracleScriptPiece SplitFirstOracleStatement(std::string_view script);

// The metadata queries (their bind names are the restriction names).
std::string OracleMetaDataSql(const std::string& kind);


}  // namespace qm
