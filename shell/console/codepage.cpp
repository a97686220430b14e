// Code pages of the console: UTF-8 (1208, the default) and the two
// single-byte pages that CHCP switches to, 437 and 850. Bytes 0-127 are ASCII
// in every page; the tables give bytes 128-255.

#include "shell/console/codepage.h"

#include <array>
#include <cstddef>

#include "shell/console/screen.h"

namespace crvn {
namespace {

using UpperHalf = std::array<char32_t, 128>;

constexpr UpperHalf kUpperHalf437 = {
    // 0x80
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    // 0x90
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    // 0xA0
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    // 0xB0
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    // 0xD0
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    // 0xE0
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    // 0xF0
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

constexpr UpperHalf kUpperHalf850 = {
    // 0x80
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    // 0x90
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  //
    // 0xA0
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    // 0xB0
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  //
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  //
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  //
    // 0xD0
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  //
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  //
    // 0xE0
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  //
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  //
    // 0xF0
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  //
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  //
};

constexpr char32_t kNoCharacter = static_cast<char32_t>(-1);

// CHCP's page; the write path picks a change up at its next call.
int gCodePage = kCodePageUtf8;

const UpperHalf* UpperHalfOf(int codePage) {
  switch (codePage) {
    case kCodePage437: return &kUpperHalf437;
    case kCodePage850: return &kUpperHalf850;
    default: return nullptr;
  }
}

}  // namespace

char32_t CodePageToUnicode(int codePage, uint8_t byte) {
  if (byte < 0x80) return codePage == kCodePageUtf8 || UpperHalfOf(codePage) ? byte : kNoCharacter;
  const UpperHalf* table = UpperHalfOf(codePage);
  return table ? (*table)[byte - 0x80] : kNoCharacter;
}

int UnicodeToCodePage(int codePage, char32_t character) {
  const UpperHalf* table = UpperHalfOf(codePage);
  if (!table && codePage != kCodePageUtf8) return -1;
  if (character < 0x80) return static_cast<int>(character);
  if (!table) return -1;
  // Read-back is rare (a row of cells for a box command): a scan will do.
  for (size_t i = 0; i < table->size(); ++i) {
    if ((*table)[i] == character) return static_cast<int>(0x80 + i);
  }
  return -1;
}

int CurrentCodePage() { return gCodePage; }

bool SetCodePage(int codePage) {
  if (codePage != kCodePageUtf8 && !UpperHalfOf(codePage)) return false;
  gCodePage = codePage;
  return true;
}

void TextDecoder::Reset(int codePage) {
  const UpperHalf* table = UpperHalfOf(codePage);
  codePage_ = table ? codePage : kCodePageUtf8;
  upperHalf_ = table ? table->data() : nullptr;
  pending_ = 0;
  partial_ = 0;
}

int TextDecoder::FeedSlow(uint8_t byte, char32_t out[2]) {
  if (upperHalf_) {
    out[0] = byte < 0x80 ? byte : upperHalf_[byte - 0x80];
    return 1;
  }
  if (pending_ > 0) {
    if (byte >= low_ && byte <= high_) {
      partial_ = (partial_ << 6) | (byte & 0x3F);
      low_ = 0x80;
      high_ = 0xBF;
      if (--pending_ > 0) return 0;
      out[0] = partial_;
      return 1;
    }
    // The sequence is broken off: it counts as one bad character, and the
    // byte that broke it starts afresh.
    pending_ = 0;
    out[0] = kReplacementCharacter;
    return 1 + Feed(byte, out + 1);
  }
  // Lead bytes, with the second byte's range narrowed where the plain
  // 80..BF would allow overlong forms, surrogates or values past U+10FFFF.
  low_ = 0x80;
  high_ = 0xBF;
  if (byte >= 0xC2 && byte <= 0xDF) {
    pending_ = 1;
    partial_ = byte & 0x1F;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    pending_ = 2;
    partial_ = byte & 0x0F;
    if (byte == 0xE0) low_ = 0xA0;
    if (byte == 0xED) high_ = 0x9F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    pending_ = 3;
    partial_ = byte & 0x07;
    if (byte == 0xF0) low_ = 0x90;
    if (byte == 0xF4) high_ = 0x8F;
  } else {
    out[0] = kReplacementCharacter;
    return 1;
  }
  return 0;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace crvn
