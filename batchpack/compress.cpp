#include "batchpack/compress.h"

#include <algorithm>
#include <cstring>

namespace crvn {
namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kEndOfText = 0x1A;  // Ctrl+Z

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// "::" lines and "rem " lines are comments; "rem >" redirects, so it stays.
bool IsCommentLine(std::string_view line) {
  if (line.starts_with("::")) return true;
  if (line.size() < 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (LowerAscii(line[i]) != "rem "[i]) return false;
  return !(line.size() > 4 && line[4] == '>');
}

}  // namespace

bool KeepBatchLine(std::string_view line, std::string& kept) {
  while (!line.empty() && IsBlankOrTab(line.back())) line.remove_suffix(1);
  if (line.empty() || IsCommentLine(line)) return false;
  kept.assign(line);
  if (kept.back() != kCarriageReturn) kept += kCarriageReturn;
  return true;
}

BatchLineReader::Result BatchLineReader::Next(std::string& line) {
  while (!done_) {
    if (!ReadSourceLine()) return Result::kReadError;
    if (TooLarge()) {
      done_ = true;
      return Result::kTooLarge;
    }
    if (overflow_ && !overflowAllBlank_) continue;  // an over-long comment
    // What overflowed was blanks and tabs at the line's end: trimmed anyway.
    if (KeepBatchLine(line_, line)) return Result::kLine;
  }
  return Result::kEnd;
}

bool BatchLineReader::ReadSourceLine() {
  line_.clear();
  overflow_ = false;
  overflowAllBlank_ = true;
  for (;;) {
    if (blockStart_ == blockEnd_) {
      if (endOfFile_) {
        done_ = true;
        return true;
      }
      const std::ptrdiff_t got = read_(block_.data(), block_.size());
      if (got < 0) return false;
      blockStart_ = 0;
      blockEnd_ = static_cast<size_t>(got);
      endOfFile_ = got == 0;
      continue;
    }
    const std::string_view rest(block_.data() + blockStart_, blockEnd_ - blockStart_);
    const size_t stop = rest.find_first_of(std::string_view("\n\x1A", 2));
    Append(rest.substr(0, stop));
    // No need to read on to the end of a line that can never be compressed:
    // a file without line feeds may have no end.
    if (TooLarge()) return true;
    if (stop == std::string_view::npos) {
      blockStart_ = blockEnd_;
      continue;
    }
    blockStart_ += stop + 1;
    if (rest[stop] == kEndOfText) done_ = true;  // nothing after a Ctrl+Z counts
    return true;
  }
}

// Longer than any text that can be compressed, and not a comment.
bool BatchLineReader::TooLarge() const {
  return overflow_ && !overflowAllBlank_ && !IsCommentLine(line_);
}

// Holds at most kPackSizeLimit characters of a line, so that a file without
// line feeds cannot make the reader hold all of it.
void BatchLineReader::Append(std::string_view part) {
  const size_t room = kPackSizeLimit - line_.size();
  line_.append(part.substr(0, room));
  if (part.size() <= room) return;
  overflow_ = true;
  const std::string_view left = part.substr(room);
  if (!std::all_of(left.begin(), left.end(), IsBlankOrTab)) overflowAllBlank_ = false;
}

void BatchPacker::Count(std::string_view line) {
  for (char c : line) ++counts_[static_cast<unsigned char>(c)];
}

void BatchPacker::FixTable() {
  std::array<uint32_t, 256> left = counts_;
  // 0 marks an unused place and ends the search for a character, so NUL is
  // never entered: it is always coded in full.
  left[0] = 0;
  table_.fill(0);
  place_.fill(0);
  for (size_t place = 0; place < kPackTableSize; ++place) {
    // max_element returns the first of equal counts: the lowest code.
    const auto most = std::max_element(left.begin(), left.end());
    if (*most == 0) break;
    const auto c = static_cast<unsigned char>(most - left.begin());
    table_[place] = c;
    place_[c] = static_cast<uint8_t>(place + 1);
    *most = 0;
  }
}

bool BatchPacker::Encode(std::string_view line) {
  const uint64_t grown = uint64_t{sizeTotal_} + line.size() + 1;
  if (grown >= kPackSizeLimit) return false;
  sizeTotal_ = static_cast<uint32_t>(grown);
  characters_ = static_cast<uint16_t>(characters_ + line.size());
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    const unsigned place = place_[byte];
    if (place == 0) {  // not in the table: the character in full
      Put(0);
      Put(byte & 0x0F);
      Put(byte >> 4);
    } else if (place <= 14) {  // places 0 to 13: one code, 2 to 15
      Put(place + 1);
    } else {  // places 14 to 29: code 1, then 0 to 15
      Put(1);
      Put(place - 15);
    }
  }
  return true;
}

void BatchPacker::Put(unsigned code) {
  if (halfByte_)
    codes_.back() = static_cast<char>(codes_.back() | code);
  else
    codes_.push_back(static_cast<char>(code << 4));
  halfByte_ = !halfByte_;
}

void BatchPacker::Finish() { halfByte_ = false; }

std::string_view BatchPacker::ReadyCodes() const {
  return std::string_view(codes_).substr(0, codes_.size() - (halfByte_ ? 1 : 0));
}

std::string BatchPacker::Header() const {
  std::string header(kPackHeaderSize, '\0');
  header[0] = static_cast<char>(kPackSignature[0]);
  header[1] = static_cast<char>(kPackSignature[1]);
  header[kPackCountOffset] = static_cast<char>(characters_ & 0xFF);
  header[kPackCountOffset + 1] = static_cast<char>(characters_ >> 8);
  std::memcpy(header.data() + kPackTableOffset, table_.data(), table_.size());
  return header;
}

CompressStatus CompressBatchText(std::string_view source, std::string& packed) {
  packed.clear();
  if (IsCompressedBatch(source)) return CompressStatus::kAlreadyCompressed;
  BatchPacker packer;
  // One pass over the source: false when a line is too large.
  auto pass = [source](auto&& take) {
    size_t offset = 0;
    BatchLineReader reader([&](char* buffer, size_t size) {
      const size_t count = std::min(size, source.size() - offset);
      if (count > 0) std::memcpy(buffer, source.data() + offset, count);
      offset += count;
      return static_cast<std::ptrdiff_t>(count);
    });
    std::string line;
    for (;;) {
      const BatchLineReader::Result result = reader.Next(line);
      if (result == BatchLineReader::Result::kEnd) return true;
      if (result != BatchLineReader::Result::kLine || !take(line)) return false;
    }
  };
  if (!pass([&](const std::string& line) {
        packer.Count(line);
        return true;
      }))
    return CompressStatus::kTooLarge;
  packer.FixTable();
  if (!pass([&](const std::string& line) { return packer.Encode(line); }))
    return CompressStatus::kTooLarge;
  packer.Finish();
  packed = packer.Header();
  packed += packer.ReadyCodes();
  return CompressStatus::kCompressed;
}

}  // namespace crvn
