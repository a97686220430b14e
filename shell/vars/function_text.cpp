/*
 * Reads the argument text of the variable functions and measures, encodes and formats what they
 * return. The scanners take a view by reference and move its start past what they read, leaving it
 * alone on failure so that a caller can try another reading. Counting, offsets and decoding rest
 * on SequenceLength, so they agree on where a character starts, and a malformed byte counts as one
 * character in each. The code page is asked for only in TextIsUtf8; the other functions take the
 * answer as utf8.
 */
#include "shell/vars/function_text.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "shell/console/screen.h"

namespace crvn {

size_t FindArgumentComma(std::string_view text) {
  // Most argument lists hold no quote before their first comma: three
  // memchr scans find it.
  const size_t comma = text.find(',');
  // With no comma, npos makes this the whole text, so a quote anywhere is still seen.
  const std::string_view before = text.substr(0, comma);
  const size_t quote = std::min(before.find('"'), before.find('`'));
  // No quote opens before the comma, so the comma cannot lie inside quotes.
  if (quote == std::string_view::npos) return comma;
  for (size_t i = quote; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '`') {
      // Only the same kind of quote closes: in "a`,b",c the back-quote is plain text and the comma
      // before c is the one found.
      const size_t close = text.find(c, i + 1);
      // An unclosed quote takes in the rest of the text, commas included.
      if (close == std::string_view::npos) return std::string_view::npos;
      i = close;
    } else if (c == ',') {
      return i;
    }
  }
  return std::string_view::npos;
}

bool SplitAtComma(std::string_view text, std::string_view& first, std::string_view& rest) {
  const size_t comma = FindArgumentComma(text);
  // Refuses an empty second part but not an empty first one: "a," fails while ",b" splits into ""
  // and "b".
  if (comma == std::string_view::npos || comma + 1 >= text.size()) return false;
  first = text.substr(0, comma);
  rest = text.substr(comma + 1);
  return true;
}

namespace {
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v'; }
}  // namespace

void SkipWhiteSpace(std::string_view& text) {
  size_t i = 0;
  while (i < text.size() && IsWhite(text[i])) ++i;
  text.remove_prefix(i);
}

bool ScanInteger(std::string_view& text, int64_t& value) {
  // Works on a copy; text moves only once a digit has been read, so a lone sign or blanks leave it
  // as it was.
  std::string_view at = text;
  SkipWhiteSpace(at);
  bool negative = false;
  if (!at.empty() && (at[0] == '+' || at[0] == '-')) {
    negative = at[0] == '-';
    at.remove_prefix(1);
  }
  if (at.empty() || at[0] < '0' || at[0] > '9') return false;
  constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  uint64_t magnitude = 0;
  size_t i = 0;
  for (; i < at.size() && at[i] >= '0' && at[i] <= '9'; ++i) {
    const unsigned digit = static_cast<unsigned>(at[i] - '0');
    // Tests before multiplying, so nothing wraps. After 922337203685477580 a digit 7 still fits,
    // and an 8 gives kLimit + 1, a mark that stays above the quotient for all later digits, which
    // are still consumed.
    magnitude = magnitude > (kLimit - digit) / 10 ? kLimit + 1 : magnitude * 10 + digit;
  }
  // The most negative value also comes this way: its magnitude is kLimit + 1, and the limit it is
  // held at is the value itself.
  if (magnitude > kLimit) {
    value = negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  } else {
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  }
  text = at.substr(i);
  return true;
}

bool ScanComma(std::string_view& text) {
  std::string_view at = text;
  SkipWhiteSpace(at);
  if (at.empty() || at[0] != ',') return false;
  text = at.substr(1);
  return true;
}

namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0.
size_t SequenceLength(std::string_view text, size_t at) {
  const auto b = static_cast<unsigned char>(text[at]);
  size_t length = 0;
  // The range allowed for the second byte. Some lead bytes narrow it, to refuse overlong forms and
  // codes above 0x10FFFF; later bytes take the full 0x80 to 0xBF.
  unsigned char low = 0x80, high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is malformed, and this keeps the loop below from
  // reading past it.
  if (at + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto c = static_cast<unsigned char>(text[at + k]);
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

}  // namespace

size_t CharacterLength(std::string_view text, size_t at, bool utf8) {
  if (!utf8 || static_cast<unsigned char>(text[at]) < 0x80) return 1;
  const size_t length = SequenceLength(text, at);
  // Never 0, so loops that advance by this length always end. The caller must pass an offset
  // inside the text.
  return length == 0 ? 1 : length;
}

namespace {
// Most texts are ASCII: their characters are their bytes.
bool IsAscii(std::string_view text) {
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  size_t i = 0;
  uint64_t any = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    // memcpy reads the word at any alignment; the byte order does not matter, as the mask tests
    // the top bit of all eight bytes.
    std::memcpy(&word, text.data() + i, 8);
    any |= word;
  }
  for (; i < text.size(); ++i) any |= static_cast<unsigned char>(text[i]);
  return (any & kHighBits) == 0;
}
}  // namespace

size_t CountCharacters(std::string_view text, bool utf8) {
  if (!utf8 || IsAscii(text)) return text.size();
  size_t count = 0;
  for (size_t i = 0; i < text.size(); i += CharacterLength(text, i, true)) ++count;
  return count;
}

size_t CharacterOffset(std::string_view text, size_t index, bool utf8) {
  // Only the first index bytes need to be ASCII: if they are, each is one character and the offset
  // equals the index, whatever follows.
  if (!utf8 || IsAscii(text.substr(0, index < text.size() ? index : text.size())))
    return index < text.size() ? index : text.size();
  size_t i = 0;
  for (; i < text.size() && index > 0; --index) i += CharacterLength(text, i, true);
  return i;
}

char32_t CharacterAt(std::string_view text, size_t at, bool utf8, size_t& length) {
  const auto b = static_cast<unsigned char>(text[at]);
  length = 1;
  if (!utf8 || b < 0x80) return b;
  const size_t sequence = SequenceLength(text, at);
  if (sequence == 0) return b;
  length = sequence;
  // Keeps the payload bits of the lead byte; each later byte adds six. E2 82 AC gives 2, then
  // 0x82, then 0x20AC.
  char32_t code = b & (sequence == 2 ? 0x1F : sequence == 3 ? 0x0F : 0x07);
  for (size_t k = 1; k < sequence; ++k)
    code = (code << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  return code;
}

bool AppendCharacter(std::string& text, char32_t code, bool utf8) {
  if (!utf8) {
    if (code > 0xFF) return false;
    text += static_cast<char>(code);
    return true;
  }
  // Surrogates are refused as SequenceLength refuses them, so what is appended here can be read
  // back as one character.
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (code >> 18));
    text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
  return true;
}

bool TextIsUtf8() { return CurrentCodePage() == kCodePageUtf8; }

bool ParseSizeUnit(std::string_view text, uint64_t& unit, bool& grouped) {
  unit = 1;
  grouped = false;
  if (text.empty()) return true;
  // Case chooses between decimal and binary units for k and m, so the letter must not be folded
  // first.
  switch (text[0]) {
    case 'b':
    case 'B': unit = 1; break;
    case 'k': unit = 1000; break;
    case 'K': unit = 1024; break;
    case 'm': unit = 1000000; break;
    case 'M': unit = 1048576; break;
    default: return false;
  }
  if (text.size() == 1) return true;
  if (text.size() == 2 && (text[1] == 'c' || text[1] == 'C')) {
    grouped = true;
    return true;
  }
  return false;
}

std::string GroupDigits(std::string_view digits, char separator) {
  size_t run = 0;
  while (run < digits.size() && digits[run] >= '0' && digits[run] <= '9') ++run;
  std::string out;
  // run / 3 is enough room for the separators: 7 digits need 2, and 6 digits need 1 of the 2
  // reserved.
  out.reserve(digits.size() + run / 3);
  for (size_t i = 0; i < run; ++i) {
    // A separator goes where the digits left are a multiple of three: in 1234567 before the 2 (six
    // left) and the 5 (three left).
    if (i > 0 && (run - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  out.append(digits.substr(run));
  return out;
}

std::string FormatCount(uint64_t value, bool grouped, char separator) {
  const std::string digits = std::to_string(value);
  return grouped ? GroupDigits(digits, separator) : digits;
}

}  // namespace crvn
