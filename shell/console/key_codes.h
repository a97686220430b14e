#pragma once
// KeyCodes: the one representation of a key that every key reader of the
// shell sees, whatever the console is (the window's key buffer or a
// terminal's bytes).
//
//   1 to 127              an ASCII character (control characters included)
//   128 to 255            a byte of the single-byte code page in use (CHCP 437,
//                         850), read from redirected input; a terminal sends
//                         UTF-8, whose characters come as kUnicodeKey + c
//   256 to 511            an extended key: 256 + its scan code (F1 is 315,
//                         Ctrl+Up 397), as the key substitution table and the
//                         keystroke aliases name them
//   kToolBarKey           a tool-bar button was pressed
//   kPasteKey             a block of pasted text (TypedKey::text holds it, in
//                         the current code page, line ends as LF)
//   kResizeKey            the console's size changed while a key was awaited:
//                         redraw (not a key the user typed)
//   kSelectionKey         the window's mouse or Edit menu acted on the line
//                         being edited (shell/editor/editor.h says what)
//   kUnicodeKey + c       any character c beyond ASCII, in any code page: the
//                         bit 0x01000000 keeps every character apart from the
//                         extended keys (U+0140 is not Ctrl+...; U+013B is not F1)
//
// kPasteKey and kResizeKey reach only readers that ask for them
// (ConsoleKeyMode's options, shell/console/console_keys.h); every other
// reader gets a paste as its characters and never sees a resize.
//
// Key buffer entries use the same character form (kUnicodeKey + c, checked
// before the test for an extended key, whose low byte is 0), so that a
// character of the window keeps all of its code point.

#include <cstdint>
#include <string>

namespace crvn {

constexpr int kExtendedKeyBase = 256;
constexpr int kToolBarKey = 0xFEDC;
constexpr int kPasteKey = 0xFEDD;
constexpr int kResizeKey = 0xFEDE;
constexpr int kSelectionKey = 0xFEDF;
constexpr int kUnicodeKey = 0x01000000;

constexpr bool IsUnicodeKey(int key) { return (key & kUnicodeKey) != 0; }
constexpr bool IsExtendedKey(int key) { return key >= kExtendedKeyBase && key < 512; }

// The KeyCode of a character: ASCII as it is, anything else as kUnicodeKey + c.
constexpr int CharacterKey(char32_t c) {
  return c < 0x80 ? static_cast<int>(c) : kUnicodeKey | static_cast<int>(c);
}

// The character of a character key (a code-page byte decoded), 0 for a key
// that is no character.
char32_t KeyCharacter(int key);

// The bytes of a character key as the line holds them: UTF-8 in code page
// 1208, else the page's byte ('?' where the page has none). Empty for a key
// that is no character.
std::string KeyText(int key);

}  // namespace crvn
