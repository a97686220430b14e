// The string functions: lengths, parts, case, words, searching and
// replacing, conversions, @IF. Counts and positions are in characters of the
// current code page: code points of UTF-8 text, bytes in a single-byte page.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "shell/base/country.h"
#include "shell/base/messages.h"
#include "shell/base/scan.h"
#include "shell/stores/aliases.h"
#include "shell/vars/function_families.h"
#include "shell/vars/function_services.h"
#include "shell/vars/function_text.h"
#include "shell/vars/functions.h"

namespace crvn::strings {

namespace {

// Turns the raw argument text of a string function into its answer: a handler parses the text
// itself, writes to `result` and returns 0, kNoRescan or an error code. Counts and positions pass
// through the character helpers, which map them to byte offsets for the code page that TextIsUtf8
// reports, so that views are cut between characters. Several handlers append to `result` instead
// of assigning it, so it must arrive empty and must not share storage with `arguments`. Where
// there is nothing to give, as for a word past the last one, `result` is left untouched and the
// call still succeeds. @WORD and @WORDS share WordScanner, which has to read its separator set
// before it looks for words.
constexpr int kInvalid = platform::kErrorInvalidParameter;
// A word longer than this is cut.
constexpr size_t kWordLimit = 511;
// @REPLACE makes no further replacement once the text has this many
// characters.
constexpr size_t kReplaceLimit = 1022;

// Unescape edits a string in place while the arguments are read-only views, hence the copy.
std::string Unescaped(std::string_view text) {
  std::string copy(text);
  Unescape(copy);
  return copy;
}

// The characters `first` to `first + count` (clamped to the text).
std::string_view Characters(std::string_view text, size_t first, size_t count, bool utf8) {
  const size_t begin = CharacterOffset(text, first, utf8);
  const std::string_view rest = text.substr(begin);
  return rest.substr(0, CharacterOffset(rest, count, utf8));
}

// @SUBSTR's and @INSTR's selection: a positive count takes that many
// characters from `start`; a count of 0 or less counts `start` from the end
// (0 is the last character) and takes -count characters from there.
std::string_view Substring(std::string_view text, int64_t start, int64_t count) {
  const bool utf8 = TextIsUtf8();
  if (start < 0) return {};
  if (count > 0)
    return Characters(text, static_cast<uint64_t>(start), static_cast<uint64_t>(count), utf8);
  const size_t length = CountCharacters(text, utf8);
  // Must come before the subtraction below, which would wrap around for a start at or beyond the
  // length.
  if (static_cast<uint64_t>(start) >= length) return {};
  // For "abcdef" with start 1 and count -2, begin is 6 - 1 - 1 = 4 and two characters are taken:
  // "ef".
  const size_t begin = length - 1 - static_cast<size_t>(start);
  // Negating INT64_MIN would overflow, so that count is mapped to the largest value and cut to the
  // length below.
  const uint64_t take = count == INT64_MIN ? UINT64_MAX : static_cast<uint64_t>(-count);
  return Characters(text, begin, take > length ? length : static_cast<size_t>(take), utf8);
}

// The upper-cased characters of a text with the byte offset of each.
struct Folded {
  std::vector<char32_t> codes;
  std::vector<size_t> offsets;
};
// Gives @INDEX texts it can compare character by character without regard to case. The byte count
// is reserved because a text has at most as many characters as bytes.
Folded FoldCase(std::string_view text, bool utf8) {
  Folded folded;
  folded.codes.reserve(text.size());
  folded.offsets.reserve(text.size());
  const auto upper = Services().upper;
  // CharacterAt reports in `length` the bytes it read, and that is the step to the next character.
  for (size_t i = 0, length = 0; i < text.size(); i += length) {
    folded.offsets.push_back(i);
    folded.codes.push_back(upper(CharacterAt(text, i, utf8, length)));
  }
  return folded;
}

// The characters of a set (a separator set, @STRIP's list).
std::vector<char32_t> CharacterSet(std::string_view text, bool utf8) {
  std::vector<char32_t> set;
  for (size_t i = 0, length = 0; i < text.size(); i += length)
    set.push_back(CharacterAt(text, i, utf8, length));
  return set;
}
bool InSet(const std::vector<char32_t>& set, char32_t c) {
  for (char32_t s : set)
    if (s == c) return true;
  return false;
}

// n, a comma, and the text after it ("%d ,%n"). False when n or the comma
// is missing.
bool CountAndText(std::string_view arguments, int64_t& n, std::string_view& text) {
  if (!ScanInteger(arguments, n) || !ScanComma(arguments)) return false;
  text = arguments;
  return true;
}

// ---- words

// The words of @WORD and @WORDS: separated by blanks, commas and tabs, or by
// the characters of a leading quoted set; quotes inside a word keep its
// separators. Where every separator is ASCII the text is scanned as bytes
// (no byte of a UTF-8 sequence is ASCII); a set with other characters
// scans the text's characters.
class WordScanner {
 public:
  // Reads a leading separator set ("set", then the comma after it). False
  // when its closing quote is missing.
  bool ReadSeparators(std::string_view& text) {
    if (text.empty() || text[0] != '"') return true;
    // The closing quote is looked for in the raw text, before unescaping, so the next quote
    // character ends the set whatever stands before it.
    const size_t close = text.find('"', 1);
    if (close == std::string_view::npos) return false;
    // From here the set replaces blank, comma and tab instead of adding to them. An empty set ("")
    // therefore separates nothing, and the whole text is one word.
    custom_ = true;
    separators_ = CharacterSet(Unescaped(text.substr(1, close - 1)), utf8_);
    // One character from 0x80 up turns the byte scan off for good; later ASCII separators do not
    // turn it on again.
    for (const char32_t c : separators_) ascii_ = ascii_ && c < 0x80;
    text.remove_prefix(close + 1);
    // The result is ignored, so the comma after the set is optional.
    ScanComma(text);
    return true;
  }

