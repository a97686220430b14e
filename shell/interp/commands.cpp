#include "shell/interp/commands.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/errors.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/batch/batch.h"
#include "shell/batch/handlers.h"
#include "shell/config/handlers.h"
#include "shell/config/options.h"
#include "shell/console/handlers.h"
#include "shell/files/handlers.h"
#include "shell/interp/handlers.h"
#include "shell/interp/help_texts.h"
#include "shell/vars/handlers.h"

namespace crvn {

namespace {

// Most rows: variables expanded, redirection applied, escapes translated.
constexpr uint32_t kStandard = kExpandVars | kRedirect | kUnescape;

// Rows with this handler are still found by the lookup, so their names do not fall through to a
// batch file or program of the same name unless the row is disabled.
constexpr CommandHandler Later = NotAvailableYet;

// The internal commands, sorted by name ignoring case (the lookup bisects).
// Names that share a handler tell themselves apart by argv[0].
constexpr CommandEntry kCommands[] = {
    {"?", ListCommands, kStandard},
    {"ACTIVATE", CmdActivate, kStandard | kSplitNul},
    {"ALIAS", CmdSet, kStandard | kCloseBatch},
    {"ATTRIB", CmdAttrib, kStandard | kSetsErrorLevel | kBackslashOk},
    {"BEEP", CmdBeep, kStandard | kSplitNul},
    {"CALL", CmdCall, kCloseBatch | kBackslashOk},
    {"CANCEL", CmdQuit, kStandard | kBatchOnly},
    {"CASE", CmdCase, kBatchOnly},
    {"CD", CmdCd, kStandard | kSetsErrorLevel | kBackslashOk},
    {"CDD", CmdCdd, kStandard | kSetsErrorLevel | kBackslashOk},
    {"CHCP", CmdChcp, kStandard | kSplitNul | kSetsErrorLevel},
    {"CHDIR", CmdCd, kStandard | kSetsErrorLevel | kBackslashOk},
    {"CLS", CmdCls, kStandard},
    {"COLOR", CmdColor, kStandard},
    {"COPY", CmdCopy, kStandard | kCloseBatch | kSetsErrorLevel | kBackslashOk},
    {"DATE", CmdDate, kStandard | kSetsErrorLevel},
    {"DEFAULT", CmdCase, kBatchOnly},
    {"DEL", CmdDel, kStandard | kCloseBatch | kSetsErrorLevel | kBackslashOk},
    {"DELAY", CmdDelay, kStandard | kSplitNul},
    {"DESCRIBE", CmdDescribe, kStandard | kCloseBatch},
    {"DETACH", CmdDetach, kUnescape | kCloseBatch | kSetsErrorLevel | kWholeLine},
    {"DIR", CmdDir, kStandard | kSetsErrorLevel | kBackslashOk},
    {"DIRHISTORY", CmdHistory, kStandard | kCloseBatch},
    {"DIRS", CmdDirs, kStandard},
    {"DO", CmdDo, kUnescape | kBlock | kBatchOnly},
    {"DPATH", CmdDpath, kStandard | kBackslashOk},
    {"DRAWBOX", CmdDrawBox, kStandard},
    {"DRAWHLINE", CmdDrawLine, kStandard},
    {"DRAWVLINE", CmdDrawLine, kStandard},
    {"ECHO", CmdEcho, kStandard | kBackslashOk},
    {"ECHOERR", CmdEcho, kStandard | kBackslashOk},
    {"ECHOS", CmdEchoS, kStandard},
    {"ECHOSERR", CmdEchoS, kStandard},
    {"ENDLOCAL", CmdEndlocal, kStandard | kBatchOnly},
    {"ENDSWITCH", CmdRem, kBatchOnly},
    {"ERASE", CmdDel, kStandard | kCloseBatch | kSetsErrorLevel | kBackslashOk},
    {"ESET", CmdEset, kStandard},
    {"EXCEPT", CmdExcept, kBlock},
    {"EXIT", CmdExit, kStandard},
    {"FFIND", CmdFfind, kStandard},
    {"FOR", CmdFor, kBlock | kCloseBatch},
    {"FREE", CmdFree, kStandard | kSplitNul},
    {"GLOBAL", CmdGlobal, kBlock},
    {"GOSUB", CmdGosub, kStandard | kSplitNul | kBatchOnly},
    {"GOTO", CmdGoto, kStandard | kBatchOnly},
    {"HELP", CmdHelp, kStandard},
    {"HISTORY", CmdHistory, kStandard | kCloseBatch},
    {"IF", CmdIf, kBlock},
    {"IFF", CmdIf, kBlock},
    {"INKEY", CmdInkey, kStandard},
    {"INPUT", CmdInkey, kStandard},
    {"KEYBD", CmdKeybd, kStandard | kSplitNul},
    {"KEYSTACK", Later, kStandard | kCloseBatch},
    {"LIST", Later, kStandard},
    {"LOADBTM", CmdLoadbtm, kStandard | kSplitNul | kBatchOnly},
    {"LOG", CmdLog, kStandard},
    {"MD", CmdMd, kStandard | kSetsErrorLevel | kBackslashOk},
    {"MEMORY", CmdMemory, kStandard},
    {"MKDIR", CmdMd, kStandard | kSetsErrorLevel | kBackslashOk},
    {"MOVE", CmdMove, kStandard | kCloseBatch | kSetsErrorLevel},
    {"MSGBOX", CmdMsgbox, kExpandVars | kUnescape},
    {"ON", CmdOn, kBlock | kBatchOnly},
    {"OPTION", CmdOption, kStandard},
    {"PATH", CmdPath, kStandard | kBackslashOk},
    {"PAUSE", CmdPause, kStandard | kCloseBatch},
    {"POPD", CmdPopd, kStandard},
    {"PROMPT", CmdPrompt, kStandard | kBackslashOk},
    {"PUSHD", CmdPushd, kStandard | kSplitNul | kBackslashOk},
    {"QUERYBOX", CmdQuerybox, kExpandVars | kUnescape},
    {"QUIT", CmdQuit, kStandard},
    {"RD", CmdRd, kStandard | kSetsErrorLevel | kBackslashOk},
    {"REBOOT", CmdReboot, kStandard},
    {"REM", CmdRem, kStandard | kBackslashOk},
    {"REN", CmdRename, kStandard | kCloseBatch | kSetsErrorLevel | kBackslashOk},
    {"RENAME", CmdRename, kStandard | kCloseBatch | kSetsErrorLevel | kBackslashOk},
    {"RETURN", CmdReturn, kStandard | kBatchOnly},
    {"RMDIR", CmdRd, kStandard | kSetsErrorLevel | kBackslashOk},
    {"SCREEN", CmdScreen, kStandard},
    {"SCRPUT", CmdScrput, kExpandVars | kRedirect},
    {"SELECT", Later, kBlock},
    {"SET", CmdSet, kStandard | kSetsErrorLevel},
    {"SETDOS", CmdSetdos, kStandard},
    {"SETLOCAL", CmdSetlocal, kStandard | kBatchOnly},
    {"SHIFT", CmdShift, kStandard | kBatchOnly},
    {"SHRALIAS", CmdShralias, kStandard | kCloseBatch | kSetsErrorLevel},
    {"START", CmdStart, kExpandVars | kUnescape | kCloseBatch | kSetsErrorLevel},
    {"SWITCH", CmdSwitch, kExpandVars | kUnescape | kBatchOnly},
    {"TEE", CmdTee, kStandard | kCloseBatch},
    {"TEXT", CmdText, kStandard | kBatchOnly},
    {"TIME", CmdTime, kStandard | kSetsErrorLevel},
    {"TIMER", CmdTimer, kStandard},
    {"TITLE", CmdTitle, kStandard},
    {"TOUCH", CmdTouch, kStandard},
    {"TREE", CmdTree, kStandard},
    {"TYPE", CmdType, kStandard | kCloseBatch | kSetsErrorLevel | kBackslashOk},
    {"UNALIAS", CmdUnset, kStandard},
    {"UNSET", CmdUnset, kStandard},
    {"VER", CmdVer, kStandard},
    {"VERIFY", CmdVerify, kStandard | kSplitNul},
    {"VOL", CmdVol, kStandard | kSplitNul | kSetsErrorLevel},
    {"VSCRPUT", CmdScrput, kExpandVars | kRedirect},
    {"WINDOW", CmdWindow, kStandard | kSetsErrorLevel},
    {"Y", CmdY, kStandard | kCloseBatch},
};

// Comparing neighbours is enough, as the order is transitive; the >= also rejects two equal names.
// DIR, DIRHISTORY, DIRS is in order, since a name sorts before its own extensions.
constexpr bool SortedAndUnique() {
  for (size_t i = 1; i < std::size(kCommands); ++i)
    if (CompareNoCase(kCommands[i - 1].name, kCommands[i].name) >= 0) return false;
  return true;
}

// Row i of the brief help table is the help of row i here.
constexpr bool HelpRowsMatch() {
  // The sizes come first, so that the loop cannot index past the end of the help table.
  if (std::size(kBriefHelp) != std::size(kCommands)) return false;
  for (size_t i = 0; i < std::size(kCommands); ++i)
    if (kBriefHelp[i].name != kCommands[i].name) return false;
  return true;
}

// A new row needs three changes together: the row in its sorted place, its help text at the same
// index, and this count, which sizes gFlags and bounds the search.
static_assert(std::size(kCommands) == kCommandCount, "kCommandCount counts the rows");
static_assert(SortedAndUnique(), "the command table must be sorted by name without duplicates");
static_assert(HelpRowsMatch(),
              "the brief help table must name the same commands in the same order");

// Run-time flags: SETDOS /I disables rows, DuplicateBugs widens IF.
std::array<uint32_t, kCommandCount> MakeFlags() {
  std::array<uint32_t, kCommandCount> flags{};
  for (int i = 0; i < kCommandCount; ++i) flags[i] = kCommands[i].flags;
  return flags;
}
// Indexed like kCommands. The dispatch reads the flags here and not in the table, so that a change
// takes effect at the next command.
std::array<uint32_t, kCommandCount> gFlags = MakeFlags();

// Characters that end a command name besides CommandSep and SwitchChar.
constexpr std::string_view kNameEnders = " \t;,.\"`\\+=<>|:";

}  // namespace

// The entry's own flags field holds the table's flags; the current ones come from CommandFlags.
// The index is not checked here, so a -1 from LookupCommand must be handled before the call.
const CommandEntry& CommandRow(int index) { return kCommands[index]; }
uint32_t CommandFlags(int index) { return gFlags[index]; }
void SetCommandFlags(int index, uint32_t flags) { gFlags[index] = flags; }
void ResetCommandFlags() { gFlags = MakeFlags(); }

// The table is built on the first call. The cast to unsigned char keeps bytes of 0x80 and above
// from becoming negative indexes where char is signed.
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
  // A name of 10 characters such as DIRHISTORY still fits; a longer word stops the count at 11,
  // which LookupCommand refuses. A command with a longer name could therefore never be found.
  while (i < text.size() && i <= 10) {
    const char c = text[i];
    if (c == '\0' || c == separator || c == switchChar) break;
    // A colon ends the name unless it is the text's second character. "y:file" is thus scanned as
    // one word and matches no row, where stopping at the colon would run Y.
    if (c == ':' && !(text.size() > 1 && text[1] == ':')) break;
    if (c != ':' && IsNameEnder(c)) break;
    ++i;
  }
  return i;
}

