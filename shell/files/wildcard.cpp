#include "shell/files/wildcard.h"

#include <array>
#include <cstdint>

#include "shell/console/screen.h"

namespace crvn {

namespace {

constexpr char32_t kEnd = 0;
// A byte that is no part of a well-formed UTF-8 character stands for itself
// above the last code point, so that it only ever equals the same byte.
constexpr char32_t kMalformedBase = 0x110000;

// One character of a text: its upper-cased value and its length in bytes
// (0 at the end of the text, and at a NUL, which ends a text as in C).
struct Char {
  char32_t code;
  uint32_t length;
};

constexpr char32_t AsciiUpperCode(unsigned char b) {
  return (b >= 'a' && b <= 'z') ? static_cast<char32_t>(b - 32) : b;
}

// A well-formed UTF-8 character at `i` (whose first byte is 0x80 or more).
Char DecodeUtf8(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) -> unsigned {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
  };
  const unsigned lead = byte(0);
  const Char malformed{kMalformedBase + lead, 1};
  unsigned count = 0, low = 0x80, high = 0xBF;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    count = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    count = 2;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    count = 3;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return malformed;
  }
  for (unsigned k = 1; k <= count; ++k) {
    const unsigned next = byte(k);
    if (next < low || next > high) return malformed;
    low = 0x80;
    high = 0xBF;
    code = (code << 6) | (next & 0x3F);
  }
  return {NationalUpper(code), count + 1};
}

// The upper-casing of the bytes of a single-byte code page, built from the
// page's characters when the page is first used.
struct ByteTable {
  int codePage = 0;
  std::array<char32_t, 256> upper{};
};

const ByteTable& TableFor(int codePage) {
  static ByteTable table;
  if (table.codePage != codePage) {
    for (unsigned b = 0; b < 256; ++b) {
      table.upper[b] = AsciiUpperCode(static_cast<unsigned char>(b));
      if (b < 0x80) continue;
      const char32_t character = CodePageToUnicode(codePage, static_cast<uint8_t>(b));
      const int back = UnicodeToCodePage(codePage, NationalUpper(character));
      if (back >= 0) table.upper[b] = static_cast<char32_t>(back);
    }
    table.codePage = codePage;
  }
  return table;
}

// Reads the characters of texts in the code page that is current when a
// match starts.
class Reader {
 public:
  Reader() {
    const int page = CurrentCodePage();
    if (page != kCodePageUtf8) bytes_ = &TableFor(page);
  }

  Char At(std::string_view text, size_t i) const {
    if (i >= text.size()) return {kEnd, 0};
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == 0) return {kEnd, 0};
    if (b < 0x80) return {AsciiUpperCode(b), 1};
    if (bytes_) return {bytes_->upper[b], 1};
    return DecodeUtf8(text, i);
  }
  char32_t Code(std::string_view text, size_t i) const { return At(text, i).code; }
  size_t Next(std::string_view text, size_t i) const { return i + At(text, i).length; }

 private:
  const ByteTable* bytes_ = nullptr;
};

bool IsWild(char32_t c) { return c == '*' || c == '?'; }

int SetTest(const Reader& r, std::string_view set, char32_t ch) {
  size_t i = 1;  // past the '['
  if (r.Code(set, i) == ']') return ch == kEnd ? 0 : 1;
  bool negated = false;
  if (r.Code(set, i) == '!') {
    negated = true;
    i = r.Next(set, i);
  }
  bool hit = false;
  while (!hit) {
    const char32_t c = r.Code(set, i);
    if (c == ']' || c == kEnd) break;
    const size_t after = r.Next(set, i);
    if (c == '?') {
      hit = ch != kEnd;
      i = after;
      continue;
    }
    const char32_t last = r.Code(set, r.Next(set, after));
    if (r.Code(set, after) == '-' && last != ']' && last != kEnd) {
      hit = ch != kEnd && c <= ch && ch <= last;
      i = r.Next(set, r.Next(set, after));
      continue;
    }
    hit = c == ch;
    i = after;
  }
  return hit != negated ? 0 : 1;
}

// With a star pending at `p`: finds the literal segment that starts there in
// the name from `n` on, taking the first place where it fits. Leaves `p` and
// `n` where the search ended; false when it ended in front of a set that
// never matched (the match has then failed).
bool FindSegment(const Reader& r, std::string_view pattern, size_t& p, std::string_view name,
                 size_t& n, bool dotMode) {
  const size_t segmentStart = p;
  size_t attempt = n;
  while (true) {
    const Char nc = r.At(name, n);
    if (nc.code == kEnd) break;
    const Char pc = r.At(pattern, p);
    // A dot of the pattern that a wildcard follows is left to the main loop,
    // which matches it against the name's dot.
    if (dotMode && nc.code == '.' && pc.code == '.') {
      const char32_t following = r.Code(pattern, p + 1);
      if (following == '[' || IsWild(following)) break;
    }
    bool fits;
    if (pc.code == '[') {
      fits = SetTest(r, pattern.substr(p), nc.code) == 0;
      if (fits) p = CharSetEnd(pattern, p);
    } else {
      fits = pc.code == nc.code;  // the pattern's end never equals a character
      if (fits) p += pc.length;
    }
    if (!fits) {
      p = segmentStart;
      attempt = r.Next(name, attempt);
      n = attempt;
      continue;
    }
    n += nc.length;
    if (IsWild(r.Code(pattern, p))) break;
  }
  return r.Code(pattern, p) != '[';
}

