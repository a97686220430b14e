#pragma once
// ASCII case folding. Command, option, variable, key and colour names are
// typed in any case; they compare ignoring ASCII case only, so that a name
// never matches because of a locale's idea of upper case. Everything here is
// constexpr, so the tables that are checked at compile time use it too.

#include <cstddef>
#include <string_view>

namespace crvn {

constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
constexpr bool IsAsciiLetter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// <0, 0 or >0, comparing byte values after folding a-z to A-Z.
constexpr int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

constexpr bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

// The word starts with `prefix`, ignoring case.
constexpr bool StartsWithNoCase(std::string_view word, std::string_view prefix) {
  return word.size() >= prefix.size() && EqualsNoCase(word.substr(0, prefix.size()), prefix);
}

}  // namespace crvn
