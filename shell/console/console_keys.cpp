#include "shell/console/console_keys.h"

#include <string>

#include "platform/clock.h"
#include "platform/process.h"
#include "shell/base/frontend.h"
#include "shell/base/output.h"
#include "shell/config/options.h"
#include "shell/console/key_codes.h"
#include "shell/console/keys.h"
#include "shell/console/screen.h"

namespace crvn {

namespace {

constexpr char kEsc = '\x1b';
constexpr int kNoKey = -1;
constexpr int kEscapeKey = 27;
constexpr int kBackspaceKey = 8;
constexpr int kEnterKey = 13;
constexpr int kCtrlEnterKey = 10;
constexpr int kCtrlBackspaceKey = 127;
// The window's codes of the keys whose scan codes have no row in the scan
// table (as the key names give them).
constexpr int kBackTabKey = 256 + 0x0F;
constexpr int kCtrlBackTabKey = 256 + 0x44;
constexpr int kCtrlTabKey = 256 + 0x94;
constexpr int kAltBackspaceKey = 256 + 0x0E;
const int kReplacementKey = CharacterKey(U'\uFFFD');

constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

// ---- Modifiers ---------------------------------------------------------------

struct Modifiers {
  bool shift = false, alt = false, ctrl = false;
};

// xterm's modifier parameter: 1 + Shift 1, Alt 2, Ctrl 4, Meta 8 (Meta is
// taken for Alt, and so are the higher bits some terminals add; the lock
// keys' bits 64 and 128 are ignored). 0 (missing) and 1 are no modifier.
Modifiers ModifiersOf(int parameter) {
  Modifiers m;
  if (parameter <= 1) return m;
  const int bits = parameter - 1;
  m.shift = bits & 1;
  m.alt = bits & (2 | 8 | 16 | 32);
  m.ctrl = bits & 4;
  return m;
}

int KeyWith(VirtualKey key, Modifiers m) {
  WindowKeystroke keystroke;
  keystroke.key = key;
  keystroke.shift = m.shift;
  keystroke.alt = m.alt;
  keystroke.ctrl = m.ctrl;
  const int code = ExtendedKeyCode(keystroke);
  return code ? code : kNoKey;
}

VirtualKey FunctionKey(int number) {
  return static_cast<VirtualKey>(static_cast<int>(VirtualKey::F1) + number - 1);
}

bool IsAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigitCode(int c) { return c >= '0' && c <= '9'; }

// Alt with a letter or a digit, as the key names name it (Alt-X).
int AltKey(int c) {
  char name[] = "Alt-?";
  name[4] = static_cast<char>(c);
  return ParseKeyName(name);
}

// A character key (by its code point) with modifiers, as the ESC [ ... u and
// ESC [ 27 ; m ; c ~ forms name keys.
int ModifiedCharacter(int code, Modifiers m) {
  switch (code) {
    case 13: return m.ctrl ? kCtrlEnterKey : kEnterKey;
    case 9: return m.ctrl ? kCtrlTabKey : m.shift ? kBackTabKey : 9;
    case 27: return kEscapeKey;
    case 8:
    case 127: return m.alt ? kAltBackspaceKey : m.ctrl ? kCtrlBackspaceKey : kBackspaceKey;
    default: break;
  }
  if (code < 0x20 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kNoKey;
  if (IsAsciiLetter(code)) {
    if (m.ctrl) return code & 0x1F;
    if (m.alt) return AltKey(code);
    return m.shift ? (code & ~0x20) : code;
  }
  if (IsAsciiDigitCode(code) && m.alt) return AltKey(code);
  return CharacterKey(static_cast<char32_t>(code));
}

// ---- Parameters --------------------------------------------------------------

// The numbers of a sequence's parameter bytes ("1;5", "27;5;13"; a missing
// one reads 0, sub-parameters after ':' are ignored).
struct Parameters {
  int values[4] = {0, 0, 0, 0};
  int count = 0;
  bool unusual = false;  // a private marker or an intermediate byte: no key of ours
};

Parameters ReadParameters(std::string_view text) {
  Parameters p;
  if (text.empty()) return p;
  p.count = 1;
  bool sub = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (sub || p.count > 4) continue;
      int& value = p.values[p.count - 1];
      value = std::min(value * 10 + (c - '0'), 100000);
    } else if (c == ';') {
      ++p.count;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else {
      p.unusual = true;
    }
  }
  if (p.count > 4) p.unusual = true;
  return p;
}

// ---- Sequences -----------------------------------------------------------------

// Sequences ending in a letter: ESC [ A, ESC O A, ESC [ 1 ; 5 A (Ctrl+Up).
struct FinalKey {
  char final;
  VirtualKey key;
};
constexpr FinalKey kFinalKeys[] = {
    {'A', VirtualKey::Up},   {'B', VirtualKey::Down}, {'C', VirtualKey::Right},
    {'D', VirtualKey::Left}, {'H', VirtualKey::Home}, {'F', VirtualKey::End},
    {'P', VirtualKey::F1},   {'Q', VirtualKey::F2},   {'R', VirtualKey::F3},
    {'S', VirtualKey::F4},
};

// Sequences ending in '~' (and rxvt's '$', '^', '@'): ESC [ 5 ~ (PgUp),
// ESC [ 5 ; 5 ~ (Ctrl+PgUp). The Linux console and rxvt send Shift+F1 to
// F10 as F11 to F20: 25 ~ to 34 ~ are Shift+F3 to Shift+F10.
struct NumberKey {
  int number;
  VirtualKey key;
  bool shift = false;
};
constexpr NumberKey kTildeKeys[] = {
    {1, VirtualKey::Home},       {2, VirtualKey::Insert},    {3, VirtualKey::Delete},
    {4, VirtualKey::End},        {5, VirtualKey::PageUp},    {6, VirtualKey::PageDown},
    {7, VirtualKey::Home},       {8, VirtualKey::End},       {11, VirtualKey::F1},
    {12, VirtualKey::F2},        {13, VirtualKey::F3},       {14, VirtualKey::F4},
    {15, VirtualKey::F5},        {17, VirtualKey::F6},       {18, VirtualKey::F7},
    {19, VirtualKey::F8},        {20, VirtualKey::F9},       {21, VirtualKey::F10},
    {23, VirtualKey::F11},       {24, VirtualKey::F12},      {25, VirtualKey::F3, true},
    {26, VirtualKey::F4, true},  {28, VirtualKey::F5, true}, {29, VirtualKey::F6, true},
    {31, VirtualKey::F7, true},  {32, VirtualKey::F8, true}, {33, VirtualKey::F9, true},
    {34, VirtualKey::F10, true},
};

Modifiers WithAlt(Modifiers m, bool alt) {
  m.alt = m.alt || alt;
  return m;
}

int NumberSequenceKey(const Parameters& p, Modifiers m) {
  const int number = p.values[0];
  if (number == 27) return ModifiedCharacter(p.values[2], WithAlt(ModifiersOf(p.values[1]), m.alt));
  for (const NumberKey& row : kTildeKeys) {
    if (row.number != number) continue;
    Modifiers given = ModifiersOf(p.values[1]);
    given.shift = given.shift || m.shift || row.shift;
    given.ctrl = given.ctrl || m.ctrl;
    given.alt = given.alt || m.alt;
    return KeyWith(row.key, given);
  }
  return kNoKey;  // 200 and 201 (paste marks without a paste) among them
}

// The key of ESC [ parameters final (`alt`: an ESC came before it).
int CsiKey(char final, const Parameters& p, bool alt) {
  if (p.unusual) return kNoKey;
  switch (final) {
    case '~': return NumberSequenceKey(p, WithAlt({}, alt));
    case '$': return NumberSequenceKey(p, {true, alt, false});
    case '^': return NumberSequenceKey(p, {false, alt, true});
    case '@': return NumberSequenceKey(p, {true, alt, true});
    case 'u': return ModifiedCharacter(p.values[0], WithAlt(ModifiersOf(p.values[1]), alt));
    case 'Z': return ModifiersOf(p.values[1]).ctrl ? kCtrlBackTabKey : kBackTabKey;
    case 'a': return KeyWith(VirtualKey::Up, {true, alt, false});  // rxvt's Shift+arrows
    case 'b': return KeyWith(VirtualKey::Down, {true, alt, false});
    case 'c': return KeyWith(VirtualKey::Right, {true, alt, false});
    case 'd': return KeyWith(VirtualKey::Left, {true, alt, false});
    default: break;
  }
  for (const FinalKey& row : kFinalKeys) {
    if (row.final != final) continue;
    // A first parameter other than 1 makes a report (the cursor's place
    // ends in R), not a key.
    if (p.values[0] > 1 || p.count > 2) return kNoKey;
    return KeyWith(row.key, WithAlt(ModifiersOf(p.values[1]), alt));
  }
  return kNoKey;
}

// The keypad in application mode: ESC O j to y, ESC O X, ESC O M.
constexpr std::string_view kKeypadCharacters = "*+,-./0123456789";

int Ss3Key(char final, const Parameters& p, bool alt) {
  if (p.unusual) return kNoKey;
  // Some terminals give the modifier alone (ESC O 5 A), others after a 1.
  const Modifiers m = WithAlt(ModifiersOf(p.count >= 2 ? p.values[1] : p.values[0]), alt);
  if (final >= 'j' && final <= 'y') return kKeypadCharacters[static_cast<size_t>(final - 'j')];
  switch (final) {
    case 'M': return kEnterKey;
    case 'X': return '=';
    case 'I': return 9;
    case 'a': return KeyWith(VirtualKey::Up, {false, alt, true});  // rxvt's Ctrl+arrows
    case 'b': return KeyWith(VirtualKey::Down, {false, alt, true});
    case 'c': return KeyWith(VirtualKey::Right, {false, alt, true});
    case 'd': return KeyWith(VirtualKey::Left, {false, alt, true});
    default: break;
  }
  for (const FinalKey& row : kFinalKeys)
    if (row.final == final) return KeyWith(row.key, m);
  return kNoKey;
}

int Incomplete(size_t& used) {
  used = 0;
  return kKeyIncomplete;
}

bool IsParameterByte(char c) { return c >= 0x20 && c <= 0x3F; }

// ESC [ ...: `bytes` starts with ESC [.
int DecodeCsi(std::string_view bytes, bool complete, size_t& used, bool alt) {
  if (bytes.size() > 2 && bytes[2] == '[') {
    // The Linux console's F1 to F5: ESC [ [ A to E.
    if (bytes.size() < 4) {
      if (!complete) return Incomplete(used);
      used = bytes.size();
      return kNoKey;
    }
    used = 4;
    const char f = bytes[3];
    return f >= 'A' && f <= 'E' ? KeyWith(FunctionKey(f - 'A' + 1), WithAlt({}, alt)) : kNoKey;
  }
  size_t end = 2;
  // rxvt ends some keys' sequences in '$', a byte that elsewhere goes before
  // the end (as in the replies whose parameters begin with a private marker).
  const bool replyForm = bytes.size() > 2 && bytes[2] >= '<' && bytes[2] <= '?';
  while (end < bytes.size() && IsParameterByte(bytes[end]) && (replyForm || bytes[end] != '$'))
    ++end;
  if (end == bytes.size()) {
    if (!complete) return Incomplete(used);
    used = end;
    // ESC [ alone is Alt+[; anything longer is a sequence cut off.
    return end == 2 ? '[' : kNoKey;
  }
  const char final = bytes[end];
  if (final != '$' && (final < 0x40 || final > 0x7E)) {
    // Broken by a byte that cannot be in it: what came is dropped, the byte
    // is read on its own.
    used = end;
    return kNoKey;
  }
  used = end + 1;
  const Parameters p = ReadParameters(bytes.substr(2, end - 2));
  if (final == 'M' && p.count == 0) {
    // A mouse report of the old form: three bytes of data follow.
    if (bytes.size() < end + 4) {
      if (!complete) return Incomplete(used);
      used = bytes.size();
      return kNoKey;
    }
    used = end + 4;
    return kNoKey;
  }
  return CsiKey(final, p, alt);
}

// ESC O ...: `bytes` starts with ESC O.
int DecodeSs3(std::string_view bytes, bool complete, size_t& used, bool alt) {
  size_t end = 2;
  while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
    ++end;
  if (end == bytes.size()) {
    if (!complete) return Incomplete(used);
    used = end;
    return end == 2 ? AltKey('O') : kNoKey;  // ESC O alone is Alt+O
  }
  const char final = bytes[end];
  if (final < 0x40 || final > 0x7E) {
    used = end;
    return kNoKey;
  }
  used = end + 1;
  return Ss3Key(final, ReadParameters(bytes.substr(2, end - 2)), alt);
}

int DecodeUtf8(std::string_view bytes, bool complete, size_t& used) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  int following;
  char32_t c;
  unsigned char low = 0x80, high = 0xBF;  // the range of the next byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    following = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    following = 2;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    following = 3;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    used = 1;
    return kReplacementKey;
  }
  for (int i = 1; i <= following; ++i) {
    if (static_cast<size_t>(i) >= bytes.size()) {
      if (!complete) return Incomplete(used);
      used = static_cast<size_t>(i);
      return kReplacementKey;
    }
    const auto next = static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    if (next < low || next > high) {
      used = static_cast<size_t>(i);
      return kReplacementKey;
    }
    low = 0x80;
    high = 0xBF;
    c = (c << 6) | (next & 0x3F);
  }
  used = static_cast<size_t>(following) + 1;
  return CharacterKey(c);
}

