#pragma once
// Text utilities shared by the commands: case, words, digits, the ON/OFF
// parser, paged printing and the beep. Blanks, SkipBlanks, TrimBlanks are in
// scan.h, the case-insensitive comparisons in ascii.h.
//
// Text is bytes. UpperChar folds a-z only: bytes of 128 and above are parts
// of UTF-8 sequences and stay as they are.

#include <cstdint>
#include <string>
#include <string_view>

namespace crvn {

char UpperChar(char c);

// The first argument (GetArgument's rules, quotes kept).
std::string FirstWord(std::string_view text);

// The text up to the first ',', '@' or ']' is one or more digits.
bool AllDigits(std::string_view text);

// 0 for OFF, 1 for ON (any case, blanks around ignored), -1 otherwise.
int ParseOnOff(std::string_view text);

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

}  // namespace crvn