// The row of a command name (any case), or -1.
static int FindCommandRow(std::string_view name) {
  // Both bounds are signed because high reaches -1 for a name that sorts before the first row.
  // With 103 rows the loop makes at most 7 comparisons.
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

// The remembered part depends only on the name and the constant table. The flags are tested after
// it on each call, so SetCommandFlags and ResetCommandFlags need not clear anything.
int LookupCommand(std::string_view text, bool includeDisabled) {
  const size_t length = CommandNameLength(text);
  if (length == 0 || length > 10) return -1;
  const std::string_view name = text.substr(0, length);
  // The rows of the names met lately, found again without the search: the
  // same few commands come back in every pass of a loop. A name of up to 10
  // characters, upper-cased, is the key (with its length, so that no two
  // names share one).
  struct Remembered {
    // The low byte of a real key's high half is the length, 1 to 10, so all ones marks an empty
    // slot that no name can match.
    uint64_t low = 0, high = ~uint64_t{0};
    int row = -1;
  };
  static std::array<Remembered, 64> remembered;
  // The first eight characters fill low; the length and characters nine and ten go into high, at
  // bits 16 and 24. "dir" gives low 0x524944 and high 3.
  uint64_t low = 0, high = length;
  for (size_t i = 0; i < length; ++i) {
    const uint64_t c = static_cast<unsigned char>(AsciiUpper(name[i]));
    if (i < 8)
      low |= c << (8 * i);
    else
      high |= c << (8 * (i - 6));
  }
  // The shift leaves the top 6 bits, 0 to 63, which must agree with the array's 64 slots.
  Remembered& slot = remembered[((low ^ high) * 0x9E3779B97F4A7C15ull) >> 58];
  // Names that share a slot replace each other, as the full key is compared. A miss is remembered
  // too, as row -1.
  if (slot.low != low || slot.high != high) slot = {low, high, FindCommandRow(name)};
  const int row = slot.row;
  if (row < 0) return -1;
  // "cd\tmp" passes because CD's row allows the backslash; "dirs\tool" is refused here and goes on
  // as a path to a program.
  if (!(gFlags[row] & kBackslashOk) && length < text.size() && text[length] == '\\') return -1;
  // ExecuteCommand passes includeDisabled to reach CDD's handler for a bare directory name even
  // when CDD is switched off.
  if ((gFlags[row] & kDisabled) && !includeDisabled) return -1;
  return row;
}

// True when the argument text starts with exactly the switch character and ?.
static bool AsksForHelp(std::string_view arguments) {
  // Only the start of the arguments counts: " /? x" asks for help with / as the switch character,
  // while "/?x" and "x /?" do not.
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
    PutText(kBriefHelp[row].text);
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
  const int outerOutputError = gShell.outputError;
  gShell.outputError = 0;
  int result = SplitArguments(typedName, arguments, entry.handler, flags);
  if (gShell.outputError != 0 && result != kResultCancelled) {
    // The output was lost: the command did not do its work.
    ReportError(platform::Os2ErrorFromErrno(gShell.outputError));
    if (result == 0) result = 2;
  }
  gShell.outputError = outerOutputError;

  if (result == kResultCancelled && (gShell.BreakState & kBreakErrorHandler))
    result = gShell.LastCommandResult;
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
  // A width of 80 gives 6 columns. At least 1 is needed, because onLine would never equal 0 after
  // its increment and no line would end.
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
  // A full last row has already ended its line; only a partly filled one needs this.
  if (onLine) NewLine();
  return 0;
}

// The result 2 counts as a failure for the rest of the line: a command after && is skipped and one
// after || runs.
int NotAvailableYet(int, char** argv) {
  PrintErr("%s: not available in this version of the shell\n", argv[0]);
  return 2;
}

}  // namespace crvn
