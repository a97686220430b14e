// The expression evaluator: tokens, grammar and the operators on top of the
// decimal routines.

#include "shell/vars/eval.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "shell/base/country.h"
#include "shell/base/messages.h"
#include "shell/config/options.h"
#include "shell/vars/eval_decimal.h"

namespace crvn {
namespace {

constexpr size_t kNumberTokenLength = 25;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

enum class Token : uint8_t {
  kEnd,
  kInvalid,
  kNumber,
  kPlus,
  kMinus,
  kTimes,
  kPower,
  kDivide,
  kIntegerDivide,
  kModulo,
  kOpen,
  kClose,
};

class Scanner {
 public:
  Scanner(std::string_view text, char decimal, char thousands)
      : text_(text), decimal_(decimal), thousands_(thousands) {}

  Token Next() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    if (pos_ == text_.size()) return Token::kEnd;
    const char c = text_[pos_];
    if (IsDigit(c) || (c == decimal_ && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1])))
      return ScanNumber();
    ++pos_;
    switch (c) {
      case '+': return Token::kPlus;
      case '-': return Token::kMinus;
      case '*':
        if (pos_ < text_.size() && text_[pos_] == '*') {
          ++pos_;
          return Token::kPower;
        }
        return Token::kTimes;
      case '/': return Token::kDivide;
      case '\\': return Token::kIntegerDivide;
      case '%': return Token::kModulo;
      case '(': return Token::kOpen;
      case ')': return Token::kClose;
      default: return Token::kInvalid;
    }
  }

  // The digits and decimal character of the last number token.
  std::string_view Number() const { return {number_, length_}; }

 private:
  // Grouping characters are skipped wherever they stand, so "1,000" is 1000
  // with a '.' decimal character and "1.000" with a ','.
  Token ScanNumber() {
    length_ = 0;
    bool point = false;
    while (pos_ < text_.size() && length_ < kNumberTokenLength) {
      const char c = text_[pos_];
      if (c == decimal_) {
        if (point) return Token::kInvalid;
        point = true;
      } else if (c == '.' || c == ',' || c == thousands_) {
        ++pos_;
        continue;
      } else if (!IsDigit(c)) {
        break;
      }
      number_[length_++] = c;
      ++pos_;
    }
    return Token::kNumber;
  }

  std::string_view text_;
  size_t pos_ = 0;
  char decimal_;
  char thousands_;
  char number_[kNumberTokenLength];
  size_t length_ = 0;
};

// The state of one parenthesis level (level 0 is the whole text) while the
// text is read. An operator waits in it until its right operand is complete.
struct Level {
  DecimalNumber sum;              // the terms so far
  Token sumOp = Token::kEnd;      // + or - waiting for the term in progress
  DecimalNumber product;          // the factors of the term in progress
  Token productOp = Token::kEnd;  // * ** / \ or % waiting for the operand
  char sign = 0;                  // '+' or '-' in front of the operand
};

bool IsTermOperator(Token token) {
  return token == Token::kTimes || token == Token::kPower || token == Token::kDivide ||
         token == Token::kIntegerDivide || token == Token::kModulo;
}

void DropDecimals(DecimalNumber& number) {
  std::fill(number.digits.begin() + kIntegerDigits, number.digits.end(), 0);
}

// Reads the grammar
//   expression = term { (+|-) term }
//   term       = unary { (*|**|/|\|%) unary }
//   unary      = [+|-] primary
//   primary    = ( expression ) | number
// left to right with a stack of levels instead of recursion, so deep
// nesting costs heap, not the machine stack. Each operator is applied at the
// moment a recursive reader would apply it, so the first error met is the
// same one.
class Evaluator {
 public:
  Evaluator(std::string_view text, char decimal, char thousands)
      : scanner_(text, decimal, thousands), decimal_(decimal) {}

  int Run(DecimalNumber& result) {
    // One stack for every run (an evaluation never starts another), so that
    // a loop's SET /A does not allocate it afresh on every pass.
    static std::vector<Level> levels;
    levels.assign(1, Level{});
    DecimalNumber operand;
    bool first = true;
    for (;;) {
      // An operand: at most one sign, then a number or a parenthesis.
      Token token = scanner_.Next();
      if (first && token == Token::kEnd) return kMsgNoExpression;
      first = false;
      if ((token == Token::kPlus || token == Token::kMinus) && levels.back().sign == 0) {
        levels.back().sign = token == Token::kPlus ? '+' : '-';
        continue;
      }
      if (token == Token::kOpen) {
        levels.emplace_back();
        continue;
      }
      if (token != Token::kNumber) return kMsgSyntaxError;
      if (int rc = ParseDecimal(scanner_.Number(), decimal_, operand)) return rc;

      // After an operand: an operator, or the end of a level. A following
      // number, "(" or ")" on the outermost level ends the expression there;
      // the rest of the text is ignored.
      for (;;) {
        token = scanner_.Next();
        if (token == Token::kInvalid) return kMsgSyntaxError;
        Level& level = levels.back();
        if (int rc = EndOperand(level, operand)) return rc;
        if (IsTermOperator(token)) {
          level.productOp = token;
          break;
        }
        if (int rc = EndTerm(level)) return rc;
        if (token == Token::kPlus || token == Token::kMinus) {
          level.sumOp = token;
          break;
        }
        if (token == Token::kClose && levels.size() > 1) {
          operand = level.sum;
          levels.pop_back();
          continue;
        }
        if (levels.size() > 1) return kMsgUnbalancedParens;
        result = level.sum;
        return 0;
      }
    }
  }