int DecodeEscape(std::string_view bytes, bool complete, size_t& used) {
  if (bytes.size() == 1) {
    if (!complete) return Incomplete(used);
    used = 1;
    return kEscapeKey;
  }
  const char second = bytes[1];
  if (second == '[') return DecodeCsi(bytes, complete, used, false);
  if (second == 'O') return DecodeSs3(bytes, complete, used, false);
  if (second == kEsc) {
    // ESC ESC [ A: Alt with a key that has a sequence; otherwise Escape,
    // and the second ESC is read on its own.
    if (bytes.size() == 2 && !complete) return Incomplete(used);
    if (bytes.size() > 2 && (bytes[2] == '[' || bytes[2] == 'O')) {
      size_t inner = 0;
      const std::string_view rest = bytes.substr(1);
      const int key = bytes[2] == '[' ? DecodeCsi(rest, complete, inner, true)
                                      : DecodeSs3(rest, complete, inner, true);
      if (key == kKeyIncomplete) return Incomplete(used);
      if (inner > 2 || rest.size() > 2) {
        used = inner + 1;
        return key;
      }
    }
    used = 1;
    return kEscapeKey;
  }
  const auto c = static_cast<unsigned char>(second);
  used = 2;
  if (c == 0x7F || c == 0x08) return kAltBackspaceKey;
  if (IsAsciiLetter(c) || IsAsciiDigitCode(c)) return AltKey(c);
  // Alt with a key that has no Alt code: the key alone.
  size_t inner = 0;
  const int key = DecodeTerminalKey(bytes.substr(1), complete, inner);
  if (key == kKeyIncomplete) return Incomplete(used);
  used = inner + 1;
  return key;
}

