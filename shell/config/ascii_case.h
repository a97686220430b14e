#pragma once
// ASCII case folding for the configuration module. Option names, choice
// words, colour words and key names are written by users in any case; the
// comparisons ignore ASCII case only, so that a name never matches because of
// a locale's idea of upper case.

#include <string_view>

namespace crvn::config_detail {

constexpr char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

constexpr bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// The word starts with `prefix`, ignoring case.
constexpr bool StartsWithIgnoreCase(std::string_view word, std::string_view prefix) {
  return word.size() >= prefix.size() && EqualsIgnoreCase(word.substr(0, prefix.size()), prefix);
}

constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace crvn::config_detail
