// Decimal fixed-point arithmetic, digit by digit.

#include "shell/vars/eval_decimal.h"

#include <algorithm>

#include "shell/base/messages.h"

namespace crvn {
namespace {

using Digits = std::array<uint8_t, kNumberDigits>;

// Ten's complement in place: 0 minus the digits, with borrow.
void Complement(Digits& digits) {
  int borrow = 0;
  for (int i = kNumberDigits - 1; i >= 0; --i) {
    int d = -digits[i] - borrow;
    borrow = d < 0;
    digits[i] = static_cast<uint8_t>(d + 10 * borrow);
  }
}

// Whether the width + 1 digits at `window` are less than the `width` digits
// of `divisor` (which begin with a nonzero digit).
bool Below(const uint8_t* window, const uint8_t* divisor, int width) {
  if (window[0] != 0) return false;
  for (int i = 0; i < width; ++i)
    if (window[i + 1] != divisor[i]) return window[i + 1] < divisor[i];
  return false;
}

// Subtracts the divisor from the window. Only its first `used` digits
// count: the zeros after them subtract nothing and no borrow reaches them.
void SubtractAligned(uint8_t* window, const uint8_t* divisor, int used) {
  int borrow = 0;
  for (int i = used - 1; i >= 0; --i) {
    int d = window[i + 1] - divisor[i] - borrow;
    borrow = d < 0;
    window[i + 1] = static_cast<uint8_t>(d + 10 * borrow);
  }
  window[0] = static_cast<uint8_t>(window[0] - borrow);
}

// Adds 1 at digits[at] and carries to the left; returns the carry out of
// digits[0].
int Increment(uint8_t* digits, int at) {
  for (int i = at; i >= 0; --i) {
    if (digits[i] < 9) {
      ++digits[i];
      return 0;
    }
    digits[i] = 0;
  }
  return 1;
}

}  // namespace

bool IsZero(const DecimalNumber& number) {
  return std::all_of(number.digits.begin(), number.digits.end(), [](uint8_t d) { return d == 0; });
}

int AddDecimal(DecimalNumber& x, const DecimalNumber& y) {
  if (x.sign == y.sign) {
    int carry = 0;
    for (int i = kNumberDigits - 1; i >= 0; --i) {
      int d = x.digits[i] + y.digits[i] + carry;
      carry = d >= 10;
      x.digits[i] = static_cast<uint8_t>(d - 10 * carry);
    }
    return carry ? kMsgOverflow : 0;
  }
  // Subtract the negative operand's magnitude from the positive one's; a
  // borrow left over means the result is negative and in ten's complement.
  Digits minuend = x.sign == '+' ? x.digits : y.digits;
  const Digits& subtrahend = x.sign == '+' ? y.digits : x.digits;
  int borrow = 0;
  for (int i = kNumberDigits - 1; i >= 0; --i) {
    int d = minuend[i] - subtrahend[i] - borrow;
    borrow = d < 0;
    minuend[i] = static_cast<uint8_t>(d + 10 * borrow);
  }
  if (borrow) Complement(minuend);
  x.digits = minuend;
  x.sign = borrow ? '-' : '+';
  return 0;
}

int MultiplyDecimal(DecimalNumber& x, const DecimalNumber& y) {
  // Work digit k has the place 10^(31-k): 0..15 lie above the 16 integer
  // digits, 16..31 are the integer part, 32..39 the kept decimals and 40..47
  // the further ones.
  std::array<uint8_t, 2 * kNumberDigits> work{};
  // y's leading zeros add nothing but carries, so each row ends at y's first
  // nonzero digit and leaves its carry one place further left.
  int top = 0;
  while (top < kNumberDigits && y.digits[top] == 0) ++top;
  for (int a = kNumberDigits - 1; a >= 0 && top < kNumberDigits; --a) {
    const int factor = x.digits[a];
    if (factor == 0) continue;
    int carry = 0;
    for (int b = kNumberDigits - 1; b >= top; --b) {
      int d = work[a + b + 1] + factor * y.digits[b] + carry;
      carry = d / 10;
      work[a + b + 1] = static_cast<uint8_t>(d % 10);
    }
    // Untouched so far: the rows before this one ended further right.
    work[a + top] = static_cast<uint8_t>(carry);
  }
  if (work[40] >= 5) Increment(work.data(), 39);
  for (int k = 0; k < kIntegerDigits; ++k)
    if (work[k] != 0) return kMsgOverflow;
  std::copy(work.begin() + kIntegerDigits, work.begin() + kIntegerDigits + kNumberDigits,
            x.digits.begin());
  x.sign = x.sign == y.sign ? '+' : '-';
  return 0;
}

int DivideDecimal(DecimalNumber& x, const DecimalNumber& y, bool remainder) {
  int lead = 0;
  while (lead < kNumberDigits && y.digits[lead] == 0) ++lead;
  if (lead == kNumberDigits) return kMsgOverflow;
  const uint8_t* divisor = &y.digits[lead];
  const int width = kNumberDigits - lead;
  int used = width;
  while (divisor[used - 1] == 0) --used;

  // The dividend scaled by 10^9 (one decimal more than kept, for rounding),
  // with a 0 in front so the quotient needs one digit fewer: quotient digit
  // 32 is the ninth decimal, 24..31 the kept decimals, 8..23 the integer
  // part, 0..7 too high to keep.
  std::array<uint8_t, kNumberDigits + 10> work{};
  std::copy(x.digits.begin(), x.digits.end(), work.begin() + 1);
  std::array<uint8_t, kNumberDigits + 9> quotient{};

  // At step `end` the divisor's last digit lies under work[end]; the
  // window of width + 1 digits ending there is below ten divisors, so each
  // quotient digit takes at most nine subtractions.
  const int lastEnd = remainder ? kNumberDigits : kNumberDigits + 9;
  for (int end = width; end <= lastEnd; ++end) {
    uint8_t* window = &work[end - width];
    uint8_t count = 0;
    while (!Below(window, divisor, width)) {
      SubtractAligned(window, divisor, used);
      ++count;
    }
    quotient[end - 1] = count;
  }

  if (remainder) {
    // What is left of work[0..24] is the remainder; work[0] is 0 as it is
    // below the divisor.
    std::copy(work.begin() + 1, work.begin() + 1 + kNumberDigits, x.digits.begin());
    return 0;
  }
  if (quotient[32] >= 5 && Increment(quotient.data(), 31)) return kMsgOverflow;
  for (int k = 0; k < 8; ++k)
    if (quotient[k] != 0) return kMsgOverflow;
  std::copy(quotient.begin() + 8, quotient.begin() + 8 + kNumberDigits, x.digits.begin());
  x.sign = x.sign == y.sign ? '+' : '-';
  return 0;
}

int PowerDecimal(DecimalNumber& x, const DecimalNumber& exponent, uint32_t& budget) {
  uint64_t count = 0;
  for (int i = 0; i < kIntegerDigits; ++i) count = count * 10 + exponent.digits[i];
  if (count != 0 && exponent.sign == '-') return kMsgSyntaxError;
  const DecimalNumber base = x;
  if (count == 0) {
    x = DecimalNumber{};
    x.digits[kIntegerDigits - 1] = 1;
    return 0;
  }
  // The exponent may have 16 digits: far too many multiplications to do one
  // by one. The magnitudes form a monotone sequence (each is the previous
  // times |base|, rounded), so once a multiplication leaves the magnitude
  // unchanged all later ones do too and only the sign still alternates: 0, 1
  // and -1 finish at once for any exponent, and any |base| <= 0.999 settles
  // within 12100 steps. Growing, any |base| >= 1.002 overflows within 18500
  // steps. Both fit in the budget of kPowerStepBudget multiplications. What
  // is left are bases within two thousandths of 1 raised to ten thousand or
  // more; they run out of budget, and that is reported as an overflow.
  for (uint64_t step = 1; step < count; ++step) {
    if (budget == 0) return kMsgOverflow;
    --budget;
    DecimalNumber next = base;  // the base's digits drive the outer loop: near 1 they are few
    if (int rc = MultiplyDecimal(next, x)) return rc;
    const bool settled = next.digits == x.digits;
    x = next;
    if (settled) break;
  }
  x.sign = base.sign == '-' && count % 2 == 0 ? '+' : base.sign;
  return 0;
}

int ParseDecimal(std::string_view text, char decimal, DecimalNumber& number) {
  const size_t point = text.find(decimal);
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.size() > static_cast<size_t>(kIntegerDigits)) return kMsgOverflow;
  number = DecimalNumber{};
  int at = kIntegerDigits - static_cast<int>(whole.size());
  for (char c : whole) number.digits[at++] = static_cast<uint8_t>(c - '0');
  for (size_t i = 0; i < fraction.size() && i < static_cast<size_t>(kDecimalDigits); ++i)
    number.digits[kIntegerDigits + i] = static_cast<uint8_t>(fraction[i] - '0');
  return 0;
}

