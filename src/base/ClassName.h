#pragma once
// Declares ClassName() inside a class body: the class's own name, as logs and
// messages show it ("TSqliteDBHelper"). Each hierarchy's root declares the
// virtual ClassName() itself.
#include <string>

#define QM_CLASS_NAME(name) \
  std::string ClassName() const override { return #name; }
