// The directory index look-up: the patterns of the passes at each FuzzyCD
// level, which index lines are candidates, and which lines count as damage.

#include "shell/files/index_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace crvn {
namespace {

// Checks three functions of the index look-up with tables, one row for one rule. IndexPassPatterns
// turns a pattern and a fuzzy level into the list of patterns to try, IndexLineText reduces a raw
// line to its usable text, and IndexLineMatches holds a line against a pattern. Each table is
// local to its test, and the loops use EXPECT_EQ with the row's fault text, so a bad row is named
// and the rows after it still run.
TEST(IndexMatch, PassesFollowTheFuzzyLevel) {
  using List = std::vector<std::string>;
  const struct {
    const char* fault;
    const char* pattern;
    unsigned fuzzy;
    List passes;
  } cases[] = {
      {"level 0 never searches a plain name", "doc", 0, {}},
      {"a wildcard is searched at level 0", "*doc*", 0, {"*doc*"}},
      {"level 1 looks for the exact name only", "doc", 1, {"doc"}},
      {"level 2 adds a prefix pass", "doc", 2, {"doc", "doc*"}},
      {"level 3 adds a substring pass and no prefix pass", "doc", 3, {"doc", "*doc*"}},
      {"no substring pass for a pattern that starts with *", "*doc", 3, {"*doc"}},
      {"a path pattern gets the same passes", "src/doc", 2, {"src/doc", "src/doc*"}},
      {"an empty pattern has no pass", "", 3, {}},
  };
  // The lists must agree in order and length: "doc" at level 2 has to give "doc" first and "doc*"
  // second, and an extra pass fails too.
  for (const auto& c : cases) EXPECT_EQ(IndexPassPatterns(c.pattern, c.fuzzy), c.passes) << c.fault;
}

// A slash in the pattern decides what is compared. Without one, only the last component counts, so
// "me" fails on "/home/me/docs". With one, the whole line counts, so "home/me" takes "/home/me"
// but "me/docs" does not take "/home/me/docs".
TEST(IndexMatch, CandidateLines) {
  const struct {
    const char* fault;
    const char* pattern;
    const char* line;
    bool matches;
  } cases[] = {
      {"a name matches the last component", "docs", "/home/me/docs", true},
      {"case is ignored", "DOCS", "/home/me/Docs", true},
      {"an inner component is no match for a name", "me", "/home/me/docs", false},
      {"a name must match the whole component", "doc", "/home/me/docs", false},
      {"a prefix pattern", "doc*", "/home/me/docs", true},
      {"a substring pattern", "*oc*", "/home/me/mydocs", true},
      {"? stands for one character", "d?cs", "/home/me/docs", true},
      {"a set", "[cd]ocs", "/home/me/docs", true},
      {"* takes every line", "*", "/x", true},
      {"the root has no name", "x", "/", false},
      {"a relative path pattern matches from after the root", "home/me", "/home/me", true},
      {"a relative path pattern is anchored at the root", "me/docs", "/home/me/docs", false},
      {"an absolute path pattern matches the whole line", "/home/*/docs", "/home/me/docs", true},
      {"an absolute pattern is anchored at its end", "/home/me", "/home/me/docs", false},
      {"an empty line is never a candidate", "*", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IndexLineMatches(c.pattern, c.line), c.matches)
        << c.fault << ": \"" << c.pattern << "\" against \"" << c.line << "\"";
}

TEST(IndexMatch, LineText) {
  const std::string tooLong = "/" + std::string(5000, 'a');
  // The explicit length keeps the NUL and the 'b' in the string; built from the bare literal it
  // would end at "/a" and pass as a plain line.
  const std::string withNul = std::string("/a\0b", 4);
  const struct {
    const char* fault;
    std::string raw;
    // An empty text is expected both for a line to skip and for a damaged one.
    const char* text;
  } cases[] = {
      {"a plain line", "/home/me", "/home/me"},
      {"a CR before the line end goes", "/home/me\r", "/home/me"},
      {"text from 0x04 on is ignored", "/home/me\x04note", "/home/me"},
      {"an empty line is skipped", "", ""},
      {"a relative line is damage", "home/me", ""},
      {"a line longer than a path is damage", tooLong, ""},
      {"a NUL is damage", withNul, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(IndexLineText(c.raw), c.text) << c.fault;
}

}  // namespace
}  // namespace crvn
