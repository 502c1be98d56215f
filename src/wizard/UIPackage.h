#pragma once
// UI packages: each finds the controls one part of a wizard needs on a page,
// by their object names (the component names of the forms).
#include <QString>
#include <QWidget>
#include <string>

#include "log/Exception.h"
#include "wizard/Messages.h"
#include "wizard/QtText.h"

namespace qm {

class TUIPackage {
 public:
  virtual ~TUIPackage() = default;
  virtual void BindControls(QWidget* page) = 0;
};

// A part without controls.
class TPartUIPackage : public TUIPackage {
 public:
  void BindControls(QWidget*) override {}
};

// The control called name on page. A missing control raises "Can not find
// ..." unless optional (then null); a control of another class raises the
// class-cast error.
QWidget* FindNamedControl(QWidget* page, const char* name, bool optional);

template <typename T>
T* FindControl(QWidget* page, const char* name, bool optional = false) {
  QWidget* w = FindNamedControl(page, name, optional);
  if (!w) return nullptr;
  T* typed = qobject_cast<T*>(w);
  if (!typed) throw Exception(wmsg::kInvalidClassTypecast);
  return typed;
}

}  // namespace qm
