// Fuzzes the expression evaluator with any text, under either decimal
// character. Error messages go to standard error; run it with
// -close_fd_mask=2 to keep them off the screen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/config/options.h"
#include "shell/vars/country.h"
#include "shell/vars/eval.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  crvn::InitOptions(*crvn::gOptions);
  crvn::gCountry.decimal = size % 2 ? ',' : '.';
  crvn::gCountry.thousands = size % 2 ? '.' : ',';
  std::string result;
  crvn::EvaluateExpression(std::string_view(reinterpret_cast<const char*>(data), size), result);
  return 0;
}
