// SETDOS and OPTION: changing the live options from the command line.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "shell/base/arguments.h"
#include "shell/base/country.h"
#include "shell/base/interpreter.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/config/handlers.h"
#include "shell/config/inifile.h"
#include "shell/config/options.h"
#include "shell/config/settings.h"

namespace crvn {

namespace {

constexpr const char* kDefaultDescriptionFile = "DESCRIPT.ION";

// The description file name in use (SETDOS /D"name"); the DescriptionName
// option when set.
std::string gDescriptionFile;

}  // namespace

std::string_view DescriptionFileInUse() {
  if (!gDescriptionFile.empty()) return gDescriptionFile;
  std::string_view option = gOptions->Text(gOptions->DescriptionName);
  return option.empty() ? std::string_view(kDefaultDescriptionFile) : option;
}

namespace {

// A number stored in one byte without a limit check, as SETDOS does.
uint8_t ByteValue(std::string_view value) {
  return static_cast<uint8_t>(strtol(std::string(value).c_str(), nullptr, 10));
}

void ShowSettings() {
  char digits[8];
  size_t count = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (gOptions->ExpansionOff & (1 << bit)) digits[count++] = static_cast<char>('1' + bit);
  const std::string_view expansion = count ? std::string_view(digits, count) : "0";
  const uint32_t rows =
      gOptions->ScreenRows ? gOptions->ScreenRows : static_cast<uint32_t>(ConsoleHeight());
  PrintOut(
      "ANSI=%d\nCOMPOUND=%c\nDESCRIPTIONS=%u  (%s)\nESCAPE=%c\nEVAL=%d%c%d\nEXPANSION=%s\n"
      "MODE=%u\nNOCLOBBER=%u\nPARAMETERS=%c\nROWS=%u\nCURSOR OVERSTRIKE=%u\nCURSOR INSERT=%u\n"
      "UPPER CASE=%u\nVERBOSE=%u\nSINGLESTEP=%u\n",
      gOptions->ANSI, gOptions->CommandSep, gOptions->Descriptions, DescriptionFileInUse(),
      gOptions->EscapeChar, gOptions->EvalMin, gCountry.decimal, gOptions->EvalMax, expansion,
      gOptions->EditMode, gOptions->NoClobber, gOptions->ParameterChar, rows, gOptions->CursorOver,
      gOptions->CursorIns, gOptions->UpperCase, gOptions->BatchEcho, gOptions->SingleStep);
}

enum SwitchResult { kApplied, kRefused, kReported };

// The switches of SETDOS, one function for each: each gets the value after
// the letter (never empty).

// A number stored in one byte without a limit check (/A /M /N /U /V /Y).
template <auto Field>
SwitchResult SetByte(ShellOptions& o, std::string_view value) {
  o.*Field = ByteValue(value);
  return kApplied;
}

// A character that is neither a digit nor a letter (/C /E /P).
template <auto Field>
SwitchResult SetCharacter(ShellOptions& o, std::string_view value) {
  if (IsAsciiDigit(value[0]) || IsAsciiLetter(value[0])) return kRefused;
  o.*Field = static_cast<uint8_t>(value[0]);
  return kApplied;
}

// /D"name" names the description file; /Dn turns descriptions on or off.
SwitchResult SetDescriptions(ShellOptions& o, std::string_view value) {
  if (value[0] == '"') {
    std::string_view name = value.substr(1);
    if (size_t quote = name.find('"'); quote != std::string_view::npos)
      name = name.substr(0, quote);
    gDescriptionFile = std::string(name.substr(0, 63));
  } else {
    o.Descriptions = ByteValue(value);
  }
  return kApplied;
}

// /F: min, any one character, max; or .max / ,max for the maximum alone.
SwitchResult SetPrecision(ShellOptions& o, std::string_view value) {
  if (value[0] == '.' || value[0] == ',') {
    o.EvalMax = std::min<uint32_t>(ByteValue(value.substr(1)), 8);
    return kApplied;
  }
  size_t digits = 0;
  while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9') ++digits;
  o.EvalMin = std::min<uint32_t>(ByteValue(value.substr(0, digits)), 8);
  if (digits + 1 < value.size())
    o.EvalMax = std::min<uint32_t>(ByteValue(value.substr(digits + 1)), 8);
  return kApplied;
}

// /G: the decimal and thousands characters (a digit or letter: the
// country's).
SwitchResult SetNumberCharacters(ShellOptions& o, std::string_view value) {
  if (IsAsciiDigit(value[0]) || IsAsciiLetter(value[0])) {
    o.DecimalChar = o.ThousandsChar = 0;
  } else {
    o.DecimalChar = value[0] == '.' ? 1 : 2;
    if (value.size() > 1) o.ThousandsChar = value[1] == '.' ? 1 : 2;
  }
  ApplySettings();
  return kApplied;
}

// /I+name and /I-name enable and disable an internal command.
SwitchResult SetInternal(ShellOptions&, std::string_view value) {
  const char sign = value[0];
  if (sign != '+' && sign != '-') return kRefused;
  if (!EnableInternalCommand(value.substr(1), sign == '+')) {
    ReportError(kMsgUnknownCommand, value.substr(1));
    return kReported;
  }
  return kApplied;
}

// /S: the overstrike cursor size, one character, the insert cursor size.
SwitchResult SetCursorSizes(ShellOptions& o, std::string_view value) {
  size_t digits = 0;
  while (digits < value.size() &&
         ((value[digits] >= '0' && value[digits] <= '9') || value[digits] == '-'))
    ++digits;
  o.CursorOver =
      static_cast<int32_t>(strtol(std::string(value.substr(0, digits)).c_str(), nullptr, 10));
  if (digits + 1 < value.size())
    o.CursorIns =
        static_cast<int32_t>(strtol(std::string(value.substr(digits + 1)).c_str(), nullptr, 10));
  return kApplied;
}

// /X: digits 1-8 turn expansion features off after '-' and on after '+'
// (the default); 0 turns every one on, 9 changes nothing. The whole value
// is checked before any bit changes.
SwitchResult SetExpansion(ShellOptions& o, std::string_view value) {
  for (char c : value)
    if (!(c >= '0' && c <= '9') && c != '+' && c != '-') return kRefused;
  bool set = false;
  for (char c : value) {
    if (c == '-') {
      set = true;
    } else if (c == '+') {
      set = false;
    } else if (c == '0') {
      o.ExpansionOff = 0;
    } else if (c >= '1' && c <= '8') {
      const uint8_t bit = static_cast<uint8_t>(1u << (c - '1'));
      o.ExpansionOff = set ? (o.ExpansionOff | bit) : (o.ExpansionOff & ~bit);
    }
  }
  return kApplied;
}

struct SetdosSwitch {
  char letter;
  SwitchResult (*apply)(ShellOptions& options, std::string_view value);
};

constexpr SetdosSwitch kSetdosSwitches[] = {
    {'A', SetByte<&ShellOptions::ANSI>},
    {'C', SetCharacter<&ShellOptions::CommandSep>},
    {'D', SetDescriptions},
    {'E', SetCharacter<&ShellOptions::EscapeChar>},
    {'F', SetPrecision},
    {'G', SetNumberCharacters},
    {'I', SetInternal},
    {'M', SetByte<&ShellOptions::EditMode>},
    {'N', SetByte<&ShellOptions::NoClobber>},
    {'P', SetCharacter<&ShellOptions::ParameterChar>},
    {'S', SetCursorSizes},
    {'U', SetByte<&ShellOptions::UpperCase>},
    {'V', SetByte<&ShellOptions::BatchEcho>},
    {'X', SetExpansion},
    {'Y', SetByte<&ShellOptions::SingleStep>},
};

// Applies one SETDOS switch (the text after the switch character).
SwitchResult ApplySetdos(std::string_view sw) {
  if (sw.size() < 2) return kRefused;
  const char letter = static_cast<char>(sw[0] & ~0x20);
  for (const SetdosSwitch& row : kSetdosSwitches)
    if (row.letter == letter) return row.apply(*gOptions, sw.substr(1));
  return kRefused;
}

// SETDOS's arguments are separated by blanks and tabs only: commas and other
// punctuation are values here (SETDOS /C, makes the comma the separator).
std::vector<std::string> SetdosWords(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (true) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) return words;
    std::string word;
    bool quoted = false;
    for (; i < text.size() && (quoted || !IsBlank(text[i])); ++i) {
      if (text[i] == '"') quoted = !quoted;
      word += text[i];
    }
    words.push_back(std::move(word));
  }
}

}  // namespace

