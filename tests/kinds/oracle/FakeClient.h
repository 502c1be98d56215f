#pragma once
// Access to the fake client's control functions from the tests. The fake is
// opened through the real loader; dlopen of the same path gives the same
// library, whose FakeOci_* functions script its behaviour.
#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/Config.h"

namespace qm::test {

class FakeClient {
 public:
  explicit FakeClient(const std::string& path = QM_FAKE_CLIENT) : path_(path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error("cannot open fake client " + path);
    Reset();
  }
  ~FakeClient() {
    if (handle_) dlclose(handle_);
  }
  const std::string& Path() const { return path_; }
  // A configuration whose "Oracle"/"ClientLibrary" is this fake; more
  // values may be set before a kind is made with it.
  std::shared_ptr<TAppConfig> Config() const {
    auto config = std::make_shared<TAppConfig>();
    config->SetValue("Oracle", "ClientLibrary", path_);
    return config;
  }
  void Reset() { Fn<void (*)()>("FakeOci_Reset")(); }
  void SetClientVersion(int major, int minor) {
    Fn<void (*)(int, int)>("FakeOci_SetClientVersion")(major, minor);
  }
  // row -1: the statement fails; row >= 0: that row of an array fails.
  // match "@attach", "@logon", "@ping", "@commit" script those calls.
  void AddError(const std::string& match, int code, const std::string& message, int row = -1) {
    Fn<void (*)(const char*, int, const char*, int)>("FakeOci_AddError")(match.c_str(), code, message.c_str(),
                                                                         row);
  }
  // table: "NAME:TYPE|NAME:TYPE\nv|v\n..." ; "\\N" is NULL.
  void AddQuery(const std::string& match, const std::string& table) {
    Fn<void (*)(const char*, const char*)>("FakeOci_AddQuery")(match.c_str(), table.c_str());
  }
  void SetBatchErrorsWithInfo(bool on) { Fn<void (*)(int)>("FakeOci_SetBatchErrorsWithInfo")(on ? 1 : 0); }
  // The tiny server behind the fake: quiet call log, value-triggered row
  // errors, a unique bind, arrays refused as a whole, and what it holds.
  void SetQuiet(bool on) { Fn<void (*)(int)>("FakeOci_SetQuiet")(on ? 1 : 0); }
  // value "#N=text": only the N-th bind (from 1) with that text.
  void AddValueError(const std::string& value, int code, const std::string& message) {
    Fn<void (*)(const char*, int, const char*)>("FakeOci_AddValueError")(value.c_str(), code, message.c_str());
  }
  // name "#1": the first bind.
  void SetUniqueBind(const std::string& name) { Fn<void (*)(const char*)>("FakeOci_SetUniqueBind")(name.c_str()); }
  void RefuseArrays(int code, const std::string& message) {
    Fn<void (*)(int, const char*)>("FakeOci_RefuseArrays")(code, message.c_str());
  }
  // Bind rules of a real server: the column behind a bind is national
  // (text bound in the implicit form loses what US7ASCII cannot hold), or
  // holds at most this many bytes (ORA-12899 for that row). Character binds
  // over 4,000 bytes fail the execution (ORA-01461).
  void SetNationalBind(const std::string& name) {
    Fn<void (*)(const char*)>("FakeOci_SetNationalBind")(name.c_str());
  }
  void SetColumnBytes(const std::string& name, long bytes) {
    Fn<void (*)(const char*, long)>("FakeOci_SetColumnBytes")(name.c_str(), bytes);
  }
  // The largest bind buffer one execution used (value sizes times rows).
  long LargestBindBuffer() { return Fn<long (*)()>("FakeOci_LargestBindBuffer")(); }
  // Identifiers over this many bytes are refused (ORA-00972); 30 after Reset.
  void SetIdentifierLimit(int bytes) { Fn<void (*)(int)>("FakeOci_SetIdentifierLimit")(bytes); }
  void SetBlockSize(long bytes) { Fn<void (*)(long)>("FakeOci_SetBlockSize")(bytes); }
  // Committed rows, one per line, bound values joined by '|'.
  std::string TableRows() { return Fn<const char* (*)()>("FakeOci_TableRows")(); }
  // Rows per commit, each followed by '|'.
  std::string CommitLog() { return Fn<const char* (*)()>("FakeOci_CommitLog")(); }
  // "execute", "commit", "rollback", "rollback to savepoint",
  // "temporary lobs" (alive now), "temporary lobs created".
  long Count(const std::string& what) { return Fn<long (*)(const char*)>("FakeOci_Count")(what.c_str()); }
  // The next call matching match hangs until OCIBreak (it then fails with
  // ORA-01013) or Release: "@attach", "@logon", "@fetch", or part of a
  // statement text; a leading '!' makes the call deaf to OCIBreak.
  // WaitBlocked: true when a call hangs within ms.
  void BlockNext(const std::string& match) { Fn<void (*)(const char*)>("FakeOci_BlockNext")(match.c_str()); }
  bool WaitBlocked(int ms) { return Fn<int (*)(int)>("FakeOci_WaitBlocked")(ms) != 0; }
  void Release() { Fn<void (*)()>("FakeOci_Release")(); }
  std::string Log() { return Fn<const char* (*)()>("FakeOci_Log")(); }
  int LiveHandles() { return Fn<int (*)()>("FakeOci_LiveHandles")(); }
  int PreparedStatements() { return Fn<int (*)()>("FakeOci_PreparedStatements")(); }
  std::string LastPassword() { return Fn<const char* (*)()>("FakeOci_LastPassword")(); }

 private:
  template <class F>
  F Fn(const char* name) {
    void* p = dlsym(handle_, name);
    if (!p) throw std::runtime_error(std::string("fake client lacks ") + name);
    return reinterpret_cast<F>(p);
  }
  std::string path_;
  void* handle_ = nullptr;
};

// Lets the fake's held calls go after a while, so that a test whose stop
// does not work fails instead of hanging. Ends with its owner.
class ReleaseWatchdog {
 public:
  explicit ReleaseWatchdog(FakeClient& fake, std::chrono::seconds after = std::chrono::seconds(20))
      : thread_([this, &fake, after] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_.wait_for(lock, after, [this] { return ended_; })) fake.Release();
        }) {}
  ~ReleaseWatchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    done_.notify_all();
    thread_.join();
  }
  ReleaseWatchdog(const ReleaseWatchdog&) = delete;
  ReleaseWatchdog& operator=(const ReleaseWatchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool ended_ = false;
  std::thread thread_;  // last: starts when the rest exists
};

}  // namespace qm::test
