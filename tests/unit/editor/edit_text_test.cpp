// The line as characters: word movement, and the bytes of each code page
// going in and out unchanged.

#include "shell/editor/edit_text.h"

#include <gtest/gtest.h>

#include "shell/console/screen.h"

namespace crvn {
namespace {

TEST(WordMovementTest, StopsAtWordStartsAndPunctuation) {
  // `|` marks where the cursor starts.
  const struct {
    std::u32string line;
    // Character indexes: where the cursor starts, and where WordLeft and WordRight take it from
    // there. In "copy a.txt b" index 10 is the blank before b, so left gives 7, the t after the
    // dot, and right gives 11.
    size_t from, left, right;
    const char* what;
  } cases[] = {
      {U"copy a.txt b", 12, 11, 12, "the last word's start, the line's end"},
      {U"copy a.txt b", 10, 7, 11, "a name after a dot starts a word; blanks are passed over"},
      {U"copy a.txt b", 7, 5, 11, "a dot after a letter is inside the word"},
      {U"copy a.txt b", 5, 0, 7, "back to the line's start"},
      {U"copy    x", 9, 8, 9, "a one-letter word"},
      {U"copy    x", 4, 0, 8, "a run of blanks"},
      {U"  lead", 2, 0, 6, "leading blanks"},
      {U"a\tb", 0, 0, 2, "a tab is a blank"},
      {U"x ..\\dir", 8, 5, 8, "a letter after a backslash starts a word"},
      {U"漢字 ü", 0, 0, 3, "letters beyond ASCII are no punctuation"},
      {U"", 0, 0, 0, "an empty line"},
  };
  // At either end the movement stays put: 0 to the left of 0, and the length to the right of the
  // length.
  for (const auto& c : cases) {
    EXPECT_EQ(WordLeft(c.line, c.from), c.left) << c.what;
    EXPECT_EQ(WordRight(c.line, c.from), c.right) << c.what;
  }
}

TEST(LineTextTest, BytesComeBackAsTheyWent) {
  const struct {
    std::string bytes;
    int codePage;
    // The count after decoding. "bad \xFF\xC3 end" gives 10, since each of the two stray bytes
    // becomes a character of its own.
    size_t characters;
    const char* what;
  } cases[] = {
      {"echo \xC3\xBC \xE2\x9C\x93 \xE6\xBC\xA2", kCodePageUtf8, 10, "UTF-8 characters"},
      {"bad \xFF\xC3 end", kCodePageUtf8, 10, "stray bytes are kept one each"},
      {"\xF0\x9F\x98\x80", kCodePageUtf8, 1, "a character beyond the first plane"},
      {"page \x81\xE1", kCodePage437, 7, "single-byte page bytes"},
  };
  for (const auto& c : cases) {
    const std::u32string text = DecodeLine(c.bytes, c.codePage);
    EXPECT_EQ(text.size(), c.characters) << c.what;
    // Stray bytes have to survive decoding in a form that EncodeLine can turn back into the very
    // same byte.
    EXPECT_EQ(EncodeLine(text, c.codePage), c.bytes) << c.what;
  }
  EXPECT_EQ(DecodeLine("\x81", kCodePage437), U"ü");
  // This direction can lose text: the check mark has no byte in page 437 and becomes a question
  // mark.
  EXPECT_EQ(EncodeLine(U"ü✓", kCodePage437), "\x81?");
}

TEST(LineTextTest, EscapeCharacters) {
  const std::pair<char32_t, char32_t> cases[] = {
      {U'n', U'\n'}, {U'E', 0x1B}, {U's', U' '}, {U'q', U'"'},
      {U'k', U'`'},  {U'X', U'x'}, {U'7', U'7'}, {U'ü', U'ü'},
  };
  // Letters are taken in either case, and one without a meaning comes back in lower case, as X
  // gives x. Other characters stay as they are.
  for (const auto& [c, meaning] : cases) EXPECT_EQ(TranslateEscape(c), meaning) << char(c);
}

}  // namespace
}  // namespace crvn
