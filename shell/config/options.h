#pragma once
// The option record and the directive table.
//
// Every setting of the shell lives in one ShellOptions record, reached through
// gOptions. It is filled with defaults (SetOptionDefaults) or inherited from the
// parent shell's configuration block (ReadConfigBlock), then changed by
// directives of the form name=value: lines of the INI file, //name=value
// start-up arguments, OPTION //name=value, and the configuration dialog. All of
// them go through ApplyDirective, which walks the one directive table; nothing
// else in the shell knows option names. SETDOS sets a few fields directly.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/base/settings.h"

namespace crvn {

constexpr uint32_t kOptionStringAreaSize = 1536;
constexpr uint32_t kKeyTableCapacity = 64;
constexpr uint32_t kRecordVersion = 119;
constexpr uint32_t kRecordMagic = 19924;

// A string option holds an offset into the string area, or -1 when unset.
using OptionString = int32_t;

// The record. Its bytes are the configuration block a shell hands to the
// shells it starts, so its layout is that block's format, which
// kRecordVersion and kRecordMagic identify. The string area and the key
// table are fixed blocks inside the record (never freed), so a copy of the
// record is a complete configuration.
struct ShellOptions {
  uint32_t StringAreaSize = kOptionStringAreaSize;
  uint32_t StringAreaUsed = 0;
  uint32_t KeyTableCapacity = kKeyTableCapacity;
  uint32_t KeyTableCount = 0;
  OptionString DescriptionName = -1;
  OptionString ColorDir = -1;
  OptionString FileCompletion = -1;
  OptionString CVStartPath = -1;
  OptionString HistLogName = -1;
  OptionString LogName = -1;
  uint32_t AliasListSize = 0;
  OptionString TreePath = -1;
  uint32_t BeepLength = 0;
  uint32_t BeepFreq = 0;
  uint32_t CDDWinHeight = 0, CDDWinLeft = 0, CDDWinTop = 0, CDDWinWidth = 0;
  int32_t CursorIns = 0, CursorOver = 0;
  uint32_t DescriptionMax = 0;
  uint32_t DirHistory = 0;
  uint32_t DirHistoryRequested = 0;
  uint32_t EnvironmentSize = 0;
  uint32_t EvalMax = 0, EvalMin = 0;
  uint32_t FuzzyCD = 0;
  uint32_t HistMin = 0;
  uint32_t History = 0;
  uint32_t HistoryRequested = 0;
  uint32_t InputColors = 0;
  uint32_t ListColors = 0;
  uint32_t PopupWinHeight = 0, PopupWinLeft = 0, PopupWinTop = 0, PopupWinWidth = 0;
  uint32_t SelectColors = 0;
  uint32_t StdColors = 0;
  uint32_t TabStops = 0;
  uint32_t Debug = 0;
  uint32_t ShellNumber = 0;
  uint8_t AppendToDir = 0;
  uint8_t BatchEcho = 0;
  uint8_t DecimalChar = 0;
  uint8_t Descriptions = 0;
  uint8_t EditMode = 0;
  uint8_t HistCopy = 0;
  uint8_t HistMove = 0;
  uint8_t HistWrap = 0;
  uint8_t INIQuery = 0;
  uint8_t NoClobber = 0;
  uint8_t ThousandsChar = 0;
  uint8_t AmPm = 0;
  uint8_t UpperCase = 0;
  uint8_t CommandSep = 0;
  uint8_t EscapeChar = 0;
  uint8_t ParameterChar = 0;
  uint8_t BootDrive = 0;
  uint8_t ExpansionOff = 0;
  uint8_t LogOn = 0;
  uint8_t HistLogOn = 0;
  uint8_t SingleStep = 0;
  uint8_t SwitchChar = 0;
  OptionString Editor = -1;
  uint32_t ScreenBufSize = 0;
  uint32_t ScrollLines = 0;
  uint32_t ScreenColumns = 0;
  uint8_t IBeamCursor = 0;
  uint8_t StatusBarOn = 0;
  uint8_t SwapScrollKeys = 0;
  uint8_t ToolBarOn = 0;
  uint32_t WindowHeight = 0;
  uint32_t WindowState = 0;  // a u8 value in a 32-bit slot
  uint32_t WindowWidth = 0, WindowX = 0, WindowY = 0;
  uint8_t ExecWait = 0;
  OptionString NextINIFile = -1;
  uint8_t DuplicateBugs = 0;
  uint8_t LocalAliases = 0, LocalDirHistory = 0, LocalHistory = 0;
  uint8_t SaveHistory = 0;  // the histories are kept in files across restarts
  uint8_t ANSI = 0;
  OptionString HelpBook = -1;
  OptionString SwapFilePath = -1;
  uint32_t ScreenRows = 0;
  uint8_t Window = 0;  // 0 Auto, 1 Yes, 2 No: whether the shell opens its window
  uint32_t RecordVersion = kRecordVersion;
  uint32_t RecordMagic = kRecordMagic;

