/*
 * Finds and opens the Oracle client shared library at run time, and keeps one process-wide
 * instance behind a mutex. ClientLibraryCandidates builds the ordered path list. Load tries each
 * path with dlopen, resolves every needed function by name into a TOciFunctions table, and refuses
 * a client older than 11.2 before storing anything in the object. OciClient loads on its first
 * call; a Load that raises leaves g_client empty, so the next call tries again.
 * LoadedOciClientFolder asks the dynamic loader where the resolved code lives, and the testing
 * reset moves the instance into a list that keeps it alive.
 */
#include "kinds/oracle/OciLoader.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <mutex>

#include "kinds/oracle/Messages.h"
#include "log/Exception.h"
#include "log/Log.h"

namespace qm::oci {

namespace {

// Versioned names of the client library, newest first (Instant Client
// installs libclntsh.so.<major>.1; 11.2 used libclntsh.so.11.1).
const char* const kVersionedNames[] = {"libclntsh.so",      "libclntsh.so.23.1", "libclntsh.so.21.1",
                                       "libclntsh.so.19.1", "libclntsh.so.18.1", "libclntsh.so.12.1",
                                       "libclntsh.so.11.1"};

// Puts a in place of the first "%s" of format and b in place of the second. For example "Library
// %s lacks %s" with "x.so" and "f, g" gives "Library x.so lacks f, g".
std::string FormatOne(const char* format, const std::string& a, const std::string& b) {
  std::string out;
  std::string f(format);
  size_t first = f.find("%s");
  size_t second = f.find("%s", first + 2);
  out = f.substr(0, first) + a + f.substr(first + 2, second - first - 2) + b + f.substr(second + 2);
  return out;
}

template <class T>
void Resolve(void* handle, const char* name, T& slot, std::vector<std::string>& missing) {
  // Clears any pending loader error before the lookup. A null result records the name in missing
  // and nulls the slot, so every absent function is reported in one message instead of stopping at
  // the first.
  dlerror();
  void* p = dlsym(handle, name);
  if (!p) {
    missing.emplace_back(name);
    slot = nullptr;
    return;
  }
  slot = reinterpret_cast<T>(p);
}

}  // namespace

TOciLibrary::~TOciLibrary() {
  // The client library registers process-wide state (threads, signal
  // handlers); it is never unloaded once it was used.
}

void TOciLibrary::Load(const std::vector<std::string>& candidates) {
  std::string tried;
  void* handle = nullptr;
  std::string path;
  for (const auto& c : candidates) {
    dlerror();
    // RTLD_NOW binds all of the library's symbols when it opens, so a broken install fails here
    // with the loader's text. RTLD_LOCAL keeps its symbols out of the global namespace.
    handle = dlopen(c.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle) {
      path = c;
      break;
    }
    // The loader's text for each failed candidate is collected, so the final exception names every
    // path tried and why it failed.
    const char* err = dlerror();
    tried += "\n  " + c + ": " + (err ? err : "not found");
  }
  if (!handle) {
    throw Exception(std::string(oramsg::kClientNotLoaded) + "\n" + oramsg::kClientSearched + tried + "\n" +
                    oramsg::kClientInstallHint);
  }

  // Functions are resolved into a local table and copied into api_ only after every check passes,
  // so a failed Load leaves the object's members untouched.
  TOciFunctions api;
  std::vector<std::string> missing;
#define QM_OCI_RESOLVE(fn) Resolve(handle, #fn, api.fn, missing)
  QM_OCI_RESOLVE(OCIEnvNlsCreate);
  QM_OCI_RESOLVE(OCIHandleAlloc);
  QM_OCI_RESOLVE(OCIHandleFree);
  QM_OCI_RESOLVE(OCIDescriptorAlloc);
  QM_OCI_RESOLVE(OCIDescriptorFree);
  QM_OCI_RESOLVE(OCIAttrGet);
  QM_OCI_RESOLVE(OCIAttrSet);
  QM_OCI_RESOLVE(OCIParamGet);
  QM_OCI_RESOLVE(OCIErrorGet);
  QM_OCI_RESOLVE(OCIServerAttach);
  QM_OCI_RESOLVE(OCIServerDetach);
  QM_OCI_RESOLVE(OCIServerVersion);
  QM_OCI_RESOLVE(OCISessionBegin);
  QM_OCI_RESOLVE(OCISessionEnd);
  QM_OCI_RESOLVE(OCIStmtPrepare2);
  QM_OCI_RESOLVE(OCIStmtRelease);
  QM_OCI_RESOLVE(OCIBindByName);
  QM_OCI_RESOLVE(OCIStmtExecute);
  QM_OCI_RESOLVE(OCIDefineByPos);
  QM_OCI_RESOLVE(OCIStmtFetch2);
  QM_OCI_RESOLVE(OCITransCommit);
  QM_OCI_RESOLVE(OCITransRollback);
  QM_OCI_RESOLVE(OCIPing);
  QM_OCI_RESOLVE(OCIBreak);
  QM_OCI_RESOLVE(OCIClientVersion);
  QM_OCI_RESOLVE(OCILobGetLength2);
  QM_OCI_RESOLVE(OCILobRead2);
  QM_OCI_RESOLVE(OCILobCreateTemporary);
  QM_OCI_RESOLVE(OCILobFreeTemporary);
  QM_OCI_RESOLVE(OCILobWrite2);
#undef QM_OCI_RESOLVE
  if (!missing.empty()) {
    std::string names;
    for (const auto& m : missing) names += (names.empty() ? "" : ", ") + m;
    // The handle is closed before raising because this object never stores it.
    dlclose(handle);
    throw Exception(FormatOne(oramsg::kClientMissingSymbols, path, names));
  }

  sword major = 0, minor = 0, update = 0, patch = 0, port = 0;
  api.OCIClientVersion(&major, &minor, &update, &patch, &port);
  std::string version = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(update) +
                        "." + std::to_string(patch) + "." + std::to_string(port);
  // Anything below 11.2 is refused: 11.1 raises, while 11.2 and 12.1 pass.
  if (major < 11 || (major == 11 && minor < 2)) {
    dlclose(handle);
    throw Exception(FormatOne(oramsg::kClientTooOld, path, version));
  }

  handle_ = handle;
  api_ = api;
  path_ = path;
  version_ = version;
  major_ = major;
  minor_ = minor;
  GlobalLogger().Info("Oracle client library " + path_ + " version " + version_);
}

// The configured path comes first, then the bare names for the normal search, then the same names
// under ORACLE_HOME. For example ORACLE_HOME=/opt/ora adds "/opt/ora/lib/libclntsh.so" and so on;
// a trailing '/' is not doubled.
std::vector<std::string> ClientLibraryCandidates(const std::string& configuredPath) {
  std::vector<std::string> out;
  if (!configuredPath.empty()) out.push_back(configuredPath);
  for (const char* n : kVersionedNames) out.emplace_back(n);
  const char* home = std::getenv("ORACLE_HOME");
  if (home && *home) {
    std::string lib = home;
    if (lib.back() != '/') lib += '/';
    lib += "lib/";
    for (const char* n : kVersionedNames) out.push_back(lib + n);
  }
  return out;
}

namespace {
std::mutex g_clientLock;
std::unique_ptr<TOciLibrary> g_client;
// Libraries forgotten by ResetOciClientForTesting: kept (never unloaded),
// since objects created from them may still refer to their code.
std::vector<std::unique_ptr<TOciLibrary>> g_retired;
}  // namespace

// The lock is held across the whole load, so concurrent first callers load only once.
// configuredPath counts only until a load succeeds.
const TOciLibrary& OciClient(const std::string& configuredPath) {
  std::lock_guard<std::mutex> lock(g_clientLock);
  if (!g_client) {
    auto lib = std::make_unique<TOciLibrary>();
    lib->Load(ClientLibraryCandidates(configuredPath));
    g_client = std::move(lib);
  }
  return *g_client;
}

std::string LoadedOciClientFolder() {
  std::lock_guard<std::mutex> lock(g_clientLock);
  if (!g_client) return std::string();
  Dl_info info{};
  // dladdr on the address of a resolved function yields the file the loader actually mapped. This
  // matters when the candidate was a bare name found through the search path.
  if (!dladdr(reinterpret_cast<void*>(g_client->Api().OCIEnvNlsCreate), &info) || !info.dli_fname)
    return std::string();
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  // For example "/opt/ic/libclntsh.so.19.1" gives "/opt/ic"; a name without '/' gives empty.
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void ResetOciClientForTesting() {
  std::lock_guard<std::mutex> lock(g_clientLock);
  // The instance is moved, not destroyed, so the library and its function pointers stay valid for
  // objects made from it.
  if (g_client) g_retired.push_back(std::move(g_client));
}

}  // namespace qm::oci
