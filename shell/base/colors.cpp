// Colour words: "[Bri|Bli]... fg [ON] [Bri] bg". Shared by the colour
// options and the screen commands, which take the text after the colours.

#include "shell/base/colors.h"

#include <iterator>

#include "shell/base/ascii.h"

namespace crvn {
namespace {

// Colour names are matched on their first three letters, so "Bri", "Bli"
// and the eight names never clash ("Bla", "Blu", "Bli").
constexpr size_t kSignificantLetters = 3;
constexpr std::string_view kColorNames[] = {"Black", "Blue",    "Green",  "Cyan",
                                            "Red",   "Magenta", "Yellow", "White"};
constexpr int kBright = 8;
constexpr int kBlink = 128;
constexpr int kHighestColorNumber = 15;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

class WordReader {
 public:
  explicit WordReader(std::string_view text) : text_(text) { SkipBlanks(); }

  std::string_view Peek() const {
    size_t end = pos_;
    while (end < text_.size() && !IsBlank(text_[end])) ++end;
    return text_.substr(pos_, end - pos_);
  }
  void Take() {
    pos_ += Peek().size();
    SkipBlanks();
  }
  std::string_view Rest() const { return text_.substr(pos_); }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }
  std::string_view text_;
  size_t pos_ = 0;
};

bool MatchesPrefixWord(std::string_view word, std::string_view prefix) {
  return word.size() >= kSignificantLetters && StartsWithNoCase(word, prefix);
}

// A colour number up to 15 or a colour name; -1 when the word is neither.
int ColorValue(std::string_view word) {
  if (word.empty()) return -1;
  if (IsAsciiDigit(word[0])) {
    int value = 0;
    for (char c : word) {
      if (!IsAsciiDigit(c) || value > kHighestColorNumber) return -1;
      value = value * 10 + (c - '0');
    }
    return value <= kHighestColorNumber ? value : -1;
  }
  if (word.size() < kSignificantLetters) return -1;
  for (size_t i = 0; i < std::size(kColorNames); ++i) {
    if (StartsWithNoCase(kColorNames[i], word.substr(0, kSignificantLetters))) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

ParsedColor ParseColor(std::string_view text) {
  ParsedColor result;
  WordReader words(text);

  int foregroundExtra = 0;
  for (;;) {
    std::string_view word = words.Peek();
    if (MatchesPrefixWord(word, "Bri")) {
      foregroundExtra += kBright;
    } else if (MatchesPrefixWord(word, "Bli")) {
      foregroundExtra += kBlink;
    } else {
      break;
    }
    words.Take();
  }

  int foreground = ColorValue(words.Peek());
  if (foreground < 0) {
    result.rest = words.Rest();
    return result;
  }
  result.foreground = foreground + foregroundExtra;
  words.Take();

  if (EqualsNoCase(words.Peek(), "ON")) words.Take();
  int backgroundExtra = 0;
  if (MatchesPrefixWord(words.Peek(), "Bri")) {
    backgroundExtra = kBright;
    words.Take();
  }

  int background = ColorValue(words.Peek());
  if (background >= 0) {
    result.background = background + backgroundExtra;
    words.Take();
  }
  result.rest = words.Rest();
  return result;
}

}  // namespace crvn
