#pragma once
// The compressor behind BTMPACK: source lines in, the compressed batch
// format of format.h out.
//
// Compression takes two passes over the source. BatchLineReader yields the
// kept lines of each pass; BatchPacker counts their characters in the first,
// fixes the character table, and codes them in the second. BTMPACK drives
// the passes over a file (printing its progress and messages);
// CompressBatchText does the same over text in memory.
//
// Which lines are kept:
// - a line ends at a line feed (not kept), at a Ctrl+Z (which also ends the
//   input) or at the end of the input;
// - blanks and tabs at its end are removed (a carriage return before the
//   line feed stays, and so do blanks before it);
// - it is dropped when it is empty, begins with "::", or begins with "rem "
//   in any case but not with "rem >";
// - a kept line that does not end with a carriage return gets one, so that
//   lines ended by a line feed alone do not run together when expanded.
// A line is kept whole however long it is; the shell's batch reader splits
// an over-long line the same way as in a plain batch file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "batchpack/format.h"

namespace crvn {

// The sum over the kept lines of (length + 1) must stay below this; it keeps
// the expanded text and its loader's spare room within 64 KB.
inline constexpr uint32_t kPackSizeLimit = 0xFFE0;

// Reads the kept lines of a source, block by block.
class BatchLineReader {
 public:
  // Fills up to `size` bytes of `buffer`; returns the count, 0 at the end of
  // the input, or a negative value after a read error.
  using ReadBlock = std::function<std::ptrdiff_t(char* buffer, size_t size)>;

  enum class Result { kLine, kEnd, kReadError, kTooLarge };

  explicit BatchLineReader(ReadBlock read) : read_(std::move(read)) {}

  // The next kept line (ending with its carriage return) in `line`. kTooLarge
  // when a line that would be kept is too long to compress at all, which
  // ends the reading: the reader holds no more of a line than that.
  Result Next(std::string& line);

 private:
  // Reads the next source line into line_ (without its line feed); false
  // after a read error.
  bool ReadSourceLine();
  void Append(std::string_view part);
  bool TooLarge() const;

  ReadBlock read_;
  std::array<char, 1024> block_{};
  size_t blockStart_ = 0;
  size_t blockEnd_ = 0;
  bool endOfFile_ = false;
  bool done_ = false;  // the end of the file or a Ctrl+Z was reached
  std::string line_;
  bool overflow_ = false;         // the line went on beyond what line_ holds
  bool overflowAllBlank_ = true;  // ... and what it left out was blanks and tabs
};

// What the kept-line rules make of one source line (without its line feed):
// false when the line is dropped, else true with the kept text in `kept`.
bool KeepBatchLine(std::string_view line, std::string& kept);

using CharacterTable = std::array<unsigned char, kPackTableSize>;

class BatchPacker {
 public:
  // Pass 1: counts the characters of a kept line.
  void Count(std::string_view line);
  // Between the passes: the 30 most frequent characters, most frequent
  // first, the lower code first among equal counts; 0 in unused places.
  void FixTable();
  const CharacterTable& Table() const { return table_; }

  // Pass 2: codes a kept line; false (and nothing coded) when the text would
  // grow too large.
  bool Encode(std::string_view line);
  // After pass 2: completes a pending half byte with a 0 code.
  void Finish();
  // The complete bytes of code not yet taken; TakeCodes(n) removes the first
  // n of them once they are written.
  std::string_view ReadyCodes() const;
  void TakeCodes(size_t count) { codes_.erase(0, count); }
  // The header for the lines encoded so far.
  std::string Header() const;
  // The sum of (length + 1) over the lines encoded: the source's size as
  // BTMPACK's ratio measures it.
  uint32_t SizeTotal() const { return sizeTotal_; }

 private:
  void Put(unsigned code);

  std::array<uint32_t, 256> counts_{};
  CharacterTable table_{};
  // Per character: 1 + its table place, or 0 when it is not in the table.
  std::array<uint8_t, 256> place_{};
  uint32_t sizeTotal_ = 0;
  uint16_t characters_ = 0;
  std::string codes_;
  bool halfByte_ = false;  // the last byte of codes_ waits for its low nibble
};

enum class CompressStatus { kCompressed = 0, kAlreadyCompressed, kTooLarge };

// Compresses a whole source held in memory into `packed` (replaced).
CompressStatus CompressBatchText(std::string_view source, std::string& packed);

}  // namespace crvn
