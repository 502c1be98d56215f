#pragma once
// Opens the Oracle client library at run time. Nothing is opened at program
// start: the first Oracle logon calls OciClient with its configured path,
// which searches, opens, resolves every function we call and checks the
// client version.
#include <memory>
#include <string>
#include <vector>

#include "kinds/oracle/OciApi.h"

namespace qm::oci {

// The resolved functions of one opened client library.
struct TOciFunctions {
  PFN_OCIEnvNlsCreate OCIEnvNlsCreate = nullptr;
  PFN_OCIHandleAlloc OCIHandleAlloc = nullptr;
  PFN_OCIHandleFree OCIHandleFree = nullptr;
  PFN_OCIDescriptorAlloc OCIDescriptorAlloc = nullptr;
  PFN_OCIDescriptorFree OCIDescriptorFree = nullptr;
  PFN_OCIAttrGet OCIAttrGet = nullptr;
  PFN_OCIAttrSet OCIAttrSet = nullptr;
  PFN_OCIParamGet OCIParamGet = nullptr;
  PFN_OCIErrorGet OCIErrorGet = nullptr;
  PFN_OCIServerAttach OCIServerAttach = nullptr;
  PFN_OCIServerDetach OCIServerDetach = nullptr;
  PFN_OCIServerVersion OCIServerVersion = nullptr;
  PFN_OCISessionBegin OCISessionBegin = nullptr;
  PFN_OCISessionEnd OCISessionEnd = nullptr;
  PFN_OCIStmtPrepare2 OCIStmtPrepare2 = nullptr;
  PFN_OCIStmtRelease OCIStmtRelease = nullptr;
  PFN_OCIBindByName OCIBindByName = nullptr;
  PFN_OCIStmtExecute OCIStmtExecute = nullptr;
  PFN_OCIDefineByPos OCIDefineByPos = nullptr;
  PFN_OCIStmtFetch2 OCIStmtFetch2 = nullptr;
  PFN_OCITransCommit OCITransCommit = nullptr;
  PFN_OCITransRollback OCITransRollback = nullptr;
  PFN_OCIPing OCIPing = nullptr;
  PFN_OCIBreak OCIBreak = nullptr;
  PFN_OCIClientVersion OCIClientVersion = nullptr;
  PFN_OCILobGetLength2 OCILobGetLength2 = nullptr;
  PFN_OCILobRead2 OCILobRead2 = nullptr;
  PFN_OCILobCreateTemporary OCILobCreateTemporary = nullptr;
  PFN_OCILobFreeTemporary OCILobFreeTemporary = nullptr;
  PFN_OCILobWrite2 OCILobWrite2 = nullptr;
};

// One opened client library. The library stays open for the life of the
// object (the process-wide one for the whole run).
class TOciLibrary {
 public:
  TOciLibrary() = default;
  ~TOciLibrary();
  TOciLibrary(const TOciLibrary&) = delete;
  TOciLibrary& operator=(const TOciLibrary&) = delete;

  // Tries the candidates in order; the first one that opens is used. Raises
  // qm::Exception when none opens (naming each candidate and the loader's
  // text), when functions are missing (all named in one message) or when the
  // client is older than 11.2.
  void Load(const std::vector<std::string>& candidates);

  const TOciFunctions& Api() const { return api_; }
  const std::string& Path() const { return path_; }
  // "major.minor.update.patch.portupdate" as the client reports it.
  const std::string& VersionText() const { return version_; }
  int MajorVersion() const { return major_; }
  int MinorVersion() const { return minor_; }

 private:
  void* handle_ = nullptr;
  TOciFunctions api_;
  std::string path_;
  std::string version_;
  int major_ = 0;
  int minor_ = 0;
};

// The search order: configuredPath when not empty; then libclntsh.so and its
// versioned names through the normal library search (LD_LIBRARY_PATH,
// ldconfig); then the same names in $ORACLE_HOME/lib.
std::vector<std::string> ClientLibraryCandidates(const std::string& configuredPath);

// The process-wide client library: loaded on the first call with the search
// order above (the configured path is config.ini's [Oracle] ClientLibrary,
// as the provider was given it); a failed load raises and is tried again on
// the next call. Once loaded, later paths are ignored.
const TOciLibrary& OciClient(const std::string& configuredPath);
// The folder of the process-wide client library when it is loaded (the
// real file, found through the loaded code); empty otherwise.
std::string LoadedOciClientFolder();
// Test hook: forgets the process-wide library so the next call loads again.
void ResetOciClientForTesting();

}  // namespace qm::oci
