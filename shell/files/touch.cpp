// TOUCH: sets a time stamp of files to now or to a given date and time,
// creating missing files on request.

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/io.h"
#include "shell/base/arguments.h"
#include "shell/base/ascii.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/text.h"
#include "shell/files/findfile.h"
#include "shell/files/handlers.h"
#include "shell/files/ranges.h"
#include "shell/vars/dates.h"

namespace crvn {

namespace {

constexpr const char* kTouchUsage = "[/CEFQ /D[acw]date /T[acw]time] ?...";

// The stamp TOUCH writes and how.
struct TouchRequest {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, twoSeconds = 0;  // seconds in two-second units
  platform::FileStamp stamp = platform::FileStamp::LastWrite;
  bool create = false, quiet = false, silent = false;  // /C, /Q, /E
};

// A date a file stamp can hold (the packed form reaches 2107).
bool IsValidDate(unsigned year, unsigned month, unsigned day) {
  if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1) return false;
  return day <= static_cast<unsigned>(MonthLength(static_cast<int>(month), static_cast<int>(year)));
}

// /D's value: a date in the country's order; a two-digit year is 19xx from
// 80 on, else 20xx. False (reported) for fewer than three numbers or a date
// that does not exist.
bool ReadDate(std::string_view value, TouchRequest& request) {
  unsigned month = 0, day = 0, year = 0;
  if (ParseDate(value, month, day, year) < 3) {
    ReportError(kMsgInvalidDate, value);
    return false;
  }
  if (year < 80)
    year += 2000;
  else if (year < 100)
    year += 1900;
  if (!IsValidDate(year, month, day)) {
    ReportError(kMsgInvalidDate, value);
    return false;
  }
  request.year = static_cast<int>(year);
  request.month = static_cast<int>(month);
  request.day = static_cast<int>(day);
  return true;
}

// /T's value: hours, minutes and optional seconds, one separator character
// between them; an upper-case A or P (the first one) reads a 12-hour time.
// False (reported) for fewer than two numbers or a time that does not exist.
bool ReadTime(std::string_view value, TouchRequest& request) {
  const std::string text(value);
  unsigned hour = 0, minute = 0, second = 0;
  if (std::sscanf(text.c_str(), "%u%*1s%u%*1s%u", &hour, &minute, &second) < 2) {
    ReportError(kMsgInvalidTime, value);
    return false;
  }
  const size_t marker = text.find_first_of("AP");
  if (marker != std::string::npos) {
    if (text[marker] == 'A' && hour == 12) hour = 0;
    if (text[marker] == 'P' && hour < 12) hour += 12;
  }
  if (hour > 23 || minute > 59 || second > 59) {
    ReportError(kMsgInvalidTime, value);
    return false;
  }
  request.hour = static_cast<int>(hour);
  request.minute = static_cast<int>(minute);
  request.twoSeconds = static_cast<int>(second / 2);
  return true;
}

// Reads a switch group (the argument without its switch character). 0, 1
// after the usage text, 2 after a date or time error.
int ReadSwitchGroup(std::string_view group, TouchRequest& request) {
  for (size_t i = 0; i < group.size(); ++i) {
    switch (AsciiUpper(group[i])) {
      case 'C': request.create = true; break;
      case 'E': request.silent = true; break;
      case 'F': break;  // the owner may stamp a read-only file on Linux
      case 'Q': request.quiet = true; break;
      case 'D':
      case 'T': {
        const bool date = AsciiUpper(group[i]) == 'D';
        size_t at = i + 1;
        if (at < group.size() && group[at] == ':') ++at;
        if (at < group.size()) {
          switch (AsciiUpper(group[at])) {
            case 'W':
              request.stamp = platform::FileStamp::LastWrite;
              ++at;
              break;
            case 'A':
              request.stamp = platform::FileStamp::LastAccess;
              ++at;
              break;
            case 'C':
              request.stamp = platform::FileStamp::Creation;
              ++at;
              break;
            default: break;
          }
        }
        const std::string_view value = group.substr(at);
        if (!value.empty() && !(date ? ReadDate(value, request) : ReadTime(value, request)))
          return 2;
        return 0;  // the value ends the group
      }
      default: return ShowUsage(kTouchUsage);
    }
  }
  return 0;
}

// Stamps one file (listing it unless /Q). 0, or 2 after a report.
int Stamp(const std::string& path, const TouchRequest& request) {
  const int error =
      platform::SetFileStamp(path, request.stamp, request.year, request.month, request.day,
                             request.hour, request.minute, request.twoSeconds * 2);
  // A file is listed once it has its stamp: never one that failed.
  if (error == 0) {
    if (!request.quiet)
      PrintOut("%s %02d:%02d:%02d  %s\n", FormatDate(request.month, request.day, request.year),
               request.hour, request.minute, request.twoSeconds * 2, path);
    return 0;
  }
  if (request.silent) return 2;
  if (request.stamp == platform::FileStamp::Creation)
    return ReportError(kMsgCreationTimeFixed, path);
  return ReportError(platform::Os2ErrorFromErrno(error), path);
}

// Stamps the files one name matches; with /C a missing file is created
// first. 0, or 2.
int TouchName(std::string name, const TouchRequest& request, const FileRanges& ranges) {
  FileEntry entry;
  entry.ranges = ranges;
  constexpr uint32_t kFlags = 0x07 | FIND_QUIET | FIND_ATTR_FILTER | FIND_RANGES;
  int result = 0;
  std::string shown = name;
  for (FindMode mode = FindMode::First;; mode = FindMode::Next) {
    if (!FindFile(mode, name, kFlags, entry)) {
      if (mode == FindMode::Next) return result;
      StripQuotes(shown);
      const std::optional<std::string> full = FullPath(shown, true);
      if (request.create && full) {
        // Only a file that is not there is made: one that the search passed
        // over (its attributes, a range) keeps its contents.
        const int fd = platform::OpenTarget(*full, platform::TargetMode::TruncateNew);
        if (fd >= 0) {
          platform::CloseHandle(fd);
          return Stamp(*full, request);
        }
      }
      if (!request.silent) ReportError(platform::kErrorFileNotFound, shown);
      return 2;
    }
    if (const int stamped = Stamp(entry.FullName(), request); stamped != 0) result = stamped;
  }
}

}  // namespace

int CmdTouch(int argc, char**) {
  if (argc < 2) return ShowUsage(kTouchUsage);
  std::string text(CurrentArgumentText());
  FileRanges ranges;
  if (ParseRanges(text, ranges, false) != 0) return 2;

  TouchRequest request;
  const platform::LocalTime now = platform::Now();
  request.year = now.year;
  request.month = now.month;
  request.day = now.day;
  request.hour = now.hour;
  request.minute = now.minute;
  request.twoSeconds = now.second / 2;

  int result = 0;
  for (int index = 0;; ++index) {
    bool found = false;
    const std::string argument = GetArgument(text, index, 0, &found);
    if (!found) break;
    if (IsSwitchWord(argument)) {
      if (const int refused = ReadSwitchGroup(std::string_view(argument).substr(1), request);
          refused != 0)
        return refused;
      continue;
    }
    if (const int touched = TouchName(argument, request, ranges); touched != 0) result = touched;
  }
  return result;
}

}  // namespace crvn
