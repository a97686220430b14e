#include "platform/clock.h"

#include <clocale>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <sys/time.h>

namespace crvn::platform {

LocalTime Now() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm parts;
  time_t seconds = tv.tv_sec;
  localtime_r(&seconds, &parts);
  LocalTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec;
  t.hundredths = static_cast<int>(tv.tv_usec / 10000);
  t.weekday = parts.tm_wday;
  return t;
}

namespace {

// The first character of a langinfo text, or the fallback when it is empty.
char FirstOr(const char* text, char fallback) {
  return text && text[0] ? text[0] : fallback;
}

// The order of %d, %m and %y/%Y in a date format, and the character after the
// first field.
void DateFormatFacts(const char* format, LocaleFacts& facts) {
  int order[3];
  int count = 0;
  for (const char* p = format; *p && count < 3; ++p) {
    if (*p != '%' || !p[1]) continue;
    char field = p[1];
    if (field == 'D') {  // %D is %m/%d/%y
      facts.dateOrder = 0;
      facts.dateSeparator = '/';
      return;
    }
    if (field == 'F') {  // %F is %Y-%m-%d
      facts.dateOrder = 2;
      facts.dateSeparator = '-';
      return;
    }
    int kind = (field == 'm' || field == 'b') ? 0 : (field == 'd' || field == 'e') ? 1
               : (field == 'y' || field == 'Y') ? 2 : -1;
    ++p;
    if (kind < 0) continue;
    if (count == 0 && p[1] && p[1] != '%') facts.dateSeparator = p[1];
    order[count++] = kind;
  }
  if (count < 3) return;
  if (order[0] == 1) facts.dateOrder = 1;
  else if (order[0] == 2) facts.dateOrder = 2;
  else facts.dateOrder = 0;
}

}  // namespace

LocaleFacts ReadLocale() {
  static bool localeSet = false;
  if (!localeSet) {
    setlocale(LC_ALL, "");
    // Numbers printed by the run-time (none in the shell's own formatter)
    // must not change with the locale.
    setlocale(LC_NUMERIC, "C");
    localeSet = true;
  }
  LocaleFacts facts;
  locale_t numeric = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (numeric) {
    facts.decimal = FirstOr(nl_langinfo_l(RADIXCHAR, numeric), '.');
    facts.thousands = FirstOr(nl_langinfo_l(THOUSEP, numeric), ',');
    freelocale(numeric);
  }
  // A locale without a thousands separator (C, C.UTF-8) still groups digits
  // with the conventional one that fits its decimal separator.
  if (facts.thousands == facts.decimal || facts.thousands == '\0')
    facts.thousands = facts.decimal == ',' ? '.' : ',';
  DateFormatFacts(nl_langinfo(D_FMT), facts);
  const char* timeFormat = nl_langinfo(T_FMT);
  facts.twelveHour = timeFormat && (strstr(timeFormat, "%I") || strstr(timeFormat, "%r") ||
                                    strstr(timeFormat, "%l"));
  for (const char* p = timeFormat; p && *p; ++p) {
    if (*p == '%' && (p[1] == 'H' || p[1] == 'I' || p[1] == 'M') && p[2] && p[2] != '%') {
      facts.timeSeparator = p[2];
      break;
    }
  }
  return facts;
}

}  // namespace crvn::platform
