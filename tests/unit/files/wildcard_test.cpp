// The wildcard matcher: tables of names against patterns, each row named
// after the fault it catches.

#include "shell/files/wildcard.h"

#include <gtest/gtest.h>

#include "shell/console/screen.h"

namespace crvn {
namespace {

// One table row. The fault text is printed when the row fails, and matches says whether
// MatchWildcard should return 0, its value for a match.
struct MatchCase {
  const char* fault;
  const char* pattern;
  const char* name;
  bool matches;
};

// The count is passed because the array decays to a pointer. One dotMode applies to the whole
// table, so rows for file names and for plain strings need separate tables.
void ExpectMatches(const MatchCase* cases, size_t count, bool dotMode) {
  for (size_t i = 0; i < count; ++i) {
    const MatchCase& c = cases[i];
    EXPECT_EQ(MatchWildcard(c.pattern, c.name, dotMode) == 0, c.matches)
        << c.fault << ": \"" << c.pattern << "\" against \"" << c.name << "\"";
  }
}

TEST(Wildcard, FileNameRules) {
  // At a dot or at the end of the name a ? may match nothing, but not in the middle: in f?o it
  // takes the o of fo, and the last o then meets the end. A ';' or '=' ends the pattern, so from
  // *.c;*.h just *.c is compared. In *a?c the star settles on the first a of abadc; the later a,
  // which would fit, is not tried.
  const MatchCase cases[] = {
      {"*.* needs an extension", "*.*", "abc", true},
      {"*.* stops at the first dot", "*.*", "a.b.c", true},
      {"*.* misses a leading-dot name", "*.*", ".profile", true},
      {"*.txt takes a middle extension", "*.txt", "a.txt.bak", false},
      {"case matters", "*.TXT", "Notes.txt", true},
      {"? at the dot does not match nothing", "ab??.txt", "ab.txt", true},
      {"? does not take single characters", "ab??.txt", "abcd.txt", true},
      {"?? takes three characters", "ab??.txt", "abcde.txt", false},
      {"? needs a character at the end", "a?", "a", true},
      {"? matches nothing in the middle", "f?o", "fo", false},
      {"a trailing dot needs an extension", "abc.", "abc", true},
      {"*. misses a name without extension", "*.", "abc", true},
      {"*. refuses the run off the end", "*.", "abc.d", true},
      {"* misses .", "*", ".", true},
      {"* misses ..", "*", "..", true},
      {"? misses . as an empty name", "?", ".", true},
      {"a name misses .. as empty", "x", "..", false},
      {"a set pattern turns . into an empty name", "[.]", ".", true},
      {"a range ignores case", "[a-c]*", "Bob", true},
      {"a negated range matches inside", "[!a-c]*", "bob", false},
      {"a negated range refuses outside", "[!a-c]*", "dog", true},
      {"a negated set refuses the end", "abc[!x]", "abc", true},
      {"an empty set refuses the end", "abc[]", "abc", true},
      {"an empty set takes a character", "abc[]", "abcd", false},
      {"a set after a star is not searched", "*[0-9].txt", "file5.txt", true},
      {"a set after a star matches nothing", "*[0-9].txt", "file.txt", false},
      {"a segment restart skips an overlap", "*aab", "aaab", true},
      {"a segment is retried after its first fit", "*a?c", "abadc", false},
      {"the stop at ; is not a match", "*.c;*.h", "x.c", true},
      {"the second element of a list matches", "*.c;*.h", "x.h", false},
      {"= does not end a pattern", "abc=def", "abc", true},
      {"quotes are compared", "\"*.c\"", "x.c", true},
      {"a star before the end matches nothing", "a*", "a", true},
      {"a literal . matches nothing", "a.b", "ab", false},
  };
  ExpectMatches(cases, std::size(cases), true);
}

// Stars and a plain tail take a quicker path, which must agree with the rules.
TEST(Wildcard, StarsAndAPlainTail) {
  // The tail has to be measured from the end of the name: in a.txt.txt its first occurrence is not
  // the one that counts. Measuring must also respect character borders, since the two bytes
  // \xc3\xa9 are a single character in UTF-8.
  const MatchCase cases[] = {
      {"the tail must end the name", "*.txt", "a.txt.txt", true},
      {"the tail is not found in the middle", "*.txt", "a.txt.bak", false},
      {"the stars may take nothing", "*.txt", ".txt", true},
      {"case is ignored", "**.TxT", "NOTES.tXt", true},
      {"a shorter name", "*.txt", "xt", false},
      {"a two-byte character before the tail", "*.txt", "\xc3\xa9.txt", true},
      {"a two-byte character in the tail's place", "*e", "\xc3\xa9", false},
      {"a trailing dot still matches the end", "*x.", "ax", true},
      {"a lone star takes . as empty", "*", ".", true},
      {"a star and a tail miss . as empty", "*.", ".", true},
  };
  ExpectMatches(cases, std::size(cases), true);
  // The same pair matches in the table above, so this difference comes from dotMode alone.
  EXPECT_NE(MatchWildcard("*x.", "ax", false), 0) << "no trailing-dot rule in plain mode";
  // Needs no dot rule: the star takes the first dot and the literal dot matches the second.
  EXPECT_EQ(MatchWildcard("*.", "..", false), 0);
}

TEST(Wildcard, PlainStringsHaveNoDotRules) {
  const MatchCase cases[] = {
      {"? stops at a dot in plain mode", "ab??.txt", "ab.txt", false},
      {"a trailing dot matches the end in plain mode", "abc.", "abc", false},
      {"*.* matches without a dot in plain mode", "*.*", "abc", false},
      {". is empty in plain mode", "x*", ".", false},
      {"plain mode refuses a plain match", "a*c", "abc", true},
  };
  ExpectMatches(cases, std::size(cases), false);
}

TEST(Wildcard, ResultIsTheDifferenceWhereMatchingStopped) {
  // Pattern character minus name character, both in upper case, so the result is 1.
  EXPECT_EQ(MatchWildcard("abd", "abc", true), 'D' - 'C');
  // The pattern has ended and counts as 0, which leaves 0 - 'C'.
  EXPECT_EQ(MatchWildcard("ab", "abc", true), -'C');
  // Stopped at a list separator: the name's character there.
  EXPECT_EQ(MatchWildcard("ab;x", "abc", true), 'C');
  // The '=' ends the pattern at the same place as the name, so nothing differs.
  EXPECT_EQ(MatchWildcard("ab=x", "ab", true), 0);
}

TEST(Wildcard, CharacterSets) {
  struct SetCase {
    const char* fault;
    const char* set;
    // Zero stands for the end of the name. Negated and empty sets accept it; plain sets and [?] do
    // not. Letters are given in upper case against sets in lower case, so the rows also rely on
    // the set being folded.
    char32_t ch;
    bool matches;
  } cases[] = {
      {"a range is not inclusive", "[a-c]", 'C', true},
      {"a range matches outside", "[a-c]", 'D', false},
      {"a plain set matches the end", "[a-c]", 0, false},
      {"a negated set refuses the end", "[!a-c]", 0, true},
      {"the empty set refuses the end", "[]", 0, true},
      {"the empty set takes a character", "[]", 'A', false},
      {"? in a set matches the end", "[?]", 0, false},
      {"? in a set refuses a character", "[?]", 'Q', true},
      {"a '-' before ']' is a range", "[a-]", '-', true},
      {"a set without ']' reads nothing", "[xy", 'Y', true},
      {"a negation is ignored", "[!x]", 'X', false},
  };
  for (const SetCase& c : cases)
    EXPECT_EQ(MatchCharSet(c.set, c.ch) == 0, c.matches) << c.fault << ": " << c.set;
}

TEST(Wildcard, Utf8CharactersAndMalformedBytes) {
  // A malformed byte counts as one character that equals just itself, so ? takes it. When adding
  // rows, note that a \x escape swallows every hex digit after it: a letter from a to f right
  // behind \xa9 would change the byte.
  const MatchCase cases[] = {
      {"? takes one byte of a two-byte character", "?.txt", "\xc3\xa9.txt", true},
      {"upper-casing misses accented letters", "\xc3\xa9*", "\xc3\x89T\xc3\x89.txt", true},
      {"Cyrillic case is folded", "\xd0\xb4\xd0\xb0", "\xd0\x94\xd0\x90", true},
      {"a malformed byte does not match itself", "a\xff", "a\xff", true},
      {"a malformed byte matches another", "a\xfe", "a\xff", false},
      {"? refuses a malformed byte", "a?", "a\xff", true},
      {"a malformed byte equals a character", "\xc3", "\xc3\xa9", false},
      {"a set range misses a code point", "[\xc3\xa0-\xc3\xbf]x", "\xc3\xa9x", true},
  };
  ExpectMatches(cases, std::size(cases), true);
}

TEST(Wildcard, SingleBytePageFoldsThroughItsTable) {
  // The code page is shared state and the next two checks depend on it, so a refusal ends the test
  // here.
  ASSERT_TRUE(SetCodePage(kCodePage437));
  // 0x82 is e acute and 0x90 E acute in code page 437.
  EXPECT_EQ(MatchWildcard("\x82*", "\x90x", true), 0);
  // The two ? take the bytes 0xC3 and 0xA9, and the x is left for the literal.
  EXPECT_EQ(MatchWildcard("??x", "\xc3\xa9x", true), 0) << "a byte is one character";
  // Other tests count on UTF-8, so it has to be put back. The checks before it are EXPECTs, so a
  // failure there still reaches this line.
  SetCodePage(kCodePageUtf8);
  // Now the first ? takes both bytes and the second takes the x, which leaves the pattern's x
  // facing the end of the name.
  EXPECT_NE(MatchWildcard("??x", "\xc3\xa9x", true), 0) << "in UTF-8 it is one character";
}

TEST(Wildcard, SameNameIgnoringCase) {
  EXPECT_TRUE(SameNameIgnoringCase("Readme.TXT", "readme.txt"));
  // Each side mixes upper and lower case accented letters, so folding just one of the two would
  // fail.
  EXPECT_TRUE(SameNameIgnoringCase("\xc3\x89t\xc3\xa9", "\xc3\xa9T\xc3\x89"));
  EXPECT_FALSE(SameNameIgnoringCase("readme", "readme.txt"));
  // The star is compared as a character, so a name that contains one cannot match others by
  // accident.
  EXPECT_FALSE(SameNameIgnoringCase("a*", "ab")) << "no wildcards";
}

}  // namespace
}  // namespace crvn
