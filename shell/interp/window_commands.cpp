// ACTIVATE, WINDOW, TITLE, MSGBOX and QUERYBOX: the windows of other
// programs (through the X display, shell/platform's desktop), the shell's own
// frame window and its title, and the two questions to the user, which the
// front end asks (dialogs in the window, questions on a terminal).

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop.h"
#include "shell/base/arguments.h"
#include "shell/base/ascii.h"
#include "shell/base/country.h"
#include "shell/base/frontend.h"
#include "shell/base/messages.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/base/title.h"
#include "shell/batch/batch.h"
#include "shell/files/wildcard.h"
#include "shell/interp/handlers.h"
#include "shell/stores/environment.h"
#include "shell/stores/stores.h"

namespace crvn {

namespace {

constexpr std::string_view kActivateUsage = "\"title\" [CLOSE | MIN | MAX | RESTORE]";
constexpr std::string_view kWindowUsage = "MIN | MAX | POS=lx,ly,lcx,lcy | RESTORE | \"title\"";
constexpr std::string_view kTitleUsage = "text";
constexpr std::string_view kMsgboxUsage =
    "[OK | OKCANCEL | YESNO | YESNOCANCEL] [\"title\"] prompt";
constexpr std::string_view kQueryboxUsage = "[/EP /Ln] [\"title\"] text %%var";

// The longest texts kept: a title ACTIVATE looks for, the default title, a
// window title set by WINDOW, a dialog's title.
constexpr size_t kSearchTitleLimit = 127;
constexpr size_t kDefaultTitleLimit = 127;
constexpr size_t kWindowTitleLimit = 60;
constexpr size_t kDialogTitleLimit = 127;
// QUERYBOX: the longest answer and the longest variable name.
constexpr size_t kAnswerLimit = 255;
constexpr size_t kNameLimit = 80;

// The first `limit` characters of `text` (code points of UTF-8, a stray byte
// counting as one).
std::string_view Characters(std::string_view text, size_t limit) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (count++ == limit) return text.substr(0, at);
  }
  return text;
}

// The text of a quoted argument up to its closing quote (or its end); an
// argument without quotes as it is.
std::string_view Unquoted(std::string_view text) {
  if (text.empty() || text.front() != '"') return text;
  text.remove_prefix(1);
  return text.substr(0, text.find('"'));
}

int ReportDesktop(platform::DesktopResult result, std::string_view title) {
  switch (result) {
    case platform::DesktopResult::kDone: return 0;
    case platform::DesktopResult::kNoDisplay: return ReportError(kMsgNoXDisplay);
    case platform::DesktopResult::kWaylandOnly: return ReportError(kMsgWaylandWindows);
    case platform::DesktopResult::kNotFound: return ReportError(kMsgWindowTitleNotFound, title);
    case platform::DesktopResult::kRefused: return ReportError(kMsgWindowSystemRefused, title);
  }
  return 2;
}

// The first three characters of `word` are `prefix`, ignoring case.
bool Abbreviates(std::string_view word, std::string_view prefix) {
  return word.size() >= 3 && EqualsNoCase(word.substr(0, 3), prefix);
}

}  // namespace