  bool EndsWithSeparator(std::string_view text) const {
    if (text.empty()) return false;
    // The last byte is enough here: a byte that ends a longer UTF-8 sequence is 0x80 or more and
    // cannot equal an ASCII separator.
    if (ascii_) return IsSeparator(static_cast<unsigned char>(text.back()));
    const Decoded decoded = Decode(text);
    return IsSeparator(decoded.codes.back());
  }

  // Word `wanted` (from 0) counted from the start or from the end; false
  // when there are fewer words. `count` gets the words found.
  bool Find(std::string_view text, int64_t wanted, bool fromEnd, std::string_view& word,
            int64_t& count) const {
    size_t first = 0, last = 0;
    if (ascii_) {
      const auto at = [&](size_t i) {
        // The step through unsigned char keeps bytes from 0x80 up in the range 0x80 to 0xFF; a
        // signed char would widen to a huge code.
        return static_cast<char32_t>(static_cast<unsigned char>(text[i]));
      };
      if (!FindIn(at, text.size(), wanted, fromEnd, first, last, count)) return false;
    } else {
      const Decoded decoded = Decode(text);
      const auto at = [&](size_t i) { return decoded.codes[i]; };
      if (!FindIn(at, decoded.codes.size(), wanted, fromEnd, first, last, count)) return false;
      // FindIn counted characters, so its limits are turned into byte offsets. `last` may be one
      // past the last character, which is why Decode stores a closing offset.
      first = decoded.offsets[first];
      last = decoded.offsets[last];
    }
    word = text.substr(first, last - first);
    // The limit counts characters on both paths, so a long word is not cut inside a UTF-8
    // sequence.
    word = word.substr(0, CharacterOffset(word, kWordLimit, utf8_));
    return true;
  }

 private:
  struct Decoded {
    std::vector<char32_t> codes;
    std::vector<size_t> offsets;  // one more than codes: the end
  };
  Decoded Decode(std::string_view text) const {
    Decoded decoded;
    for (size_t i = 0, length = 0; i < text.size(); i += length) {
      decoded.offsets.push_back(i);
      decoded.codes.push_back(CharacterAt(text, i, utf8_, length));
    }
    decoded.offsets.push_back(text.size());
    return decoded;
  }

  // The one place where the default and the custom separators are told apart; the scans and the
  // quote test go through it.
  bool IsSeparator(char32_t c) const {
    return custom_ ? InSet(separators_, c) : (c == ' ' || c == ',' || c == '\t');
  }
  // A quote character that is itself in the separator set separates words and no longer opens a
  // quoted part.
  bool IsQuote(char32_t c) const { return (c == '"' || c == '`') && !IsSeparator(c); }

