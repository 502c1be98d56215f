/*
 * Adapts the parser's input-query callback to a value prompt shown through Dialogs().
 */
#include "ui/DefinedValuesDialog.h"

#include <QPointer>
#include <QWidget>

#include "wizard/Dialogs.h"
#include "wizard/QtText.h"

namespace qm {

TDefinedValuesParser::TInputQuery DefinedValuesPrompt(QWidget* parent) {
  // QPointer turns an owner destroyed before the parser asks into null instead of a dangling
  // pointer.
  QPointer<QWidget> owner(parent);
  return [owner](const std::string& caption, const std::string& prompt, std::string& value) {
    QString text = ToQString(value);
    // value is the prefilled text, and it is overwritten only when the user confirms; on cancel it
    // is left unchanged and false is returned.
    if (!Dialogs().AskValue(owner.data(), ToQString(caption), ToQString(prompt), text)) return false;
    value = ToStdString(text);
    return true;
  };
}

}  // namespace qm
