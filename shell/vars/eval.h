#pragma once
// The expression evaluator behind SET /A, the numeric comparisons of IF and
// the @EVAL variable function.
//
// Each of them hands over a text such as "(12345 * 67 + 89) / 3 % 1000" or
// "10/4=2.2" and gets the result back as text. The text is read as tokens
// (numbers in the country's form, the operators + - * ** / \ % and
// parentheses), computed in decimal fixed point (eval_decimal.h) and written
// with the decimal places asked for after an "=" or, without one, those of
// the EvalMin and EvalMax options.

#include <cstdint>
#include <string>
#include <string_view>

namespace crvn {

struct DecimalNumber;

// Evaluates `text` ("expression" or "expression=places"), puts the result
// text in `result` and returns 0. On an error `result` is left as it is, the
// error is reported with the expression, and the report's result is returned.
int EvaluateExpression(std::string_view text, std::string& result);

// The two ways EvaluateExpression computes a value (exposed so that tests
// can hold one against the other). Sums, differences and products of whole
// numbers, what a batch loop's counter ("%n+1") asks for on every pass, are
// computed in machine integers: false for any other text and for a value the
// decimal routines would report as too large, which then read the text from
// the start, so that every other form, and every error, is theirs.
bool EvaluateWholeNumbers(std::string_view expression, int64_t& value);
// The whole grammar in decimal fixed point; 0 or the error's message.
int EvaluateDecimal(std::string_view expression, DecimalNumber& value);

// A decimal-places text ("2.4": min 2, max 4; ".4" or ",4": max 4 only;
// "2": min 2 only). What it does not name keeps the value passed in; both
// are cut to 8.
void ParseDecimalPlaces(std::string_view text, uint32_t& minDecimals, uint32_t& maxDecimals);

}  // namespace crvn