 private:
  // Applies the operand's sign and the operator waiting for it.
  int EndOperand(Level& level, DecimalNumber operand) {
    if (level.sign == '-')
      operand.sign = operand.sign == '-' ? '+' : '-';
    else if (level.sign == '+')
      operand.sign = '+';
    level.sign = 0;
    const Token op = level.productOp;
    level.productOp = Token::kEnd;
    if (op == Token::kEnd) {
      level.product = operand;
      return 0;
    }
    return Apply(op, level.product, operand);
  }

  int EndTerm(Level& level) {
    const Token op = level.sumOp;
    level.sumOp = Token::kEnd;
    if (op == Token::kEnd) {
      level.sum = level.product;
      return 0;
    }
    return Apply(op, level.sum, level.product);
  }

  int Apply(Token op, DecimalNumber& left, DecimalNumber right) {
    switch (op) {
      case Token::kMinus:
        right.sign = right.sign == '-' ? '+' : '-';
        return AddDecimal(left, right);
      case Token::kTimes: return MultiplyDecimal(left, right);
      case Token::kPower: return PowerDecimal(left, right, powerBudget_);
      case Token::kDivide: return DivideDecimal(left, right);
      case Token::kIntegerDivide:
        if (int rc = DivideDecimal(left, right)) return rc;
        DropDecimals(left);
        return 0;
      case Token::kModulo: {
        // The result takes the sign of the right operand.
        DropDecimals(left);
        DropDecimals(right);
        if (int rc = DivideDecimal(left, right, true)) return rc;
        if (!IsZero(left) && left.sign != right.sign) return AddDecimal(left, right);
        return 0;
      }
      default: return AddDecimal(left, right);
    }
  }

  Scanner scanner_;
  char decimal_;
  uint32_t powerBudget_ = kPowerStepBudget;
};

uint32_t PlacesValue(std::string_view digits) {
  uint32_t value = 0;
  for (size_t i = 0; i < digits.size() && IsDigit(digits[i]); ++i)
    value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(digits[i] - '0'), 8);
  return value;
}

}  // namespace

bool EvaluateWholeNumbers(std::string_view text, int64_t& value) {
  constexpr int64_t kLargest = 9'999'999'999'999'999;  // sixteen integer digits
  constexpr size_t kMostDigits = 15;                   // so that no number overflows
  const auto blanks = [&text](size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    return at;
  };
  int64_t sum = 0;
  int64_t product = 0;
  bool subtract = false;  // the term in progress is subtracted
  bool multiply = false;  // the operand multiplies the term in progress
  size_t at = blanks(0);
  for (;;) {
    // An operand: an optional sign, then the digits of a number.
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      negative = text[at] == '-';
      at = blanks(at + 1);
    }
    const size_t first = at;
    int64_t number = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
      if (at - first == kMostDigits) return false;
      number = number * 10 + (text[at] - '0');
    }
    if (at == first) return false;
    if (negative) number = -number;
    if (multiply) {
      if (__builtin_mul_overflow(product, number, &product) || product > kLargest ||
          product < -kLargest)
        return false;
    } else {
      product = number;
    }
    // An operator or the end.
    at = blanks(at);
    const bool end = at == text.size();
    const char op = end ? '+' : text[at];
    if (op != '*' && op != '+' && op != '-') return false;
    if (op == '*' && at + 1 < text.size() && text[at + 1] == '*') return false;  // a power
    multiply = op == '*';
    if (!multiply) {
      sum += subtract ? -product : product;
      if (sum > kLargest || sum < -kLargest) return false;
      subtract = op == '-';
    }
    if (end) break;
    at = blanks(at + 1);
  }
  value = sum;
  return true;
}

int EvaluateDecimal(std::string_view expression, DecimalNumber& value) {
  return Evaluator(expression, gCountry.decimal, gCountry.thousands).Run(value);
}

void ParseDecimalPlaces(std::string_view text, uint32_t& minDecimals, uint32_t& maxDecimals) {
  if (text.empty()) return;
  if (text[0] == '.' || text[0] == ',') {
    maxDecimals = PlacesValue(text.substr(1));
    return;
  }
  if (!IsDigit(text[0])) return;
  size_t digits = 0;
  while (digits < text.size() && IsDigit(text[digits])) ++digits;
  minDecimals = PlacesValue(text.substr(0, digits));
  // Any one character separates the maximum.
  if (digits + 1 < text.size()) maxDecimals = PlacesValue(text.substr(digits + 1));
}

int EvaluateExpression(std::string_view text, std::string& result) {
  const size_t equals = text.find('=');
  const std::string_view expression = text.substr(0, equals);
  uint32_t minDecimals = std::min<uint32_t>(gOptions->EvalMin, kDecimalDigits);
  uint32_t maxDecimals = std::min<uint32_t>(gOptions->EvalMax, kDecimalDigits);
  if (equals != std::string::npos) {
    if (expression.empty()) {
      result.clear();
      return 0;
    }
    ParseDecimalPlaces(text.substr(equals + 1), minDecimals, maxDecimals);
  }
  int64_t whole;
  if (minDecimals == 0 && EvaluateWholeNumbers(expression, whole)) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, whole);
    result.assign(digits, written.ptr);
    return 0;
  }
  DecimalNumber value;
  std::string formatted;
  int rc = EvaluateDecimal(expression, value);
  if (rc == 0) rc = FormatDecimal(value, minDecimals, maxDecimals, gCountry.decimal, formatted);
  if (rc != 0) return ReportError(rc, expression);
  result = std::move(formatted);
  return 0;
}

}  // namespace crvn