  // The scan over `n` characters that `at` gives: [first, last) of the
  // wanted word.
  template <class At>
  bool FindIn(const At& at, size_t n, int64_t wanted, bool fromEnd, size_t& first, size_t& last,
              int64_t& count) const {
    // Counts the words passed in either direction. When the scan fails, it holds the number of
    // words in the text, which @WORDS relies on.
    count = 0;
    if (!fromEnd) {
      size_t i = 0;
      while (true) {
        while (i < n && IsSeparator(at(i))) ++i;
        if (i >= n) return false;
        first = i;
        // In `a "b c",d` word 1 starts at index 2; the quoted part carries the scan over the blank
        // to the closing quote at 6, and the comma at 7 ends the word. The quotes stay in it.
        while (i < n && !IsSeparator(at(i))) {
          // A quoted part belongs to the word, separators and all.
          if (IsQuote(at(i))) {
            const char32_t quote = at(i);
            do ++i;
            while (i < n && at(i) != quote);
          }
          // Steps over the closing quote or an ordinary character. After an unclosed quote the
          // scan is already at the end and must not go further.
          if (i < n) ++i;
        }
        last = i;
        // The old count is compared, then raised, so on success `count` includes the word just
        // found.
        if (count++ == wanted) return true;
      }
    }
    // Backwards, `i` is one past the character under test, so the tests read `i - 1` and 0 means
    // that the text is used up.
    size_t i = n;
    while (true) {
      while (i > 0 && IsSeparator(at(i - 1))) --i;
      if (i == 0) return false;
      last = i;
      while (i > 0 && !IsSeparator(at(i - 1))) {
        --i;
        if (IsQuote(at(i))) {
          // Coming from the right, this is the closing quote. The loop stops just after its
          // partner and the last step takes the partner in too; without a partner the word reaches
          // back to the start of the text.
          const char32_t quote = at(i);
          while (i > 0 && at(i - 1) != quote) --i;
          if (i > 0) --i;
        }
      }
      first = i;
      if (count++ == wanted) return true;
    }
  }

  // Read once for each scanner, so the separator set and the text are decoded under the same code
  // page.
  bool utf8_ = TextIsUtf8();
  bool custom_ = false;
  bool ascii_ = true;
  std::vector<char32_t> separators_;
};

}  // namespace

// An unknown alias gives an empty result, not an error. Success is reported as kNoRescan, where
// the other functions here return 0.
int Alias(std::string_view arguments, std::string& result) {
  result = FindAlias(TrimBlanks(arguments)).value_or(std::string());
  return kNoRescan;
}

// Unescaping comes first, so the code is that of the character an escape stands for. An empty text
// gives 0.
int Ascii(std::string_view arguments, std::string& result) {
  const std::string text = Unescaped(arguments);
  size_t length = 0;
  result = std::to_string(text.empty() ? 0 : CharacterAt(text, 0, TextIsUtf8(), length));
  return 0;
}

int Char(std::string_view arguments, std::string& result) {
  int64_t code = 0;
  // Code 0 is refused, and 0x10FFFF is the last Unicode code point. The range check also makes the
  // cast below lossless.
  if (!ScanInteger(arguments, code) || code <= 0 || code > 0x10FFFF) return kInvalid;
  return AppendCharacter(result, static_cast<char32_t>(code), TextIsUtf8()) ? 0 : kInvalid;
}

int Comma(std::string_view arguments, std::string& result) {
  std::string_view number = TrimBlanks(arguments);
  // The sign is written first and taken off, so for "-1234567" GroupDigits sees only "1234567".
  if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
    result += number[0];
    number.remove_prefix(1);
  }
  result += GroupDigits(number, gCountry.thousands);
  return 0;
}

int Convert(std::string_view arguments, std::string& result) {
  int64_t from = 0, to = 0;
  if (!ScanInteger(arguments, from) || !ScanComma(arguments) || !ScanInteger(arguments, to) ||
      !ScanComma(arguments))
    return kInvalid;
  // Digits run from 0 to 9 and A to Z, hence at most base 36 for the output. Ruling out values
  // below 2 also keeps the division in the overflow test and the loop below sound.
  if (from < 2 || to < 2 || to > 36) return kInvalid;
  SkipWhiteSpace(arguments);
  uint64_t value = 0;
  const uint64_t base = static_cast<uint64_t>(from);
  for (const char c : arguments) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
      digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
    } else {
      // The first character that is neither digit nor letter ends the number; what was read so far
      // is converted, and with no digits at all that is 0.
      break;
    }
    // Asks whether `value * base + digit` would overflow without computing it. In base 10, after
    // 1844674407370955161 a digit 5 still fits (it gives UINT64_MAX) and a 6 does not.
    if (value > (UINT64_MAX - digit) / base) return kMsgOverflow;
    value = value * base + digit;
  }
  const uint64_t target = static_cast<uint64_t>(to);
  // The lowest digit comes out first, so each goes in at the front: 255 in base 16 gives F, then F
  // again. The test stands at the end so that 0 yields "0".
  do {
    const unsigned digit = static_cast<unsigned>(value % target);
    result.insert(result.begin(), static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10));
    value /= target;
  } while (value > 0);
  return 0;
}

