#include "frontend/qt/terminal_keys.h"

#include "shell/console/codepage.h"
#include "shell/console/screen.h"

namespace crvn::window {

namespace {

constexpr char kEsc = '\x1b';

bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The character as the current code page's bytes; nothing for one the page
// does not have.
std::string CharacterBytes(char32_t character) {
  std::string bytes;
  const int codePage = CurrentCodePage();
  if (codePage == kCodePageUtf8) {
    AppendUtf8(bytes, character);
  } else {
    const int byte = UnicodeToCodePage(codePage, character);
    if (byte >= 0) bytes += static_cast<char>(byte);
  }
  return bytes;
}

// xterm's modifier number: 1, plus 1 for Shift, 2 for Alt, 4 for Ctrl.
int ModifierNumber(const WindowKeystroke& k) {
  return 1 + (k.shift ? 1 : 0) + (k.alt ? 2 : 0) + (k.ctrl ? 4 : 0);
}

// ESC [ A and its kin: with modifiers ESC [ 1 ; m A; in application mode
// ESC O A.
std::string CursorKey(const WindowKeystroke& k, char letter, bool application) {
  const int modifier = ModifierNumber(k);
  if (modifier > 1) return std::string("\x1b[1;") + std::to_string(modifier) + letter;
  return std::string(1, kEsc) + (application ? 'O' : '[') + letter;
}

// ESC [ n ~, with modifiers ESC [ n ; m ~.
std::string TildeKey(const WindowKeystroke& k, int number) {
  const int modifier = ModifierNumber(k);
  std::string bytes = "\x1b[" + std::to_string(number);
  if (modifier > 1) bytes += ";" + std::to_string(modifier);
  return bytes + "~";
}

}  // namespace

std::string TerminalKeyBytes(const WindowKeystroke& k, char control, bool applicationCursorKeys) {
  if (k.deadKey) return {};
  const std::string alt = k.alt ? std::string(1, kEsc) : std::string();
  if (k.key == VirtualKey::None) {
    if (k.character != 0) {
      if (k.ctrl && IsAsciiLetter(k.character)) return alt + static_cast<char>(k.character & 0x1F);
      if (k.ctrl && k.character == U' ') return alt + std::string(1, '\0');
      return alt + CharacterBytes(k.character);
    }
    if (control != 0) return alt + control;
    return {};
  }
  switch (k.key) {
    case VirtualKey::Esc: return alt + kEsc;
    case VirtualKey::Tab: return k.shift ? "\x1b[Z" : alt + '\t';
    case VirtualKey::BackTab: return "\x1b[Z";
    case VirtualKey::Enter: return alt + (k.ctrl ? '\n' : '\r');
    // The ansi entry's Backspace is ^H, the pseudo-terminal's erase
    // character; Ctrl+Backspace gives DEL.
    case VirtualKey::Backspace: return alt + (k.ctrl ? '\x7f' : '\b');
    case VirtualKey::Up: return CursorKey(k, 'A', applicationCursorKeys);
    case VirtualKey::Down: return CursorKey(k, 'B', applicationCursorKeys);
    case VirtualKey::Right: return CursorKey(k, 'C', applicationCursorKeys);
    case VirtualKey::Left: return CursorKey(k, 'D', applicationCursorKeys);
    case VirtualKey::Home: return CursorKey(k, 'H', applicationCursorKeys);
    case VirtualKey::End: return CursorKey(k, 'F', applicationCursorKeys);
    case VirtualKey::Insert: return ModifierNumber(k) > 1 ? TildeKey(k, 2) : "\x1b[L";
    case VirtualKey::Delete: return TildeKey(k, 3);
    case VirtualKey::PageUp: return TildeKey(k, 5);
    case VirtualKey::PageDown: return TildeKey(k, 6);
    default: break;
  }
  if (k.key >= VirtualKey::F1 && k.key <= VirtualKey::F12) {
    const int index = static_cast<int>(k.key) - static_cast<int>(VirtualKey::F1);
    if (index < 4) {
      const char letter = static_cast<char>('P' + index);
      const int modifier = ModifierNumber(k);
      if (modifier > 1) return std::string("\x1b[1;") + std::to_string(modifier) + letter;
      return std::string("\x1bO") + letter;
    }
    static constexpr int kNumbers[8] = {15, 17, 18, 19, 20, 21, 23, 24};
    return TildeKey(k, kNumbers[index - 4]);
  }
  return {};  // modifiers alone, the lock keys, Pause and Break
}

}  // namespace crvn::window
