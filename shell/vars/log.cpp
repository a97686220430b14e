/*
 * Composes one-line entries for the command log and the history log and appends them to their
 * files. Each writer looks up the file name again for the entry, then hands the text and the
 * matching on flag to a shared append helper. The flag is not tested before a write; it is only
 * cleared when one fails, so trouble with one log leaves the other switched on.
 */
#include "shell/vars/log.h"

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "shell/base/country.h"
#include "shell/base/messages.h"
#include "shell/config/options.h"
#include "shell/vars/dates.h"

namespace crvn {

namespace {

std::string LogName(OptionString option, const char* fallback) {
  const std::string_view name = gOptions->Text(option);
  if (!name.empty()) return std::string(name);
  return platform::JoinPath(platform::StateDirectory(), fallback);
}

// Appends; on failure the log is switched off and the error reported.
bool Append(const std::string& file, std::string_view text, uint8_t& onFlag) {
  if (const int error = platform::AppendToFile(file, text); error != 0) {
    // This is the option itself, passed by reference, so the failure outlasts this call.
    onFlag = 0;
    ReportError(platform::Os2ErrorFromErrno(error), file);
    return false;
  }
  return true;
}

}  // namespace

std::string CommandLogName() { return LogName(gOptions->LogName, "OS2LOG"); }
std::string HistoryLogName() { return LogName(gOptions->HistLogName, "OS2HLOG"); }

bool WriteCommandLog(std::string_view command) {
  const platform::LocalTime now = platform::Now();
  std::string line = "[";
  line += FormatDate(now.month, now.day, now.year);
  line += ' ';
  // The country setting picks the clock format: 0 for twelve hours, else 1.
  line += FormatTime(gCountry.twelveHour ? 0 : 1);
  line += "] ";
  line += command;
  line += '\n';
  return Append(CommandLogName(), line, gOptions->LogOn);
}

bool WriteHistoryLog(std::string_view line) {
  std::string text(line);
  text += '\n';
  return Append(HistoryLogName(), text, gOptions->HistLogOn);
}

void LogCommand(std::string_view command) { WriteCommandLog(command); }
void LogHistoryLine(std::string_view line) { WriteHistoryLog(line); }

}  // namespace crvn
