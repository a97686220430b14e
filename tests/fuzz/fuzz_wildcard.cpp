// Fuzzes MatchWildcard against a reference matcher written here from the
// matching rules, in another shape: the reference parses the pattern into
// items (literal, set, star, question mark, quote) first and works on code
// points, where the shell's matcher reads UTF-8 bytes as it goes. Inputs are
// drawn from the characters the rules care about (the wildcards, sets,
// dots, list stops, case pairs and a two-byte letter with its upper case),
// so that most inputs exercise a rule rather than a plain mismatch.
//
// Input: byte 0 chooses dot mode (bit 0) and where the pattern ends and the
// name begins; every further byte is one character.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/files/wildcard.h"

namespace {

constexpr char32_t kAlphabet[] = {'a', 'b', 'A', 'B', '.', '*', '?',  '[', ']',
                                  '!', '-', ';', '=', '"', 'x', 0xE9, 0xC9};  // e, E acute

char32_t Fold(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c == 0xE9) return 0xC9;
  return c;
}

std::string Utf8(const std::vector<char32_t>& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// --- The reference --------------------------------------------------------

enum class Kind { Literal, Set, Star, Question, Quote, End };

struct Item {
  explicit Item(Kind k, char32_t c = 0) : kind(k), ch(c) {}
  Kind kind;
  char32_t ch;  // Literal: the folded character
  bool negated = false;
  bool empty = false;                                 // "[]": only the end of the name
  std::vector<std::pair<char32_t, char32_t>> ranges;  // members as ranges
  bool anyCharacter = false;                          // a '?' member
};

std::vector<Item> Parse(const std::vector<char32_t>& p) {
  std::vector<Item> items;
  size_t i = 0;
  while (i < p.size()) {
    const char32_t c = p[i];
    if (c == '*') {
      items.emplace_back(Kind::Star);
      ++i;
    } else if (c == '?') {
      items.emplace_back(Kind::Question);
      ++i;
    } else if (c == '"') {
      items.emplace_back(Kind::Quote, '"');
      ++i;
    } else if (c == '[') {
      Item set(Kind::Set);
      size_t close = i + 1;
      while (close < p.size() && p[close] != ']') ++close;
      std::vector<char32_t> body(p.begin() + static_cast<long>(i) + 1,
                                 p.begin() + static_cast<long>(std::min(close, p.size())));
      if (close < p.size() && close == i + 1) set.empty = true;
      size_t k = 0;
      if (!set.empty && k < body.size() && body[0] == '!') {
        set.negated = true;
        k = 1;
      }
      while (k < body.size()) {
        if (body[k] == '?') {
          set.anyCharacter = true;
          ++k;
        } else if (k + 2 < body.size() && body[k + 1] == '-') {
          set.ranges.push_back({Fold(body[k]), Fold(body[k + 2])});
          k += 3;
        } else {
          set.ranges.push_back({Fold(body[k]), Fold(body[k])});
          ++k;
        }
      }
      items.push_back(set);
      i = close < p.size() ? close + 1 : p.size();
    } else {
      items.emplace_back(Kind::Literal, Fold(c));
      ++i;
    }
  }
  items.emplace_back(Kind::End);
  return items;
}

// 0 is the end of the name.
bool InSet(const Item& set, char32_t ch) {
  if (set.empty) return ch == 0;
  bool hit = false;
  if (ch != 0) {
    if (set.anyCharacter) hit = true;
    for (auto [low, high] : set.ranges)
      if (low <= ch && ch <= high) hit = true;
  }
  return hit != set.negated;
}

// The character an item stands for where a literal is wanted.
char32_t AsChar(const Item& item) {
  switch (item.kind) {
    case Kind::Literal: return item.ch;
    case Kind::Quote: return '"';
    case Kind::Star: return '*';
    case Kind::Question: return '?';
    case Kind::Set: return '[';
    case Kind::End: return 0;
  }
  return 0;
}

bool IsWild(const Item& item) { return item.kind == Kind::Star || item.kind == Kind::Question; }

int Reference(const std::vector<char32_t>& pattern, std::vector<char32_t> name, bool dotMode) {
  if (dotMode && (pattern.empty() || pattern[0] != '[') &&
      (name == std::vector<char32_t>{'.'} || name == std::vector<char32_t>{'.', '.'}))
    name.clear();
  for (char32_t& c : name) c = Fold(c);
  name.push_back(0);
  const std::vector<Item> items = Parse(pattern);
  size_t i = 0, j = 0;
  bool star = false;
  for (;;) {
    const Item& item = items[i];
    const char32_t n = name[j];
    if (item.kind == Kind::Quote) {
      ++i;
    } else if (item.kind == Kind::Star) {
      star = true;
      while (IsWild(items[i])) ++i;
    } else if (item.kind == Kind::Question) {
      if (dotMode && n == '.') {
        while (IsWild(items[i])) ++i;
        if (items[i].kind == Kind::Literal && items[i].ch == '.') ++i;
        ++j;
      } else {
        if (n != 0) ++j;
        ++i;
      }
    } else if (item.kind == Kind::Set && !star) {
      if (!InSet(item, n)) break;
      if (n != 0) ++j;
      ++i;
    } else if (star) {
      const size_t segment = i;
      size_t from = j;
      while (name[j] != 0) {
        const Item& here = items[i];
        if (dotMode && name[j] == '.' && AsChar(here) == '.' &&
            (items[i + 1].kind == Kind::Set || IsWild(items[i + 1])))
          break;
        const bool fits = here.kind == Kind::Set ? InSet(here, name[j]) : AsChar(here) == name[j];
        if (!fits) {
          i = segment;
          j = ++from;
          continue;
        }
        ++i;
        ++j;
        if (IsWild(items[i])) break;
      }
      if (items[i].kind == Kind::Set) break;
      star = false;
    } else if (AsChar(item) == n) {
      if (n == 0) break;
      ++i;
      ++j;
    } else if (AsChar(item) == '.' && n == 0 && dotMode) {
      ++i;
    } else {
      break;
    }
  }
  const char32_t p = AsChar(items[i]);
  if (p == ';' || p == '=' || p == '"') return static_cast<int>(name[j]);
  return static_cast<int>(p) - static_cast<int>(name[j]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool dotMode = data[0] & 1;
  const size_t split = (data[0] >> 1) % size;
  std::vector<char32_t> pattern, name;
  for (size_t i = 1; i < size; ++i)
    (i <= split ? pattern : name).push_back(kAlphabet[data[i] % std::size(kAlphabet)]);
  const int expected = Reference(pattern, name, dotMode);
  const int actual = crvn::MatchWildcard(Utf8(pattern), Utf8(name), dotMode);
  if (expected != actual) {
    std::fprintf(stderr, "MatchWildcard(\"%s\", \"%s\", %d) = %d, the rules give %d\n",
                 Utf8(pattern).c_str(), Utf8(name).c_str(), dotMode, actual, expected);
    std::abort();
  }
  return 0;
}
