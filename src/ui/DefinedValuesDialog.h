#pragma once
// The value prompt of substitution variables (DEFINE and macros): the
// parser's input box as a desktop dialog. It goes through Dialogs(), so
// that tests answer it and see its prompt.
#include "parse/DefinedValuesParser.h"

class QWidget;

namespace qm {

// An input box over parent: caption and prompt as the parser gives them.
TDefinedValuesParser::TInputQuery DefinedValuesPrompt(QWidget* parent);

}  // namespace qm
