// INKEY and INPUT: a key or a line from the user into a variable.
//
// Keys come from ReadKey: the console's keys (the window's key buffer, or the
// terminal's keys decoded to KeyCodes), or the bytes of redirected standard
// input. What is typed is shown on standard output.

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/errors.h"
#include "shell/base/arguments.h"
#include "shell/base/frontend.h"
#include "shell/base/line_editor.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/scan.h"
#include "shell/base/text.h"
#include "shell/batch/handlers.h"
#include "shell/config/options.h"
#include "shell/console/console_keys.h"
#include "shell/console/key_codes.h"
#include "shell/console/keys.h"
#include "shell/stores/environment.h"
#include "shell/stores/stores.h"

namespace crvn {

namespace {

// Switch bits; the letter strings give each letter its bit by position.
enum KeySwitch : uint32_t {
  kDiscardWaiting = 0x001,  // /C
  kMask = 0x002,            // /K"mask" (INKEY)
  kPrivate = 0x004,         // /P: INKEY does not show the key, INPUT shows *
  kWait = 0x008,            // /Wn
  kEditValue = 0x010,       // /E (INPUT)
  kNoLineEnd = 0x020,       // /X
  kNoColours = 0x040,       // /N (INPUT)
  kLength = 0x080,          // /Ln (INPUT)
  kDigitsOnly = 0x100,      // /D
};
constexpr std::string_view kInkeyLetters = "CKPW X  D";
constexpr std::string_view kInputLetters = "C PWEXNLD";
constexpr std::string_view kInkeyUsage = "[/CDPX /K\"mask\" /Wn] [text] %var";
constexpr std::string_view kInputUsage = "[/CDENPX /Ln /Wn] [text] %var";

constexpr unsigned kValueLimit = 511;
constexpr size_t kNameLimit = 80;
constexpr size_t kMaskLimit = 511;
constexpr int kEnterKey = 13;
constexpr int kEnterScanCode = 0x1C;

struct KeyRequest {
  uint32_t switches = 0;
  std::string mask;
  unsigned maximum = kValueLimit;
  unsigned waitSeconds = 0;
  std::string prompt;
  std::string name;
};

// The digits at `at` in `text` ("%u"); `at` moves past them.
unsigned ReadNumber(std::string_view text, size_t& at, unsigned fallback) {
  if (at >= text.size() || !IsAsciiDigit(text[at])) return fallback;
  uint64_t value = 0;
  while (at < text.size() && IsAsciiDigit(text[at])) {
    value = std::min<uint64_t>(value * 10 + static_cast<unsigned>(text[at] - '0'), UINT32_MAX);
    ++at;
  }
  return static_cast<unsigned>(value);
}

// The mask after /K: a quoted text loses its quotes.
std::string MaskText(std::string_view text) {
  if (!text.empty() && text[0] == '"') {
    text.remove_prefix(1);
    text = text.substr(0, text.find('"'));
  }
  return std::string(text.substr(0, kMaskLimit));
}

// One switch argument (without its switch character). False after the
// report of an unknown letter.
bool ReadSwitch(std::string_view body, std::string_view argument, std::string_view letters,
                KeyRequest& request) {
  for (size_t at = 0; at < body.size();) {
    const char letter = AsciiUpper(body[at]);
    const size_t position = letter == ' ' ? std::string_view::npos : letters.find(letter);
    if (position == std::string_view::npos) {
      if (!IsAsciiLetter(letter)) return true;  // a digit or a sign ends the switch
      ReportError(platform::kErrorInvalidParameter, argument);
      return false;
    }
    request.switches |= 1u << position;
    ++at;
    if (letter == 'K') {
      request.mask = MaskText(body.substr(at));
      return true;
    }
    if (letter == 'L') request.maximum = std::min(ReadNumber(body, at, kValueLimit), kValueLimit);
    if (letter == 'W') request.waitSeconds = ReadNumber(body, at, 0);
  }
  return true;
}

// Splits the command's text into switches, prompt and variable. 0, or the
// result of the usage shown.
int ParseRequest(std::string_view letters, std::string_view usage, KeyRequest& request) {
  std::string text(CurrentArgumentText());
  // The variable is the last argument; the prompt is the text before it.
  size_t lastStart = 0;
  std::string last;
  for (int index = 0;; ++index) {
    bool found = false;
    size_t start = 0;
    std::string argument = GetArgument(text, index, 0, &found, &start);
    if (!found) break;
    last = std::move(argument);
    lastStart = start;
  }
  if (last.empty() || last[0] != '%') return ShowUsage(usage);
  request.name = last.substr(1, kNameLimit);
  text.resize(lastStart);

  for (int index = 0;;) {
    bool found = false;
    size_t start = 0;
    const std::string argument = GetArgument(text, index, 0, &found, &start);
    if (!found) break;
    if (!IsSwitchWord(argument)) {
      ++index;
      continue;
    }
    if (!ReadSwitch(std::string_view(argument).substr(1), argument, letters, request))
      return ShowUsage(usage);
    size_t end = start + argument.size();
    while (end < text.size() && IsBlank(text[end])) ++end;
    text.erase(start, end - start);
  }
  request.prompt = SkipBlanks(text);
  return 0;
}

// Waits for the first key under /W. False when the time ran out: the prompt's
// line is ended and the variable stays as it was.
bool KeyArrivesInTime(const KeyRequest& request) {
  if (!(request.switches & kWait)) return true;
  const int64_t milliseconds = static_cast<int64_t>(request.waitSeconds) * 1000;
  if (ActiveFrontEnd().WaitForInput(kStdIn,
                                    static_cast<int>(std::min<int64_t>(milliseconds, 1 << 30))))
    return true;
  if (!request.prompt.empty()) WriteHandle(kStdOut, "\n");
  return false;
}

// Enter is 13 from redirected input, 10 from the window's buffer and from a
// terminal (which turns CR into LF).
int Normalised(int key) { return key == 10 ? kEnterKey : key; }

// A character of the page (up to `last`), or one beyond ASCII that came
// whole (kUnicodeKey + its code point: the window's, a terminal's UTF-8).
bool IsCharacterKey(int key, int last) { return (key >= ' ' && key <= last) || IsUnicodeKey(key); }

bool MaskAccepts(std::string_view mask, int key) {
  for (size_t at = 0; at < mask.size(); ++at) {
    if (mask[at] == '[') {
      const size_t close = mask.find(']', at);
      if (close != std::string_view::npos) {
        if (Normalised(ParseKeyName(mask.substr(at + 1, close - at - 1))) == key) return true;
        at = close;
        continue;
      }
    }
    if (IsUnicodeKey(key)) {
      const std::string text = KeyText(key);
      if (!text.empty() && mask.substr(at).starts_with(text)) return true;
      continue;
    }
    if (key < 256 && AsciiUpper(mask[at]) == AsciiUpper(static_cast<char>(key))) return true;
  }
  return false;
}

bool KeyAccepted(const KeyRequest& request, int key) {
  if (request.switches & kDigitsOnly) return key >= '0' && key <= '9';
  if (request.switches & kMask) return MaskAccepts(request.mask, key);
  return true;
}

// The value INKEY gives a key: the character, or for Enter and the keys
// without a character "@" and the scan code.
std::string KeyValue(const TypedKey& key) {
  const int code = Normalised(key.code);
  if (code == kEnterKey) return "@" + std::to_string(kEnterScanCode);
  if (code >= 256 && !IsUnicodeKey(code)) return "@" + std::to_string(code - 256);
  return key.text;
}

int SetResult(const KeyRequest& request, std::string_view value) {
  std::string entry = request.name;
  entry += '=';
  entry += value;
  return SetEnvironmentVariable(entry, Environment());
}

int ReadOneKey(const KeyRequest& request) {
  const bool shows = !(request.switches & kPrivate);
  while (true) {
    if (!KeyArrivesInTime(request)) return 0;
    const TypedKey key = ReadTypedKey(kReadNoEchoConsole);
    if (key.code < 0) return 2;
    if (key.code == static_cast<int>(kToolBarMarker) ||
        key.code == static_cast<int>(kSelectionMarker))
      continue;
    const bool shown = shows && IsCharacterKey(key.code, 254);
    if (shown) WriteHandle(kStdOut, key.text);
    if (KeyAccepted(request, Normalised(key.code))) {
      if (!(request.switches & kNoLineEnd)) WriteHandle(kStdOut, "\n");
      return SetResult(request, KeyValue(key));
    }
    if (shown) WriteHandle(kStdOut, "\b \b");
    Beep();
  }
}

// Characters (not bytes) in a UTF-8 text.
size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

void RemoveLastCharacter(std::string& text) {
  while (text.size() > 1 && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
    text.pop_back();
  if (!text.empty()) text.pop_back();
}

// A line with echo, Backspace and Enter: typed at the console or read from
// redirected input (where CR before the line feed is dropped).
int ReadOneLine(const KeyRequest& request) {
  const bool stars = request.switches & kPrivate;
  const int colours = (request.switches & kNoColours) || gOptions->InputColors == 0
                          ? -1
                          : static_cast<int>(gOptions->InputColors);
  auto show = [&](std::string_view text) {
    WriteHandleColour(kStdOut, stars ? std::string(CharacterCount(text), '*') : std::string(text),
                      colours);
  };
  const bool fromConsole = IsConsole(kStdIn);
  std::string line;
  if (fromConsole) {
    // At the console the line editor reads it (with /E the value edited in
    // place).
    if (request.switches & kEditValue)
      line = GetEnvironmentValue(request.name).value_or("").substr(0, kValueLimit);
    if (!KeyArrivesInTime(request)) return 0;
    uint32_t flags = kEditCountCharacters | kEditNoNewLine;
    if (request.switches & kEditValue) flags |= kEditKeepText;
    if (stars) flags |= kEditStars;
    if (colours < 0) flags |= kEditNoColours;
    if (request.switches & kDigitsOnly) flags |= kEditDigits;
    EditLine(line, request.maximum, flags);
    if (!(request.switches & kNoLineEnd)) WriteHandle(kStdOut, "\n");
    return SetResult(request, line);
  }
  if (request.switches & kEditValue) {
    line = GetEnvironmentValue(request.name).value_or("").substr(0, kValueLimit);
    show(line);
  }
  if (!KeyArrivesInTime(request)) return 0;
  while (true) {
    const TypedKey key = ReadTypedKey(kReadNoEchoConsole);
    if (key.code == '\r' && !fromConsole) continue;
    if (key.code < 0 || Normalised(key.code) == kEnterKey) break;
    if (key.code == 8) {
      if (line.empty()) continue;
      RemoveLastCharacter(line);
      WriteHandleColour(kStdOut, "\b \b", colours);
      continue;
    }
    const bool refused = !IsCharacterKey(key.code, 0xFF) || key.code == 0x7F ||
                         CharacterCount(line) >= request.maximum ||
                         ((request.switches & kDigitsOnly) && !IsAsciiDigit(key.text[0]));
    if (refused) {
      Beep();
      continue;
    }
    line += key.text;
    show(key.text);
  }
  if (!(request.switches & kNoLineEnd)) WriteHandle(kStdOut, "\n");
  return SetResult(request, line);
}

}  // namespace

int CmdInkey(int, char** argv) {
  const bool input = EqualsNoCase(argv[0], "INPUT");
  KeyRequest request;
  if (const int usage = input ? ParseRequest(kInputLetters, kInputUsage, request)
                              : ParseRequest(kInkeyLetters, kInkeyUsage, request))
    return usage;
  // Raw keys from the first moment, so nothing typed after the prompt shows
  // twice or waits for Enter.
  ConsoleKeyMode keys;
  if (request.switches & kDiscardWaiting) ActiveFrontEnd().DiscardTypeAhead();
  WriteHandle(kStdOut, request.prompt);
  return input ? ReadOneLine(request) : ReadOneKey(request);
}

}  // namespace crvn
