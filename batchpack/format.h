#pragma once
// The compressed batch format and its expander.
//
// BTMPACK (compress.h) writes compressed batch files; the shell's batch
// loader reads a whole batch file, recognises a compressed one by its first
// two bytes (IsCompressedBatch) and expands it in memory (ExpandBatchFile or
// ExpandBatchText) before running the text.
//
// A compressed file (multi-byte values little-endian):
//   0   2   signature 0xEB 0xBE
//   2   2   count of characters in the expanded text
//   4  30   character table, most frequent first; unused places hold 0
//   34      code stream: 4-bit codes, two to a byte, high nibble first
// Each expanded character is coded as
//   k (2..15)         table[k - 2]
//   1, k              table[k + 14]
//   0, lo, hi         the character hi * 16 + lo (one not in the table)
// A stream ending in the middle of a byte is completed with a 0 code. There
// is no end marker: the count says when to stop.
//
// The expanded text is the kept lines of the source, each ending with a
// carriage return and none with a line feed.
//
// The expander trusts nothing in the file: it never reads past the file's
// bytes nor writes past the count, and a file whose codes end before the
// count is refused rather than run half expanded.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace crvn {

inline constexpr unsigned char kPackSignature[2] = {0xEB, 0xBE};
inline constexpr size_t kPackTableSize = 30;
inline constexpr size_t kPackCountOffset = 2;
inline constexpr size_t kPackTableOffset = 4;
inline constexpr size_t kPackHeaderSize = kPackTableOffset + kPackTableSize;

// The file begins with the signature. Two bytes are enough to decide.
bool IsCompressedBatch(std::string_view fileStart);
// The header's count of expanded characters; 0 when `fileStart` holds fewer
// than its first four bytes.
size_t ExpandedLength(std::string_view fileStart);

enum class ExpandStatus {
  kExpanded = 0,
  kNotCompressed,    // no signature
  kHeaderTruncated,  // fewer than the 34 header bytes
  kOutputTooSmall,   // the output cannot hold the header's count
  kCodesTruncated,   // the code stream ends before the count is reached
};

struct ExpandResult {
  ExpandStatus status;
  size_t length;  // characters stored in the output
};

// Expands the compressed file image `compressed` into `out`, which must hold
// at least ExpandedLength characters. On success exactly that many are
// stored; on failure `length` tells how far expansion got (the output up to
// there is valid but must not be run).
ExpandResult ExpandBatchText(std::string_view compressed, std::span<char> out);

// The whole expanded text of a compressed file in `text` (replaced), or the
// reason it cannot be expanded (then `text` is empty).
ExpandStatus ExpandBatchFile(std::string_view file, std::string& text);

// A short English description, for the loader's error report.
const char* ExpandStatusText(ExpandStatus status);

}  // namespace crvn
