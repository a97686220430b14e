/*
 * Translates window keystrokes into key buffer entries and reads keys back from the buffer, the
 * console or standard input. KeyFromWindow separates characters, Ctrl with a letter and named
 * keys, and hands their entries to Store, which applies the output pause before PutKey. A break is
 * returned to the caller as kKeyBreak and is not stored. ReadKey picks its source first, then runs
 * the same swapping, upper-casing and echo on whatever key it got. The scan table serves both
 * KeyFromWindow and ExtendedKeyCode.
 */
#include "shell/console/keys.h"

#include <array>
#include <cerrno>

#include "platform/io.h"
#include "shell/base/brk.h"
#include "shell/base/frontend.h"
#include "shell/base/output.h"
#include "shell/config/options.h"
#include "shell/console/key_buffer.h"
#include "shell/console/key_codes.h"
#include "shell/console/screen.h"

namespace crvn {

namespace {

constexpr uint32_t Extended(uint8_t scan) { return static_cast<uint32_t>(scan) << 8; }

// Scan codes of the keys without a character: plain, Shift, Ctrl, Alt.
struct ScanRow {
  VirtualKey key;
  uint8_t plain, shift, ctrl, alt;
};
// A 0 means the key has no scan code of its own with that modifier. Row order matters, because
// kAltIgnoredRows counts rows from the top.
constexpr ScanRow kScanTable[] = {
    {VirtualKey::PageUp, 0x49, 0, 0x84, 0},    {VirtualKey::PageDown, 0x51, 0, 0x76, 0},
    {VirtualKey::End, 0x4F, 0xCB, 0x75, 0},    {VirtualKey::Home, 0x47, 0xCA, 0x77, 0},
    {VirtualKey::Left, 0x4B, 0xC8, 0x73, 0},   {VirtualKey::Up, 0x48, 0, 0x8D, 0},
    {VirtualKey::Right, 0x4D, 0xC9, 0x74, 0},  {VirtualKey::Down, 0x50, 0, 0x91, 0},
    {VirtualKey::Insert, 0x52, 0, 0x92, 0},    {VirtualKey::Delete, 0x53, 0, 0x93, 0},
    {VirtualKey::F1, 0x3B, 0x54, 0x5E, 0x68},  {VirtualKey::F2, 0x3C, 0x55, 0x5F, 0x69},
    {VirtualKey::F3, 0x3D, 0x56, 0x60, 0x6A},  {VirtualKey::F4, 0x3E, 0x57, 0x61, 0x6B},
    {VirtualKey::F5, 0x3F, 0x58, 0x62, 0x6C},  {VirtualKey::F6, 0x40, 0x59, 0x63, 0x6D},
    {VirtualKey::F7, 0x41, 0x5A, 0x64, 0x6E},  {VirtualKey::F8, 0x42, 0x5B, 0x65, 0x6F},
    {VirtualKey::F9, 0x43, 0x5C, 0x66, 0x70},  {VirtualKey::F10, 0x44, 0x5D, 0x67, 0x71},
    {VirtualKey::F11, 0x85, 0x87, 0x89, 0x8B}, {VirtualKey::F12, 0x86, 0x88, 0x8A, 0x8C},
};
// The first ten rows ignore Alt when their Alt column is empty.
constexpr size_t kAltIgnoredRows = 10;

// The entry for a key without a character, or 0 when it gives none.
uint32_t VirtualKeyEntry(const WindowKeystroke& k) {
  for (size_t i = 0; i < std::size(kScanTable); ++i) {
    const ScanRow& row = kScanTable[i];
    if (row.key != k.key) continue;
    // These two pairs have codes of their own; for other keys Shift wins over Ctrl, and Ctrl over
    // Alt.
    if (k.shift && k.ctrl && (k.key == VirtualKey::Left || k.key == VirtualKey::Right))
      return Extended(k.key == VirtualKey::Left ? 0xCC : 0xCD);
    uint8_t scan = row.plain;
    if (k.shift)
      scan = row.shift;
    else if (k.ctrl)
      scan = row.ctrl;
    else if (k.alt) {
      // Returning here skips the hardware scan fallback below, so Alt+Home gives nothing even when
      // hardwareScan is set.
      if (row.alt == 0 && i < kAltIgnoredRows) return 0;
      scan = row.alt;
    }
    // Shift+Up lands here, as its column is 0.
    if (scan == 0) return k.hardwareScan ? Extended(k.hardwareScan) : 0;
    return Extended(scan);
  }
  return k.hardwareScan ? Extended(k.hardwareScan) : 0;
}

// Stores an entry repeat times, honouring the output pause and Ctrl+S.
int Store(uint32_t entry, const WindowKeystroke& k) {
  // Tested before Ctrl+S, so that a second Ctrl+S ends the pause instead of setting it again.
  if (ScreenPaused()) {
    ScreenSetPaused(false);  // the key only ends the pause
    return 0;
  }
  if (entry == 19) {
    ScreenSetPaused(true);
    return 0;
  }
  // A repeat of zero or less still stores the entry once.
  for (int i = 0; i < std::max(1, k.repeat); ++i) PutKey(entry);
  return 0;
}

}  // namespace

int KeyFromWindow(const WindowKeystroke& k) {
  if (k.deadKey) return 0;
  // Setting bit 0x20 folds upper case onto lower. Ctrl with a character other than a letter keeps
  // that character and is stored here.
  if (k.character != 0 && !(k.ctrl && k.character < 0x80 &&
                            ((k.character | 0x20) >= 'a' && (k.character | 0x20) <= 'z'))) {
    if (k.character == 3) return kKeyBreak;
    // No code point beyond Unicode's, and no half of a surrogate pair.
    if (k.character > 0x10FFFF || (k.character >= 0xD800 && k.character <= 0xDFFF)) return 0;
    return Store(CharacterEntry(k.character), k);
  }
  // Ctrl with a letter: the character's low five bits; Ctrl+C breaks.
  if (k.character != 0) {
    // Ctrl+S arrives as 's' (0x73) and becomes 0x13 = 19, the value Store takes as the pause key.
    const uint32_t control = k.character & 0x1F;
    if (control == 3) return kKeyBreak;
    return Store(control, k);
  }
  switch (k.key) {
    case VirtualKey::None:
    case VirtualKey::Shift:
    case VirtualKey::Ctrl:
    case VirtualKey::Alt:
    case VirtualKey::AltGr:
    case VirtualKey::CapsLock:
    case VirtualKey::NumLock: return 0;
    case VirtualKey::Break: return kKeyBreak;
    // Toggled here without Store, which would end a pause but could not start one for this key.
    case VirtualKey::Pause: ScreenSetPaused(!ScreenPaused()); return 0;
    case VirtualKey::Esc: return Store(27, k);
    case VirtualKey::Tab:
      if (k.ctrl) return Store(Extended(0x94), k);
      if (k.shift) return Store(Extended(0x0F), k);
      return Store(9, k);
    case VirtualKey::BackTab: return Store(Extended(k.ctrl ? 0x44 : 0x0F), k);
    // GetKey's mode 1 turns 13 into 10, so only raw reads and peeks can tell Enter from
    // Ctrl+Enter.
    case VirtualKey::Enter: return Store(k.ctrl ? 10 : 13, k);
    case VirtualKey::Backspace: return Store(k.ctrl ? 127 : 8, k);
    default: {
      const uint32_t entry = VirtualKeyEntry(k);
      return entry ? Store(entry, k) : 0;
    }
  }
}

int ExtendedKeyCode(const WindowKeystroke& keystroke) {
  // Nothing is stored and the pause is left alone, unlike in KeyFromWindow. F1 gives 0x3B00, hence
  // 315.
  const uint32_t entry = VirtualKeyEntry(keystroke);
  return entry ? 256 + static_cast<int>((entry >> 8) & 0xFF) : 0;
}

int ReadKey(int flags) {
  int key;
  if (flags & kReadFromBuffer) {
    key = static_cast<int>(GetKey(1));
  } else if (IsConsole(kStdIn)) {
    key = ActiveFrontEnd().ReadConsoleKey();
  } else {
    unsigned char byte;
    // Messages are pumped before each wait, and an interrupted read is retried. End of input or
    // another error gives -1.
    while (true) {
      PumpMessages(false);
      if (!platform::WaitReadable(kStdIn)) continue;
      const ssize_t got = platform::ReadSome(kStdIn, &byte, 1);
      if (got < 0 && errno == EINTR) continue;
      key = got == 1 ? byte : -1;
      break;
    }
  }
  // A negative result skips the echo and the new line as well.
  if (key < 0) return key;
  if ((flags & kReadSwapScroll) && gOptions->SwapScrollKeys) {
    // Each pair trades a key with its Ctrl form: 328 is 256 + 0x48 (Up) and 397 is 256 + 0x8D
    // (Ctrl+Up). PageUp, Down and PageDown follow.
    switch (key) {
      case 328: key = 397; break;
      case 397: key = 328; break;
      case 329: key = 388; break;
      case 388: key = 329; break;
      case 336: key = 401; break;
      case 401: key = 336; break;
      case 337: key = 374; break;
      case 374: key = 337; break;
      default: break;
    }
  }
  if ((flags & kReadUpper) && key >= 'a' && key <= 'z') key -= 32;
  // Keys from the buffer are not echoed here. Otherwise control characters and extended keys print
  // nothing, and a byte from 128 to 255 goes out unchanged.
  if (!(flags & (kReadNoEchoConsole | kReadFromBuffer))) {
    if (IsUnicodeKey(key)) {
      WriteHandle(kStdOut, KeyText(key));
    } else if (key >= 32 && key < 256) {
      const char c = static_cast<char>(key);
      WriteHandle(kStdOut, std::string_view(&c, 1));
    }
  }
  if (flags & kReadNewLine) NewLine();
  return key;
}

}  // namespace crvn