  // The string area: NUL-terminated values back to back.
  char StringArea[kOptionStringAreaSize] = {};
  // The key substitution table: KeyTableCount keys and as many actions.
  uint32_t Keys[kKeyTableCapacity] = {};
  uint32_t Actions[kKeyTableCapacity] = {};

  // The value of a string option, or "" when it is unset.
  std::string_view Text(OptionString field) const;
};

// The live record of this shell.
extern ShellOptions* gOptions;

enum class OptionKind : uint8_t {
  Character = 1,
  Integer = 2,
  Unsigned = 3,
  Choice = 4,
  Color = 5,
  KeySubstitution = 6,
  Text = 7,
  PathName = 8,
  ClearKeyMap = 9,
  Include = 10,
};

// PathName limit flag: do not check that the path exists.
constexpr uint32_t kPathNotChecked = 0x4000;

// One row of the directive table. The rows are plain data: the parser, the
// default filling, the configuration dialog and the INI writer all walk the
// same table, so a new option is one new row.
struct OptionField {
  uint16_t offset = 0;  // offset of the target field in ShellOptions
  uint8_t width = 0;    // its size in bytes; 0: the row has no target
};

struct OptionLimits {
  int64_t min = 0;  // Integer and Unsigned rows; min > max: no limits
  int64_t max = -1;
  std::span<const std::string_view> words = {};  // Choice rows: word i stores i
  uint32_t pathFlags = 0;                        // PathName rows: kPathNotChecked
};

struct OptionDirective {
  std::string_view name;
  OptionKind kind;
  bool startupOnly;       // refused in command mode (OPTION)
  uint32_t defaultValue;  // key rows: the ActionCode a key is mapped to
  OptionLimits limits;
  OptionField target;
};

// The whole table, value directives first, then key directives.
std::span<const OptionDirective> Directives();

// Reads or writes a row's target field at its own width (1 or 4 bytes).
uint32_t LoadOptionField(const ShellOptions& record, OptionField field);
void StoreOptionField(ShellOptions& record, OptionField field, uint32_t value);

// Key groups (bits of an ActionCode shifted right by 8).
enum KeyGroup : uint32_t {
  kGroupGeneral = 0x02,
  kGroupEdit = 0x04,
  kGroupPopup = 0x08,
  kGroupList = 0x10,
};

// Results of ApplyDirective besides 0 (applied or nothing to do) and 1
// (refused, with a message).
constexpr int kDirectiveInclude = -1;
constexpr int kDirectiveKnownSection = -128;  // [Corvane]
constexpr int kDirectiveOtherSection = -256;

// A fresh record: string area empty, the five built-in key pairs, every
// directive's default, version and magic, BootDrive. The record's own
// ShellNumber is kept: it says which shell this is, not how it is set up.
void InitOptions(ShellOptions& record);
void SetOptionDefaults(ShellOptions& record);

// Applies one directive line. `line` is the line (it may be changed: for an
// Include directive it is replaced by the file name to read). On refusal
// returns 1 and sets `message` to the message that says why.
int ApplyDirective(std::string& line, ShellOptions& record, bool skipping, bool commandMode,
                   std::string& message);

// Index of the first directive row of that name (ASCII case ignored), or -1.
int LookupDirective(std::string_view name);
int DirectiveCount();

// 0, or 1 when the text does not fit in the string area.
int ReplaceOptionString(ShellOptions& record, OptionString& field, std::string_view text);

// Key names: a KeyCode, or -1 when the name is refused.
int32_t ParseKeyName(std::string_view text);

// The name of the description file of every directory: SETDOS /D's name, else
// the DescriptionName option, else DESCRIPT.ION. "EA" (any case) keeps the
// descriptions in each entry's .SUBJECT extended attribute instead.
std::string_view DescriptionFileInUse();
// The key as a reader of `groupBits` handles it under the key substitution
// table (the table the key directives fill; the line editor and the popup
// lists read keys through it).
uint32_t TranslateKey(const ShellOptions& record, uint32_t key, uint32_t groupBits);

// The configuration block a shell hands to the shells it starts: the record
// up to RecordMagic, then StringAreaUsed bytes of the string area, then
// KeyTableCount keys and KeyTableCount actions.
std::vector<uint8_t> WriteConfigBlock(const ShellOptions& record);
// Takes a parent's block when it passes the inheritance checks; keeps the
// record's own ShellNumber. Returns false (record untouched) otherwise.
bool ReadConfigBlock(std::span<const uint8_t> block, ShellOptions& record);
// Size of the record part of a block; a block must be larger than this.
size_t ConfigRecordSize();
// Size of every block WriteConfigBlock makes: the record part plus room for a
// full string area and a full key table (the size of the shared segment).
size_t ConfigBlockSize();

}  // namespace crvn
