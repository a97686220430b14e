#pragma once
// Text utilities shared by the commands: case, trimming, words and
// arguments, numbers, the ON/OFF and colour parsers, paged printing, the
// beep and the pseudo-random numbers. Blanks, SkipBlanks, TrimBlanks and the
// case-insensitive comparisons are in scan.h.
//
// Text is bytes. UpperChar folds a-z only: bytes of 128 and above are parts
// of UTF-8 sequences and stay as they are.

#include <cstdint>
#include <string>
#include <string_view>

namespace crvn {

char UpperChar(char c);
void UpperText(std::string& text);
// NUL, blank, tab or comma.
bool IsDelimiter(char c);

// Remove the characters of `set` from the front or the end.
void StripLeading(std::string& text, std::string_view set);
void StripTrailing(std::string& text, std::string_view set);
void InsertText(std::string& text, std::string_view prefix);
// Where `part` first occurs in `text`, ignoring ASCII case; npos when it
// does not.
size_t FindText(std::string_view text, std::string_view part);
// The last character, or '\0' for an empty text.
char LastChar(std::string_view text);

// The first argument (GetArgument's rules, quotes kept).
std::string FirstWord(std::string_view text);
// Removes the first `count` arguments and the blanks after them; the text
// becomes empty when it has no more arguments.
void DropWords(std::string& text, int count);
// The last argument; `count` receives the number of arguments.
std::string LastArgument(std::string_view text, int* count);
// Removes blanks and tabs on both sides of every character of `set` that is
// not inside double quotes.
void CollapseBlanks(std::string& text, std::string_view set);

// An optional sign, digits and at most one country decimal character (at
// least one digit).
bool IsNumber(std::string_view text);
// The text up to the first ',', '@' or ']' is one or more digits.
bool AllDigits(std::string_view text);
// Inserts the country thousands separator into the integer part (the digits
// before the decimal character).
void GroupThousands(std::string& text);
// No blank, tab, comma, '|', '=', '<' or '>'; at most one dot with at most 8
// characters before it and 3 after it; at most 12 in all; not empty.
bool IsShortName(std::string_view name);

// 0 for OFF, 1 for ON (any case, blanks around ignored), -1 otherwise.
int ParseOnOff(std::string_view text);
// "[BRI] fg [ON] [BRI] bg": background * 16 + foreground, or -1 when a
// colour is missing or unknown. On success `text` becomes what follows the
// colour words.
int ColourAttribute(std::string& text);

// The listing commands' pager: counts one printed line and may pause.
// Returns false when the user asked to stop. Null: no pager.
extern bool (*gPagerCountLine)();
// Prints a text given without its final line end. On the console it goes out
// in parts of at most one screen line (tabs counted to the next multiple of
// 8; a line feed ends a part, and a line feed right after a full line belongs
// to it because terminals wrap late), and the pager counts each part. A line
// end follows the text unless its last line filled the screen width exactly.
// Returns false when the pager stopped the printing.
bool PrintPaged(std::string_view text);

// Sounds the BeepFreq/BeepLength tone after discarding type-ahead keys.
void Beep();

// A pseudo-random number from low to high (the range taken as an unsigned
// 32-bit modulus). The generator is seeded from the clock on first use.
int64_t RandomBetween(int64_t low, int64_t high);
// Sets the generator's state (and counts as its first use).
void SeedRandom(uint32_t state);

}  // namespace crvn
