/*
 * Checks the stock rules without a file or window: how starting, buying and taking change a
 * StockState, and what the returned StockDisplay tells the window to show. One table runs ordinary
 * states through apply, a second feeds extreme doubles to PercentLeft and the operations, and a
 * third compares a shown state with a stored one. An empty optional in a display means that this
 * part is not set, so the tables check absent values as strictly as present ones. A walk from 40
 * bottles to none covers the steps in sequence.
 */
#include "RowName.h"
#include "stock/Stock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace {

// Selects the function that apply calls for a row, so that one table can cover all three.
enum class Operation { Startup, Buy, Take };

struct OperationCase {
    const char* name;
    // Count first, then full mark. Buying adds 20 and makes the new count the full mark: {7, 13}
    // becomes {27, 27}. Taking subtracts one, leaves the full mark alone, and goes to 0 from a
    // count below one, as from 1.5 or -4.
    StockState before;
    Operation operation;
    StockState after;
    // Empty when startup fails on a full mark of 0. A failing take still has its label, because
    // the count has changed by then: {20, 0} gives 19 bottles and no percentage.
    std::optional<std::string> label;
    // The share of the full mark, with exact halves going to the even number: 39 of 40 is 97.5 and
    // gives 98, while 21 of 40 is 52.5 and gives 52. A count of 0 gives 0 even when the full mark
    // is 0.
    std::optional<std::int32_t> percent;
    // Empty means no new colour. Taking sets one only on landing exactly on 10 or 5, so going from
    // 10 to 9 sets none, and neither does 11.5 to 10.5. Startup sets none, even at 10.
    std::optional<Colour> colour;
    // Belongs to the step from 20 to 19, whatever the full mark; starting with 19 bottles does not
    // raise it.
    bool alert;
    bool fails;
};

void PrintTo(const OperationCase& row, std::ostream* out) {
    *out << row.name;
}

// Changes state in place for Buy and Take, so the caller has to pass a copy of the row's state.
StockDisplay apply(Operation operation, StockState& state) {
    switch (operation) {
    case Operation::Startup:
        return StartupDisplay(state);
    case Operation::Buy:
        return BuyCrate(state);
    case Operation::Take:
        return TakeBottle(state);
    }
    // Reached only if operation holds none of the named values; the switch returns for each of
    // those.
    return {};
}

// Must stay above operationCases, which copies it: objects in one source file are initialised in
// the order of their definitions.
const std::string noBeer(noBeerText);

