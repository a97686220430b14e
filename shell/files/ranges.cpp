#include "shell/files/ranges.h"

#include <algorithm>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/dirs.h"
#include "platform/errors.h"
#include "shell/base/arguments.h"
#include "shell/base/messages.h"
#include "shell/base/scan.h"
#include "shell/base/text.h"
#include "shell/config/options.h"
#include "shell/vars/dates.h"
#include "shell/vars/expand.h"

namespace crvn {

FileRanges gSharedRanges;
uint8_t gRequiredAttributes = 0;
uint8_t gExcludedAttributes = 0;
uint32_t gDirAttributeMask = platform::kAttrDirectory;

namespace {

constexpr size_t kExclusionLimit = 1023;
constexpr int kLastDay = 43829;  // 31 December 2099
constexpr int kMinutesPerDay = 1440;

// The shell-wide exclusion buffer that ParseRanges fills.
std::string gExclusionText;

struct AttributeLetter {
  char letter;
  uint8_t bit;
};
constexpr AttributeLetter kAttributeLetters[] = {
    {'A', platform::kAttrArchive},
    {'D', platform::kAttrDirectory},
    {'H', platform::kAttrHidden},
    {'R', platform::kAttrReadOnly},
    {'S', platform::kAttrSystem},
    {'N', 0},
    {'_', 0},
};

// The switch parser's hooks: /A: values and the reset before a command's
// switches are read.
int ParseAttributeHook(std::string_view spec) {
  const size_t end = ParseAttributeSwitch(spec);
  if (end < spec.size() && IsAsciiLetter(spec[end])) {
    ReportError(platform::kErrorInvalidParameter, "A:" + std::string(spec));
    return 2;
  }
  return 0;
}
void ResetAttributeHook() { gRequiredAttributes = gExcludedAttributes = 0; }
const bool kHooksInstalled = [] {
  gParseAttributeSpec = ParseAttributeHook;
  gResetAttributeSelection = ResetAttributeHook;
  return true;
}();

bool StartsField(std::string_view field) {
  return !field.empty() && (IsAsciiDigit(field[0]) || field[0] == '+' || field[0] == '-');
}

// A stamp letter after the kind letter: A last access, C creation, W last write.
uint16_t ReadStampLetter(std::string_view& text) {
  if (text.empty()) return kStampWrite;
  switch (AsciiUpper(text[0])) {
    case 'A': text.remove_prefix(1); return kStampAccess;
    case 'C': text.remove_prefix(1); return kStampCreation;
    case 'W': text.remove_prefix(1); return kStampWrite;
    default: return kStampWrite;
  }
}

// The two fields of a specification: before and after the first ','. The
// second has its leading blanks skipped; `hasSecond` tells whether there was
// a ',' at all.
struct Fields {
  std::string_view first, second;
  bool hasSecond = false;
};
Fields SplitFields(std::string_view text) {
  Fields fields;
  const size_t comma = text.find(',');
  fields.first = text.substr(0, comma);
  if (comma != std::string_view::npos) {
    fields.hasSecond = true;
    fields.second = SkipBlanks(text.substr(comma + 1));
  }
  return fields;
}

constexpr uint16_t PackTime(int minutes) {
  return static_cast<uint16_t>((minutes / 60) * 2048 + (minutes % 60) * 32);
}

// A clock time: hours, one separator, minutes, optionally a separator and
// seconds (not used), and an a/p mark anywhere after. Minutes since midnight,
// or -1 when it is no valid time.
int ReadClockTime(std::string_view text) {
  unsigned numbers[3] = {0, 0, 0};
  if (ScanThreeNumbers(text, numbers) < 2) return -1;
  unsigned hours = numbers[0];
  const size_t mark = text.find_first_of("AaPp");
  if (mark != std::string_view::npos) {
    if (AsciiUpper(text[mark]) == 'A' && hours == 12)
      hours = 0;
    else if (AsciiUpper(text[mark]) == 'P' && hours < 12)
      hours += 12;
  }
  if (hours > 23 || numbers[1] > 59) return -1;
  return static_cast<int>(hours * 60 + numbers[1]);
}

// The `@time` of a date field as a packed time (left as it is without an
// '@'). Returns false for a bad time.
bool ReadAtTime(std::string_view field, uint16_t& packed) {
  const size_t at = field.find('@');
  if (at == std::string_view::npos) return true;
  const int minutes = ReadClockTime(field.substr(at + 1));
  if (minutes < 0) return false;
  packed = PackTime(minutes);
  return true;
}

// A date field: an absolute date in the country's order, or a day count
// (signed, or unsigned meaning '+'). `sign` receives '+', '-' or 0 for an
// absolute date.
int ReadDateField(std::string_view field, int& value, char& sign) {
  std::string text(field);
  const int result = DateToDays(text, value);
  if (result != 0) return result;
  sign = (text[0] == '+' || text[0] == '-') ? text[0] : 0;
  return 0;
}

uint16_t PackDay(int days) {
  days = std::clamp(days, 0, kLastDay);
  int year = 80, month = 1, day = 1;
  DaysToDate(days, year, month, day);
  return static_cast<uint16_t>(((year - 80) << 9) | (month << 5) | day);
}

int ParseDateRange(std::string_view text, FileRanges& ranges) {
  ranges.dateStamp = ReadStampLetter(text);
  std::string empty;
  int today = 0;
  DateToDays(empty, today);
  int first = today, last = today;
  const Fields fields = SplitFields(text);

  if (StartsField(fields.first)) {
    int value = 0;
    char sign = 0;
    if (int error = ReadDateField(fields.first, value, sign)) return error;
    if (sign == '-')
      first += value;  // the last n days
    else if (sign == '+')
      last += value;
    else
      first = value;
  }
  uint16_t firstTime = 0, lastTime = 0xFFFF;
  if (!ReadAtTime(fields.first, firstTime)) return kMsgInvalidTime;

  if (StartsField(fields.second)) {
    int value = 0;
    char sign = 0;
    if (int error = ReadDateField(fields.second, value, sign)) return error;
    if (sign == '-') {
      last = first;
      first += value;
    } else if (sign == '+') {
      last = first + value;
    } else {
      last = value;
      if (last < first) std::swap(first, last);
    }
  }
  if (!ReadAtTime(fields.second, lastTime)) return kMsgInvalidTime;

  // A count that reaches past the days the packed form can hold selects up to
  // its first or last day.
  ranges.firstDateTime = (static_cast<uint32_t>(PackDay(first)) << 16) | firstTime;
  ranges.lastDateTime = (static_cast<uint32_t>(PackDay(last)) << 16) | lastTime;
  return 0;
}

// A time field: a minute count (signed, or unsigned meaning '+'), or a clock
// time. Returns false when it is neither.
bool ReadTimeField(std::string_view field, int& value, char& sign) {
  if (!StartsField(field)) return false;
  if (field[0] == '+' || field[0] == '-' || AllDigits(field)) {
    value = static_cast<int>(std::clamp(strtol(std::string(field).c_str(), nullptr, 10),
                                        -100L * kMinutesPerDay, 100L * kMinutesPerDay));
    sign = field[0] == '-' ? '-' : '+';
    return true;
  }
  value = ReadClockTime(field);
  sign = 0;
  return value >= 0;
}

int Wrap(int minutes) { return ((minutes % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay; }

int ParseTimeRange(std::string_view text, FileRanges& ranges) {
  ranges.timeStamp = ReadStampLetter(text);
  const platform::LocalTime now = platform::Now();
  int first = now.hour * 60 + now.minute, last = first;
  const Fields fields = SplitFields(text);

  int value = 0;
  char sign = 0;
  if (!ReadTimeField(fields.first, value, sign)) return kMsgInvalidTime;
  if (sign == '-')
    first += value;
  else if (sign == '+')
    last += value;
  else
    first = value;

  if (StartsField(fields.second)) {
    if (!ReadTimeField(fields.second, value, sign)) return kMsgInvalidTime;
    if (sign == '-') {
      last = first;
      first += value;
    } else if (sign == '+') {
      last = first + value;
    } else {
      // A last time before the first is a range past midnight, which the
      // test allows: "22:00,2:00" is the night, not the day between.
      last = value;
    }
  }
  ranges.firstTime = PackTime(Wrap(first));
  ranges.lastTime = PackTime(Wrap(last));
  return 0;
}

// A size: "%ld" and a scale letter right after the digits (k 1000, K 1024,
// m 1000000, M 1048576). False when there is no number.
bool ReadSize(std::string_view text, int64_t& value) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !IsAsciiDigit(text[i])) return false;
  constexpr int64_t kCeiling = INT64_MAX / 2048;
  int64_t number = 0;
  for (; i < text.size() && IsAsciiDigit(text[i]); ++i)
    number = std::min(kCeiling, number * 10 + (text[i] - '0'));
  if (i < text.size()) {
    switch (text[i]) {
      case 'k': number *= 1000; break;
      case 'K': number *= 1024; break;
      case 'm': number = std::min(kCeiling, number * 1000) * 1000; break;
      case 'M': number = std::min(kCeiling, number * 1024) * 1024; break;
      default: break;
    }
  }
  value = negative ? -number : number;
  return true;
}

uint64_t NotBelowZero(int64_t size) { return size < 0 ? 0 : static_cast<uint64_t>(size); }

void ParseSizeRange(std::string_view text, FileRanges& ranges) {
  const Fields fields = SplitFields(text);
  int64_t first = 0;
  ReadSize(fields.first, first);
  ranges.smallestSize = NotBelowZero(first);
  int64_t second = 0;
  if (!StartsField(fields.second) || !ReadSize(fields.second, second)) return;
  if (fields.second[0] == '-') {
    ranges.largestSize = NotBelowZero(first);
    ranges.smallestSize = NotBelowZero(first + second);  // second is negative
  } else if (fields.second[0] == '+') {
    ranges.largestSize = NotBelowZero(first + second);
  } else {
    ranges.largestSize = NotBelowZero(second);
  }
}

}  // namespace

size_t ParseAttributeSwitch(std::string_view text) {
  gDirAttributeMask = kDirMaskAfterAttributeSwitch;
  gRequiredAttributes = gExcludedAttributes = 0;
  size_t i = (!text.empty() && text[0] == ':') ? 1 : 0;
  bool mustNot = false;
  for (; i < text.size(); ++i) {
    if (text[i] == '-') {
      mustNot = true;
      continue;
    }
    const char letter = AsciiUpper(text[i]);
    const auto row = std::find_if(std::begin(kAttributeLetters), std::end(kAttributeLetters),
                                  [&](const AttributeLetter& r) { return r.letter == letter; });
    if (row == std::end(kAttributeLetters)) break;
    uint8_t& set = mustNot ? gExcludedAttributes : gRequiredAttributes;
    uint8_t& cleared = mustNot ? gRequiredAttributes : gExcludedAttributes;
    set |= row->bit;
    cleared &= static_cast<uint8_t>(~row->bit);
    mustNot = false;
  }
  return i;
}

int ParseRangeSpec(std::string_view text, FileRanges& ranges) {
  if (text.empty()) return 0;
  const std::string_view rest = text.substr(1);
  switch (AsciiUpper(text[0])) {
    case 'D': return ParseDateRange(rest, ranges);
    case 'T': return ParseTimeRange(rest, ranges);
    case 'S': ParseSizeRange(rest, ranges); return 0;
    default: return 0;
  }
}

int ParseRanges(std::string& args, FileRanges& ranges, bool leadingOnly) {
  (void)kHooksInstalled;
  gExclusionText.clear();
  ranges = FileRanges{};
  const char switchChar = static_cast<char>(gOptions->SwitchChar);
  int index = 0;
  while (true) {
    bool found = false;
    size_t start = 0;
    const std::string argument = GetArgument(args, index, 0, &found, &start);
    if (!found) return 0;
    if (argument.size() < 2 || argument[0] != switchChar || argument[1] != '[') {
      if (leadingOnly) return 0;
      ++index;
      continue;
    }
    const bool exclusion = start + 2 < args.size() && args[start + 2] == '!';
    const size_t bodyStart = start + (exclusion ? 3 : 2);
    const long close = FindCommandEnd(args, bodyStart, "]", "`\"");
    if (close < 0 || static_cast<size_t>(close) >= args.size()) return 2;
    std::string body = args.substr(bodyStart, static_cast<size_t>(close) - bodyStart);
    if (ExpandVariables(body, kExpandFragment) != 0) return 2;
    size_t end = static_cast<size_t>(close) + 1;
    const std::string switchText = args.substr(start, end - start);
    if (exclusion) {
      if (ranges.exclusions) return ReportError(kMsgAlreadyExcluded, switchText);
      gExclusionText = body.substr(0, kExclusionLimit);
      ranges.exclusions = &gExclusionText;
    } else if (const int error = ParseRangeSpec(body, ranges)) {
      return ReportError(error, switchText);
    }
    if (leadingOnly)
      while (end < args.size() && IsBlank(args[end])) ++end;
    args.erase(start, end - start);
  }
}

}  // namespace crvn
