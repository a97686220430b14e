#pragma once
// The shell's wildcard matcher: the one set of rules by which every file
// command, the batch loops, completion and the variable functions decide
// whether a name fits a pattern.
//
// `*` matches any run of characters and `?` one character (or nothing at the
// end of a name); `[a-z]`, `[!x]` and `[?]` are character sets. In dot mode
// (file names) the names "." and ".." count as empty, a `?` at the name's dot
// matches nothing so that `ab??.txt` matches `ab.txt`, and a trailing `.`
// matches a name without an extension. A star takes the first place in the
// name where the literal segment after it fits; there is no backtracking
// beyond restarting that segment, so the cost is bounded by the product of
// the two lengths. A pattern ends at its end or, for the result, at `;`, `=`
// or `"` (so `*.c;*.h` tests a name against its first element).
//
// Characters compare after the current code page's upper-casing: in UTF-8
// a character is a code point (a malformed byte is a character of its own
// that only the same byte matches), in a single-byte page a byte.

#include <string_view>

namespace crvn {

// 0 when `name` matches `pattern`; otherwise the difference of the two
// characters where matching stopped, or, when the pattern stopped at `;`,
// `=` or `"`, the name's character there. `dotMode` is true for file names.
int MatchWildcard(std::string_view pattern, std::string_view name, bool dotMode);

// 0 when `ch` (an upper-cased character; 0 for the end of the name) is in the
// set that starts at `setText`'s `[`. `[]` matches only the end of the name;
// at the end of the name a negated set matches and any other set does not.
int MatchCharSet(std::string_view setText, char32_t ch);

// The position just past the `]` that closes the set starting at `setText[at]`
// (the end of the text when there is none).
size_t CharSetEnd(std::string_view setText, size_t at);

// Upper-casing of one character for the matcher: a Unicode code point in
// UTF-8, a byte value in the single-byte pages.
char32_t NationalUpper(char32_t c);

// `a` and `b` are the same name ignoring case, by the matcher's rules for
// characters (no wildcards).
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// Compares two names as the listings sort them: character by character
// after the matcher's upper-casing, and with `numericRuns` a run of digits
// in both at the same place compared as a number ("file9" before "file10";
// "007" and "7" are equal and the comparison goes on after them). Negative,
// 0 or positive.
int CompareListingText(std::string_view a, std::string_view b, bool numericRuns);

}  // namespace crvn
