#pragma once
// The line being edited, as characters.
//
// The editor holds its line as code points, so that the cursor, deleting and
// word movement go one character at a time whatever the code page: the
// caller's bytes are decoded when the input starts and encoded when it ends.
// A byte that is no character of the page (malformed UTF-8 in a text kept
// for editing) is held as U+DC80 + its value and written back as it came.

#include <cstddef>
#include <string>
#include <string_view>

namespace crvn {

// The characters of `bytes` in code page `codePage` (1208 is UTF-8).
std::u32string DecodeLine(std::string_view bytes, int codePage);
// The bytes of `text` in `codePage`; a character the page lacks becomes '?'.
std::string EncodeLine(std::u32string_view text, int codePage);
// The bytes of one character as the console's write path takes them (a
// kept stray byte shows as '?').
void AppendShown(std::string& out, char32_t c, int codePage);

// A stray byte kept in the line.
constexpr bool IsKeptByte(char32_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

constexpr bool IsBlankCharacter(char32_t c) { return c == U' ' || c == U'\t'; }
// The ASCII punctuation characters: a word boundary for word movement.
constexpr bool IsPunctuation(char32_t c) {
  return (c >= U'!' && c <= U'/') || (c >= U':' && c <= U'@') || (c >= U'[' && c <= U'`') ||
         (c >= U'{' && c <= U'~');
}

// Word movement: at least one character left (right), then on over blanks
// and through a word, stopping where a word starts: after a blank, or where
// a character that is no punctuation follows a punctuation character. The
// line's ends stop it.
size_t WordLeft(std::u32string_view text, size_t cursor);
size_t WordRight(std::u32string_view text, size_t cursor);

// The character an escape character and `c` stand for (^n a line feed, ^e
// an escape, ^s a blank...); any other character is itself, lower-cased.
char32_t TranslateEscape(char32_t c);

}  // namespace crvn
