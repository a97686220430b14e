// The directive table and ApplyDirective.
//
// Every way of changing an option (INI lines, //name=value start-up
// arguments, OPTION, the dialog) ends in ApplyDirective, which reads the
// table below. The table's order matters: SetOptionDefaults fills in that
// order, the dialog and the INI writer list rows in it, and the first of two
// rows with the same name is the one a directive reaches.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "platform/files.h"
#include "shell/base/ascii.h"
#include "shell/base/colors.h"
#include "shell/config/options.h"

namespace crvn {
namespace {

using enum OptionKind;

// ---- The directive table ------------------------------------------------

constexpr std::string_view kNoYes[] = {"No", "Yes"};
constexpr std::string_view kAutoYesNo[] = {"Auto", "Yes", "No"};
constexpr std::string_view kAutoDotComma[] = {"Auto", ".", ","};
constexpr std::string_view kOverstrikeInsert[] = {"Overstrike", "Insert"};
constexpr std::string_view kWindowStates[] = {"Standard", "Maximize", "Minimize", "Custom"};

constexpr OptionLimits Range(int64_t min, int64_t max) { return {min, max}; }
constexpr OptionLimits Words(std::span<const std::string_view> words) { return {0, -1, words}; }
constexpr OptionLimits Path(uint32_t flags) { return {0, -1, {}, flags}; }
constexpr OptionLimits kNoLimits = {};

constexpr bool kAnyTime = false;
constexpr bool kStartupOnly = true;
// Text and PathName rows start unset (-1) whatever the row says; rows
// without a target have no default at all.
constexpr uint32_t kNoDefault = 0;
constexpr OptionField kNoField = {};

#define FIELD(member)                                      \
  OptionField {                                            \
    static_cast<uint16_t>(offsetof(ShellOptions, member)), \
        static_cast<uint8_t>(sizeof(ShellOptions::member)) \
  }

// Key rows map a key to the row's ActionCode: bits 0-8 the canonical key of
// the action, bits 9-14 the key group shifted left by 8, bit 15 "normal key".
constexpr OptionDirective KeyRow(std::string_view name, uint32_t action) {
  return {name, KeySubstitution, kAnyTime, action, kNoLimits, kNoField};
}

constexpr OptionDirective kDirectives[] = {
    // Value directives.
    {"AmPm", Choice, kAnyTime, 2, Words(kAutoYesNo), FIELD(AmPm)},
    {"ANSI", Choice, kAnyTime, 1, Words(kNoYes), FIELD(ANSI)},
    {"AppendToDir", Choice, kAnyTime, 0, Words(kNoYes), FIELD(AppendToDir)},
    {"BatchEcho", Choice, kAnyTime, 1, Words(kNoYes), FIELD(BatchEcho)},
    {"BeepFreq", Unsigned, kAnyTime, 440, Range(0, 20000), FIELD(BeepFreq)},
    {"BeepLength", Unsigned, kAnyTime, 2, Range(0, 54), FIELD(BeepLength)},
    {"CDDWinLeft", Unsigned, kAnyTime, 3, Range(0, 2048), FIELD(CDDWinLeft)},
    {"CDDWinTop", Unsigned, kAnyTime, 3, Range(0, 2048), FIELD(CDDWinTop)},
    {"CDDWinWidth", Unsigned, kAnyTime, 72, Range(0, 2048), FIELD(CDDWinWidth)},
    {"CDDWinHeight", Unsigned, kAnyTime, 16, Range(0, 2048), FIELD(CDDWinHeight)},
    {"ClearKeyMap", ClearKeyMap, kAnyTime, kNoDefault, kNoLimits, kNoField},
    {"ColorDir", Text, kAnyTime, kNoDefault, kNoLimits, FIELD(ColorDir)},
    {"Debug", Unsigned, kAnyTime, 0, kNoLimits, FIELD(Debug)},
    {"DecimalChar", Choice, kAnyTime, 0, Words(kAutoDotComma), FIELD(DecimalChar)},
    // The default lies above the accepted maximum on purpose: a fresh shell
    // allows 512, a directive at most 511.
    {"DescriptionMax", Unsigned, kAnyTime, 512, Range(20, 511), FIELD(DescriptionMax)},
    {"DescriptionName", Text, kAnyTime, kNoDefault, kNoLimits, FIELD(DescriptionName)},
    {"Descriptions", Choice, kAnyTime, 1, Words(kNoYes), FIELD(Descriptions)},
    // The history sizes are fixed once the stores exist. The second row of
    // each name is reached only by the dialog, which asks for a new size that
    // the history store applies itself.
    {"DirHistory", Unsigned, kStartupOnly, 512, Range(256, 32767), FIELD(DirHistory)},
    {"DirHistory", Unsigned, kAnyTime, 512, Range(256, 32767), FIELD(DirHistoryRequested)},
    {"EvalMax", Unsigned, kAnyTime, 8, Range(0, 8), FIELD(EvalMax)},
    {"EvalMin", Unsigned, kAnyTime, 0, Range(0, 8), FIELD(EvalMin)},
    {"FileCompletion", Text, kAnyTime, kNoDefault, kNoLimits, FIELD(FileCompletion)},
    {"FuzzyCD", Unsigned, kAnyTime, 0, Range(0, 3), FIELD(FuzzyCD)},
    {"HistMin", Unsigned, kAnyTime, 0, Range(0, 1024), FIELD(HistMin)},
    {"History", Unsigned, kStartupOnly, 1024, Range(256, 32767), FIELD(History)},
    {"History", Unsigned, kAnyTime, 1024, Range(256, 32767), FIELD(HistoryRequested)},
    {"HistCopy", Choice, kAnyTime, 0, Words(kNoYes), FIELD(HistCopy)},
    {"HistMove", Choice, kAnyTime, 0, Words(kNoYes), FIELD(HistMove)},
    // Log files are created when logging starts, so their directory need not
    // exist yet.
    {"HistLogName", PathName, kAnyTime, kNoDefault, Path(kPathNotChecked), FIELD(HistLogName)},
    {"HistLogOn", Choice, kAnyTime, 0, Words(kNoYes), FIELD(HistLogOn)},
    {"HistWrap", Choice, kAnyTime, 1, Words(kNoYes), FIELD(HistWrap)},
    {"Include", Include, kAnyTime, kNoDefault, kNoLimits, kNoField},
    {"INIQuery", Choice, kAnyTime, 0, Words(kNoYes), FIELD(INIQuery)},
    {"InputColors", Color, kAnyTime, 0, kNoLimits, FIELD(InputColors)},
    {"ListColors", Color, kAnyTime, 0, kNoLimits, FIELD(ListColors)},
    {"LogName", PathName, kAnyTime, kNoDefault, Path(kPathNotChecked), FIELD(LogName)},
    {"LogOn", Choice, kAnyTime, 0, Words(kNoYes), FIELD(LogOn)},
    {"NoClobber", Choice, kAnyTime, 0, Words(kNoYes), FIELD(NoClobber)},
    {"PopupWinHeight", Unsigned, kAnyTime, 12, Range(0, 2048), FIELD(PopupWinHeight)},
    {"PopupWinTop", Unsigned, kAnyTime, 1, Range(0, 2048), FIELD(PopupWinTop)},
    {"ScreenRows", Unsigned, kAnyTime, 0, Range(0, 2048), FIELD(ScreenRows)},
    {"SelectColors", Color, kAnyTime, 0, kNoLimits, FIELD(SelectColors)},
    {"StdColors", Color, kAnyTime, 0, kNoLimits, FIELD(StdColors)},
    {"TabStops", Unsigned, kAnyTime, 8, Range(1, 32), FIELD(TabStops)},
    {"ThousandsChar", Choice, kAnyTime, 0, Words(kAutoDotComma), FIELD(ThousandsChar)},
    {"TreePath", PathName, kAnyTime, kNoDefault, Path(0), FIELD(TreePath)},
    {"SwitchChar", Character, kAnyTime, '/', kNoLimits, FIELD(SwitchChar)},
    {"UpperCase", Choice, kAnyTime, 0, Words(kNoYes), FIELD(UpperCase)},
    {"CommandSep", Character, kAnyTime, '&', kNoLimits, FIELD(CommandSep)},
    {"EscapeChar", Character, kAnyTime, '^', kNoLimits, FIELD(EscapeChar)},
    {"ParameterChar", Character, kAnyTime, '$', kNoLimits, FIELD(ParameterChar)},
    {"HelpBook", Text, kAnyTime, kNoDefault, kNoLimits, FIELD(HelpBook)},
    {"SwapFilePath", PathName, kAnyTime, kNoDefault, Path(kPathNotChecked), FIELD(SwapFilePath)},
    {"CursorIns", Integer, kAnyTime, 15, Range(-1, 100), FIELD(CursorIns)},
    {"CursorOver", Integer, kAnyTime, 100, Range(-1, 100), FIELD(CursorOver)},
    {"EditMode", Choice, kAnyTime, 1, Words(kOverstrikeInsert), FIELD(EditMode)},
    {"Editor", Text, kAnyTime, kNoDefault, kNoLimits, FIELD(Editor)},
    {"IBeamCursor", Choice, kAnyTime, 1, Words(kNoYes), FIELD(IBeamCursor)},
    {"PopupWinLeft", Unsigned, kAnyTime, 20, Range(0, 2048), FIELD(PopupWinLeft)},
    {"PopupWinWidth", Unsigned, kAnyTime, 36, Range(0, 2048), FIELD(PopupWinWidth)},
    {"ScreenBufSize", Unsigned, kAnyTime, 200000, Range(16000, 512000), FIELD(ScreenBufSize)},
    {"ScreenColumns", Unsigned, kAnyTime, 80, Range(40, 256), FIELD(ScreenColumns)},
    {"ScrollLines", Unsigned, kAnyTime, 2, Range(1, 16), FIELD(ScrollLines)},
    {"StatusBarOn", Choice, kAnyTime, 1, Words(kNoYes), FIELD(StatusBarOn)},
    {"SwapScrollKeys", Choice, kAnyTime, 0, Words(kNoYes), FIELD(SwapScrollKeys)},
    {"CVStartPath", PathName, kAnyTime, kNoDefault, Path(0), FIELD(CVStartPath)},
    {"ToolBarOn", Choice, kAnyTime, 1, Words(kNoYes), FIELD(ToolBarOn)},
    {"ExecWait", Choice, kAnyTime, 0, Words(kNoYes), FIELD(ExecWait)},
    {"WindowHeight", Unsigned, kAnyTime, 0, Range(0, 4096), FIELD(WindowHeight)},
    {"WindowState", Choice, kAnyTime, 0, Words(kWindowStates), FIELD(WindowState)},
    {"WindowWidth", Unsigned, kAnyTime, 0, Range(0, 4096), FIELD(WindowWidth)},
    {"WindowX", Unsigned, kAnyTime, 0, Range(0, 2048), FIELD(WindowX)},
    {"WindowY", Unsigned, kAnyTime, 0, Range(0, 2048), FIELD(WindowY)},
    {"DuplicateBugs", Choice, kAnyTime, 0, Words(kNoYes), FIELD(DuplicateBugs)},
    {"LocalAliases", Choice, kAnyTime, 0, Words(kNoYes), FIELD(LocalAliases)},
    {"LocalDirHistory", Choice, kAnyTime, 0, Words(kNoYes), FIELD(LocalDirHistory)},
    {"LocalHistory", Choice, kAnyTime, 0, Words(kNoYes), FIELD(LocalHistory)},
    // Our own directive: the histories saved when the last shell ends and
    // loaded by the next first one. The editor's key directive of the same
    // name takes every value that is not Yes or No.
    {"SaveHistory", Choice, kAnyTime, 1, Words(kNoYes), FIELD(SaveHistory)},
    {"NextINIFile", Text, kAnyTime, kNoDefault, kNoLimits, FIELD(NextINIFile)},
    {"Window", Choice, kAnyTime, 0, Words(kAutoYesNo), FIELD(Window)},

    // Key directives: the ActionCode a key given to the directive acts as.
    KeyRow("AddFile", 0x0544),
    KeyRow("AliasExpand", 0x0206),
    KeyRow("Backspace", 0x0208),
    KeyRow("BeginLine", 0x0347),
    KeyRow("CommandEscape", 0x04FF),
    KeyRow("Del", 0x0353),
    KeyRow("DelHistory", 0x0404),
    KeyRow("DelToBeginning", 0x0377),
    KeyRow("DelToEnd", 0x0375),
    KeyRow("DelWordLeft", 0x020C),
    KeyRow("DelWordRight", 0x0212),
    KeyRow("Down", 0x0350),
    KeyRow("EndHistory", 0x0405),
    KeyRow("EndLine", 0x034F),
    KeyRow("EraseLine", 0x021B),
    KeyRow("ExecLine", 0x020D),
    KeyRow("Help", 0x053B),
    KeyRow("PopupWinBegin", 0x0984),
    KeyRow("PopupWinDel", 0x0804),
    KeyRow("PopupWinEdit", 0x080A),
    KeyRow("PopupWinEnd", 0x0976),
    KeyRow("PopupWinExec", 0x080D),
    KeyRow("Ins", 0x0352),
    KeyRow("Left", 0x034B),
    KeyRow("LFNToggle", 0x0401),
    KeyRow("LineToEnd", 0x040A),
    KeyRow("ListContinue", 0x1043),
    KeyRow("ListExit", 0x101B),
    KeyRow("ListFind", 0x1046),
    KeyRow("ListFindReverse", 0x1006),
    KeyRow("ListHex", 0x1058),
    KeyRow("ListHighBit", 0x1048),
    KeyRow("ListInfo", 0x1049),
    KeyRow("ListNext", 0x104E),
    KeyRow("ListPrevious", 0x100E),
    KeyRow("ListPrint", 0x1050),
    KeyRow("ListWrap", 0x1057),
    KeyRow("NextFile", 0x0543),
    KeyRow("NormalEditKey", 0x8400),
    KeyRow("NormalHWinKey", 0x8800),
    KeyRow("NormalKey", 0x8200),
    KeyRow("NormalListKey", 0x9000),
    KeyRow("NormalPopupKey", 0x8800),
    KeyRow("PopFile", 0x0541),
    KeyRow("PrevFile", 0x0542),
    KeyRow("Right", 0x034D),
    KeyRow("SaveHistory", 0x040B),
    KeyRow("Up", 0x0348),
    KeyRow("WordLeft", 0x0373),
    KeyRow("WordRight", 0x0374),
    KeyRow("DirWinOpen", 0x0540),
    KeyRow("HistWinOpen", 0x0584),
    KeyRow("NextHistory", 0x0591),
    KeyRow("PrevHistory", 0x058D),
    KeyRow("ScrollUp", 0x0548),
    KeyRow("ScrollDown", 0x0550),
    KeyRow("ScrollPgUp", 0x0549),
    KeyRow("ScrollPgDn", 0x0551),
};

#undef FIELD

static_assert(std::size(kDirectives) == 138, "the directive table has 138 rows");

// Each row's target must have the width its kind writes: a mismatch would
// store a number into the wrong bytes of the record.
constexpr bool TargetsFitKinds() {
  for (const OptionDirective& row : kDirectives) {
    switch (row.kind) {
      case Integer:
      case Unsigned:
      case Color:
      case Text:
      case PathName:
        if (row.target.width != 4) return false;
        break;
      case Character:
        if (row.target.width != 1) return false;
        break;
      case Choice:  // WindowState keeps its byte in a 32-bit slot
        if (row.target.width != 1 && row.target.width != 4) return false;
        if (row.limits.words.empty()) return false;
        break;
      case KeySubstitution:
      case ClearKeyMap:
      case Include:
        if (row.target.width != 0) return false;
        break;
    }
  }
  return true;
}
static_assert(TargetsFitKinds(), "a directive row's target does not suit its kind");

// A name may appear twice only as a start-up row followed by its dialog twin
// (LookupDirective must find the start-up row), or as a Yes/No row and a key
// row (ApplyDirective gives a value that is not Yes or No to the key row);
// no other name may be shadowed by an earlier row.
constexpr bool NamesAreUniqueExceptDialogTwins() {
  constexpr size_t count = std::size(kDirectives);
  for (size_t i = 0; i < count; ++i) {
    for (size_t j = i + 1; j < count; ++j) {
      if (!EqualsNoCase(kDirectives[i].name, kDirectives[j].name)) continue;
      if (kDirectives[i].kind == Choice && kDirectives[j].kind == KeySubstitution) continue;
      if (j != i + 1 || !kDirectives[i].startupOnly || kDirectives[j].startupOnly) return false;
    }
  }
  return true;
}
static_assert(NamesAreUniqueExceptDialogTwins(), "a directive name is shadowed");

// ---- Messages -----------------------------------------------------------

// The callers add the context (file and line, or the OPTION text).
constexpr std::string_view kInvalidItemName = "Invalid item name";
constexpr std::string_view kInvalidNumericValue = "Invalid numeric value for";
constexpr std::string_view kInvalidCharacterValue = "Invalid character value for";
constexpr std::string_view kInvalidChoiceValue = "Invalid choice value for";
constexpr std::string_view kInvalidColor = "Invalid color for";
constexpr std::string_view kInvalidKeySubstitution = "Invalid key substitution for";
constexpr std::string_view kKeyTableFull = "Keystroke substitution table full";
constexpr std::string_view kStringAreaOverflow = "String area overflow";
constexpr std::string_view kInvalidPath = "Invalid path or file name for";

int Refuse(std::string& message, std::string_view text) {
  message.assign(text);
  return 1;
}

// ---- Sections -----------------------------------------------------------

// Section i of this list gives -(128 >> i), so a caller can tell sections
// apart by one bit.
constexpr std::string_view kSectionNames[] = {"Corvane"};
constexpr int kFirstSectionBit = 128;

int SectionResult(std::string_view name) {
  for (size_t i = 0; i < std::size(kSectionNames); ++i) {
    if (EqualsNoCase(kSectionNames[i], name)) return -(kFirstSectionBit >> i);
  }
  return kDirectiveOtherSection;
}

// ---- Values -------------------------------------------------------------

// Linux allows this much in a path.
constexpr size_t kPathLimit = 4095;

// A wildcard never names a directory here, whatever the file system holds.
bool IsExistingDirectory(const std::string& path) {
  if (path.find_first_of("*?") != std::string::npos) return false;
  return platform::IsDirectory(path);
}

// The value after the name: quoted text, or text up to a terminator of the
// row's kind (Text keeps blanks and ';', Color keeps blanks).
std::string_view ReadValue(std::string_view line, size_t from, std::string_view terminators) {
  size_t start = line.find_first_not_of(" =\t", std::min(from, line.size()));
  if (start == std::string_view::npos) return {};
  if (line[start] == '"') {
    size_t close = line.find('"', start + 1);
    if (close != std::string_view::npos) return line.substr(start + 1, close - start - 1);
  }
  size_t end = line.find_first_of(terminators, start);
  if (end == std::string_view::npos) end = line.size();
  return line.substr(start, end - start);
}

std::string_view TerminatorsFor(OptionKind kind) {
  switch (kind) {
    case Text:
    case Include: return "\t";
    case Color: return ";";
    default: return " \t;";
  }
}

// A decimal number as the number directives read it: only digits and '-'
// may appear; the number is an optional '-' and the digits after it, as a C
// library conversion reads it (so "1-2" reads as 1). Unsigned rows take a
// negative number modulo 2^32; huge numbers saturate, so they fail any limit.
bool ReadNumber(std::string_view value, bool isSigned, int64_t& number) {
  for (char c : value) {
    if (!IsAsciiDigit(c) && c != '-') return false;
  }
  constexpr int64_t kSaturation = int64_t{1} << 40;
  size_t i = 0;
  bool negative = value[0] == '-';
  if (negative) i = 1;
  int64_t magnitude = 0;
  for (; i < value.size() && IsAsciiDigit(value[i]); ++i) {
    magnitude = std::min(magnitude * 10 + (value[i] - '0'), kSaturation);
  }
  constexpr int64_t kWord = int64_t{1} << 32;
  if (isSigned) {
    number =
        std::clamp<int64_t>(negative ? -magnitude : magnitude, std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<int32_t>::max());
  } else if (magnitude >= kWord) {
    number = kWord - 1;
  } else {
    number = (negative && magnitude != 0) ? kWord - magnitude : magnitude;
  }
  return true;
}

// Maps a key for the row's group: the first pair of that key in the same
// group combination gets the new action; otherwise a pair is added. A key
// thus carries at most one mapping per group combination.
int MapKey(ShellOptions& record, uint32_t key, uint32_t action, std::string& message) {
  constexpr uint32_t kGroupBits = 0x7E00;
  uint32_t count = std::min(record.KeyTableCount, kKeyTableCapacity);
  for (uint32_t i = 0; i < count; ++i) {
    if (record.Keys[i] == key && (record.Actions[i] & kGroupBits) == (action & kGroupBits)) {
      record.Actions[i] = action;
      return 0;
    }
  }
  if (count >= std::min(record.KeyTableCapacity, kKeyTableCapacity)) {
    return Refuse(message, kKeyTableFull);
  }
  record.Keys[count] = key;
  record.Actions[count] = action;
  record.KeyTableCount = count + 1;
  return 0;
}

int ApplyValue(const OptionDirective& row, std::string_view value, ShellOptions& record,
               std::string& message) {
  switch (row.kind) {
    case Character: {
      if (value.size() == 1) {
        StoreOptionField(record, row.target, static_cast<unsigned char>(value[0]));
        return 0;
      }
      int32_t key = ParseKeyName(value);
      if (key < 0) return Refuse(message, kInvalidCharacterValue);
      StoreOptionField(record, row.target, static_cast<uint32_t>(key) & 0xFF);
      return 0;
    }
    case Integer:
    case Unsigned: {
      int64_t number = 0;
      if (!ReadNumber(value, row.kind == Integer, number)) {
        return Refuse(message, kInvalidNumericValue);
      }
      const OptionLimits& limits = row.limits;
      if (limits.min <= limits.max && (number < limits.min || number > limits.max)) {
        return Refuse(message, kInvalidNumericValue);
      }
      StoreOptionField(record, row.target, static_cast<uint32_t>(number));
      return 0;
    }
    case Choice: {
      for (size_t i = 0; i < row.limits.words.size(); ++i) {
        if (EqualsNoCase(row.limits.words[i], value)) {
          StoreOptionField(record, row.target, static_cast<uint32_t>(i));
          return 0;
        }
      }
      return Refuse(message, kInvalidChoiceValue);
    }
    case Color: {
      ParsedColor color = ParseColor(value);
      if (color.foreground < 0 || color.background < 0 || color.foreground == color.background) {
        return Refuse(message, kInvalidColor);
      }
      StoreOptionField(record, row.target,
                       static_cast<uint32_t>(color.background * 16 + color.foreground));
      return 0;
    }
    case KeySubstitution: {
      int32_t key = ParseKeyName(value);
      if (key < 0) return Refuse(message, kInvalidKeySubstitution);
      return MapKey(record, static_cast<uint32_t>(key), row.defaultValue, message);
    }
    case Text:
    case PathName: {
      if (row.kind == PathName) {
        value = value.substr(0, std::min(value.size(), kPathLimit));
        if (!(row.limits.pathFlags & kPathNotChecked) && !IsExistingDirectory(std::string(value))) {
          return Refuse(message, kInvalidPath);
        }
      }
      OptionString field = static_cast<OptionString>(LoadOptionField(record, row.target));
      if (ReplaceOptionString(record, field, value) != 0) {
        return Refuse(message, kStringAreaOverflow);
      }
      StoreOptionField(record, row.target, static_cast<uint32_t>(field));
      return 0;
    }
    case ClearKeyMap:
    case Include: break;  // handled before a value is read
  }
  return 0;
}

}  // namespace

std::span<const OptionDirective> Directives() { return kDirectives; }

int DirectiveCount() { return static_cast<int>(std::size(kDirectives)); }

int LookupDirective(std::string_view name) {
  for (int i = 0; i < DirectiveCount(); ++i) {
    if (EqualsNoCase(kDirectives[i].name, name)) return i;
  }
  return -1;
}

int ApplyDirective(std::string& line, ShellOptions& record, bool skipping, bool commandMode,
                   std::string& message) {
  message.clear();
  std::string_view text = line;
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) start = text.size();

