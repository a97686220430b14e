// HELP: the shell's manual, a page per command, opened in the desktop's
// browser (xdg-open); without a display the command's brief help is shown
// in the console. A number (2, SYS0002) gives the text of that error.
//
// The manual is found in the directory the HelpBook option names, else
// beside the program (manual/, where the build makes it), else where it is
// installed (../share/doc/crvnos2/manual).

#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/process_spawn.h"
#include "shell/base/ascii.h"
#include "shell/base/frontend.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/config/options.h"
#include "shell/exec/programs.h"
#include "shell/interp/commands.h"
#include "shell/interp/handlers.h"
#include "shell/interp/help_texts.h"
#include "shell/stores/stores.h"

namespace crvn {

namespace {

std::string ManualDirectory() {
  std::string named(gOptions->Text(gOptions->HelpBook));
  ForwardSlashes(named);
  if (!named.empty()) {
    if (platform::IsRegularFile(named)) named = platform::DirectoryOf(named);
    if (platform::IsRegularFile(platform::JoinPath(named, "index.html"))) return named;
  }
  const std::string home = platform::DirectoryOf(gShell.executablePath);
  for (const std::string& candidate : {platform::JoinPath(home, "manual"),
                                       platform::JoinPath(home, "../share/doc/crvnos2/manual")})
    if (platform::IsRegularFile(platform::JoinPath(candidate, "index.html")))
      return platform::AbsolutePath(candidate);
  return {};
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return lower;
}

// An error number as typed: digits, or three letters and digits (SYS0002).
bool ErrorNumber(std::string_view topic, int& number) {
  size_t digits = 0;
  if (topic.size() > 3 && IsAsciiLetter(topic[0]) && IsAsciiLetter(topic[1]) &&
      IsAsciiLetter(topic[2]) && IsAsciiDigit(topic[3]))
    digits = 3;
  else if (topic.empty() || !IsAsciiDigit(topic[0]))
    return false;
  number = 0;
  for (size_t i = digits; i < topic.size(); ++i) {
    if (!IsAsciiDigit(topic[i]) || number > 99999) return false;
    number = number * 10 + (topic[i] - '0');
  }
  return true;
}

bool DisplayReachable() {
  const auto named = [](const char* name) {
    const char* value = platform::ProcessEnv(name);
    return value && *value;
  };
  return ActiveFrontEnd().WindowFrontEndActive() || named("DISPLAY") || named("WAYLAND_DISPLAY");
}

}  // namespace

int CmdHelp(int, char**) {
  std::string topic(TrimBlanks(CurrentArgumentText()));
  while (!topic.empty() && topic[0] == '*') topic.erase(0, 1);
  while (topic.size() > 1 && (topic.back() == '/' || topic.back() == '\\')) topic.pop_back();

  if (EqualsNoCase(topic, "ON") || EqualsNoCase(topic, "OFF")) {
    PrintErr("HELP %s: there is no help switch to set on this system\n", topic);
    return 2;
  }
  int number = 0;
  if (ErrorNumber(topic, number)) {
    const std::string text = number >= kMsgSyntaxError && number <= kMsgLast
                                 ? std::string(MessageText(number))
                                 : platform::Os2ErrorText(number);
    PrintOut("%s: %s\n", topic, text);
    return 0;
  }

  const int row = topic.empty() ? -1 : LookupCommand(topic);
  const std::string manual = ManualDirectory();
  std::string page;
  if (!manual.empty()) {
    page = platform::JoinPath(manual, "index.html");
    if (row >= 0) {
      const std::string own = platform::JoinPath(manual, Lower(CommandRow(row).name) + ".html");
      if (platform::IsRegularFile(own)) page = own;
    }
  }
  const std::string opener = FindProgram("xdg-open");
  if (!page.empty() && DisplayReachable() && !opener.empty()) {
    platform::DetachedStart start;
    start.program = opener;
    start.arguments = {opener, page};
    start.environment = ChildEnvironment();
    if (platform::SpawnDetached(start, nullptr)) return 0;
  }
  // No browser to show it in: the brief help, and where the manual is.
  if (row >= 0) PutText(kBriefHelp[row].text);
  if (!page.empty())
    PrintOut("The manual: %s\n", page);
  else if (row < 0)
    PrintErr("HELP: the manual is not installed; \"command /?\" shows a command's brief help\n");
  return row >= 0 || !page.empty() ? 0 : 2;
}

}  // namespace crvn
