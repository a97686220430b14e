#include "shell/interp/commands.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "shell/batch/batch.h"
#include "shell/config/options.h"
#include "shell/batch/handlers.h"
#include "shell/config/handlers.h"
#include "shell/console/handlers.h"
#include "shell/files/handlers.h"
#include "shell/interp/handlers.h"
#include "shell/vars/handlers.h"
#include "shell/interp/help_texts.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"

namespace crvn {

namespace {

// Flag letters as the command table writes them.
constexpr uint32_t F(std::string_view letters) {
  uint32_t bits = 0;
  for (char c : letters) {
    switch (c) {
      case 'V': bits |= kExpandVars; break;
      case 'R': bits |= kRedirect; break;
      case 'E': bits |= kUnescape; break;
      case 'S': bits |= kSplitNul; break;
      case 'B': bits |= kBlock; break;
      case 'C': bits |= kCloseBatch; break;
      case 'O': bits |= kBatchOnly; break;
      case 'L': bits |= kSetsErrorLevel; break;
      case 'K': bits |= kBackslashOk; break;
      case 'W': bits |= kWholeLine; break;
      default: throw "unknown flag letter";  // compile-time only
    }
  }
  return bits;
}

constexpr CommandHandler Later = NotAvailableYet;

// The internal commands, sorted by name ignoring case (the lookup bisects).
// Names that share a handler tell themselves apart by argv[0].
constexpr CommandEntry kCommands[] = {
    {"?", ListCommands, F("VRE")},
    {"ACTIVATE", Later, F("VRES")},
    {"ALIAS", CmdSet, F("VREC")},
    {"ATTRIB", Later, F("VRELK")},
    {"BEEP", CmdBeep, F("VRES")},
    {"CALL", CmdCall, F("CK")},
    {"CANCEL", CmdQuit, F("VREO")},
    {"CASE", CmdCase, F("O")},
    {"CD", Later, F("VRELK")},
    {"CDD", Later, F("VRELK")},
    {"CHCP", CmdChcp, F("VRESL")},
    {"CHDIR", Later, F("VRELK")},
    {"CLS", CmdCls, F("VRE")},
    {"COLOR", CmdColor, F("VRE")},
    {"COPY", Later, F("VRECLK")},
    {"DATE", CmdDate, F("VREL")},
    {"DEFAULT", CmdCase, F("O")},
    {"DEL", Later, F("VRECLK")},
    {"DELAY", CmdDelay, F("VRES")},
    {"DESCRIBE", Later, F("VREC")},
    {"DETACH", Later, F("ECLW")},
    {"DIR", Later, F("VRELK")},
    {"DIRHISTORY", Later, F("VREC")},
    {"DIRS", Later, F("VRE")},
    {"DO", CmdDo, F("EBO")},
    {"DPATH", Later, F("VREK")},
    {"DRAWBOX", CmdDrawBox, F("VRE")},
    {"DRAWHLINE", CmdDrawLine, F("VRE")},
    {"DRAWVLINE", CmdDrawLine, F("VRE")},
    {"ECHO", CmdEcho, F("VREK")},
    {"ECHOERR", CmdEcho, F("VREK")},
    {"ECHOS", CmdEchoS, F("VRE")},
    {"ECHOSERR", CmdEchoS, F("VRE")},
    {"ENDLOCAL", CmdEndlocal, F("VREO")},
    {"ENDSWITCH", CmdRem, F("O")},
    {"ERASE", Later, F("VRECLK")},
    {"ESET", CmdEset, F("VRE")},
    {"EXCEPT", CmdExcept, F("B")},
    {"EXIT", CmdExit, F("VRE")},
    {"FFIND", Later, F("VRE")},
    {"FOR", CmdFor, F("BC")},
    {"FREE", Later, F("VRES")},
    {"GLOBAL", CmdGlobal, F("B")},
    {"GOSUB", CmdGosub, F("VRESO")},
    {"GOTO", CmdGoto, F("VREO")},
    {"HELP", Later, F("VRE")},
    {"HISTORY", Later, F("VREC")},
    {"IF", CmdIf, F("B")},
    {"IFF", CmdIf, F("B")},
    {"INKEY", CmdInkey, F("VRE")},
    {"INPUT", CmdInkey, F("VRE")},
    {"KEYBD", Later, F("VRES")},
    {"KEYSTACK", Later, F("VREC")},
    {"LIST", Later, F("VRE")},
    {"LOADBTM", CmdLoadbtm, F("VRESO")},
    {"LOG", Later, F("VRE")},
    {"MD", Later, F("VRELK")},
    {"MEMORY", Later, F("VRE")},
    {"MKDIR", Later, F("VRELK")},
    {"MOVE", Later, F("VRECL")},
    {"MSGBOX", Later, F("VE")},
    {"ON", CmdOn, F("BO")},
    {"OPTION", CmdOption, F("VRE")},
    {"PATH", Later, F("VREK")},
    {"PAUSE", CmdPause, F("VREC")},
    {"POPD", Later, F("VRE")},
    {"PROMPT", Later, F("VREK")},
    {"PUSHD", Later, F("VRESK")},
    {"QUERYBOX", Later, F("VE")},
    {"QUIT", CmdQuit, F("VRE")},
    {"RD", Later, F("VRELK")},
    {"REBOOT", Later, F("VRE")},
    {"REM", CmdRem, F("VREK")},
    {"REN", Later, F("VRECLK")},
    {"RENAME", Later, F("VRECLK")},
    {"RETURN", CmdReturn, F("VREO")},
    {"RMDIR", Later, F("VRELK")},
    {"SCREEN", CmdScreen, F("VRE")},
    {"SCRPUT", CmdScrput, F("VR")},
    {"SELECT", Later, F("B")},
    {"SET", CmdSet, F("VREL")},
    {"SETDOS", CmdSetdos, F("VRE")},
    {"SETLOCAL", CmdSetlocal, F("VREO")},
    {"SHIFT", CmdShift, F("VREO")},
    {"SHRALIAS", CmdShralias, F("VRECL")},
    {"START", Later, F("VECL")},
    {"SWITCH", CmdSwitch, F("VEO")},
    {"TEE", Later, F("VREC")},
    {"TEXT", CmdText, F("VREO")},
    {"TIME", CmdTime, F("VREL")},
    {"TIMER", CmdTimer, F("VRE")},
    {"TITLE", Later, F("VRE")},
    {"TOUCH", Later, F("VRE")},
    {"TREE", Later, F("VRE")},
    {"TYPE", Later, F("VRECLK")},
    {"UNALIAS", CmdUnset, F("VRE")},
    {"UNSET", CmdUnset, F("VRE")},
    {"VER", Later, F("VRE")},
    {"VERIFY", Later, F("VRES")},
    {"VOL", Later, F("VRESL")},
    {"VSCRPUT", CmdScrput, F("VR")},
    {"WINDOW", Later, F("VREL")},
    {"Y", Later, F("VREC")},
};


constexpr bool SortedAndUnique() {
  for (size_t i = 1; i < std::size(kCommands); ++i)
    if (CompareNoCase(kCommands[i - 1].name, kCommands[i].name) >= 0) return false;
  return true;
}

static_assert(std::size(kCommands) == kCommandCount, "the command table has 103 rows");
static_assert(SortedAndUnique(), "the command table must be sorted by name without duplicates");

// Run-time flags: SETDOS /I disables rows, DuplicateBugs widens IF.
std::array<uint32_t, kCommandCount> MakeFlags() {
  std::array<uint32_t, kCommandCount> flags{};
  for (int i = 0; i < kCommandCount; ++i) flags[i] = kCommands[i].flags;
  return flags;
}
std::array<uint32_t, kCommandCount> gFlags = MakeFlags();

// Characters that end a command name besides CommandSep and SwitchChar.
constexpr std::string_view kNameEnders = " \t;,.\"`\\+=<>|:";

}  // namespace

const CommandEntry& CommandRow(int index) { return kCommands[index]; }
uint32_t CommandFlags(int index) { return gFlags[index]; }
void SetCommandFlags(int index, uint32_t flags) { gFlags[index] = flags; }
void ResetCommandFlags() { gFlags = MakeFlags(); }

static bool IsNameEnder(char c) {
  static const auto table = [] {
    std::array<bool, 256> enders{};
    for (char e : kNameEnders) enders[static_cast<unsigned char>(e)] = true;
    return enders;
  }();
  return table[static_cast<unsigned char>(c)];
}

// The length of the command name at the start of `text` (at most 11 so that a
// longer word never matches).
static size_t CommandNameLength(std::string_view text) {
  const char separator = static_cast<char>(gOptions->CommandSep);
  const char switchChar = static_cast<char>(gOptions->SwitchChar);
  size_t i = 0;
  while (i < text.size() && i <= 10) {
    const char c = text[i];
    if (c == '\0' || c == separator || c == switchChar) break;
    if (c == ':' && !(text.size() > 1 && text[1] == ':')) break;
    if (c != ':' && IsNameEnder(c)) break;
    ++i;
  }
  return i;
}

// The row of a command name (any case), or -1.
static int FindCommandRow(std::string_view name) {
  int low = 0, high = kCommandCount - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int order = CompareNoCase(name, kCommands[middle].name);
    if (order == 0) return middle;
    if (order < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return -1;
}

int LookupCommand(std::string_view text, bool includeDisabled) {
  const size_t length = CommandNameLength(text);
  if (length == 0 || length > 10) return -1;
  const std::string_view name = text.substr(0, length);
  // The rows of the names met lately, found again without the search: the
  // same few commands come back in every pass of a loop. A name of up to 10
  // characters, upper-cased, is the key (with its length, so that no two
  // names share one).
  struct Remembered {
    uint64_t low = 0, high = ~uint64_t{0};
    int row = -1;
  };
  static std::array<Remembered, 64> remembered;
  uint64_t low = 0, high = length;
  for (size_t i = 0; i < length; ++i) {
    const uint64_t c = static_cast<unsigned char>(AsciiUpper(name[i]));
    if (i < 8)
      low |= c << (8 * i);
    else
      high |= c << (8 * (i - 6));
  }
  Remembered& slot = remembered[((low ^ high) * 0x9E3779B97F4A7C15ull) >> 58];
  if (slot.low != low || slot.high != high) slot = {low, high, FindCommandRow(name)};
  const int row = slot.row;
  if (row < 0) return -1;
  if (!(gFlags[row] & kBackslashOk) && length < text.size() && text[length] == '\\') return -1;
  if ((gFlags[row] & kDisabled) && !includeDisabled) return -1;
  return row;
}

// True when the argument text starts with exactly the switch character and ?.
static bool AsksForHelp(std::string_view arguments) {
  arguments = SkipBlanks(arguments);
  if (arguments.size() < 2 || arguments[0] != static_cast<char>(gOptions->SwitchChar) ||
      arguments[1] != '?')
    return false;
  return arguments.size() == 2 || IsBlank(arguments[2]) || arguments[2] == ',';
}

int RunInternal(std::string& command) {
  const int row = LookupCommand(command);
  if (row < 0) return -1;
  const CommandEntry& entry = kCommands[row];
  const uint32_t flags = gFlags[row];
  const size_t nameLength = entry.name.size();
  const std::string typedName = command.substr(0, nameLength);
  gShell.currentCommandName = entry.name;
  std::string arguments = command.substr(nameLength);

  if (AsksForHelp(arguments)) {
    PutText(BriefHelpFor(entry.name));
    gShell.LastCommandResult = gShell.LastCommandResultCopy = 0;
    return 0;
  }
  if ((flags & kBatchOnly) && !BatchActive()) {
    ReportError(kMsgOnlyInBatch, typedName);
    gShell.LastCommandResult = gShell.LastCommandResultCopy = 1;
    return 1;
  }
  gShell.currentCommandText = command;
  if (flags & kCloseBatch) CloseBatchFileForCommand();
  int result = SplitArguments(typedName, arguments, entry.handler, flags);

  if (result == 3 && (gShell.BreakState & kBreakErrorHandler)) result = gShell.LastCommandResult;
  // RETURN n has recorded n for the GOSUB (recording 0 for it, as for other
  // abandoned lines, would lose the subroutine's result).
  const bool returning = result == ReturnFromGosub;
  if (returning) result = AbandonLine;
  if (returning)
    ;
  else if (result == AbandonLine || result == StopLine || result == RerunLine)
    gShell.LastCommandResult = 0;
  else
    gShell.LastCommandResult = result;
  gShell.LastCommandResultCopy = gShell.LastCommandResult;
  if ((flags & kSetsErrorLevel) && result != StopLine && result != AbandonLine)
    gShell.ErrorLevel = result;
  return result;
}

int ListCommands(int, char**) {
  const int perLine = std::max(1, ConsoleWidth() / 12);
  int onLine = 0;
  for (int i = 0; i < kCommandCount; ++i) {
    if (gFlags[i] & kDisabled) continue;
    PrintOut("%-12s", kCommands[i].name);
    if (++onLine == perLine) {
      NewLine();
      onLine = 0;
    }
  }
  if (onLine) NewLine();
  return 0;
}

int NotAvailableYet(int, char** argv) {
  PrintErr("%s: not available in this version of the shell\n", argv[0]);
  return 2;
}

}  // namespace crvn
