/*
 * Checks the sentence CountText writes for a bottle count. The table rows pass the decimal
 * separator themselves, while the UserLocale tests leave it out and expect the one of the
 * process's LC_NUMERIC locale.
 */
#include "RowName.h"
#include "stock/Stock.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <ostream>

namespace {

struct CountTextCase {
    const char* name;
    // The table's integer literals convert to double without a narrowing error because they are
    // constants that double holds exactly: 999999999999999 is below 2^53.
    double number;
    const char* separator;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CountTextCase.
void PrintTo(const CountTextCase& row, std::ostream* out) {
    *out << row.name;
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// clang-format off
const CountTextCase countTextCases[] = {
    {"Twenty",            20,                  ",", "Noch 20 Flaschen"},
    {"Zero",              0,                   ",", "Noch 0 Flaschen"},
    {"NegativeZero",      -0.0,                ",", "Noch 0 Flaschen"},
    {"OneIsStillPlural",  1,                   ",", "Noch 1 Flaschen"},
    {"Negative",          -3,                  ",", "Noch -3 Flaschen"},
    {"FifteenDigits",     999999999999999,     ",", "Noch 999999999999999 Flaschen"},
    {"GermanFraction",    0.5,                 ",", "Noch 0,5 Flaschen"},
    {"EnglishFraction",   0.5,                 ".", "Noch 0.5 Flaschen"},
    {"NoTrailingZeros",   2.25,                ",", "Noch 2,25 Flaschen"},
    {"FifteenSignificant", 1.1,                ",", "Noch 1,1 Flaschen"},
    {"NegativeFifteen",   -999999999999999,    ",", "Noch -999999999999999 Flaschen"},
    {"SixteenDigits",     1e15,                ",", "Noch 1e+15 Flaschen"},
    {"NegativeSixteen",   -1e15,               ",", "Noch -1e+15 Flaschen"},
    {"Small",             1.5e-7,              ",", "Noch 1,5e-07 Flaschen"},
    {"NotANumber",        nan,                 ",", "Noch NAN Flaschen"},
    {"Infinity",          inf,                 ",", "Noch INF Flaschen"},
    {"NegativeInfinity",  -inf,                ",", "Noch -INF Flaschen"},
};
// clang-format on

class CountTextRow : public testing::TestWithParam<CountTextCase> {};

// The rows pin fifteen significant digits: 999999999999999 is written out, 1e15 would need sixteen
// and becomes 1e+15, and 1.1 stays 1,1 where seventeen digits would give 1,1000000000000001.
TEST_P(CountTextRow, WritesTheNumber) {
    const CountTextCase& row = GetParam();
    EXPECT_EQ(CountText(row.number, row.separator), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, CountTextRow, testing::ValuesIn(countTextCases), RowName());

class UserLocale : public testing::Test {
  protected:
    // The locale belongs to the whole process, so a German one left set would reach later tests;
    // this also runs after a skip or a failed assertion.
    void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }
};

TEST_F(UserLocale, GermanLocaleWritesDecimalComma) {
    // setlocale returns null and changes nothing when the locale is not installed.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    EXPECT_EQ(CountText(0.5), "Noch 0,5 Flaschen");
    EXPECT_EQ(CountText(20), "Noch 20 Flaschen");
}

TEST_F(UserLocale, CLocaleWritesDecimalPoint) {
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "C"));
    EXPECT_EQ(CountText(0.5), "Noch 0.5 Flaschen");
    EXPECT_EQ(CountText(1234567), "Noch 1234567 Flaschen");
}

} // namespace