// clang-format off
const OperationCase operationCases[] = {
    // name                        before        op                  after       label                 bar   colour    alert  fails
    {"StartFresh",                 {0, 0},     Operation::Startup, {0, 0},     "Noch 0 Flaschen",    0,    {},       false, false},
    {"StartWithNineteenNoAlert",   {19, 20},   Operation::Startup, {19, 20},   "Noch 19 Flaschen",   95,   {},       false, false},
    {"StartAtTenNoColour",         {10, 20},   Operation::Startup, {10, 20},   "Noch 10 Flaschen",   50,   {},       false, false},
    {"StartAboveFullMark",         {30, 20},   Operation::Startup, {30, 20},   "Noch 30 Flaschen",   150,  {},       false, false},
    {"StartWithoutFullMarkFails",  {19, 0},    Operation::Startup, {19, 0},    {},                   {},   {},       false, true},
    {"StartExtendedHalfUp",        {23, 40},   Operation::Startup, {23, 40},   "Noch 23 Flaschen",   58,   {},       false, false},
    {"StartExtendedBelowHalf",     {59, 200},  Operation::Startup, {59, 200},  "Noch 59 Flaschen",   29,   {},       false, false},
    {"StartHalfToEvenUp",          {39, 40},   Operation::Startup, {39, 40},   "Noch 39 Flaschen",   98,   {},       false, false},
    {"StartHalfToEvenDown",        {21, 40},   Operation::Startup, {21, 40},   "Noch 21 Flaschen",   52,   {},       false, false},
    {"StartSevenAndAHalf",         {3, 40},    Operation::Startup, {3, 40},    "Noch 3 Flaschen",    8,    {},       false, false},
    {"StartTwoAndAHalf",           {1, 40},    Operation::Startup, {1, 40},    "Noch 1 Flaschen",    2,    {},       false, false},
    {"BuyFromEmpty",               {0, 0},     Operation::Buy,     {20, 20},   "Noch 20 Flaschen",   100,  clGreen,  false, false},
    {"BuyAtSeven",                 {7, 13},    Operation::Buy,     {27, 27},   "Noch 27 Flaschen",   100,  clGreen,  false, false},
    {"BuyAtTenStaysGreen",         {-10, 0},   Operation::Buy,     {10, 10},   "Noch 10 Flaschen",   100,  clGreen,  false, false},
    {"BuyMendsMissingFullMark",    {19, 0},    Operation::Buy,     {39, 39},   "Noch 39 Flaschen",   100,  clGreen,  false, false},
    {"TakeOpensLastCrate",         {20, 20},   Operation::Take,    {19, 20},   "Noch 19 Flaschen",   95,   {},       true,  false},
    {"TakeToNineteenOfForty",      {20, 40},   Operation::Take,    {19, 40},   "Noch 19 Flaschen",   48,   {},       true,  false},
    {"TakeAlertWhateverFullMark",  {20, 1000}, Operation::Take,    {19, 1000}, "Noch 19 Flaschen",   2,    {},       true,  false},
    {"TakeToTenTurnsYellow",       {11, 20},   Operation::Take,    {10, 20},   "Noch 10 Flaschen",   50,   clYellow, false, false},
    {"TakeToFiveTurnsRed",         {6, 20},    Operation::Take,    {5, 20},    "Noch 5 Flaschen",    25,   clRed,    false, false},
    {"TakeToNineKeepsColour",      {10, 20},   Operation::Take,    {9, 20},    "Noch 9 Flaschen",    45,   {},       false, false},
    {"TakeAfterBuyAtSeven",        {27, 27},   Operation::Take,    {26, 27},   "Noch 26 Flaschen",   96,   {},       false, false},
    {"TakeExtendedHalfUp",         {24, 40},   Operation::Take,    {23, 40},   "Noch 23 Flaschen",   58,   {},       false, false},
    {"TakeLastBottle",             {1, 20},    Operation::Take,    {0, 20},    noBeer,               0,    {},       false, false},
    {"TakeFromEmpty",              {0, 0},     Operation::Take,    {0, 0},     noBeer,               0,    {},       false, false},
    {"TakeBelowOneEmpties",        {1.5, 20},  Operation::Take,    {0, 20},    noBeer,               0,    {},       false, false},
    {"TakeFromNegativeEmpties",    {-4, 20},   Operation::Take,    {0, 20},    noBeer,               0,    {},       false, false},
    {"TakeWithoutFullMarkFails",   {20, 0},    Operation::Take,    {19, 0},    "Noch 19 Flaschen",   {},   {},       false, true},
    {"TakeLastWithoutFullMark",    {1, 0},     Operation::Take,    {0, 0},     noBeer,               0,    {},       false, false},
    {"TakeNearTenIsNotTen",        {11.5, 20}, Operation::Take,    {10.5, 20}, "Noch 10.5 Flaschen", 52,   {},       false, false},
};
// clang-format on

class StockOperation : public testing::TestWithParam<OperationCase> {};

