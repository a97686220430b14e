#pragma once
// How the variable functions read their argument text and measure their
// results: the comma that ends an argument, numbers read the way the C
// library's scanner reads them, characters of the current code page (code
// points in UTF-8, bytes in a single-byte page), unit letters and digit
// grouping. Pure text work: the functions of every family share it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace crvn {

// The first comma of `text` outside double quotes and back-quotes, or npos.
size_t FindArgumentComma(std::string_view text);
// Splits `text` at that comma. False when there is none or nothing follows
// it (the malformed argument lists that the functions answer with 87).
bool SplitAtComma(std::string_view text, std::string_view& first, std::string_view& rest);

// Reads an integer as "%d" does: white space, an optional sign, at least one
// digit. A value beyond the 64-bit range is held at its limit. False (and
// `text` unchanged) when no digit follows.
bool ScanInteger(std::string_view& text, int64_t& value);
// Reads " ,": white space, then one comma. False (`text` unchanged) when
// the comma is not there.
bool ScanComma(std::string_view& text);
// Skips white space (blanks, tabs, line ends).
void SkipWhiteSpace(std::string_view& text);

// The characters of a text. `utf8` false: every byte is a character. In
// UTF-8 a character is a well-formed sequence; any byte that begins none
// is a character of its own.
size_t CharacterLength(std::string_view text, size_t at, bool utf8);
size_t CountCharacters(std::string_view text, bool utf8);
// The byte offset of character `index` (text.size() when the text has
// fewer characters).
size_t CharacterOffset(std::string_view text, size_t index, bool utf8);
// The code of the character at `at` (its code point, or its byte value for
// a byte that begins no sequence or in a single-byte page) and its length.
char32_t CharacterAt(std::string_view text, size_t at, bool utf8, size_t& length);
// Appends character `code`: its UTF-8 form, or the byte in a single-byte
// page. False (nothing appended) for a code the page cannot hold.
bool AppendCharacter(std::string& text, char32_t code, bool utf8);
// True while the current code page is UTF-8.
bool TextIsUtf8();

// Unit letters of sizes: "" or "b" bytes, "k" 1000, "K" 1024, "m"
// 1,000,000, "M" 1,048,576; a second letter c (any case) asks for
// thousands separators. False for any other text.
bool ParseSizeUnit(std::string_view text, uint64_t& unit, bool& grouped);
// The decimal digits of `value`, grouped by `separator` in threes when
// `grouped`.
std::string FormatCount(uint64_t value, bool grouped, char separator);
// Inserts `separator` every three digits of the run of digits at the start
// of `digits`; what follows the run is kept as it is.
std::string GroupDigits(std::string_view digits, char separator);

}  // namespace crvn
