#pragma once
// The key buffer: a ring of 256 entries that the window's keystrokes and
// keystroke playback fill and the line editor, the viewers and INKEY read. A
// terminal's keys do not pass through it (shell/console/console_keys.h).
//
// An entry is one of:
//   1 to 127             an ASCII character
//   kUnicodeKey + c      any other character c, its whole code point (the
//                        same form as its KeyCode, shell/console/key_codes.h)
//   scan << 8            an extended key, its scan code in bits 8-15 and 0 in
//                        the low byte
//   kToolBarMarker       a tool-bar button
//   kSelectionMarker     the window asks the line editor to act on the
//                        console's selection
// The character form is told apart first, so that no character is taken for
// an extended key because of its low byte (U+3B00 is not F1).

#include <cstddef>
#include <cstdint>

namespace crvn {

// The tool-bar marker entry.
constexpr uint32_t kToolBarMarker = 0xFEDC;
// The selection marker entry.
constexpr uint32_t kSelectionMarker = 0xFEDF;

// The entry of a character: ASCII as it is, anything else kUnicodeKey + c.
uint32_t CharacterEntry(char32_t c);
// The entry that stands for a KeyCode: a character (a single-byte page's
// byte becomes its character), an extended key (256 + scan code), the
// tool-bar marker. 0 for a code that is none of these.
uint32_t KeyEntry(int keyCode);

// 0, or 2 when the buffer is full (the entry is dropped with a beep).
int PutKey(uint32_t entry);
bool KeyAvailable();
// How many more entries the buffer takes before it is full.
size_t KeyBufferRoom();
// Waits (pumping) for an entry. Mode 0 removes it raw; mode 1 removes it as
// a KeyCode (a character beyond ASCII: kUnicodeKey + c; extended: 256 + scan
// code; 13 becomes 10); a negative mode peeks.
uint32_t GetKey(int mode);
// Empties the buffer (a clear of the whole screen does).
void ClearKeyBuffer();

}  // namespace crvn
