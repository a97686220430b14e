#pragma once
// The shell's own formatter and scanner.
//
// Every text the shell prints is formed here (FormatText) and handed to the
// print routines of output.h, which decide whether a handle is the console.
// The dialect is the shell's, not printf's:
//   % [-|+] [0] [width|*] [. [-|+] (precision|*)] [L] [F|l] conversion
// with c d u x s q n; L groups digits with the country thousands separator.
// Arguments travel as a typed array, so a wrong argument kind prints as
// nothing rather than reading garbage.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace crvn {

// The work buffer of the formatter holds this many bytes; longer output is cut.
constexpr size_t kFormatBufferSize = 2048;

struct FmtArg {
  enum class Kind : uint8_t { Number, Text };
  Kind kind;
  int64_t number = 0;
  std::string_view text;

  template <class T>
  requires std::is_integral_v<T> || std::is_enum_v<T> FmtArg(T value)
      : kind(Kind::Number), number(static_cast<int64_t>(value)) {}
  FmtArg(const char* value) : kind(Kind::Text), text(value ? value : "") {}
  FmtArg(char* value) : kind(Kind::Text), text(value ? value : "") {}
  FmtArg(std::string_view value) : kind(Kind::Text), text(value) {}
  FmtArg(const std::string& value) : kind(Kind::Text), text(value) {}
};

// Formats into `out` (replacing its contents); returns the length.
int FormatArgs(std::string& out, std::string_view format, std::span<const FmtArg> args);

template <class... A>
int FormatText(std::string& out, std::string_view format, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return FormatArgs(out, format, {});
  } else {
    const FmtArg list[] = {FmtArg(args)...};
    return FormatArgs(out, format, list);
  }
}

// One destination of ScanText.
struct ScanArg {
  enum class Kind : uint8_t { Int, UInt, Text, Char };
  Kind kind;
  void* target;
  ScanArg(int32_t* p) : kind(Kind::Int), target(p) {}
  ScanArg(uint32_t* p) : kind(Kind::UInt), target(p) {}
  ScanArg(std::string* p) : kind(Kind::Text), target(p) {}  // %s and %[...]
  ScanArg(char* p) : kind(Kind::Char), target(p) {}         // %c (width 1)
};

// Scans `text` by `format`; returns the number of conversions assigned.
int ScanArgs(std::string_view text, std::string_view format, std::span<const ScanArg> args);

template <class... A>
int ScanText(std::string_view text, std::string_view format, A*... targets) {
  if constexpr (sizeof...(A) == 0) {
    return ScanArgs(text, format, {});
  } else {
    const ScanArg list[] = {ScanArg(targets)...};
    return ScanArgs(text, format, list);
  }
}

}  // namespace crvn
