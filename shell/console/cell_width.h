#pragma once
// The cells a character takes on a terminal's screen: two for an East Asian
// wide or full-width character, none for a combining mark or a format
// character, one for any other. DIR lines its columns up with it, and the
// line editor and the popup lists place text on a terminal by it.

namespace crvn {

int CharacterCells(char32_t c);

}  // namespace crvn
