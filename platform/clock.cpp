#include "platform/clock.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <langinfo.h>
#include <sys/time.h>
#include <time.h>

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

// The locale that governs a category, as the C library chooses it.
const char* LocaleNameFor(const char* category) {
  for (const char* variable : {"LC_ALL", category, "LANG"}) {
    const char* value = getenv(variable);
    if (value && *value) return value;
  }
  return "C";
}

bool IsPlainLocale(const char* name) {
  return strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0 || strncmp(name, "C.", 2) == 0;
}

LocaleFacts ReadLocale() {
  LocaleFacts facts;
  // The C locales (the usual one of scripts and tests) are known without
  // loading locale files, which would cost most of the shell's start-up.
  if (IsPlainLocale(LocaleNameFor("LC_NUMERIC")) && IsPlainLocale(LocaleNameFor("LC_TIME")))
    return facts;
  locale_t locale = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (!locale) return facts;
  facts.decimal = FirstOr(nl_langinfo_l(RADIXCHAR, locale), '.');
  facts.thousands = FirstOr(nl_langinfo_l(THOUSEP, locale), '\0');
  // A locale without a thousands separator still groups digits with the
  // conventional one that fits its decimal separator.
  if (facts.thousands == facts.decimal || facts.thousands == '\0')
    facts.thousands = facts.decimal == ',' ? '.' : ',';
  DateFormatFacts(nl_langinfo_l(D_FMT, locale), facts);
  const char* timeFormat = nl_langinfo_l(T_FMT, locale);
  facts.twelveHour = timeFormat && (strstr(timeFormat, "%I") || strstr(timeFormat, "%r") ||
                                    strstr(timeFormat, "%l"));
  for (const char* p = timeFormat; p && *p; ++p) {
    if (*p == '%' && (p[1] == 'H' || p[1] == 'I' || p[1] == 'M') && p[2] && p[2] != '%') {
      facts.timeSeparator = p[2];
      break;
    }
  }
  freelocale(locale);
  return facts;
}

void SleepMilliseconds(int milliseconds) {
  if (milliseconds <= 0) return;
  struct timespec wait;
  wait.tv_sec = milliseconds / 1000;
  wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  nanosleep(&wait, nullptr);
}

}  // namespace crvn::platform
