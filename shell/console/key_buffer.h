#pragma once
// The key buffer: a ring of 256 entries (characters, or extended keys with
// their scan code in bits 8-15) that the window's keystrokes and keystroke
// playback fill and the line editor, the viewers and INKEY read. A terminal's
// keys do not pass through it (shell/console/console_keys.h).

#include <cstdint>

namespace crvn {

// The tool-bar marker entry.
constexpr uint32_t kToolBarMarker = 0xFEDC;

// 0, or 2 when the buffer is full (the entry is dropped with a beep).
int PutKey(uint32_t entry);
bool KeyAvailable();
// Waits (pumping) for an entry. Mode 0 removes it raw; mode 1 removes it as
// a KeyCode (extended: 256 + scan code; 13 becomes 10); a negative mode
// peeks.
uint32_t GetKey(int mode);
// Empties the buffer (a clear of the whole screen does).
void ClearKeyBuffer();

}  // namespace crvn