// Pasted bytes as the text of a paste: characters in the current code page,
// CR LF and CR as LF, no control characters but tab and LF.
std::string PasteText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  const bool utf8 = CurrentCodePage() == kCodePageUtf8;
  size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x80) {
      ++at;
      if (byte == '\r') {
        if (at < bytes.size() && bytes[at] == '\n') ++at;
        text += '\n';
      } else if (byte >= 0x20 ? byte != 0x7F : (byte == '\t' || byte == '\n')) {
        text += static_cast<char>(byte);
      }
      continue;
    }
    size_t used = 1;
    const int key = DecodeUtf8(bytes.substr(at), true, used);
    if (utf8 && key != kReplacementKey)
      text.append(bytes.substr(at, used));
    else
      text += KeyText(key);
    at += used;
  }
  return text;
}

// A cursor position report (ESC [ row ; column R) at the start of `bytes`.
bool CursorReportAt(std::string_view bytes, size_t& used, int& row, int& column) {
  if (bytes.size() < 6 || bytes[0] != kEsc || bytes[1] != '[') return false;
  size_t end = 2;
  while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
    ++end;
  if (end == bytes.size() || bytes[end] != 'R') return false;
  const Parameters p = ReadParameters(bytes.substr(2, end - 2));
  if (p.count != 2 || p.values[0] < 1 || p.values[1] < 1) return false;
  used = end + 1;
  row = p.values[0] - 1;
  column = p.values[1] - 1;
  return true;
}

