/*
 * Turns a compressed batch image back into text: it checks signature, header size and output room
 * in that order, then decodes until the header's count is reached. ExpandBatchFile sizes a string
 * from that count and passes it to ExpandBatchText, which reads the codes through CodeReader.
 * CodeReader::Next() checks no bounds, so a Has() call must cover each read.
 */
#include "batchpack/format.h"

namespace crvn {
namespace {

// Reads the code stream four bits at a time, high nibble first, and says
// when the file's bytes run out instead of reading past them.
class CodeReader {
 public:
  explicit CodeReader(std::string_view bytes)
      : bytes_(reinterpret_cast<const unsigned char*>(bytes.data())), limit_(bytes.size() * 2) {}

  // At least `codes` more codes are left.
  bool Has(size_t codes) const { return limit_ - position_ >= codes; }

  // The next code; the caller has checked Has().
  unsigned Next() {
    const unsigned byte = bytes_[position_ / 2];
    const unsigned code = position_ % 2 ? byte & 0x0F : byte >> 4;
    ++position_;
    return code;
  }

 private:
  const unsigned char* bytes_;
  // position_ stays at or below this while callers check first, so the subtraction in Has() cannot
  // wrap.
  size_t limit_;  // in codes
  size_t position_ = 0;
};

// The codes one character needs, given its first code.
constexpr size_t CodesAfterFirst(unsigned first) { return first == 0 ? 2 : first == 1 ? 1 : 0; }

}  // namespace

bool IsCompressedBatch(std::string_view fileStart) {
  return fileStart.size() >= 2 && static_cast<unsigned char>(fileStart[0]) == kPackSignature[0] &&
         static_cast<unsigned char>(fileStart[1]) == kPackSignature[1];
}

size_t ExpandedLength(std::string_view fileStart) {
  if (fileStart.size() < kPackCountOffset + 2) return 0;
  const auto low = static_cast<unsigned char>(fileStart[kPackCountOffset]);
  const auto high = static_cast<unsigned char>(fileStart[kPackCountOffset + 1]);
  return low | static_cast<size_t>(high) << 8;
}

ExpandResult ExpandBatchText(std::string_view compressed, std::span<char> out) {
  if (!IsCompressedBatch(compressed)) return {ExpandStatus::kNotCompressed, 0};
  if (compressed.size() < kPackHeaderSize) return {ExpandStatus::kHeaderTruncated, 0};
  const size_t count = ExpandedLength(compressed);
  if (out.size() < count) return {ExpandStatus::kOutputTooSmall, 0};

  const char* table = compressed.data() + kPackTableOffset;
  CodeReader codes(compressed.substr(kPackHeaderSize));
  for (size_t stored = 0; stored < count; ++stored) {
    if (!codes.Has(1)) return {ExpandStatus::kCodesTruncated, stored};
    const unsigned first = codes.Next();
    // An escape cut off before its last operand stops here, with only the characters before it
    // counted as stored.
    if (!codes.Has(CodesAfterFirst(first))) return {ExpandStatus::kCodesTruncated, stored};
    char c;
    if (first == 0) {
      const unsigned low = codes.Next();
      // The low half comes first: 'A' (0x41) arrives as 0, 1, 4. A separate statement fixes the
      // order, since the operands of | have none.
      c = static_cast<char>(codes.Next() << 4 | low);
    } else if (first == 1) {
      // Operands 0 to 15 reach places 14 to 29, the end of the table, so the index needs no check.
      c = table[codes.Next() + 14];
    } else {
      c = table[first - 2];
    }
    out[stored] = c;
  }
  return {ExpandStatus::kExpanded, count};
}

ExpandStatus ExpandBatchFile(std::string_view file, std::string& text) {
  // The signature is not checked yet: other files may also size the string, up to 65535
  // characters, before ExpandBatchText refuses them.
  text.assign(ExpandedLength(file), '\0');
  const ExpandResult result = ExpandBatchText(file, text);
  if (result.status != ExpandStatus::kExpanded) text.clear();
  return result.status;
}

const char* ExpandStatusText(ExpandStatus status) {
  switch (status) {
    case ExpandStatus::kExpanded: return "expanded";
    case ExpandStatus::kNotCompressed: return "not a compressed batch file";
    case ExpandStatus::kHeaderTruncated: return "compressed batch file has an incomplete header";
    case ExpandStatus::kOutputTooSmall: return "no room for the expanded batch text";
    case ExpandStatus::kCodesTruncated: return "compressed batch file is truncated";
  }
  return "unknown expansion failure";
}

}  // namespace crvn