// The spec is an optional "-", a width and an optional "." with a precision: "-6.3" on "abcdef"
// keeps "abc" and adds three blanks on the right.
int Format(std::string_view arguments, std::string& result) {
  std::string_view spec, text;
  if (!SplitAtComma(arguments, spec, text)) return kInvalid;
  bool left = false;
  // Without a "." the precision stays at SIZE_MAX and cuts nothing. Both numbers are capped at
  // each digit read, so a long run of digits cannot overflow.
  size_t width = 0, precision = SIZE_MAX;
  size_t i = 0;
  if (i < spec.size() && spec[i] == '-') left = ++i;
  for (; i < spec.size() && spec[i] >= '0' && spec[i] <= '9'; ++i)
    width = std::min<size_t>(width * 10 + static_cast<size_t>(spec[i] - '0'), kFunctionResultLimit);
  if (i < spec.size() && spec[i] == '.') {
    // A "." without digits means precision 0, which shows none of the text.
    precision = 0;
    for (++i; i < spec.size() && spec[i] >= '0' && spec[i] <= '9'; ++i)
      precision = std::min<size_t>(precision * 10 + static_cast<size_t>(spec[i] - '0'),
                                   kFunctionResultLimit);
  }
  if (i != spec.size()) return kInvalid;
  const bool utf8 = TextIsUtf8();
  const std::string_view shown = text.substr(0, CharacterOffset(text, precision, utf8));
  const size_t characters = CountCharacters(shown, utf8);
  const std::string padding(width > characters ? width - characters : 0, ' ');
  result = left ? std::string(shown) + padding : padding + std::string(shown);
  return 0;
}

int If(std::string_view arguments, std::string& result) {
  std::string_view condition, choices;
  if (!SplitAtComma(arguments, condition, choices)) return kInvalid;
  std::string text(condition);
  // A negative value is a condition that could not be evaluated, 0 is false and anything else is
  // true.
  const int truth = Services().evaluateCondition(text);
  if (truth < 0) return kMsgSyntaxError;
  // Only the first comma divides the choices, so the false choice may hold further commas. Without
  // a comma, a true condition takes the whole text and a false one leaves the result empty.
  const size_t comma = FindArgumentComma(choices);
  if (truth) {
    result = choices.substr(0, comma);
  } else if (comma != std::string_view::npos) {
    result = choices.substr(comma + 1);
  }
  return 0;
}

int Index(std::string_view arguments, std::string& result) {
  std::string_view text, part;
  if (!SplitAtComma(arguments, text, part)) return kInvalid;
  const bool utf8 = TextIsUtf8();
  const Folded haystack = FoldCase(Unescaped(text), utf8);
  const Folded needle = FoldCase(Unescaped(part), utf8);
  const size_t n = haystack.codes.size(), m = needle.codes.size();
  // Written as a sum because `n - m` would wrap for a part longer than the text. An empty part
  // matches at once and gives 0; "LO" in "Hello" gives 3.
  for (size_t at = 0; at + m <= n; ++at) {
    size_t k = 0;
    while (k < m && haystack.codes[at + k] == needle.codes[k]) ++k;
    if (k == m) {
      result = std::to_string(at);
      return 0;
    }
  }
  result = "-1";
  return 0;
}

int Insert(std::string_view arguments, std::string& result) {
  int64_t position = 0;
  std::string_view rest;
  if (!CountAndText(arguments, position, rest) || position < 0) return kInvalid;
  const size_t comma = FindArgumentComma(rest);
  if (comma == std::string_view::npos) return kInvalid;
  const std::string_view inserted = rest.substr(0, comma);
  const std::string_view text = rest.substr(comma + 1);
  // A position past the end is clamped, so the text is then appended. "2,XY,abcd" gives "abXYcd".
  const size_t at = CharacterOffset(text, static_cast<uint64_t>(position), TextIsUtf8());
  result.reserve(text.size() + inserted.size());
  result.append(text.substr(0, at)).append(inserted).append(text.substr(at));
  return 0;
}

