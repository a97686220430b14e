// Fuzzes the expression evaluator with any text, under either decimal
// character, and holds its whole-number quick path against the decimal
// grammar. Error messages go to standard error; run it with
// -close_fd_mask=2 to keep them off the screen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/base/country.h"
#include "shell/config/options.h"
#include "shell/vars/eval.h"
#include "shell/vars/eval_decimal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  crvn::InitOptions(*crvn::gOptions);
  crvn::gCountry.decimal = size % 2 ? ',' : '.';
  crvn::gCountry.thousands = size % 2 ? '.' : ',';
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string result;
  crvn::EvaluateExpression(text, result);
  // The whole-number quick path must agree with the decimal grammar.
  int64_t whole;
  const std::string_view expression = text.substr(0, text.find('='));
  if (crvn::EvaluateWholeNumbers(expression, whole)) {
    crvn::DecimalNumber decimal;
    std::string formatted;
    if (crvn::EvaluateDecimal(expression, decimal) != 0 ||
        crvn::FormatDecimal(decimal, 0, 8, '.', formatted) != 0 ||
        formatted != std::to_string(whole))
      __builtin_trap();
  }
  return 0;
}
