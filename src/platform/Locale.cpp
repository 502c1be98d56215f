#include "platform/Locale.h"

#include <langinfo.h>
#include <locale.h>

#include <mutex>
#include <optional>
#include <string_view>

#include "platform/TextCodec.h"

namespace qm {

namespace {

std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::optional<LocaleInfo>& Current() {
  static std::optional<LocaleInfo> info;
  return info;
}

// Locale texts come in the locale's own code set; the program's text is UTF-8.
std::string ToUtf8(const char* s) {
  if (!s) return {};
  std::string_view v(s);
  return IsValidUtf8(v) ? std::string(v) : Windows1252ToUtf8(v);
}

std::string Info(locale_t loc, nl_item item) { return ToUtf8(nl_langinfo_l(item, loc)); }

}  // namespace

LocaleInfo ReadLocaleInfo(const std::string& localeName) {
  LocaleInfo info;
  locale_t loc = newlocale(LC_ALL_MASK, localeName.c_str(), static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0) && localeName.empty())
    loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return info;

  const std::string radix = nl_langinfo_l(RADIXCHAR, loc);
  if (radix.size() == 1) info.DecimalSeparator = radix[0];
  const std::string thousands = nl_langinfo_l(THOUSEP, loc);
  if (thousands.size() == 1)
    info.ThousandSeparator = thousands[0];
  else if (!thousands.empty())
    info.ThousandSeparator = ' ';  // a multi-byte separator (narrow no-break space and the like)
  else if (info.DecimalSeparator == ',')
    info.ThousandSeparator = '.';
  if (info.ThousandSeparator == info.DecimalSeparator)
    info.ThousandSeparator = info.DecimalSeparator == ',' ? '.' : ',';

  // The time separator: the character that follows the hour in the time format.
  const std::string tfmt = nl_langinfo_l(T_FMT, loc);
  for (size_t i = 0; i + 2 < tfmt.size(); ++i) {
    if (tfmt[i] == '%' &&
        (tfmt[i + 1] == 'H' || tfmt[i + 1] == 'I' || tfmt[i + 1] == 'k' || tfmt[i + 1] == 'l')) {
      const char sep = tfmt[i + 2];
      if (sep != '%' && static_cast<unsigned char>(sep) < 0x80) info.TimeSeparator = sep;
      break;
    }
  }

  static const nl_item kAbMon[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                     ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  static const nl_item kMon[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                   MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  for (int i = 0; i < 12; ++i) {
    if (std::string s = Info(loc, kAbMon[i]); !s.empty()) info.ShortMonthNames[i] = s;
    if (std::string s = Info(loc, kMon[i]); !s.empty()) info.LongMonthNames[i] = s;
  }
  // Locales without a 12-hour clock have empty designators; keep them empty.
  info.TimeAMString = Info(loc, AM_STR);
  info.TimePMString = Info(loc, PM_STR);

#ifdef __GLIBC__  // _NL_IDENTIFICATION_LANGUAGE is an enum constant of glibc, not a macro
  std::string lang = Info(loc, _NL_IDENTIFICATION_LANGUAGE);
  // The C and POSIX locales identify as the "i18n" FDCC set, not a language.
  if (!lang.empty() && lang.find("ISO/IEC") == std::string::npos && lang.find("i18n") == std::string::npos)
    info.LanguageName = lang;
#endif
  freelocale(loc);
  return info;
}

const LocaleInfo& CurrentLocale() {
  std::lock_guard<std::mutex> g(Lock());
  if (!Current()) Current() = ReadLocaleInfo("");
  return *Current();
}

void SetLocaleForTesting(const LocaleInfo& info) {
  std::lock_guard<std::mutex> g(Lock());
  Current() = info;
}

char GetDecimalSeparator() { return CurrentLocale().DecimalSeparator; }

std::string GetSystemLanguageName() { return CurrentLocale().LanguageName; }

}  // namespace qm