// ---- The terminal's bytes ----------------------------------------------------

// Bytes read and not decoded yet: taken from the front, so that a long paste
// read without its marks costs no copying per key.
class WaitingBytes {
 public:
  bool empty() const { return start_ == bytes_.size(); }
  std::string_view view() const { return std::string_view(bytes_).substr(start_); }
  void Take(size_t count) {
    start_ += count;
    if (start_ >= bytes_.size()) Clear();
  }
  void Append(const char* data, size_t size) {
    if (start_ > 0 && start_ * 2 >= bytes_.size()) {
      bytes_.erase(0, start_);
      start_ = 0;
    }
    bytes_.append(data, size);
  }
  // Takes `count` bytes out at `offset` from the front.
  void Remove(size_t offset, size_t count) {
    bytes_.erase(start_ + offset, count);
    if (empty()) Clear();
  }
  void Clear() {
    bytes_.clear();
    start_ = 0;
  }

 private:
  std::string bytes_;
  size_t start_ = 0;
};

WaitingBytes gWaiting;
std::string gPasted;        // the text of the paste given last
size_t gPasteSearched = 0;  // bytes of a paste under way looked at for its end
bool gLateReport = false;   // a cursor report may come after its query gave up
int gKeyOptions = 0;        // of the innermost ConsoleKeyMode
int gResizeCount = 0;
std::optional<bool> gAddressable;  // the terminal's answer, once asked