// Stars and a plain ASCII tail, such as "*.txt", the most common pattern of
// all: the stars take whatever comes first and the tail has to end the name,
// so it is compared with the name's last bytes (an ASCII byte of the name is
// always a character of its own, and no other character upper-cases to
// ASCII). True when the name matches so; false when it does not, when the
// pattern is of another kind, or when the name is one the general match
// treats specially: the general match then finds the difference to return.
bool MatchesStarTail(std::string_view pattern, std::string_view name, bool dotMode) {
  size_t stars = 0;
  while (stars < pattern.size() && pattern[stars] == '*') ++stars;
  if (stars == 0) return false;
  const std::string_view tail = pattern.substr(stars);
  for (char c : tail) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0 || b >= 0x80 || c == '*' || c == '?' || c == '[' || c == '"' || c == ';' || c == '=')
      return false;
  }
  // A trailing dot may match the end of the name; a NUL ends a name early.
  if (!tail.empty() && tail.back() == '.') return false;
  if (dotMode && (name == "." || name == "..")) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  if (name.size() < tail.size()) return false;
  const std::string_view end = name.substr(name.size() - tail.size());
  for (size_t i = 0; i < tail.size(); ++i)
    if (AsciiUpperCode(static_cast<unsigned char>(tail[i])) !=
        AsciiUpperCode(static_cast<unsigned char>(end[i])))
      return false;
  return true;
}

}  // namespace

char32_t NationalUpper(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;  // Latin-1
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {  // Latin Extended-A: pairs of upper and lower
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (oddUpper) return (c % 2 == 0) ? c - 1 : c;
    return (c % 2 == 1) ? c - 1 : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;  // Greek
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;                // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

size_t CharSetEnd(std::string_view setText, size_t at) {
  const size_t close = setText.find(']', at + 1);
  return close == std::string_view::npos ? setText.size() : close + 1;
}

int MatchCharSet(std::string_view setText, char32_t ch) { return SetTest(Reader(), setText, ch); }

int MatchWildcard(std::string_view pattern, std::string_view name, bool dotMode) {
  if (MatchesStarTail(pattern, name, dotMode)) return 0;
  const Reader r;
  if (dotMode && (pattern.empty() || pattern[0] != '[') && (name == "." || name == "..")) name = {};
  size_t p = 0, n = 0;
  bool starPending = false;
  while (true) {
    const Char pc = r.At(pattern, p);
    const Char nc = r.At(name, n);
    if (pc.code == '"') {
      ++p;
    } else if (pc.code == '*') {
      starPending = true;
      while (IsWild(r.Code(pattern, p))) ++p;
    } else if (pc.code == '?') {
      if (dotMode && nc.code == '.') {
        while (IsWild(r.Code(pattern, p))) ++p;
        if (r.Code(pattern, p) == '.') ++p;
        ++n;
      } else {
        n += nc.length;  // nothing at the end of the name
        ++p;
      }
    } else if (pc.code == '[' && !starPending) {
      if (SetTest(r, pattern.substr(p), nc.code) != 0) break;
      n += nc.length;
      p = CharSetEnd(pattern, p);
    } else if (starPending) {
      if (!FindSegment(r, pattern, p, name, n, dotMode)) break;
      starPending = false;
    } else if (pc.code == nc.code) {
      if (pc.code == kEnd) break;
      p += pc.length;
      n += nc.length;
    } else if (pc.code == '.' && nc.code == kEnd && dotMode) {
      ++p;  // "abc." matches "abc"
    } else {
      break;
    }
  }
  const char32_t pc = r.Code(pattern, p);
  const char32_t nc = r.Code(name, n);
  if (pc == ';' || pc == '=' || pc == '"') return static_cast<int>(nc);
  return static_cast<int>(pc) - static_cast<int>(nc);
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  const Reader r;
  size_t i = 0, k = 0;
  while (true) {
    const Char x = r.At(a, i), y = r.At(b, k);
    if (x.code != y.code) return false;
    if (x.code == kEnd) return i >= a.size() && k >= b.size();
    i += x.length;
    k += y.length;
  }
}

namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The digit run at `at`: compared by value, so leading zeros are passed
// over, and a longer run of significant digits is the larger number.
int CompareDigitRuns(std::string_view a, size_t& i, std::string_view b, size_t& j) {
  size_t endA = i, endB = j;
  while (endA < a.size() && IsAsciiDigit(a[endA])) ++endA;
  while (endB < b.size() && IsAsciiDigit(b[endB])) ++endB;
  while (i + 1 < endA && a[i] == '0') ++i;
  while (j + 1 < endB && b[j] == '0') ++j;
  int order = 0;
  if (endA - i != endB - j)
    order = endA - i < endB - j ? -1 : 1;
  else
    order = a.substr(i, endA - i).compare(b.substr(j, endB - j));
  i = endA;
  j = endB;
  return order;
}

}  // namespace

int CompareListingText(std::string_view a, std::string_view b, bool numericRuns) {
  const Reader reader;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (numericRuns && IsAsciiDigit(a[i]) && IsAsciiDigit(b[j])) {
      if (const int order = CompareDigitRuns(a, i, b, j); order != 0) return order;
      continue;
    }
    const auto byteA = static_cast<unsigned char>(a[i]), byteB = static_cast<unsigned char>(b[j]);
    if (byteA < 0x80 && byteB < 0x80 && byteA != 0 && byteB != 0) {
      // The common case, without decoding.
      const char32_t x = AsciiUpperCode(byteA), y = AsciiUpperCode(byteB);
      if (x != y) return x < y ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    const Char x = reader.At(a, i), y = reader.At(b, j);
    if (x.code != y.code) return x.code < y.code ? -1 : 1;
    i += x.length ? x.length : 1;
    j += y.length ? y.length : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace crvn