int Instr(std::string_view arguments, std::string& result) {
  int64_t start = 0, count = 0;
  // The numbers come first here, unlike in @SUBSTR, so the text may hold commas without quoting.
  if (!ScanInteger(arguments, start) || !ScanComma(arguments) || !ScanInteger(arguments, count) ||
      !ScanComma(arguments) || start < 0)
    return kInvalid;
  result = Substring(arguments, start, count);
  return 0;
}

int Left(std::string_view arguments, std::string& result) {
  int64_t count = 0;
  std::string_view text;
  if (!CountAndText(arguments, count, text)) return kInvalid;
  // A count of 0 or less is no error and gives an empty result.
  if (count > 0) result = Characters(text, 0, static_cast<uint64_t>(count), TextIsUtf8());
  return 0;
}

int Len(std::string_view arguments, std::string& result) {
  result = std::to_string(CountCharacters(arguments, TextIsUtf8()));
  return 0;
}

int Lower(std::string_view arguments, std::string& result) {
  result = arguments;
  // Works byte by byte, which UTF-8 allows because bytes of longer sequences lie outside A to Z.
  // Letters beyond ASCII keep their case, unlike in @UPPER.
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return 0;
}

int Numeric(std::string_view arguments, std::string& result) {
  // The numeric test of the conditions: a digit, a sign or the decimal
  // separator (before a digit) first, then digits and separators, one
  // decimal separator at most.
  const std::string_view text = arguments;
  const char decimal = gCountry.decimal, thousands = gCountry.thousands;
  bool numeric = !text.empty();
  int decimals = 0;
  if (numeric) {
    const char c = text[0];
    if (c == decimal && text.size() > 1 && text[1] >= '0' && text[1] <= '9') {
      // A leading decimal separator counts as the one allowed, so a second one further on fails
      // the test.
      decimals = 1;
    } else if (!(c == '+' || c == '-' || (c >= '0' && c <= '9'))) {
      numeric = false;
    }
  }
  for (size_t i = 1; numeric && i < text.size(); ++i) {
    const char c = text[i];
    if (c == decimal) {
      numeric = ++decimals <= 1;
    } else if (!(c == thousands || (c >= '0' && c <= '9'))) {
      numeric = false;
    }
  }
  result = numeric ? "1" : "0";
  return 0;
}

int Repeat(std::string_view arguments, std::string& result) {
  if (arguments.empty()) return kInvalid;
  // The character is taken before the comma is looked for, so a comma can itself be repeated:
  // ",,3" gives three commas.
  const size_t length = CharacterLength(arguments, 0, TextIsUtf8());
  std::string_view rest = arguments.substr(length);
  int64_t count = 0;
  if (!ScanComma(rest) || !ScanInteger(rest, count) || count < 0 || count > 255) return kInvalid;
  const std::string_view one = arguments.substr(0, length);
  result.reserve(one.size() * static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) result.append(one);
  return 0;
}

int Replace(std::string_view arguments, std::string& result) {
  std::string_view oldText, rest, newText, text;
  if (!SplitAtComma(arguments, oldText, rest) || !SplitAtComma(rest, newText, text))
    return kInvalid;
  const std::string from = Unescaped(oldText), to = Unescaped(newText);
  result = text;
  // An empty search text matches everywhere; with an empty replacement too, the loop below would
  // never end.
  if (from.empty()) return 0;
  // The search resumes behind the inserted text, so a replacement that contains the search text is
  // not replaced again: "a,aa,bab" gives "baab".
  for (size_t at = result.find(from); at != std::string::npos && result.size() < kReplaceLimit;
       at = result.find(from, at + to.size())) {
    result.replace(at, from.size(), to);
  }
  return 0;
}

int Right(std::string_view arguments, std::string& result) {
  int64_t count = 0;
  std::string_view text;
  if (!CountAndText(arguments, count, text)) return kInvalid;
  if (count <= 0) return 0;
  const bool utf8 = TextIsUtf8();
  const size_t length = CountCharacters(text, utf8);
  // The comparison comes first because the unsigned subtraction would wrap for a count above the
  // length. For "2,abcde" it is 5 - 2 = 3 characters skipped, which leaves "de".
  const size_t skip =
      static_cast<uint64_t>(count) >= length ? 0 : length - static_cast<size_t>(count);
  result = text.substr(CharacterOffset(text, skip, utf8));
  return 0;
}

