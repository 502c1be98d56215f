#pragma once
// Captions as drawn, for tests of menus with mnemonics.
#include <QString>

namespace qm::test {

// "&&" is a literal ampersand; a single "&" marks the next letter and is not
// drawn.
inline QString Shown(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The mnemonic letter of a caption (lower case), or a null character.
inline QChar Mnemonic(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return text[i + 1].toLower();
    ++i;
  }
  return QChar();
}

}  // namespace qm::test
