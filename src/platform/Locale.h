#pragma once
// Regional settings, read once from the process locale (LC_NUMERIC and
// LC_TIME) and injectable by tests. No number is parsed or printed through
// locale-dependent C functions anywhere in the program; code asks this.
#include <array>
#include <string>

namespace qm {

struct LocaleInfo {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char TimeSeparator = ':';
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::string LanguageName = "English";
};

// The locale of the process (read on first use).
const LocaleInfo& CurrentLocale();
// Test hook: replaces the current locale; pass the default LocaleInfo{} for "C".
void SetLocaleForTesting(const LocaleInfo& info);
// The settings of a named locale ("" is the environment's, as CurrentLocale
// reads them); the defaults above when the locale is not installed.
LocaleInfo ReadLocaleInfo(const std::string& localeName);
char GetDecimalSeparator();
std::string GetSystemLanguageName();

}  // namespace qm
