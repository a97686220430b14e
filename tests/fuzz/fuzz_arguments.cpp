// Fuzzes the argument splitter, the argument reader and the switch parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/interp/commands.h"

namespace {
// Reads every argument up to its terminator, so that a sanitizer build catches a pointer or an end
// the splitter got wrong.
int TouchArguments(int argc, char** argv) {
  size_t total = 0;
  for (int i = 0; i < argc; ++i) total += std::string(argv[i]).size();
  return static_cast<int>(total & 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint32_t flags = data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string copy = text;
  // One byte drives all three calls: bits 0 to 3 go here, bits 4 to 6 move up to 11 to 13 for
  // GetArgument, and bit 7 goes to ParseSwitches.
  crvn::SplitArguments("cmd", copy, TouchArguments, flags & 0x0F);
  bool found = false;
  for (int i = 0; i < 4; ++i) crvn::GetArgument(text, i, (flags & 0x70) << 7, &found);
  uint32_t bits = 0;
  std::string switches = text;
  crvn::ParseSwitches(switches, "*ABCDEFGHIJKLMNOPQRSTUVWXYZ", bits, flags & 0x80);
  return 0;
}
