#pragma once
// The one place where the core's text (std::string, UTF-8) meets Qt's.
#include <QString>

#include <string>
#include <string_view>

namespace qm {

inline QString ToQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string ToStdString(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace qm