int CmdActivate(int argc, char** argv) {
  if (argc < 2) return ShowUsage(kActivateUsage);
  const std::string_view typed = argv[1];
  // A bare word is taken as the title too.
  const std::string pattern(Characters(Unquoted(typed), kSearchTitleLimit));
  platform::TopLevelWindow window = 0;
  const platform::DesktopResult found = platform::FindTopLevelWindow(
      [&pattern](std::string_view title) { return MatchWildcard(pattern, title, false) == 0; },
      window);
  if (found != platform::DesktopResult::kDone) return ReportDesktop(found, typed);

  std::optional<platform::WindowCommand> command;
  bool activate = true;
  if (argc > 2) {
    const std::string_view action = argv[2];
    if (EqualsNoCase(action, "CLOSE")) {
      command = platform::WindowCommand::kClose;
      activate = false;
    } else if (Abbreviates(action, "MAX")) {
      command = platform::WindowCommand::kMaximize;
    } else if (Abbreviates(action, "MIN")) {
      // Activating a minimised window would show it again: window managers
      // restore the window they are asked to activate.
      command = platform::WindowCommand::kMinimize;
      activate = false;
    } else if (Abbreviates(action, "RES")) {
      command = platform::WindowCommand::kRestore;
    } else {
      return ShowUsage(kActivateUsage);
    }
  }
  if (command) {
    if (const int reported = ReportDesktop(platform::SendWindowCommand(window, *command), typed))
      return reported;
  }
  if (!activate) return 0;
  return ReportDesktop(platform::SendWindowCommand(window, platform::WindowCommand::kActivate),
                       typed);
}

int CmdWindow(int, char**) {
  const std::string_view text = TrimBlanks(CurrentArgumentText());
  if (text.empty()) return ShowUsage(kWindowUsage);
  if (text.front() == '"') {
    const std::string_view title = Characters(Unquoted(text), kWindowTitleLimit);
    if (title.empty()) return 0;
    // In a batch file the title is the file's while it runs.
    if (BatchFrame* frame = CurrentBatchFrame())
      frame->savedTitle = title;
    else
      gShell.defaultTitle = title;
    SetShellTitle(std::nullopt);
    return 0;
  }
  std::string_view word = text;
  if (word.front() == '/') word.remove_prefix(1);
  std::optional<FrameState> state;
  if (Abbreviates(word, "MAX"))
    state = FrameState::kMaximized;
  else if (Abbreviates(word, "MIN"))
    state = FrameState::kMinimized;
  else if (Abbreviates(word, "RES"))
    state = FrameState::kRestored;
  if (state) return ActiveFrontEnd().SetFrameState(*state) ? 0 : ReportError(kMsgNotWindowed);

  if (!Abbreviates(word, "POS")) return ShowUsage(kWindowUsage);
  // POS=x,y,width,height from the fifth character on.
  const std::string numbers(word.size() > 4 ? word.substr(4) : std::string_view());
  int x = 0, y = 0, width = 0, height = 0;
  if (std::sscanf(numbers.c_str(), "%d,%d,%d,%d", &x, &y, &width, &height) != 4)
    return ShowUsage(kWindowUsage);
  return ActiveFrontEnd().PlaceFrame(x, y, width, height) ? 0 : ReportError(kMsgNotWindowed);
}

int CmdTitle(int, char**) {
  const std::string_view text = TrimBlanks(CurrentArgumentText());
  if (text.empty()) return ShowUsage(kTitleUsage);
  // The default title; a batch file's own title (WINDOW's) goes before it
  // while the file runs.
  gShell.defaultTitle = Characters(text, kDefaultTitleLimit);
  SetShellTitle(std::nullopt);
  return 0;
}

int CmdMsgbox(int, char**) {
  const std::string text(CurrentArgumentText());
  bool found = false;
  const std::string kind = GetArgument(text, 0, 0, &found);
  MessageButtons buttons;
  if (!found) return ShowUsage(kMsgboxUsage);
  if (EqualsNoCase(kind, "OK"))
    buttons = MessageButtons::kOk;
  else if (EqualsNoCase(kind, "OKCANCEL"))
    buttons = MessageButtons::kOkCancel;
  else if (EqualsNoCase(kind, "YESNO"))
    buttons = MessageButtons::kYesNo;
  else if (EqualsNoCase(kind, "YESNOCANCEL"))
    buttons = MessageButtons::kYesNoCancel;
  else
    return ShowUsage(kMsgboxUsage);

  size_t start = 0;
  const std::string second = GetArgument(text, 1, 0, &found, &start);
  if (!found) return ShowUsage(kMsgboxUsage);
  std::string title = ProductCaption();
  if (second.front() == '"') {
    title = Characters(Unquoted(second), kDialogTitleLimit);
    GetArgument(text, 2, 0, &found, &start);
    if (!found) return ShowUsage(kMsgboxUsage);
  }
  const std::string_view prompt = TrimBlanks(std::string_view(text).substr(start));

  switch (ActiveFrontEnd().AskMessageBox(title, prompt, buttons)) {
    case DialogAnswer::kOk:
    case DialogAnswer::kYes: return 10;
    case DialogAnswer::kNo: return 11;
    case DialogAnswer::kCancel: return 12;
    case DialogAnswer::kClosed: return 0;
    case DialogAnswer::kUnavailable:
      // As a box that could not be shown: no button's result.
      ReportError(kMsgNowhereToAsk);
      return 0;
  }
  return 0;
}

