#pragma once
// Colour words: "[Bri|Bli]... fg [ON] [Bri] bg", as the colour options, the
// screen commands and COLOR write them.

#include <string_view>

namespace crvn {

// Colours: words such as "Bri White on Blue". A colour left unset is -1.
// `rest` receives the text after the last colour word read, blanks skipped.
struct ParsedColor {
  int foreground = -1;
  int background = -1;
  std::string_view rest;
};
ParsedColor ParseColor(std::string_view text);

}  // namespace crvn
