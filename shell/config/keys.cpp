// Key names and the key substitution table.
//
// A KeyCode below 256 is a character; 256 plus a PC scan code (set 1, with
// the BIOS extended codes) is an extended key. Key names are how users write
// KeyCodes in key directives, Character options and key-taking commands;
// TranslateKey is how the line readers apply the user's remapping.

#include <algorithm>
#include <array>

#include "shell/base/ascii.h"
#include "shell/config/options.h"

namespace crvn {
namespace {

constexpr int32_t kExtended = 256;
constexpr int32_t kInvalid = -1;
// Only this many characters of a key name are read; longer names are cut.
constexpr size_t kKeyNameLimit = 10;

enum Modifier : uint8_t { kPlain, kAlt, kCtrl, kShift };

struct ModifierWord {
  std::string_view word;
  Modifier modifier;
};

// "@" stands for "no modifier"; a first token beginning with "@" is read as
// a scan code before this table is consulted.
constexpr ModifierWord kModifierWords[] = {
    {"@", kPlain},
    {"Alt", kAlt},
    {"Ctrl", kCtrl},
    {"Shift", kShift},
};

// The key-word table. Codes are KeyCodes; -1 marks a combination that has
// no key of its own (the reader could never deliver it).
struct KeyWord {
  std::string_view word;
  int32_t plain;
  int32_t ctrl;
  int32_t alt = kInvalid;
  int32_t shift = kInvalid;
};

constexpr KeyWord kKeyWords[] = {
    {"Esc", 27, 0},     {"Bksp", 8, 127, 270}, {"Tab", 9, 404, kInvalid, 271},
    {"Enter", 13, 10},  {"Up", 328, 397},      {"Down", 336, 401},
    {"Left", 331, 371}, {"Right", 333, 372},   {"PgUp", 329, 388},
    {"PgDn", 337, 374}, {"Home", 327, 375},    {"End", 335, 373},
    {"Ins", 338, 402},  {"Del", 339, 403},
};

// Scan codes of the letter keys A to Z (the keyboard's rows, not the alphabet).
constexpr std::array<uint8_t, 26> kLetterScanCodes = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// The BIOS gives Alt with a digit its own codes: Alt-1 0x78 ... Alt-9 0x80,
// Alt-0 0x81 (the top row reads 1 to 0).
constexpr int32_t AltDigitScanCode(char digit) {
  return digit == '0' ? 0x81 : 0x77 + (digit - '0');
}

// Function keys: F1 to F10 and F11, F12 have separate scan code runs per
// modifier.
struct FunctionKeyBase {
  uint8_t f1to10;
  uint8_t f11to12;
};
constexpr FunctionKeyBase kFunctionKeyBases[] = {
    /* kPlain */ {0x3B, 0x7B},
    /* kAlt */ {0x68, 0x81},
    /* kCtrl */ {0x5E, 0x7F},
    /* kShift */ {0x54, 0x7D},
};

struct Token {
  std::string_view text;
  size_t end;  // index of the character that ended the token
};

// A token starts after blanks, '-' and tabs and runs to '^', blank, '-', ';'
// or tab.
Token NextToken(std::string_view text, size_t from) {
  size_t start = text.find_first_not_of(" -\t", from);
  if (start == std::string_view::npos) return {{}, text.size()};
  size_t end = text.find_first_of("^ -;\t", start);
  if (end == std::string_view::npos) end = text.size();
  return {text.substr(start, end - start), end};
}

// The decimal number at the start of `digits` (reading stops at the first
// non-digit; none reads as 0). Ten digits can exceed 32 bits, so the value
// is capped far above every key code.
int32_t LeadingDecimal(std::string_view digits) {
  int64_t value = 0;
  for (char c : digits) {
    if (!IsAsciiDigit(c)) break;
    value = value * 10 + (c - '0');
    if (value > 0x3FFFFFFF) value = 0x3FFFFFFF;
  }
  return static_cast<int32_t>(value);
}

int32_t SingleCharacterKey(char key, Modifier modifier) {
  char c = AsciiUpper(key);
  if (c >= 'A' && c <= 'Z') {
    switch (modifier) {
      case kPlain: return static_cast<unsigned char>(c);
      case kCtrl: return c - 64;
      case kAlt: return kExtended + kLetterScanCodes[c - 'A'];
      case kShift: return kInvalid;
    }
  }
  if (IsAsciiDigit(c)) {
    if (modifier == kAlt) return kExtended + AltDigitScanCode(c);
    if (modifier == kCtrl || modifier == kShift) return kInvalid;
  }
  return static_cast<unsigned char>(c);
}

int32_t FunctionKey(std::string_view number, Modifier modifier) {
  if (number.empty()) return kInvalid;
  for (char c : number) {
    if (!IsAsciiDigit(c)) return kInvalid;
  }
  int32_t n = LeadingDecimal(number);
  if (n < 1 || n > 12) return kInvalid;
  const FunctionKeyBase& base = kFunctionKeyBases[modifier];
  return kExtended + (n <= 10 ? base.f1to10 : base.f11to12) + n - 1;
}

int32_t WordKey(std::string_view word, Modifier modifier) {
  for (const KeyWord& row : kKeyWords) {
    if (!EqualsNoCase(row.word, word)) continue;
    switch (modifier) {
      case kPlain: return row.plain;
      case kCtrl: return row.ctrl;
      case kAlt: return row.alt;
      case kShift: return row.shift;
    }
  }
  return kInvalid;
}

}  // namespace

int32_t ParseKeyName(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kKeyNameLimit));
  Token first = NextToken(text, 0);
  if (first.text.empty()) return kInvalid;
  if (first.text[0] == '@') return kExtended + LeadingDecimal(first.text.substr(1));
  if (IsAsciiDigit(first.text[0])) return LeadingDecimal(first.text);

  Modifier modifier = kPlain;
  std::string_view key = first.text;
  bool dashFollows = first.end < text.size() && text[first.end] == '-';
  if (first.text.size() > 1 || dashFollows) {
    const ModifierWord* found = nullptr;
    for (const ModifierWord& row : kModifierWords) {
      if (EqualsNoCase(row.word, first.text)) found = &row;
    }
    if (found != nullptr) {
      modifier = found->modifier;
      Token next = NextToken(text, std::min(first.end + 1, text.size()));
      if (next.text.empty()) return kInvalid;
      key = next.text;
    } else if (first.text.size() == 1) {
      return kInvalid;
    }
  }

  if (key.size() == 1) return SingleCharacterKey(key[0], modifier);
  if (key[0] == 'F' || key[0] == 'f') return FunctionKey(key.substr(1), modifier);
  return WordKey(key, modifier);
}

uint32_t TranslateKey(const ShellOptions& record, uint32_t key, uint32_t groupBits) {
  // Letters are mapped by their upper-case form, as key names give them.
  uint32_t lookup = (key >= 'a' && key <= 'z') ? key - 32 : key;
  uint32_t count = std::min(record.KeyTableCount, kKeyTableCapacity);
  for (uint32_t i = 0; i < count; ++i) {
    if (record.Keys[i] != lookup) continue;
    uint32_t action = record.Actions[i];
    if (((action >> 8) & groupBits) == 0) continue;  // mapped for another reader
    if (action & 0x8000) return key | 0x8000;        // a normal key in this group
    return action & 0x1FF;                           // the canonical key of the action
  }
  return key;
}

}  // namespace crvn
