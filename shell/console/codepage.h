#pragma once
// Decoding console output: bytes in the current code page become the Unicode
// characters that the screen cells hold.
//
// ScreenWrite feeds every byte it is given through one TextDecoder, which
// keeps its state between calls: a UTF-8 character whose bytes arrive in two
// writes (a program's output read in blocks) comes out whole. The code page
// tables themselves and CHCP's current page live in codepage.cpp.

#include <cstdint>
#include <string>

#include "shell/console/screen.h"

namespace crvn {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 form of one character (cells read back for a terminal or
// for a variable's value).
void AppendUtf8(std::string& out, char32_t c);

class TextDecoder {
 public:
  // Starts over in `codePage` (an unsupported page decodes as UTF-8); a
  // partial character is dropped.
  void Reset(int codePage);
  int codePage() const { return codePage_; }
  // No partial UTF-8 character is waiting for its continuation bytes.
  bool Idle() const { return pending_ == 0; }

  // Takes one byte; gives 0, 1 or 2 characters in `out`. Malformed UTF-8
  // gives U+FFFD for each maximal invalid part; when a byte breaks off a
  // sequence, the sequence's U+FFFD comes first and the byte is then decoded
  // on its own.
  int Feed(uint8_t byte, char32_t out[2]) {
    if (pending_ == 0 && byte < 0x80) {
      out[0] = byte;
      return 1;
    }
    return FeedSlow(byte, out);
  }

 private:
  int FeedSlow(uint8_t byte, char32_t out[2]);

  int codePage_ = kCodePageUtf8;
  const char32_t* upperHalf_ = nullptr;  // bytes 128-255 of a single-byte page
  int pending_ = 0;                      // continuation bytes still expected
  char32_t partial_ = 0;
  uint8_t low_ = 0x80, high_ = 0xBF;  // range allowed for the next one
};

}  // namespace crvn
