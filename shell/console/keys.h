#pragma once
// The key buffer and the way a window's keystrokes become KeyCode values.
//
// The window front end turns each key event of its toolkit into a
// WindowKeystroke and hands it to KeyFromWindow, which stores buffer entries
// (characters with their whole code point, or extended keys with their scan
// code in bits 8-15; key_buffer.h) in a ring of 256. Ctrl+C and Ctrl+Break
// are not stored: they come back as 3 and the front end records a break that
// the pump turns into BreakUnwind. The line editor and the viewers read the
// buffer with GetKey and ReadKey.

#include <cstdint>

#include "shell/console/key_buffer.h"

namespace crvn {

// Keys without a character, as every toolkit names them.
enum class VirtualKey : uint8_t {
  None,
  Shift,
  Ctrl,
  Alt,
  AltGr,
  Break,
  Pause,
  CapsLock,
  NumLock,
  Esc,
  Tab,
  BackTab,
  Enter,
  Backspace,
  PageUp,
  PageDown,
  End,
  Home,
  Left,
  Up,
  Right,
  Down,
  Insert,
  Delete,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

// One key press (key releases never reach KeyFromWindow).
struct WindowKeystroke {
  char32_t character = 0;  // the character typed, 0 when none
  VirtualKey key = VirtualKey::None;
  bool shift = false, ctrl = false, alt = false;
  bool deadKey = false;  // a dead key of a composition
  int repeat = 1;
  uint8_t hardwareScan = 0;
};

// Turns a keystroke into entries of the key buffer. Gives kKeyBreak for
// Ctrl+C and Ctrl+Break (not stored), 0 otherwise.
constexpr int kKeyBreak = 3;
int KeyFromWindow(const WindowKeystroke& keystroke);

// The KeyCode (256 + scan code) of a key without a character under the
// modifiers of `keystroke`; 0 when it gives none. Terminals name such keys by
// escape sequences, which are decoded to the same codes.
int ExtendedKeyCode(const WindowKeystroke& keystroke);

// ReadKey flags.
enum ReadKeyFlag : int {
  kReadNoEchoConsole = 0x10,  // from the buffer at the console, else a byte of standard input
  kReadFromBuffer = 0x20,
  kReadNewLine = 0x40,
  kReadUpper = 0x200,
  kReadSwapScroll = 0x2000,
};
// One key as a KeyCode; -1 at the end of standard input.
int ReadKey(int flags);

}  // namespace crvn
