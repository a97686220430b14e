/*
 * Turns a KeyCode into its character, and into the bytes that stand for it in the current code
 * page. KeyText builds on KeyCharacter and takes its 0 as "no text". The page is looked up at the
 * time of the call, so one key can give different bytes after a page change.
 */
#include "shell/console/key_codes.h"

#include "shell/console/screen.h"

namespace crvn {

namespace {

// The caller must have ruled out surrogates and values above 0x10FFFF. U+00E9 gives C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

char32_t KeyCharacter(int key) {
  // The mask drops the kUnicodeKey bit and keeps the 21 bits a code point needs.
  if (IsUnicodeKey(key)) return static_cast<char32_t>(key & 0x1FFFFF);
  if (key <= 0 || key >= kExtendedKeyBase) return 0;
  if (key < 0x80 || CurrentCodePage() == kCodePageUtf8) return static_cast<char32_t>(key);
  return CodePageToUnicode(CurrentCodePage(), static_cast<uint8_t>(key));
}

std::string KeyText(int key) {
  std::string text;
  const char32_t c = KeyCharacter(key);
  if (c == 0) return text;
  if (!IsUnicodeKey(key) && key >= 0x80) {
    text += static_cast<char>(key);  // a byte of the page as it came
  } else if (CurrentCodePage() == kCodePageUtf8) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return "\xEF\xBF\xBD";
    AppendUtf8(text, c);
  } else {
    const int byte = c < 0x80 ? static_cast<int>(c) : UnicodeToCodePage(CurrentCodePage(), c);
    text += static_cast<char>(byte > 0 ? byte : '?');
  }
  return text;
}

}  // namespace crvn