TEST_P(StockOperation, ChangesStateAndDisplay) {
    const OperationCase& row = GetParam();
    // The table is const and shared, so the operation works on a copy.
    StockState state = row.before;
    const StockDisplay display = apply(row.operation, state);

    EXPECT_EQ(state.BottleCount, row.after.BottleCount);
    EXPECT_EQ(state.FullCount, row.after.FullCount);
    EXPECT_EQ(display.LabelText, row.label);
    // Compares optionals, so a percentage that appears where the row has none fails as well.
    EXPECT_EQ(display.BarPercent, row.percent);
    EXPECT_EQ(display.BarColour, row.colour);
    EXPECT_EQ(display.LastCrateAlert, row.alert);
    if (row.fails)
        EXPECT_EQ(display.Failure, std::string(divisionByZeroText));
    else
        EXPECT_EQ(display.Failure, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Rows, StockOperation, testing::ValuesIn(operationCases), RowName());

TEST(StockWalk, TwoCratesDownToEmpty) {
    StockState state;
    BuyCrate(state);
    BuyCrate(state);
    // The loop below assumes exactly 40 bottles, so a wrong start ends the test here.
    ASSERT_EQ(state.BottleCount, 40);
    ASSERT_EQ(state.FullCount, 40);

    int alerts = 0;
    for (int take = 1; take <= 40; ++take) {
        const StockDisplay display = TakeBottle(state);
        const double left = 40 - take;
        // Each take builds on the one before, so the first wrong count ends the walk instead of
        // failing in all later rounds.
        ASSERT_EQ(state.BottleCount, left);
        ASSERT_TRUE(display.BarPercent.has_value());
        EXPECT_EQ(display.LastCrateAlert, left == 19) << left;
        // The bool adds 1 per alert, so the total also catches an alert raised more than once.
        alerts += display.LastCrateAlert;
        if (left == 10)
            EXPECT_EQ(display.BarColour, clYellow);
        else if (left == 5)
            EXPECT_EQ(display.BarColour, clRed);
        else
            EXPECT_EQ(display.BarColour, std::nullopt) << left;
        // Taking the last bottle shows the text for no beer, not the count text for 0 that startup
        // uses.
        EXPECT_EQ(display.LabelText, left == 0 ? noBeer : CountText(left));
    }
    EXPECT_EQ(alerts, 1);
}

TEST(PercentLeft, ExtendedPrecisionWherePlainDoublesDiffer) {
    // Plain double arithmetic rounds these the other way.
    EXPECT_EQ(std::nearbyint(23.0 / 40.0 * 100.0), 57);
    // In plain doubles the product falls just short of 57.5 and rounds to 57. With the longer
    // mantissa it does not, and 58 comes out.
    EXPECT_EQ(PercentLeft({23, 40}), 58);
    EXPECT_EQ(std::nearbyint(59.0 / 200.0 * 100.0), 30);
    // An exact 29.5 would round to the even 30, so 29 shows that the extended product stays just
    // below the half.
    EXPECT_EQ(PercentLeft({59, 200}), 29);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double huge = std::numeric_limits<double>::max();
constexpr double tiny = std::numeric_limits<double>::denorm_min();
// The 64-bit limits bound what PercentLeft returns, the 32-bit ones below what the bar receives.
// Results beyond them are expected to stop at the limit, not wrap.
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

struct HandMadeCase {
    const char* name;
    StockState state;
    // Empty only where a positive count meets a full mark of 0 or -0.0. NaN on either side, and
    // counts that are zero or negative, give 0, but a negative full mark keeps its sign: 5 of -20
    // is -25.
    std::optional<std::int64_t> percent;
    // The same percentage narrowed to 32 bits: a count of 3e7 with a full mark of 1 gives
    // 3000000000, which the bar shows as 2147483647.
    std::optional<std::int32_t> startupBar;
};

void PrintTo(const HandMadeCase& row, std::ostream* out) {
    *out << row.name;
}

// clang-format off
const HandMadeCase handMadeCases[] = {
    {"NanCount",               {nan, 20},        0,        0},
    {"NanFullMark",            {20, nan},        0,        0},
    {"InfiniteCount",          {inf, 20},        int64Max, int32Max},
    {"InfiniteOverInfinite",   {inf, inf},       0,        0},
    {"InfiniteOverZero",       {inf, 0},         {},       {}},
    {"NegativeInfiniteCount",  {-inf, 20},       0,        0},
    {"CountOverNegInfinity",   {1, -inf},        0,        0},
    {"NegativeZeroFullMark",   {3, -0.0},        {},       {}},
    {"NegativeZeroCount",      {-0.0, 0},        0,        0},
    {"SubnormalOverSubnormal", {tiny, tiny},     100,      100},
    {"SubnormalOverZero",      {tiny, 0},        {},       {}},
    {"HugeOverSubnormal",      {huge, tiny},     int64Max, int32Max},
    {"HugeOverHuge",           {huge, huge},     100,      100},
    {"PastThirtyTwoBits",      {3e7, 1},         3000000000, int32Max},
    {"NegativeFullMark",       {5, -20},         -25,      -25},
    {"FarNegativeFullMark",    {huge, -tiny},    int64Min, int32Min},
    {"NegativeCount",          {-5, 20},         0,        0},
};
// clang-format on

class HandMadeFile : public testing::TestWithParam<HandMadeCase> {};

TEST_P(HandMadeFile, GivesADefinedPercentage) {
    const HandMadeCase& row = GetParam();
    EXPECT_EQ(PercentLeft(row.state), row.percent);
    const StockDisplay display = StartupDisplay(row.state);
    EXPECT_EQ(display.BarPercent, row.startupBar);
    // A missing bar and a failure text go together: a display has one or the other.
    EXPECT_EQ(display.Failure.has_value(), !row.startupBar.has_value());
}

TEST_P(HandMadeFile, SurvivesEveryOperation) {
    StockState taken = GetParam().state;
    const StockDisplay take = TakeBottle(taken);
    EXPECT_TRUE(take.LabelText.has_value());
    // On two bools, != is an exclusive or: a bar or a failure, never both and never neither.
    EXPECT_TRUE(take.BarPercent.has_value() != take.Failure.has_value());

    // Starts again from the row's state, because TakeBottle has already changed the other copy.
    StockState bought = GetParam().state;
    const StockDisplay buy = BuyCrate(bought);
    // Holds even for an infinite count, although PercentLeft gives 0 for infinity over infinity,
    // so a purchase cannot take its bar from that division.
    EXPECT_EQ(buy.BarPercent, 100);
    // A NaN count stays NaN after adding 20 and would never compare equal to its full mark, hence
    // the second condition.
    EXPECT_TRUE(bought.FullCount == bought.BottleCount || std::isnan(bought.BottleCount));
}

INSTANTIATE_TEST_SUITE_P(Rows, HandMadeFile, testing::ValuesIn(handMadeCases), RowName());

// This may stand below the instantiation, since googletest combines tests and rows only when the
// program starts.
TEST_P(HandMadeFile, ShowsAnotherCopysSaveWithoutFailing) {
    // Each row arrives once as a change from a full crate and once as a save that changed nothing.
    for (const StockState& shown : {StockState{20, 20}, GetParam().state}) {
        const StockDisplay display = StoredChangeDisplay(shown, GetParam().state);
        EXPECT_TRUE(display.LabelText.has_value());
        EXPECT_FALSE(display.Failure.has_value());
        EXPECT_FALSE(display.LastCrateAlert);
    }
}

// What a window shows of another copy's save: what it would show had it made those changes
// itself, as far as the two states tell.
struct StoredChangeCase {
    const char* name;
    // A different full mark or a higher count in the stored state is taken as a purchase. From {3,
    // 20} to {9, 23} the count went up to 23 and then down past 10, which gives yellow.
    StockState shown;
    StockState stored;
    const char* label;
    // Empty when the stored full mark is 0; unlike at startup, this is not reported as a failure.
    std::optional<std::int32_t> bar;
    // The last level that single takes would have hit: 12 to 8 passes 10 and gives yellow, 12 to 3
    // also passes 5 and gives red. From 12.5 the steps are 11.5, 10.5, 9.5 and so on, which hit
    // neither, so no colour is set. A purchase starts with green.
    std::optional<Colour> colour;
};

void PrintTo(const StoredChangeCase& row, std::ostream* out) {
    *out << row.name;
}

// clang-format off
const StoredChangeCase storedChangeCases[] = {
    {"OneTaken",                 {20, 20}, {19, 20},  "Noch 19 Flaschen",   95,  {}},
    {"TakenOntoYellow",          {12, 20}, {10, 20},  "Noch 10 Flaschen",   50,  clYellow},
    {"TakenPastYellow",          {12, 20}, {8, 20},   "Noch 8 Flaschen",    40,  clYellow},
    {"TakenPastRed",             {12, 20}, {3, 20},   "Noch 3 Flaschen",    15,  clRed},
    {"TakenBelowYellowOnly",     {9, 20},  {7, 20},   "Noch 7 Flaschen",    35,  {}},
    {"LastOneTaken",             {1, 20},  {0, 20},   "Kein Bier mehr da!", 0,   {}},
    {"Bought",                   {3, 20},  {23, 23},  "Noch 23 Flaschen",   100, clGreen},
    {"BoughtAndTakenPastYellow", {3, 20},  {9, 23},   "Noch 9 Flaschen",    39,  clYellow},
    {"BoughtAndTakenEmpty",      {3, 20},  {0, 23},   "Kein Bier mehr da!", 0,   clRed},
    {"BoughtAndTakenSome",       {3, 20},  {21, 23},  "Noch 21 Flaschen",   91,  clGreen},
    {"FractionalPastTheLevels",  {12.5, 20}, {4.5, 20}, "Noch 4.5 Flaschen", 22, {}},
    {"NoFullMarkYet",            {0, 0},   {19, 0},   "Noch 19 Flaschen",   {},  clGreen},
};
// clang-format on

class StoredChange : public testing::TestWithParam<StoredChangeCase> {};

TEST_P(StoredChange, ShowsWhatTheWindowWouldHaveShown) {
    const StoredChangeCase& row = GetParam();
    const StockDisplay display = StoredChangeDisplay(row.shown, row.stored);
    EXPECT_EQ(display.LabelText, row.label);
    EXPECT_EQ(display.BarPercent, row.bar);
    EXPECT_EQ(display.BarColour, row.colour);
    // Holds for the row from 20 to 19 too, where TakeBottle itself would raise the alert.
    EXPECT_FALSE(display.LastCrateAlert);
    EXPECT_FALSE(display.Failure.has_value());
}

INSTANTIATE_TEST_SUITE_P(Rows, StoredChange, testing::ValuesIn(storedChangeCases), RowName());

} // namespace