bool DumbTerminal() {
  const char* term = platform::ProcessEnv("TERM");
  return term == nullptr || *term == '\0' || std::string_view(term) == "dumb";
}

// The key at the front of the waiting bytes (ask for a paste when the
// reader wants pastes).
int DecodeWaiting(bool complete, size_t& used) {
  const std::string_view bytes = gWaiting.view();
  if (gKeyOptions & kConsoleKeyPaste) {
    const int paste = DecodeTerminalPaste(bytes, complete, used, gPasted, gPasteSearched);
    if (paste == kKeyIncomplete) {
      // The end mark may begin in the last bytes looked at.
      gPasteSearched = bytes.size() > kPasteEnd.size() ? bytes.size() - kPasteEnd.size() : 0;
      return paste;
    }
    gPasteSearched = 0;
    if (paste == kPasteKey) return paste;
  }
  return DecodeTerminalKey(bytes, complete, used);
}

}  // namespace

int DecodeTerminalKey(std::string_view bytes, bool complete, size_t& used) {
  used = 1;
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first == kEsc) return DecodeEscape(bytes, complete, used);
  if (first >= 0x80) return DecodeUtf8(bytes, complete, used);
  switch (first) {
    case 0: return kNoKey;
    case 0x7F:
    case 0x08: return kBackspaceKey;
    case '\r':
      if (bytes.size() > 1 && bytes[1] == '\n') used = 2;
      return kEnterKey;
    default: return first;
  }
}

int DecodeTerminalPaste(std::string_view bytes, bool complete, size_t& used, std::string& text,
                        size_t searchFrom) {
  used = 0;
  if (!bytes.starts_with(kPasteStart)) return kNoKey;
  const size_t end = bytes.find(kPasteEnd, std::max(searchFrom, kPasteStart.size()));
  if (end == std::string_view::npos && !complete) return kKeyIncomplete;
  const size_t stop = end == std::string_view::npos ? bytes.size() : end;
  text = PasteText(bytes.substr(kPasteStart.size(), stop - kPasteStart.size()));
  used = end == std::string_view::npos ? bytes.size() : end + kPasteEnd.size();
  return kPasteKey;
}

int ReadTerminalKeyCode(int fd) {
  // Key mode for the whole key, so that no byte of a sequence that comes
  // late is echoed or held back by the terminal.
  platform::RawTerminal keys(fd);
  char chunk[4096];
  while (true) {
    if (gWaiting.empty()) {
      const ssize_t got = platform::ReadTerminalBytes(fd, chunk, sizeof chunk, -1);
      if (got == platform::kTerminalInterrupted) return kKeyInterrupted;
      if (got == platform::kTerminalResized) return kResizeKey;
      if (got <= 0) return -1;
      gWaiting.Append(chunk, static_cast<size_t>(got));
      continue;
    }
    size_t used = 0;
    int row = 0, column = 0;
    if (gLateReport && CursorReportAt(gWaiting.view(), used, row, column)) {
      gLateReport = false;
      gWaiting.Take(used);
      continue;
    }
    int key = DecodeWaiting(false, used);
    if (key == kKeyIncomplete) {
      const bool paste =
          (gKeyOptions & kConsoleKeyPaste) && gWaiting.view().starts_with(kPasteStart);
      const ssize_t got = platform::ReadTerminalBytes(fd, chunk, sizeof chunk,
                                                      paste ? kPasteWaitMs : kEscapeWaitMs);
      if (got > 0) {
        gWaiting.Append(chunk, static_cast<size_t>(got));
        continue;
      }
      if (got == platform::kTerminalInterrupted) return kKeyInterrupted;
      if (got == platform::kTerminalResized) return kResizeKey;
      // Nothing more came in time (or the input ended): what came is all.
      key = DecodeWaiting(true, used);
    }
    gWaiting.Take(used);
    if (key >= 0) return key;
  }
}

bool TerminalKeysWaiting() { return !gWaiting.empty(); }

