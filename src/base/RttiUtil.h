#pragma once
// The class registry: a process-wide map from a qualified class name
// ("USqliteDBHelper.TSqliteDBHelper") to a creator. Per-kind classes are
// registered explicitly by one registration function per database kind and
// found only through their names; generic code never names them.
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "log/Exception.h"

namespace qm {

// Root of every class the registry can create.
class TObject {
 public:
  virtual ~TObject() = default;
  // The class name without unit ("TSqliteDBHelper").
  virtual std::string ClassName() const = 0;
};

// Window components (forms) are created with an owner; the program passes none.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner = nullptr) : Owner(owner) {}
  TComponent* Owner;
};

// Declares ClassName() inside a class body.
#define QM_CLASS_NAME(name) \
  std::string ClassName() const override { return #name; }

class TRttiUtil {
 public:
  using Creator = std::function<std::unique_ptr<TObject>()>;
  using ComponentCreator = std::function<std::unique_ptr<TComponent>(TComponent*)>;

  // Makes a class creatable by its qualified name; registering a name again
  // replaces the creator (registration runs once per start-up).
  static void RegisterClass(const std::string& qualifiedName, Creator creator);
  static void RegisterComponentClass(const std::string& qualifiedName, ComponentCreator creator);
  template <class T>
  static void Register(const std::string& qualifiedName) {
    RegisterClass(qualifiedName, [] { return std::unique_ptr<TObject>(new T()); });
  }
  static bool IsRegistered(const std::string& qualifiedName);

  // Both create operations log "Can not find class type: " + name at error
  // level on the global logger and raise the same text for an unknown name.
  static std::unique_ptr<TObject> CreateObject(const std::string& qualifiedName);
  static std::unique_ptr<TComponent> CreateComponent(const std::string& qualifiedName, TComponent* owner);

  // CreateObject, then the type check: "Cast Error: TObject to <base>,
  // Real type: <class>" when the object is not a Base.
  template <class Base>
  static std::unique_ptr<Base> CreateAs(const std::string& qualifiedName, const char* baseName) {
    return CastTo<Base>(CreateObject(qualifiedName), "TObject", baseName);
  }
  template <class Base>
  static std::unique_ptr<Base> CreateComponentAs(const std::string& qualifiedName, const char* baseName) {
    auto c = CreateComponent(qualifiedName, nullptr);
    return CastTo<Base>(std::unique_ptr<TObject>(c.release()), "TComponent", baseName);
  }

  template <class Base>
  static std::unique_ptr<Base> CastTo(std::unique_ptr<TObject> obj, const char* declared, const char* baseName) {
    if (!obj) return nullptr;
    if (auto* p = dynamic_cast<Base*>(obj.get())) {
      obj.release();
      return std::unique_ptr<Base>(p);
    }
    throw Exception(CastErrorText(declared, baseName, obj->ClassName()));
  }
  static std::string CastErrorText(const std::string& declared, const std::string& base, const std::string& real);
};

}  // namespace qm
