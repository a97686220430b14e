// DATE, TIME and TIMER: show and set the clock, and the three stopwatches.

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/errors.h"
#include "shell/base/arguments.h"
#include "shell/base/country.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/readline.h"
#include "shell/base/scan.h"
#include "shell/vars/dates.h"
#include "shell/vars/handlers.h"

namespace crvn {

namespace {

constexpr size_t kInputLimit = 10;

// The first characters of the argument text, or an empty text.
std::string ArgumentInput() {
  std::string text(TrimBlanks(CurrentArgumentText()));
  if (text.size() > kInputLimit) text.resize(kInputLimit);
  return text;
}

void ShowNow() { PrintOut("%s  %s", FormatLongDate(0), FormatTime(gCountry.twelveHour ? 0 : 1)); }

// Prints the question and reads the answer; false for an empty answer.
bool Ask(std::string_view question, std::string& answer) {
  PrintOut("%s", question);
  ReadLine(kStdIn, answer, kInputLimit);
  return !answer.empty();
}

// A year below 80 is in the 2000s, one from 80 to 99 in the 1900s.
int WholeYear(unsigned year) {
  if (year < 80)
    year += 2000;
  else if (year < 100)
    year += 1900;
  return static_cast<uint16_t>(year);
}

// Setting the clock: 0, EINVAL for a date or time that does not exist, or
// the reason the system refused (EPERM for a user who may not set it).
int SetDate(std::string_view text) {
  unsigned month = 0, day = 0, year = 0;
  if (ParseDate(text, month, day, year) < 3) return EINVAL;
  platform::LocalTime t = platform::Now();
  t.year = WholeYear(year);
  t.month = static_cast<int>(month);
  t.day = static_cast<int>(day);
  return platform::SetSystemClock(t);
}

// Hours, minutes and optional seconds, with an `a` or `p` anywhere after.
int SetTime(std::string& text) {
  unsigned numbers[3] = {0, 0, 0};
  if (ScanThreeNumbers(text, numbers) < 2) return EINVAL;
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  unsigned hours = numbers[0];
  const size_t mark = text.find_first_of("AP");
  if (mark != std::string::npos) {
    if (text[mark] == 'A' && hours == 12)
      hours = 0;
    else if (text[mark] == 'P' && hours < 12)
      hours += 12;
  }
  if (hours > 23 || numbers[1] > 59 || numbers[2] > 59) return EINVAL;
  platform::LocalTime t = platform::Now();
  t.hour = static_cast<int>(hours);
  t.minute = static_cast<int>(numbers[1]);
  t.second = static_cast<int>(numbers[2]);
  t.hundredths = 0;
  return platform::SetSystemClock(t);
}

}  // namespace

int CmdDate(int, char**) {
  std::string text = ArgumentInput();
  std::string question = std::string("\nNew date (") + DateOrderName() + "): ";
  if (text.empty()) {
    ShowNow();
    if (!Ask(question, text)) return 0;
  }
  for (int error; (error = SetDate(text)) != 0;) {
    // A refusal of the system is no reason to ask again.
    if (error != EINVAL) return ReportError(platform::Os2ErrorFromErrno(error));
    ReportError(kMsgInvalidDate, text);
    if (!Ask(question, text)) return 0;
  }
  return 0;
}

int CmdTime(int, char**) {
  std::string text = ArgumentInput();
  constexpr std::string_view question = "\nNew time (hh:mm:ss): ";
  if (text.empty()) {
    ShowNow();
    if (!Ask(question, text)) return 0;
  }
  for (;;) {
    std::string shown = text;  // the report shows the text as typed
    const int error = SetTime(text);
    if (error == 0) return 0;
    if (error != EINVAL) return ReportError(platform::Os2ErrorFromErrno(error));
    ReportError(kMsgInvalidTime, shown);
    if (!Ask(question, text)) return 0;
  }
}

int CmdTimer(int, char**) {
  std::string text(CurrentArgumentText());
  uint32_t bits = 0;
  if (ParseSwitches(text, "123S", bits, false) != 0) return ShowUsage("[/123S]");
  const int index = (bits & 2) ? 1 : (bits & 4) ? 2 : 0;
  const bool split = bits & 8;
  PrintOut("Timer %d ", index + 1);
  const std::string argument = GetArgument(text, 0, 0);
  const int clock = gCountry.twelveHour ? 0 : 1;
  if (StopwatchAt(index).running && !EqualsNoCase(argument, "ON")) {
    if (!split) PrintOut("off: %s ", FormatTime(clock));
    PrintOut(" Elapsed: %s\n", FormatElapsed(index));
    if (!split) StopwatchAt(index).running = false;
    return 0;
  }
  StartStopwatch(index);
  PrintOut("on: %s\n", FormatTime(clock));
  return 0;
}

}  // namespace crvn
