#pragma once
// The line scanner: where a command ends, honouring quotes, back-quotes,
// parentheses, brackets and the escape character; and the escape pairs.

#include <string>
#include <string_view>

#include "shell/base/ascii.h"

namespace crvn {

// Scans `text` from `start`. Without a separator set (nullptr) it finds the
// end of the current command; with a set, the first unprotected character of
// the set. `quotes` holds the characters that open a protected span. Returns
// the index of the delimiter, text.size() at the end, or -1 after "No closing
// quote" was reported. `%=` (and `%+` as a separator) are rewritten in place.
long FindCommandEnd(std::string& text, size_t start, const char* separators,
                    std::string_view quotes);

// Removes escape characters and translates the escape pairs in place.
void Unescape(std::string& text);
// The character an escape pair stands for (the character after the escape).
char EscapedCharacter(char c);

// Blanks and tabs.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
std::string_view SkipBlanks(std::string_view text);
std::string_view TrimBlanks(std::string_view text);
// The first index from `i` on that is not a blank or tab (text.size() at the end).
inline size_t SkipBlanksAt(const std::string& text, size_t i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

}  // namespace crvn
