// LOG: shows, switches and names the command log and (with /H) the history
// log, or writes a text into the log.

#include <string>

#include "shell/base/arguments.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/scan.h"
#include "shell/base/text.h"
#include "shell/config/options.h"
#include "shell/vars/handlers.h"
#include "shell/vars/log.h"

namespace crvn {

namespace {

constexpr const char* kUsage = "[/H][ON | OFF | /W ?][text]";
enum : uint32_t { kHistory = 1, kWrite = 2 };

}  // namespace

int CmdLog(int, char**) {
  std::string text(CurrentArgumentText());
  uint32_t bits = 0;
  if (ParseSwitches(text, "HW", bits, false) != 0) return ShowUsage(kUsage);
  const bool history = bits & kHistory;
  uint8_t& on = history ? gOptions->HistLogOn : gOptions->LogOn;
  OptionString& nameOption = history ? gOptions->HistLogName : gOptions->LogName;
  // The name in use becomes the option's value, so that it shows where the
  // log goes even before it is switched on.
  const std::string name = history ? HistoryLogName() : CommandLogName();
  if (gOptions->Text(nameOption).empty()) ReplaceOptionString(*gOptions, nameOption, name);
  const std::string_view argument = TrimBlanks(text);

  if (bits & kWrite) {
    if (argument.empty()) return ShowUsage(kUsage);
    std::string file(argument);
    StripQuotes(file);
    if (!DeviceName(file)) {
      const std::optional<std::string> full = FullPath(file, false);
      if (!full) return 2;
      file = *full;
    }
    if (ReplaceOptionString(*gOptions, nameOption, file) != 0)
      return ReportError(kMsgStringTooLong, file);
    on = 1;
    return 0;
  }
  if (argument.empty()) {
    PrintOut("LOG (%s) is %s\n", name, on ? "ON" : "OFF");
    return 0;
  }
  switch (ParseOnOff(argument)) {
    case 1: on = 1; return 0;
    case 0: on = 0; return 0;
    default: break;
  }
  return (history ? WriteHistoryLog(argument) : WriteCommandLog(argument)) ? 0 : 2;
}

}  // namespace crvn
