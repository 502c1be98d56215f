/*
 * Looks up a page's child widget by object name, raising an error that names the page when a
 * required one is absent.
 */
#include "wizard/UIPackage.h"

namespace qm {

QWidget* FindNamedControl(QWidget* page, const char* name, bool optional) {
  QWidget* w = page->findChild<QWidget*>(QString::fromLatin1(name));
  if (!w && !optional) throw Exception(wmsg::CanNotFind(name, ToStdString(page->objectName())));
  return w;
}

}  // namespace qm
