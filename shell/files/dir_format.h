#pragma once
// The pieces of DIR's lines that stand on their own: the size in five
// characters of the four-column layout, the attribute letters, display
// widths of names, and the colour list of COLORDIR / ColorDir.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace crvn {

// A size in five characters: " 1.5M" from 1 MB up to 10 MB (the tenths cut,
// never rounded), otherwise the
// size in K, M, G, T, P or E (each step divides by 1024, rounding up) once
// it is at most 999 ("   1K" for 1000 bytes).
std::string FourColumnSize(uint64_t size);

// "RHSAD" with '_' for each attribute the bits do not hold ("R__A_").
std::string AttributeLetters(uint32_t attributes);

// The 'n' sort key: two names compared as CompareListingText compares them,
// their extensions left out: the comparison stops as equal where both
// names reach a '.' after which neither has another ("x.c" and "x.h" are
// equal; "a.b.c" comes before "a.txt", since b comes before t).
int CompareNameKey(std::string_view a, std::string_view b, bool numericRuns);

// `text` in upper case (`upper`) or lower case, as /E and /L show names:
// each character of the current code page (a UTF-8 character, or a byte of
// a single-byte page) as the matcher upper-cases it, or the other way round
// (Latin, Greek and Cyrillic letters); a byte that is no part of a UTF-8
// character stays as it is.
std::string ListingCase(std::string_view text, bool upper);

// The screen cells a text takes in a terminal: two for an East Asian wide
// or full-width character, none for a combining mark, one for any other
// character and for a byte that is no part of a UTF-8 character.
size_t DisplayWidth(std::string_view text);
// The longest start of `text` that takes at most `columns` cells (a wide
// character that would pass them is left out whole).
std::string_view FitColumns(std::string_view text, size_t columns);
// `text` padded with blanks to `columns` columns (never cut).
void AppendPadded(std::string& line, std::string_view text, size_t columns);

// A character of TREE's drawing or of a cut mark in the form the output
// shows it: under a single-byte code page (CHCP 437 or 850) the page's byte,
// as the window decodes it and as files hold text, but UTF-8 on a terminal,
// which is given the bytes as they are and shows UTF-8 whatever the page;
// UTF-8 under the UTF-8 page. `instead` stands in for a character the page
// does not have.
std::string OutputCharacter(char32_t character, char32_t instead);

// One item of the colour list: a pattern for the extension, or one of the
// words "dirs", "rdonly", "hidden", "system", "archive".
struct DirColour {
  std::string pattern;
  int attribute = -1;  // background * 16 + foreground, or kKeepBackground + foreground
};
// Reads "pattern... : colour ; pattern... : colour": each pattern gets the
// colour after the next ':'; patterns without one get white. A colour
// without a background keeps the console's (kKeepBackground).
std::vector<DirColour> ParseDirColours(std::string_view list);
// The colour of an entry: the first pattern that matches its extension, or
// names an attribute the entry has; -1 when none does.
int DirColourFor(const std::vector<DirColour>& colours, std::string_view name, uint32_t attributes);

}  // namespace crvn
