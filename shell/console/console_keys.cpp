#include "shell/console/console_keys.h"

#include <string>

#include "shell/base/frontend.h"
#include "shell/base/output.h"
#include "shell/console/keys.h"
#include "shell/console/screen.h"

namespace crvn {

namespace {

constexpr char kEsc = '\x1b';
constexpr int kEscapeKey = 27;
constexpr int kBackspaceKey = 8;
// Shift+Tab has no row in the scan table: the window gives it scan 0x0F too.
constexpr int kBackTabKey = 256 + 0x0F;
// A terminal sends a sequence in one write; bytes that follow an ESC later
// than this were typed as keys of their own.
constexpr int kSequenceFollowMs = 50;

// Sequences ending in a letter: ESC [ A, ESC O A, ESC [ 1 ; 5 A (with Ctrl).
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

// Sequences ending in '~': ESC [ 5 ~ (PgUp), ESC [ 5 ; 5 ~ (Ctrl+PgUp).
struct NumberKey {
  int number;
  VirtualKey key;
};
constexpr NumberKey kTildeKeys[] = {
    {1, VirtualKey::Home}, {2, VirtualKey::Insert}, {3, VirtualKey::Delete},
    {4, VirtualKey::End},  {5, VirtualKey::PageUp}, {6, VirtualKey::PageDown},
    {7, VirtualKey::Home}, {8, VirtualKey::End},    {11, VirtualKey::F1},
    {12, VirtualKey::F2},  {13, VirtualKey::F3},    {14, VirtualKey::F4},
    {15, VirtualKey::F5},  {17, VirtualKey::F6},    {18, VirtualKey::F7},
    {19, VirtualKey::F8},  {20, VirtualKey::F9},    {21, VirtualKey::F10},
    {23, VirtualKey::F11}, {24, VirtualKey::F12},
};

// The key under the modifier parameter of a sequence (1 + Shift 1, Alt 2,
// Ctrl 4); -1 when that combination gives no key.
int KeyWithModifier(VirtualKey key, int modifier) {
  const int bits = modifier > 1 ? modifier - 1 : 0;
  WindowKeystroke keystroke;
  keystroke.key = key;
  keystroke.shift = bits & 1;
  keystroke.alt = bits & 2;
  keystroke.ctrl = bits & 4;
  const int code = ExtendedKeyCode(keystroke);
  return code ? code : -1;
}

// The numbers of a parameter text such as "1;5" (a missing one reads 0).
void ReadParameters(std::string_view text, int& first, int& second) {
  first = second = 0;
  int* target = &first;
  for (char c : text) {
    if (c == ';') {
      if (target == &second) return;
      target = &second;
    } else if (c >= '0' && c <= '9') {
      *target = *target * 10 + (c - '0');
      if (*target > 1000) *target = 1000;
    } else {
      return;  // private markers and the like: no key of ours
    }
  }
}

int SequenceKey(char final, std::string_view parameters) {
  int first = 0, second = 0;
  ReadParameters(parameters, first, second);
  if (final == '~') {
    for (const NumberKey& row : kTildeKeys)
      if (row.number == first) return KeyWithModifier(row.key, second);
    return -1;
  }
  if (final == 'Z') return kBackTabKey;
  for (const FinalKey& row : kFinalKeys)
    if (row.final == final) return KeyWithModifier(row.key, second);
  return -1;
}

std::string gWaiting;  // bytes read from the terminal and not decoded yet

}  // namespace

int DecodeTerminalKey(std::string_view bytes, bool complete, size_t& used) {
  used = 1;
  const unsigned char first = static_cast<unsigned char>(bytes[0]);
  if (first == 0x7F) return kBackspaceKey;  // what a terminal's Backspace sends
  if (first != kEsc) return first;
  if (bytes.size() == 1 || bytes[1] == '[' || bytes[1] == 'O') {
    // Parameter and intermediate bytes, then the final byte.
    size_t end = 2;
    while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3F) ++end;
    if (bytes.size() == 1 || end == bytes.size()) {
      if (complete) return kEscapeKey;
      used = 0;
      return kKeyIncomplete;
    }
    const char final = bytes[end];
    if (final < 0x40 || final > 0x7E) return kEscapeKey;
    used = end + 1;
    return SequenceKey(final, bytes.substr(2, end - 2));
  }
  // ESC and another key (Alt with it, or Escape typed just before it).
  return kEscapeKey;
}

int ReadTerminalKeyCode(int fd) {
  char chunk[64];
  while (true) {
    if (!gWaiting.empty()) {
      size_t used = 0;
      int key = DecodeTerminalKey(gWaiting, false, used);
      if (key == kKeyIncomplete) {
        const ssize_t got = platform::ReadTerminalBytes(fd, chunk, sizeof chunk, kSequenceFollowMs);
        if (got > 0) {
          gWaiting.append(chunk, static_cast<size_t>(got));
          continue;
        }
        if (got == kKeyInterrupted) return kKeyInterrupted;
        key = DecodeTerminalKey(gWaiting, true, used);
      }
      gWaiting.erase(0, used);
      if (key >= 0) return key;
      continue;
    }
    const ssize_t got = platform::ReadTerminalBytes(fd, chunk, sizeof chunk, -1);
    if (got == kKeyInterrupted) return kKeyInterrupted;
    if (got <= 0) return -1;
    gWaiting.assign(chunk, static_cast<size_t>(got));
  }
}

bool TerminalKeysWaiting() { return !gWaiting.empty(); }

void DiscardTerminalKeys() { gWaiting.clear(); }

TypedKey ReadTypedKey(int flags) {
  TypedKey key;
  key.code = ReadKey(flags);
  if (key.code < 0 || key.code > 0xFF) return key;
  key.text.assign(1, static_cast<char>(key.code));
  // The window's key buffer holds characters, not bytes.
  const bool bytes = !ActiveFrontEnd().WindowFrontEndActive() || !IsConsole(kStdIn);
  if (!bytes || CurrentCodePage() != kCodePageUtf8) return key;
  const int following = key.code >= 0xF0 && key.code <= 0xF4   ? 3
                        : key.code >= 0xE0 && key.code <= 0xEF ? 2
                        : key.code >= 0xC2 && key.code <= 0xDF ? 1
                                                               : 0;
  for (int i = 0; i < following; ++i) {
    const int next = ReadKey(flags);
    if (next < 0x80 || next > 0xBF) break;  // malformed: the character ends, the byte is lost
    key.text += static_cast<char>(next);
  }
  return key;
}

ConsoleKeyMode::ConsoleKeyMode() {
  if (!ActiveFrontEnd().WindowFrontEndActive() && IsConsole(kStdIn)) raw_.emplace(kStdIn);
}

}  // namespace crvn