int CmdSetdos(int argc, char**) {
  if (argc < 2) {
    ShowSettings();
    return 0;
  }
  // The rest of the line is scanned with the new characters, whatever the
  // outcome.
  struct Apply {
    ~Apply() { ApplySettings(); }
  } apply;
  const char switchChar = static_cast<char>(gOptions->SwitchChar);
  for (const std::string& argument : SetdosWords(CurrentArgumentText())) {
    if (argument[0] != switchChar) return ReportError(platform::kErrorInvalidParameter, argument);
    const SwitchResult result = ApplySetdos(std::string_view(argument).substr(1));
    if (result == kReported) return 2;
    if (result == kRefused)
      return ReportError(platform::kErrorInvalidParameter, argument.substr(1));
  }
  return 0;
}

int CmdOption(int argc, char**) {
  if (argc < 2) {
    PrintErr("OPTION: the configuration notebook needs the shell's window\n");
    return 2;
  }
  std::string_view tail = SkipBlanks(CurrentArgumentText());
  if (tail.substr(0, 2) != "//") return ReportError(kMsgSyntaxError, tail);
  // What the parts before a refused one changed is in effect too.
  struct Apply {
    ~Apply() { ApplySettings(); }
  } apply;
  while (!tail.empty()) {
    tail.remove_prefix(2);
    const size_t next = tail.find("//");
    std::string part(TrimBlanks(tail.substr(0, next)));
    tail = next == std::string_view::npos ? std::string_view() : tail.substr(next);
    const std::string shown = part;
    std::string message;
    const int result = ApplyDirective(part, *gOptions, false, true, message);
    if (result == 1 || (result == kDirectiveInclude && !ReadIniFile(part)))
      return ReportError(kMsgCommandLineDirective, shown);
  }
  return 0;
}

}  // namespace crvn
