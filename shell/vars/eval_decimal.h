#pragma once
// Fixed-point decimal numbers and their digit-wise arithmetic, the ground
// the expression evaluator (eval.h) stands on.
//
// A DecimalNumber keeps 16 integer and 8 decimal digits, one decimal digit
// per byte, most significant first, and a sign. Every routine works digit by
// digit with decimal carries and borrows and never converts to binary, so
// 0.1 and 0.01 stay exact. The routines return 0 or the message code of what
// went wrong (kMsgOverflow, for the power kMsgSyntaxError); they report
// nothing themselves; the evaluator reports once, at its entry point.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace crvn {

constexpr int kIntegerDigits = 16;
constexpr int kDecimalDigits = 8;
constexpr int kNumberDigits = kIntegerDigits + kDecimalDigits;

struct DecimalNumber {
  char sign = '+';  // '+' or '-'; zero may carry either
  // digits[0] is the highest integer digit, digits[15] the units,
  // digits[16..23] the eight decimals.
  std::array<uint8_t, kNumberDigits> digits{};

  bool operator==(const DecimalNumber&) const = default;
};

bool IsZero(const DecimalNumber& number);

// x + y. Equal signs add the magnitudes (a carry out of the top digit is an
// overflow); unequal signs subtract them, and the sign follows the larger.
int AddDecimal(DecimalNumber& x, const DecimalNumber& y);
// x * y, rounded half up at the ninth decimal.
int MultiplyDecimal(DecimalNumber& x, const DecimalNumber& y);
// x / y rounded half up at the ninth decimal; a zero divisor is an overflow.
// With `remainder` the division stops after the integer part of the quotient
// and x becomes the remainder, with x's sign.
int DivideDecimal(DecimalNumber& x, const DecimalNumber& y, bool remainder = false);

// How many multiplications one evaluation may spend on powers, so that no
// exponent can keep the shell busy: at most a few milliseconds. A power whose
// value has neither overflowed nor stopped changing within the budget is
// reported as an overflow; see PowerDecimal.
constexpr uint32_t kPowerStepBudget = 20000;

// x ** exponent by repeated multiplication. The exponent is the integer part
// of `exponent` (a negative one is a syntax error); `budget` is the number of
// multiplications still allowed and is reduced by those done.
int PowerDecimal(DecimalNumber& x, const DecimalNumber& exponent, uint32_t& budget);

// A number token's text: digits with at most one `decimal` character. More
// than 16 integer digits is an overflow; decimals after the eighth are dropped.
int ParseDecimal(std::string_view text, char decimal, DecimalNumber& number);

// The result text: rounded to at most `maxDecimals` decimals, trailing zero
// decimals dropped down to `minDecimals`, `decimal` before the decimals. A
// rounding carry out of the highest digit is an overflow.
int FormatDecimal(DecimalNumber number, uint32_t minDecimals, uint32_t maxDecimals, char decimal,
                  std::string& text);

}  // namespace crvn
