// Fuzzes the directive parser with its value syntaxes, key names and colours.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/base/colors.h"
#include "shell/config/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so settings made by one input stay in force for the next ones. InitOptions clears them
  // only when bit 2 of the first byte is set, after that input's line is applied.
  static crvn::ShellOptions record;
  if (size == 0) return 0;
  const bool commandMode = data[0] & 1;
  const bool skipping = data[0] & 2;
  std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string message;
  crvn::ApplyDirective(line, record, skipping, commandMode, message);
  crvn::ParseKeyName(line);
  crvn::ParseColor(line);
  if (data[0] & 4) crvn::InitOptions(record);
  return 0;
}