int FormatDecimal(DecimalNumber number, uint32_t minDecimals, uint32_t maxDecimals, char decimal,
                  std::string& text) {
  const int kept = kIntegerDigits + static_cast<int>(std::min<uint32_t>(maxDecimals, 8));
  // Rounding looks at one dropped digit at a time, from the last up, and
  // rounds at 6, not 5: 0.125 to two places stays 0.12. A digit may reach 10
  // through the carry it received.
  std::array<int, kNumberDigits> digits;
  std::copy(number.digits.begin(), number.digits.end(), digits.begin());
  // Nothing to round when every dropped digit is below 6 (most numbers: no
  // dropped digit at all).
  bool rounds = false;
  for (int i = kept; i < kNumberDigits; ++i) rounds = rounds || digits[i] >= 6;
  for (int i = rounds ? kNumberDigits - 1 : -1; i >= 0; --i) {
    if (i >= kept) {
      if (digits[i] >= 6) ++digits[i - 1];
    } else if (digits[i] >= 10) {
      digits[i] -= 10;
      if (i == 0) return kMsgOverflow;
      ++digits[i - 1];
    }
  }

  int decimals = kept - kIntegerDigits;
  while (decimals > static_cast<int>(minDecimals) && digits[kIntegerDigits + decimals - 1] == 0)
    --decimals;
  int first = 0;
  while (first < kIntegerDigits - 1 && digits[first] == 0) ++first;

  char out[kNumberDigits + 3];
  size_t n = 0;
  if (number.sign == '-') out[n++] = '-';
  for (int i = first; i < kIntegerDigits; ++i) out[n++] = static_cast<char>('0' + digits[i]);
  if (decimals > 0) {
    out[n++] = decimal;
    for (int i = 0; i < decimals; ++i)
      out[n++] = static_cast<char>('0' + digits[kIntegerDigits + i]);
  }
  if (n == 2 && out[0] == '-' && out[1] == '0')
    text.assign("0");
  else
    text.assign(out, n);
  return 0;
}

}  // namespace crvn