namespace {

struct QueryOptions {
  bool edit = false;      // /E
  bool password = false;  // /P
  size_t limit = kAnswerLimit;
};

// One switch word's letters (E, P, L with up to three digits). False for
// anything else.
bool ReadQuerySwitch(std::string_view letters, QueryOptions& options) {
  if (letters.empty()) return false;
  for (size_t at = 0; at < letters.size();) {
    const char letter = AsciiUpper(letters[at++]);
    if (letter == 'E') {
      options.edit = true;
    } else if (letter == 'P') {
      options.password = true;
    } else if (letter == 'L') {
      size_t limit = 0, digits = 0;
      while (at < letters.size() && digits < 3 && IsAsciiDigit(letters[at])) {
        limit = limit * 10 + static_cast<size_t>(letters[at++] - '0');
        ++digits;
      }
      // No number (or 0) leaves the limit as it is: the longest answer.
      if (limit > 0) options.limit = std::min(limit, kAnswerLimit);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int CmdQuerybox(int, char**) {
  std::string text(CurrentArgumentText());
  // The variable is the last argument, after at least one other.
  int count = 0;
  size_t lastStart = 0;
  std::string last;
  for (;; ++count) {
    bool found = false;
    size_t start = 0;
    std::string argument = GetArgument(text, count, 0, &found, &start);
    if (!found) break;
    last = std::move(argument);
    lastStart = start;
  }
  if (count < 2 || last.size() < 2 || last.front() != '%') return ShowUsage(kQueryboxUsage);
  const std::string name = last.substr(1, kNameLimit);
  text.resize(lastStart);

  QueryOptions options;
  for (int index = 0;;) {
    bool found = false;
    size_t start = 0;
    const std::string argument = GetArgument(text, index, 0, &found, &start);
    if (!found) break;
    if (!IsSwitchWord(argument)) {
      ++index;
      continue;
    }
    if (!ReadQuerySwitch(std::string_view(argument).substr(1), options))
      return ShowUsage(kQueryboxUsage);
    text.erase(start, argument.size());
  }

  std::string_view rest = TrimBlanks(text);
  std::string title = ProductCaption();
  if (!rest.empty() && rest.front() == '"') {
    const std::string_view quoted = Unquoted(rest);
    title = Characters(quoted, kDialogTitleLimit);
    rest = SkipBlanks(rest.substr(std::min(rest.size(), quoted.size() + 2)));
  }

  std::string initial;
  if (options.edit) initial = Characters(GetEnvironmentValue(name).value_or(""), options.limit);
  TextRequest request;
  request.title = title;
  request.prompt = rest;
  request.initial = initial;
  request.limit = options.limit;
  request.password = options.password;
  std::string answer;
  switch (ActiveFrontEnd().AskText(request, answer)) {
    case DialogAnswer::kOk: break;
    case DialogAnswer::kUnavailable: return ReportError(kMsgNowhereToAsk);
    default: return 2;  // cancelled: the variable stays as it was
  }
  std::string entry = name;
  entry += '=';
  entry += Characters(answer, options.limit);
  return SetEnvironmentVariable(entry, Environment());
}

}  // namespace crvn