void DiscardTerminalKeys() {
  gWaiting.Clear();
  gPasteSearched = 0;
}

TypedKey ReadTypedKey(int flags) {
  TypedKey key;
  key.code = ReadKey(flags);
  if (key.code == kPasteKey) {
    key.text = std::move(gPasted);
    gPasted.clear();
    return key;
  }
  if (IsUnicodeKey(key.code)) {
    key.text = KeyText(key.code);
    return key;
  }
  if (key.code < 0 || key.code > 0xFF) return key;
  key.text.assign(1, static_cast<char>(key.code));
  // Redirected input gives bytes: a character of several is read whole.
  const bool bytes = !(flags & kReadFromBuffer) && !IsConsole(kStdIn);
  if (!bytes || CurrentCodePage() != kCodePageUtf8 || key.code < 0xC2 || key.code > 0xF4)
    return key;
  const int following = key.code >= 0xF0 ? 3 : key.code >= 0xE0 ? 2 : 1;
  for (int i = 0; i < following; ++i) {
    const int next = ReadKey(flags);
    if (next < 0x80 || next > 0xBF) break;  // malformed: the character ends, the byte is lost
    key.text += static_cast<char>(next);
  }
  return key;
}

void SetPastedText(std::string text) { gPasted = std::move(text); }

ConsoleKeyMode::ConsoleKeyMode(int options) : previous_(gKeyOptions) {
  gKeyOptions = options;
  if (!ActiveFrontEnd().WindowFrontEndActive() && IsConsole(kStdIn))
    raw_.emplace(kStdIn, (options & kConsoleKeyPaste) && !DumbTerminal());
}

ConsoleKeyMode::~ConsoleKeyMode() {
  raw_.reset();
  gKeyOptions = previous_;
}

int ConsoleKeyOptions() { return gKeyOptions; }

int ConsoleResizeCount() { return gResizeCount; }
void CountConsoleResize() { ++gResizeCount; }

namespace {

enum class CursorAnswer { Given, None, Interrupted };

CursorAnswer AskCursor(int& row, int& column) {
  if (ActiveFrontEnd().WindowFrontEndActive() || !IsConsole(kStdIn) || !IsConsole(kStdOut) ||
      DumbTerminal())
    return CursorAnswer::None;
  platform::RawTerminal keys(kStdIn);
  if (!keys.active()) return CursorAnswer::None;
  constexpr std::string_view kQuery = "\x1b[6n";
  if (!platform::WriteTerminal(kStdOut, kQuery.data(), kQuery.size())) return CursorAnswer::None;
  const int64_t deadline = platform::MonotonicMilliseconds() + kCursorQueryWaitMs;
  char chunk[4096];
  while (true) {
    // The answer may come after keys typed before it.
    const std::string_view bytes = gWaiting.view();
    for (size_t at = bytes.find(kEsc); at != std::string_view::npos;
         at = bytes.find(kEsc, at + 1)) {
      size_t used = 0;
      if (CursorReportAt(bytes.substr(at), used, row, column)) {
        gWaiting.Remove(at, used);
        return CursorAnswer::Given;
      }
    }
    const int64_t left = deadline - platform::MonotonicMilliseconds();
    const ssize_t got =
        left > 0 ? platform::ReadTerminalBytes(kStdIn, chunk, sizeof chunk, static_cast<int>(left))
                 : platform::kTerminalTimedOut;
    if (got > 0) {
      gWaiting.Append(chunk, static_cast<size_t>(got));
    } else if (got == platform::kTerminalTimedOut) {
      gLateReport = true;
      return CursorAnswer::None;
    } else if (got == platform::kTerminalEnd) {
      return CursorAnswer::None;
    } else if (got == platform::kTerminalInterrupted) {
      return CursorAnswer::Interrupted;  // the caller's pump takes the break
    }
  }
}

}  // namespace

bool ConsoleCanAddressCursor() {
  if (ActiveFrontEnd().WindowFrontEndActive()) return true;
  if (!IsConsole(kStdIn) || !IsConsole(kStdOut) || DumbTerminal()) return false;
  if (!gAddressable) {
    int row = 0, column = 0;
    const CursorAnswer answer = AskCursor(row, column);
    if (answer == CursorAnswer::Interrupted) return false;  // asked again next time
    gAddressable = answer == CursorAnswer::Given;
  }
  return *gAddressable;
}

bool QueryTerminalCursor(int& row, int& column) {
  return AskCursor(row, column) == CursorAnswer::Given;
}

}  // namespace crvn
