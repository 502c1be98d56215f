#pragma once
// Locale guard for the value-parsing tests.
#include "platform/Locale.h"

namespace qm::test {

// Sets the process locale for its lifetime, then restores the plain one.
class ScopedLocale {
 public:
  explicit ScopedLocale(const LocaleInfo& info) { SetLocaleForTesting(info); }
  ~ScopedLocale() { SetLocaleForTesting(LocaleInfo{}); }
};

inline LocaleInfo GermanLocale() {
  LocaleInfo l;
  l.DecimalSeparator = ',';
  l.ThousandSeparator = '.';
  l.ShortMonthNames = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  l.TimeAMString = "";
  l.TimePMString = "";
  l.LanguageName = "German";
  return l;
}

}  // namespace qm::test
