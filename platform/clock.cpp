#include "platform/clock.h"

#include <langinfo.h>
#include <sys/time.h>
#include <time.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

namespace crvn::platform {

namespace {

int64_t MonotonicCentiseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 100 + now.tv_nsec / 10000000;
}

int64_t RealCentiseconds() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<int64_t>(tv.tv_sec) * 100 + tv.tv_usec / 10000;
}

// The test clock counts centiseconds in a zone-free calendar (UTC
// arithmetic), so no time zone or daylight saving change can move it.
struct TestClock {
  bool active = false;
  bool stopped = false;
  int64_t base = 0;     // the reading at `started`
  int64_t started = 0;  // monotonic centiseconds when `base` was set
};

int64_t CalendarCentiseconds(int year, int month, int day, int hour, int minute, int second,
                             int hundredths) {
  struct tm parts = {};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  return static_cast<int64_t>(timegm(&parts)) * 100 + hundredths;
}

TestClock& TheTestClock() {
  static TestClock clock = [] {
    TestClock c;
    const char* value = getenv("CRVN_TEST_CLOCK");
    if (!value) return c;
    c.active = true;  // even a malformed value keeps the machine's clock untouched
    c.started = MonotonicCentiseconds();
    int year, month, day, hour, minute, second, hundredths = 0, used = 0;
    if (sscanf(value, "%d-%d-%d %d:%d:%d.%d%n", &year, &month, &day, &hour, &minute, &second,
               &hundredths, &used) == 7) {
      c.base = CalendarCentiseconds(year, month, day, hour, minute, second, hundredths);
      c.stopped = strstr(value + used, "stopped") != nullptr;
    } else {
      c.base = RealCentiseconds();
    }
    return c;
  }();
  return clock;
}

LocalTime FromParts(const struct tm& parts, int hundredths) {
  LocalTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec;
  t.hundredths = hundredths;
  t.weekday = parts.tm_wday;
  return t;
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool IsValidTime(const LocalTime& t) {
  static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.year < 1980 || t.year > 2099 || t.month < 1 || t.month > 12 || t.day < 1) return false;
  const int length = kLengths[t.month - 1] + (t.month == 2 && IsLeap(t.year) ? 1 : 0);
  return t.day <= length && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
         t.second >= 0 && t.second < 60 && t.hundredths >= 0 && t.hundredths < 100;
}

}  // namespace

bool UsingTestClock() { return TheTestClock().active; }

LocalTime Now() {
  TestClock& test = TheTestClock();
  if (test.active) {
    int64_t reading = test.base;
    if (!test.stopped) reading += MonotonicCentiseconds() - test.started;
    const time_t seconds = static_cast<time_t>(reading / 100);
    struct tm parts;
    gmtime_r(&seconds, &parts);
    return FromParts(parts, static_cast<int>(reading % 100));
  }
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm parts;
  time_t seconds = tv.tv_sec;
  localtime_r(&seconds, &parts);
  return FromParts(parts, static_cast<int>(tv.tv_usec / 10000));
}

int SetSystemClock(const LocalTime& t) {
  if (!IsValidTime(t)) return EINVAL;
  TestClock& test = TheTestClock();
  if (test.active) {
    test.base =
        CalendarCentiseconds(t.year, t.month, t.day, t.hour, t.minute, t.second, t.hundredths);
    test.started = MonotonicCentiseconds();
    return 0;
  }
  struct tm parts = {};
  parts.tm_year = t.year - 1900;
  parts.tm_mon = t.month - 1;
  parts.tm_mday = t.day;
  parts.tm_hour = t.hour;
  parts.tm_min = t.minute;
  parts.tm_sec = t.second;
  parts.tm_isdst = -1;
  const time_t seconds = mktime(&parts);
  if (seconds == static_cast<time_t>(-1)) return EINVAL;
  struct timespec when;
  when.tv_sec = seconds;
  when.tv_nsec = static_cast<long>(t.hundredths) * 10000000L;
  if (clock_settime(CLOCK_REALTIME, &when) != 0) return errno;
  return 0;
}

namespace {

// The first character of a langinfo text, or the fallback when it is empty.
char FirstOr(const char* text, char fallback) { return text && text[0] ? text[0] : fallback; }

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
    int kind = (field == 'm' || field == 'b')   ? 0
               : (field == 'd' || field == 'e') ? 1
               : (field == 'y' || field == 'Y') ? 2
                                                : -1;
    ++p;
    if (kind < 0) continue;
    if (count == 0 && p[1] && p[1] != '%') facts.dateSeparator = p[1];
    order[count++] = kind;
  }
  if (count < 3) return;
  if (order[0] == 1)
    facts.dateOrder = 1;
  else if (order[0] == 2)
    facts.dateOrder = 2;
  else
    facts.dateOrder = 0;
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

namespace {

// The international dialling prefix of the locale's country (LC_TELEPHONE),
// or 1 when the locale does not say.
int CountryCodeOfLocale() {
#if defined(LC_TELEPHONE_MASK) && defined(__GLIBC__)
  if (IsPlainLocale(LocaleNameFor("LC_TELEPHONE"))) return 1;
  locale_t locale = newlocale(LC_TELEPHONE_MASK, "", static_cast<locale_t>(0));
  if (!locale) return 1;
  const char* prefix = nl_langinfo_l(_NL_TELEPHONE_INT_PREFIX, locale);
  const int code = prefix ? atoi(prefix) : 0;
  freelocale(locale);
  return code > 0 ? code : 1;
#else
  return 1;
#endif
}

}  // namespace

LocaleFacts ReadLocale() {
  LocaleFacts facts;
  facts.countryCode = CountryCodeOfLocale();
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

int64_t MonotonicMilliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SleepMilliseconds(int milliseconds) {
  if (milliseconds <= 0) return;
  struct timespec wait;
  wait.tv_sec = milliseconds / 1000;
  wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  nanosleep(&wait, nullptr);
}

}  // namespace crvn::platform