  // Section headers are reported even while skipping: they end the skip.
  if (start < text.size() && text[start] == '[') {
    size_t nameEnd = text.find_first_of(" \t]", start + 1);
    if (nameEnd == std::string_view::npos) nameEnd = text.size();
    return SectionResult(text.substr(start + 1, nameEnd - start - 1));
  }
  if (skipping) return 0;

  size_t nameEnd = text.find_first_of(" ;=\t", start);
  if (nameEnd == std::string_view::npos) nameEnd = text.size();
  std::string_view name = text.substr(start, nameEnd - start);
  if (name.empty()) return 0;  // blank line or comment

  int index = LookupDirective(name);
  if (index < 0) return Refuse(message, kInvalidItemName);
  const OptionDirective& row = kDirectives[index];
  if (row.startupOnly && commandMode) return Refuse(message, kInvalidItemName);

  if (row.kind == ClearKeyMap) {
    record.KeyTableCount = 0;  // the built-in pairs go too
    return 0;
  }

  // The value starts after the character that ended the name, whatever it was.
  std::string_view value = ReadValue(text, nameEnd + 1, TerminatorsFor(row.kind));
  if (value.empty()) return 0;
  if (row.kind == Choice &&
      std::none_of(row.limits.words.begin(), row.limits.words.end(),
                   [&](std::string_view word) { return EqualsNoCase(word, value); })) {
    // A name that is both a Yes/No option and a key directive: a key.
    for (int other = index + 1; other < DirectiveCount(); ++other) {
      const OptionDirective& key = kDirectives[other];
      if (key.kind == KeySubstitution && EqualsNoCase(key.name, name))
        return ApplyValue(key, ReadValue(text, nameEnd + 1, TerminatorsFor(key.kind)), record,
                          message);
    }
  }

  if (row.kind == Include) {
    std::string fileName(value);  // value points into line
    line = std::move(fileName);
    return kDirectiveInclude;
  }
  return ApplyValue(row, value, record, message);
}

}  // namespace crvn
