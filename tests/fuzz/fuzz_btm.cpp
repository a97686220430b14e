// Fuzzes compressed batch files. The bytes are expanded as a compressed file
// (the sanitizers catch any read past them or write past the count), and
// compressed as a source, whose expansion must give back its kept lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "batchpack/compress.h"
#include "batchpack/format.h"

namespace {

// The kept lines, cut straight from the whole text rather than block by
// block as the compressor's reader does.
std::string KeptLines(std::string_view source) {
  source = source.substr(0, source.find('\x1A'));
  std::string text;
  std::string kept;
  while (!source.empty()) {
    const size_t end = source.find('\n');
    if (crvn::KeepBatchLine(source.substr(0, end), kept)) text += kept;
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
  }
  return text;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// Expands `file` into exactly the header's count of room: one byte more
// written is caught, as is any read past the file.
void Expand(std::string_view file) {
  std::vector<char> out(crvn::ExpandedLength(file));
  const crvn::ExpandResult result = crvn::ExpandBatchText(file, out);
  Check(result.length <= out.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  Expand(bytes);
  // The same bytes behind a signature, so that most inputs reach the codes.
  // An exact-size heap copy: a read past its end is caught.
  std::vector<char> behindSignature(size + 2);
  behindSignature[0] = static_cast<char>(crvn::kPackSignature[0]);
  behindSignature[1] = static_cast<char>(crvn::kPackSignature[1]);
  std::copy(bytes.begin(), bytes.end(), behindSignature.begin() + 2);
  Expand(std::string_view(behindSignature.data(), behindSignature.size()));

  std::string packed;
  if (crvn::CompressBatchText(bytes, packed) != crvn::CompressStatus::kCompressed) return 0;
  std::string expanded;
  Check(crvn::ExpandBatchFile(packed, expanded) == crvn::ExpandStatus::kExpanded);
  Check(expanded == KeptLines(bytes));
  return 0;
}
