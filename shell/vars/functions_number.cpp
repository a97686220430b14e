// The number functions: the evaluator (@EVAL, @INC, @DEC), @INT and
// @RANDOM.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/errors.h"
#include "shell/base/country.h"
#include "shell/vars/eval.h"
#include "shell/vars/function_families.h"
#include "shell/vars/function_text.h"

namespace crvn::numbers {

namespace {

constexpr int kInvalid = platform::kErrorInvalidParameter;

// The value plus or minus one, with up to eight decimals.
int Step(std::string_view arguments, char sign, std::string& result) {
  std::string expression(arguments);
  expression += sign;
  expression += "1=0";
  expression += gCountry.decimal;
  expression += '8';
  return EvaluateExpression(expression, result) == 0 ? 0 : -2;
}

// @RANDOM's generator: a 32-bit state, 1 at first, multiplied on first use
// by the clock's hundredths times its seconds.
uint32_t gRandomState = 1;
bool gRandomSeeded = false;

uint32_t NextRandom() {
  if (!gRandomSeeded) {
    gRandomSeeded = true;
    const platform::LocalTime now = platform::Now();
    gRandomState *= static_cast<uint32_t>(now.hundredths * now.second);
  }
  const uint32_t next = gRandomState * 214013u + 2531011u;
  gRandomState = (next << 16) | (next >> 16);
  return gRandomState;
}

}  // namespace

int Eval(std::string_view arguments, std::string& result) {
  return EvaluateExpression(arguments, result) == 0 ? 0 : -2;
}

int Inc(std::string_view arguments, std::string& result) { return Step(arguments, '+', result); }
int Dec(std::string_view arguments, std::string& result) { return Step(arguments, '-', result); }

int Int(std::string_view arguments, std::string& result) {
  const char thousands = gCountry.thousands;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t i = 0;
  if (arguments.size() > 1 && (arguments[0] == '+' || arguments[0] == '-') && digit(arguments[1]))
    i = 1;
  while (i < arguments.size() &&
         (digit(arguments[i]) || arguments[i] == ' ' || arguments[i] == thousands))
    ++i;
  result = arguments.substr(0, i);
  if (result == "-0") result = "0";
  return 0;
}

int Random(std::string_view arguments, std::string& result) {
  int64_t low = 0, high = 0;
  if (!ScanInteger(arguments, low) || !ScanComma(arguments) || !ScanInteger(arguments, high) ||
      low > high)
    return kInvalid;
  // The range as the generator's 32 bits see it; a range of 2^32 or more
  // takes the whole state.
  const uint64_t range = static_cast<uint64_t>(high) - static_cast<uint64_t>(low) + 1;
  const uint32_t state = NextRandom();
  const uint64_t offset = range == 0 || range > UINT32_MAX ? state : state % range;
  result = std::to_string(static_cast<int64_t>(static_cast<uint64_t>(low) + offset));
  return 0;
}

}  // namespace crvn::numbers
