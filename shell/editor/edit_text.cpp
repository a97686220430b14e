/*
 * Converts an input line between the bytes of a code page and code points, and finds where word
 * movement stops. DecodeLine and EncodeLine work as a pair: a byte that decodes to no character is
 * held as a code from U+DC80 to U+DCFF, which well-formed UTF-8 cannot produce because surrogates
 * are refused, and EncodeLine turns that code back into the byte. AppendShown shows such a byte as
 * '?' instead. Nothing is kept between calls.
 */
#include "shell/editor/edit_text.h"

#include "shell/base/scan.h"
#include "shell/console/codepage.h"
#include "shell/console/screen.h"

namespace crvn {

namespace {

constexpr char32_t kKeptByteBase = 0xDC80;

// One UTF-8 character at bytes[i] (i moved past it); a byte that starts no
// well-formed character is kept as a byte.
char32_t DecodeUtf8(std::string_view bytes, size_t& i) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  // Leads 0x80 to 0xC1 are continuation bytes or could only begin overlong forms, and 0xF5 and up
  // would pass U+10FFFF; length 0 marks both as malformed.
  const size_t length = lead < 0x80    ? 1
                        : lead >= 0xF5 ? 0
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC2 ? 2
                                       : 0;
  bool whole = length != 0 && i + length <= bytes.size();
  // The shift leaves the lead's payload bits: E2 82 AC has length 3, mask 0x0F, and builds 0x2,
  // 0x82, 0x20AC.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t k = 1; whole && k < length; ++k) {
    const auto next = static_cast<unsigned char>(bytes[i + k]);
    whole = (next & 0xC0) == 0x80;
    c = (c << 6) | (next & 0x3F);
  }
  if (whole && ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
                (length == 4 && (c < 0x10000 || c > 0x10FFFF))))
    whole = false;
  // Only the lead is consumed, so the bytes after it are tried again as leads of their own. A
  // stray 0xC3 becomes U+DCC3.
  if (!whole) {
    ++i;
    return kKeptByteBase + (lead & 0x7F);
  }
  i += length;
  return c;
}

// Stops word movement at `at`: a word starts there (the character before it
// is a blank, or a character that is no punctuation follows punctuation).
bool WordStartsAt(std::u32string_view text, size_t at) {
  if (at == 0 || at >= text.size()) return true;
  if (IsBlankCharacter(text[at])) return false;
  const char32_t before = text[at - 1];
  // In "a.b" the '.' is no stop, since it follows a letter, but 'b' is one, since it follows
  // punctuation.
  return IsBlankCharacter(before) || (!IsPunctuation(text[at]) && IsPunctuation(before));
}

}  // namespace

std::u32string DecodeLine(std::string_view bytes, int codePage) {
  std::u32string text;
  text.reserve(bytes.size());
  if (codePage == kCodePageUtf8) {
    for (size_t i = 0; i < bytes.size();) text += DecodeUtf8(bytes, i);
    return text;
  }
  for (char byte : bytes) {
    const auto b = static_cast<uint8_t>(byte);
    const char32_t c = b < 0x80 ? b : CodePageToUnicode(codePage, b);
    text += c == static_cast<char32_t>(-1) ? kKeptByteBase + (b & 0x7F) : c;
  }
  return text;
}

std::string EncodeLine(std::u32string_view text, int codePage) {
  std::string bytes;
  bytes.reserve(text.size());
  for (char32_t c : text) {
    if (IsKeptByte(c)) {
      bytes += static_cast<char>(0x80 | (c - kKeptByteBase));
    } else if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (codePage == kCodePageUtf8) {
      AppendUtf8(bytes, c);
    } else {
      const int byte = UnicodeToCodePage(codePage, c);
      bytes += static_cast<char>(byte > 0 ? byte : '?');
    }
  }
  return bytes;
}

void AppendShown(std::string& out, char32_t c, int codePage) {
  if (IsKeptByte(c)) {
    out += '?';
  } else if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (codePage == kCodePageUtf8) {
    AppendUtf8(out, c);
  } else {
    const int byte = UnicodeToCodePage(codePage, c);
    out += static_cast<char>(byte > 0 ? byte : '?');
  }
}

size_t WordLeft(std::u32string_view text, size_t cursor) {
  if (cursor > text.size()) cursor = text.size();
  if (cursor == 0) return 0;
  --cursor;
  while (cursor > 0 && !WordStartsAt(text, cursor)) --cursor;
  return cursor;
}

size_t WordRight(std::u32string_view text, size_t cursor) {
  if (cursor >= text.size()) return text.size();
  ++cursor;
  while (cursor < text.size() && !WordStartsAt(text, cursor)) ++cursor;
  return cursor;
}

char32_t TranslateEscape(char32_t c) {
  if (c >= U'A' && c <= U'Z') c += 32;
  if (c >= 0x80) return c;
  return static_cast<unsigned char>(EscapedCharacter(static_cast<char>(c)));
}

}  // namespace crvn
