#pragma once
// The cells a character takes on a terminal's screen: two for an East Asian
// wide or full-width character, none for a combining mark or a format
// character, one for any other. DIR lines its columns up with it, the line
// editor and the popup lists place text by it, and the screen gives each
// character its cells by it.

namespace crvn {

int CharacterCells(char32_t c);

// The one character that `base` followed by the combining mark `mark` is
// (its canonical composition: e and U+0301 make é, a Hangul leading
// consonant and a vowel a syllable), or 0 when there is none. The screen
// joins a mark to the character in the cell before by it.
char32_t ComposedCharacter(char32_t base, char32_t mark);

}  // namespace crvn