int Strip(std::string_view arguments, std::string& result) {
  std::string_view list, text;
  if (!SplitAtComma(arguments, list, text)) return kInvalid;
  // The enclosing quotes are not part of the list. The size test keeps a lone quote as a character
  // to strip and the subtraction from wrapping.
  if (list.size() >= 2 && list.front() == '"' && list.back() == '"')
    list = list.substr(1, list.size() - 2);
  const bool utf8 = TextIsUtf8();
  const std::vector<char32_t> strip = CharacterSet(Unescaped(list), utf8);
  for (size_t i = 0, length = 0; i < text.size(); i += length) {
    const char32_t c = CharacterAt(text, i, utf8, length);
    // Kept characters are copied as their own bytes, not encoded anew, so they come through
    // unchanged.
    if (!InSet(strip, c)) result.append(text.substr(i, length));
  }
  return 0;
}

int Substr(std::string_view arguments, std::string& result) {
  std::string_view text, numbers;
  if (!SplitAtComma(arguments, text, numbers)) return kInvalid;
  int64_t start = 0, count = INT64_MAX;
  if (!ScanInteger(numbers, start) || start < 0) return kInvalid;
  // The count is optional. It is set again after a failed scan so that whatever that scan left
  // there is not used, and the text is taken to its end.
  if (ScanComma(numbers) && !ScanInteger(numbers, count)) count = INT64_MAX;
  result = Substring(text, start, count);
  return 0;
}

int Trim(std::string_view arguments, std::string& result) {
  result = TrimBlanks(arguments);
  return 0;
}

int Upper(std::string_view arguments, std::string& result) {
  const bool utf8 = TextIsUtf8();
  const auto upper = Services().upper;
  result.reserve(arguments.size());
  for (size_t i = 0, length = 0; i < arguments.size(); i += length) {
    const char c = arguments[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      length = 1;
      result += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
      continue;
    }
    const char32_t code = CharacterAt(arguments, i, utf8, length);
    // A byte that begins no character stays as it is.
    if (utf8 && length == 1) {
      result += c;
    } else if (!AppendCharacter(result, upper(code), utf8)) {
      // When the upper-case form cannot be appended in this code page, the character keeps its own
      // bytes.
      result.append(arguments.substr(i, length));
    }
  }
  return 0;
}

int Wild(std::string_view arguments, std::string& result) {
  std::string_view name, pattern;
  if (!SplitAtComma(arguments, name, pattern)) return kInvalid;
  // matchWildcard takes the pattern first, the reverse of the argument order, and returns 0 for a
  // match.
  result = Services().matchWildcard(pattern, name) == 0 ? "1" : "0";
  return 0;
}

int Word(std::string_view arguments, std::string& result) {
  WordScanner scanner;
  if (!scanner.ReadSeparators(arguments)) return kInvalid;
  bool fromEnd = false;
  // The minus is read by hand because "-0", the last word, would be lost as a plain 0 in
  // ScanInteger. "-1,a b c" gives "b".
  if (!arguments.empty() && arguments[0] == '-') {
    fromEnd = true;
    arguments.remove_prefix(1);
  }
  int64_t wanted = 0;
  if (!ScanInteger(arguments, wanted)) return kInvalid;
  std::string_view text;
  // Only the first line of the text is searched. Without a comma the text stays empty, so no word
  // is found and the result is empty.
  if (ScanComma(arguments)) text = arguments.substr(0, arguments.find('\n'));
  std::string_view word;
  int64_t count = 0;
  if (wanted >= 0 && scanner.Find(text, wanted, fromEnd, word, count)) result = word;
  return 0;
}

int Words(std::string_view arguments, std::string& result) {
  WordScanner scanner;
  if (!scanner.ReadSeparators(arguments)) return kInvalid;
  std::string_view word;
  int64_t count = 0;
  // No text has INT64_MAX words, so the search runs to the end and leaves the total in `count`;
  // its return value has no use here.
  scanner.Find(arguments, INT64_MAX, false, word, count);
  // An empty text and one that ends in a separator count one word more: "" gives 1, and "a b" with
  // a blank after it gives 3.
  if (arguments.empty() || scanner.EndsWithSeparator(arguments)) ++count;
  result = std::to_string(count);
  return 0;
}

}  // namespace crvn::strings
