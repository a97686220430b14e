#pragma once
// How a directory name typed to CD or CDD is looked up in the directory
// index: which patterns the passes use, and whether a line of the index is
// a candidate for one of them. Matching ignores case (the wildcard
// matcher's rules); the lines are full Linux paths.

#include <string>
#include <string_view>
#include <vector>

namespace crvn {

// The patterns of the passes over the index for `pattern` at FuzzyCD level
// `fuzzy` (0 to 3), in order; the first pass that finds anything ends the
// search. Pass 0 (the pattern itself) runs at level 1 and above or when the
// pattern holds a wildcard; pass 1 (prefix, "name*") at level 2; pass 2
// (substring, "*name*") at level 3, unless the pattern begins with '*'.
std::vector<std::string> IndexPassPatterns(std::string_view pattern, unsigned fuzzy);

// Whether the index line `line` is a candidate for `pattern`: "*" takes
// every line; a pattern with a '/' is matched against the whole line when it
// begins with '/', else against the line without its leading '/'; any other
// pattern against the last component of the line.
bool IndexLineMatches(std::string_view pattern, std::string_view line);

// A line as read from the index, made ready for matching: a CR before the
// line end dropped and anything from a 0x04 on cut off. Empty when the line
// is no directory path (empty, not absolute, longer than a path may be, or
// holding a NUL): a damaged index never yields a bogus directory.
std::string_view IndexLineText(std::string_view line);

}  // namespace crvn
