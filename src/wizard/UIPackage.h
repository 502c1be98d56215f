#pragma once
// UI packages: each finds the controls one part of a wizard needs on a page:
// from the page's generated form when the page was made from one of the
// forms the package knows, otherwise by their object names (the component
// names of the forms).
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

// A wizard page made from a generated form, which it keeps.
template <typename Form>
class TFormPage : public QWidget {
 public:
  TFormPage() { Ui.setupUi(this); }
  Form Ui;
};

// The form page was made from, when it is a TFormPage of Form; else null.
template <typename Form>
const Form* FormOf(QWidget* page) {
  auto* formPage = dynamic_cast<TFormPage<Form>*>(page);
  return formPage ? &formPage->Ui : nullptr;
}

// Calls bind with the form page was made from when that is one of Forms;
// false when it is none of them.
template <typename... Forms, typename Bind>
bool BindForm(QWidget* page, Bind&& bind) {
  return ([&] {
    const auto* form = FormOf<Forms>(page);
    if (form) bind(*form);
    return form != nullptr;
  }() || ...);
}

template <typename T>
T* FindControl(QWidget* page, const char* name, bool optional = false) {
  QWidget* w = FindNamedControl(page, name, optional);
  if (!w) return nullptr;
  T* typed = qobject_cast<T*>(w);
  if (!typed) throw Exception(wmsg::kInvalidClassTypecast);
  return typed;
}

}  // namespace qm
