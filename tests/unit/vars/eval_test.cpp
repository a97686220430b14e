/*
 * Checks the arithmetic evaluator, from whole expressions to the parsing of decimal places. Tables
 * of valid expressions go through a helper that captures the error output and demands that it is
 * empty, while the error table demands an exact message and an untouched result. The random test
 * calls the quick whole-number path and the decimal grammar directly and compares their answers.
 * Options are set anew before each fixture test, but country settings are not.
 */
#include "shell/vars/eval.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shell/base/country.h"
#include "shell/config/options.h"
#include "shell/vars/eval_decimal.h"
#include "tests/unit/base/capture.h"

namespace crvn {
namespace {

struct Case {
  const char* name;
  const char* expression;
  const char* result;
};

class EvalTest : public ::testing::Test {
 protected:
  void SetUp() override { InitOptions(*gOptions); }

  // Evaluates and fails the test on any error message.
  static std::string Eval(const std::string& expression) {
    std::string text;
    testing::CapturedHandle err(2);
    const int rc = EvaluateExpression(expression, text);
    EXPECT_EQ(err.Text(), "") << expression;
    EXPECT_EQ(rc, 0) << expression;
    return text;
  }

  static void ExpectResults(std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.result) << c.name;
  }
};

// Power shares one level with times, and operators there group from the left: 2*3**2 is (2*3)**2 =
// 36 and 2**3**2 is 8**2 = 64. A number after a complete expression is ignored, but inside
// parentheses it is an error, as the error cases show.
TEST_F(EvalTest, PrecedenceAssociativityAndParentheses) {
  ExpectResults({
      {"TimesBindsTighterThanPlus", "2+3*4", "14"},
      {"TimesBindsTighterThanMinus", "7-2*3", "1"},
      {"PowerSharesTimesLevel", "2*3**2", "36"},
      {"PowerAssociatesLeft", "2**3**2", "64"},
      {"MinusAssociatesLeft", "10-4-3", "3"},
      {"DivideAssociatesLeft", "100/10/5", "2"},
      {"ModuloAssociatesLeft", "17%5*3", "6"},
      {"ParenthesesGroup", "2*(3+4)", "14"},
      {"NestedParentheses", "((((1+2))))*(3-(4-5))", "12"},
      {"BlanksAndTabsSkipped", " \t1 +\t2  ", "3"},
      {"NumberAfterCompleteExpressionIgnored", "3 4", "3"},
  });
}

// A plus makes the value positive instead of leaving it, so +(2-5) is 3. The sign is applied
// before power, so -2**2 is 4. A result that rounds to zero loses its minus: -0.001 cut to two
// places prints 0.
TEST_F(EvalTest, UnarySigns) {
  ExpectResults({
      {"PlusSetsSignNotKeepsIt", "+(2-5)", "3"},
      {"MinusFlipsSign", "-(2-5)", "3"},
      {"MinusOnNumber", "-2-5", "-7"},
      {"SignAfterBinaryMinus", "2--3", "5"},
      {"SignAfterTimes", "2*-3", "-6"},
      {"SignBindsTighterThanPower", "-2**2", "4"},
      {"NegativeZeroPrintsPlain", "-0", "0"},
      {"NegativeResultRoundedToZeroPrintsPlain", "0-0.001=0.2", "0"},
  });
}

TEST_F(EvalTest, Operators) {
  ExpectResults({
      {"DecimalFractionsExact", "0.1+0.2", "0.3"},
      {"SubtractionBelowZero", "2-5", "-3"},
      {"SubtractionOfNegativeFromNegative", "-2-(-5)", "3"},
      {"DecimalProduct", "1.5*1.5", "2.25"},
      {"ProductOfNegatives", "-1.5*-2", "3"},
      {"ProductRoundsHalfUpAtNinthDecimal", "0.00000001*0.5", "0.00000001"},
      {"ProductBelowHalfDropped", "0.00000001*0.49", "0"},
      {"ProductKeepsSevenDecimals", "0.1234567*1", "0.1234567"},
      {"DivisionHasDecimals", "10/4", "2.5"},
      {"DivisionOfNegative", "-10/4", "-2.5"},
      {"QuotientTruncatesThirds", "1/3", "0.33333333"},
      {"QuotientRoundsHalfUpAtNinthDecimal", "2/3", "0.66666667"},
      {"DivisionByDecimal", "1/0.125", "8"},
      {"DivisionBySmallestDecimal", "1/0.00000001", "100000000"},
      {"IntegerDivisionDropsDecimals", "10\\4", "2"},
      {"IntegerDivisionTruncatesTowardZero", "-7\\2", "-3"},
      {"ModuloPositive", "7%3", "1"},
      {"ModuloTakesRightSignFromNegativeLeft", "-7%3", "2"},
      {"ModuloTakesRightSignFromNegativeRight", "7%-3", "-2"},
      {"ModuloBothNegative", "-7%-3", "-1"},
      {"ModuloZeroNotAdjusted", "-6%3", "0"},
      {"ModuloDropsDecimalsFirst", "7.9%3.9", "1"},
      {"PowerByRepeatedProduct", "2**10", "1024"},
      {"PowerZeroIsOne", "(0-2)**0", "1"},
      {"PowerOneIsBase", "(0-2)**1", "-2"},
      {"PowerOddNegative", "(0-2)**3", "-8"},
      {"PowerEvenNegative", "(0-2)**4", "16"},
      {"PowerIgnoresExponentDecimals", "2**3.9", "8"},
      {"PowerNegativeFractionExponentIsZero", "2**(0-0.5)", "1"},
      {"PowerOfDecimal", "0.5**3", "0.125"},
      {"PowerRoundsEachProduct", "0.99999999**2", "0.99999998"},
  });
}

// Bases whose magnitude stops changing finish at once, whatever the exponent.
TEST_F(EvalTest, HugeExponentsOfSettlingBasesFinish) {
  // A base settles when one more product rounds back to the same magnitude. Halving stops at
  // 0.00000001, since 0.000000005 rounds up again; 0.999 stops at 0.000005, since 0.000004995 does
  // too. The magnitude of -1 settles at once, so the sign has to come from whether the exponent is
  // odd.
  ExpectResults({
      {"OneSettles", "1**9999999999999999", "1"},
      {"ZeroSettles", "0**9999999999999999", "0"},
      {"HalfStopsWhereRoundingHoldsIt", "0.5**9999999999999999", "0.00000001"},
      {"SmallestDecimalVanishes", "0.00000001**9999999999999999", "0"},
      {"MinusOneOddExponent", "(0-1)**9999999999999999", "-1"},
      {"MinusOneEvenExponent", "(0-1)**9999999999999998", "1"},
      {"NearOneBelowSettles", "0.999**99999999", "0.000005"},
  });
}

// Numbers hold 16 integer digits and 8 decimals. Typed decimals past the eighth are cut, not
// rounded as in a product or quotient, so 1.999999999 gives 1.99999999.
TEST_F(EvalTest, NumbersAndLimits) {
  ExpectResults({
      {"GroupingCommaSkipped", "1,000+1", "1001"},
      {"LeadingDecimalCharacter", ".5+1", "1.5"},
      {"NinthDecimalOfNumberTruncated", "1.999999999", "1.99999999"},
      {"LargestNumberFits", "9999999999999999.99999999", "9999999999999999.99999999"},
      {"SmallestNumberFits", "-9999999999999999.99999999", "-9999999999999999.99999999"},
      {"LargestSumFits", "9999999999999998.99999999+1", "9999999999999999.99999999"},
      {"LargestProductFits", "3333333333333333*3", "9999999999999999"},
      {"LargestPowerFits", "10**15", "1000000000000000"},
      {"LargestQuotientFits", "999999999999999.9/0.1", "9999999999999999"},
  });
}

TEST_F(EvalTest, DecimalPlaces) {
  ExpectResults({
      {"MaxCutsThirds", "1/3=0.2", "0.33"},
      {"MaxRoundsTwoThirds", "2/3=0.2", "0.67"},
      {"DroppedFiveDoesNotRoundUp", "0.125=0.2", "0.12"},
      {"DroppedSixRoundsUp", "0.126=0.2", "0.13"},
      {"CarriedDigitRoundsAgain", "0.1256=0.2", "0.13"},
      {"RoundingCarriesIntoIntegerPart", "9.996=0.2", "10"},
      {"MinKeepsZerosAfterCarry", "9.996=2.2", "10.00"},
      {"MaxZeroRoundsToInteger", "2/3=,0", "1"},
      {"MaxOnlyWithPoint", "2/3=.3", "0.667"},
      {"MinPadsWithZeros", "5=2", "5.00"},
      {"MinAboveMaxStopsAtMax", "1.5=3.1", "1.5"},
      {"PlacesCutToEight", "2/3=9.9", "0.66666667"},
      {"EmptyExpressionGivesEmptyResult", "=2", ""},
  });
}

TEST_F(EvalTest, EvalMinAndEvalMaxOptions) {
  gOptions->EvalMax = 2;
  EXPECT_EQ(Eval("2/3"), "0.67");
  gOptions->EvalMin = 2;
  EXPECT_EQ(Eval("1"), "1.00");
  EXPECT_EQ(Eval("2/3=0.4"), "0.6667") << "the suffix overrides both options";
  EXPECT_EQ(Eval("1=.3"), "1.00") << "a max-only suffix keeps EvalMin";
}

TEST_F(EvalTest, CountryDecimalCharacter) {
  // Results are collected first and compared after the restore, since the fixture does not put
  // gCountry back.
  const CountryInfo saved = gCountry;
  gCountry.decimal = ',';
  gCountry.thousands = '.';
  const std::string grouped = Eval("1.000,5*2");
  const std::string sum = Eval("1,5+1");
  const std::string places = Eval("2/3=0,2");
  const std::string pointSkipped = Eval("1.5");
  gCountry = saved;
  EXPECT_EQ(grouped, "2001");
  EXPECT_EQ(sum, "2,5");
  EXPECT_EQ(places, "0,67");
  EXPECT_EQ(pointSkipped, "15") << "'.' is a grouping character when ',' is the decimal";
}

TEST_F(EvalTest, DeepNestingDoesNotUseTheMachineStack) {
  // An evaluator that called itself for each parenthesis would need 200000 nested calls here and
  // could exhaust the stack.
  const int depth = 200000;
  EXPECT_EQ(Eval(std::string(depth, '(') + "1" + std::string(depth, ')')), "1");
}

// Which error wins shows the order of work: 2/0 $ is a syntax error because the next token is read
// before the division is done, while (9999999999999999+1 overflows because the sum is done before
// the missing parenthesis is noticed. 1.0001 does not settle and would pass the largest number
// after some 368,000 products, so its power must overflow.
TEST_F(EvalTest, ErrorsAreReportedWithTheExpression) {
  const struct {
    const char* name;
    const char* text;
    const char* message;  // followed by the expression part in quotes
  } cases[] = {
      {"EmptyText", "", "No expression"},
      {"BlankText", "  \t ", "No expression"},
      {"InvalidOperator", "2 $ 3", "Syntax error"},
      {"InvalidFirstToken", "$", "Syntax error"},
      {"MissingRightOperand", "2+", "Syntax error"},
      {"SignWithoutOperand", "-", "Syntax error"},
      {"TwoSigns", "--5", "Syntax error"},
      {"EmptyParentheses", "()", "Syntax error"},
      {"SecondDecimalCharacter", "1.2.3", "Syntax error"},
      {"ThreeStars", "2***3", "Syntax error"},
      {"NegativeExponent", "2**-1", "Syntax error"},
      {"InvalidTokenBeforeDivisionByZero", "2/0 $", "Syntax error"},
      {"ReportsExpressionWithoutPlaces", "2$=2", "Syntax error"},
      {"MissingCloseParenthesis", "(1+2", "Unbalanced parentheses"},
      {"NumberWhereCloseExpected", "(1 2)", "Unbalanced parentheses"},
      {"OneOfTwoUnclosed", "((1)", "Unbalanced parentheses"},
      {"SeventeenDigitNumber", "12345678901234567", "Overflow"},
      {"SumBeyondLargest", "9999999999999999+1", "Overflow"},
      {"DifferenceBelowSmallest", "-9999999999999999-1", "Overflow"},
      {"ProductBeyondLargest", "3333333333333334*3", "Overflow"},
      {"PowerBeyondLargest", "10**16", "Overflow"},
      {"QuotientBeyondLargest", "9999999999999999/0.1", "Overflow"},
      {"DivisionByZero", "5/0", "Overflow"},
      {"IntegerDivisionByZero", "5\\0", "Overflow"},
      {"ModuloByZero", "5%0", "Overflow"},
      {"ModuloByFractionOnly", "5%0.5", "Overflow"},
      {"SumOverflowBeforeUnbalanced", "(9999999999999999+1", "Overflow"},
      {"RoundingCarryOutOfTopDigit", "9999999999999999.999=0.2", "Overflow"},
      {"PowerNearOneBeyondBudget", "1.0001**99999999", "Overflow"},
  };
  for (const auto& c : cases) {
    std::string result = "unchanged";
    testing::CapturedHandle err(2);
    const int rc = EvaluateExpression(c.text, result);
    // The message quotes only the part before =. Without one, find returns npos and substr keeps
    // the whole text.
    const std::string expression = std::string(c.text).substr(0, std::string(c.text).find('='));
    EXPECT_EQ(err.Text(), std::string(c.message) + " \"" + expression + "\"\n") << c.name;
    EXPECT_NE(rc, 0) << c.name;
    EXPECT_EQ(result, "unchanged") << c.name;
  }
}

// Whole-number sums and products take a quick path in machine integers; on
// texts built from every kind of token, whatever it accepts must be what the
// decimal grammar gives, and the forms a loop counter uses must take it.
TEST_F(EvalTest, WholeNumberPathAgreesWithTheDecimalGrammar) {
  // Only acceptance is checked for these forms. 999999999999999*10+9 reaches 9999999999999999, the
  // largest whole number that fits.
  for (const char* common : {"5+1", " -3 * 4 - 2 ", "0*-5", "999999999999999*10+9", "+7-+7"}) {
    int64_t value;
    EXPECT_TRUE(EvaluateWholeNumbers(common, value)) << common;
  }
  // The first nine are the quick path's own tokens; the rest must send a
  // text to the decimal grammar.
  const std::string tokens[] = {"0",
                                "7",
                                "42",
                                "999999999999999",
                                "3333333333333333",
                                "1000000000000000",
                                "+",
                                "-",
                                "*",
                                "**",
                                "/",
                                " ",
                                "\t",
                                "(",
                                ")",
                                ".",
                                ",",
                                "5.5",
                                "1,000",
                                "x",
                                std::string(1, '\0')};
  // The fixed seed makes each run try the same texts, so a failure can be repeated. The unsigned
  // arithmetic wraps by definition.
  uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  int quick = 0;
  for (int round = 0; round < 200000; ++round) {
    std::string text;
    for (uint32_t n = next() % 8 + 1; n > 0; --n) {
      const uint32_t pick = next() % std::size(tokens);
      // About two times in three the pick is folded onto the first nine tokens, so that enough
      // texts stay acceptable to the quick path; otherwise any of the 21 may come.
      text += tokens[next() % 3 ? pick % 9 : pick];
    }
    int64_t value;
    if (!EvaluateWholeNumbers(text, value)) continue;
    ++quick;
    DecimalNumber decimal;
    ASSERT_EQ(EvaluateDecimal(text, decimal), 0) << '"' << text << '"';
    std::string formatted;
    // Up to eight decimals are let through, so a fraction the quick path lost would show as a
    // difference.
    ASSERT_EQ(FormatDecimal(decimal, 0, 8, '.', formatted), 0);
    ASSERT_EQ(formatted, std::to_string(value)) << '"' << text << '"';
  }
  // Without this a quick path that refused everything would pass, having compared nothing.
  EXPECT_GT(quick, 10000);
}

// An absent part leaves the caller's value as it was: .3 keeps the minimum of 1, and 4 keeps the
// maximum of 7. A leading point or comma is accepted, but x2 changes nothing. 99999999999 does not
// fit in 32 bits, yet has to end as 8 and not as a wrapped value.
TEST(EvalPlacesTest, ParseDecimalPlacesForms) {
  const struct {
    const char* name;
    const char* text;
    uint32_t min, max;  // starting from 1 and 7
  } cases[] = {
      {"MinAndMax", "2.4", 2, 4},
      {"AnySeparator", "3x5", 3, 5},
      {"MaxAfterPoint", ".3", 1, 3},
      {"MaxAfterComma", ",3", 1, 3},
      {"MinAlone", "4", 4, 7},
      {"SeparatorWithoutMax", "4.", 4, 7},
      {"BothCutToEight", "12.99999999999", 8, 8},
      {"NotAPlacesText", "x2", 1, 7},
      {"EmptyText", "", 1, 7},
  };
  for (const auto& c : cases) {
    uint32_t min = 1, max = 7;
    ParseDecimalPlaces(c.text, min, max);
    EXPECT_EQ(min, c.min) << c.name;
    EXPECT_EQ(max, c.max) << c.name;
  }
}

}  // namespace
}  // namespace crvn
