/*
 * Checks the number conversions of platform/numeric.h against tables of inputs and exact results.
 * Each test stands alone and leaves no state for another. The cases lean to the edges: halves,
 * negative zero, not-a-number, values past 32 bits and texts that are only partly numbers.
 */
#include "platform/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace platform;

TEST(Numeric, RoundsHalvesToEven) {
  // A half goes to its even neighbour, so 2.5 gives 2 and 3.5 gives 4, while 2.5001 is past the
  // half and gives 3. Values beyond int32_t stop at its nearest end.
  struct Case {
    double in;
    int32_t out;
  } cases[] = {
      {2.5, 2},     {3.5, 4},     {-2.5, -2},   {-3.5, -4},  {22.5, 22}, {7.5, 8},
      {29.5, 30},   {0.5, 0},     {1.5, 2},     {-0.5, 0},   {2.4999, 2}, {2.5001, 3},
      {-7.6, -8},   {337.5, 338}, {49.2, 49},   {51.6, 52},  {0.0, 0},   {-0.0, 0},
      {1e300, std::numeric_limits<int32_t>::max()},
      {-1e300, std::numeric_limits<int32_t>::min()},
      {std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Round(c.in), c.out) << c.in;
  EXPECT_EQ(Round16(40000.0), 32767);
  EXPECT_EQ(Round16(8.5), 8);
}

TEST(Numeric, IntegerDivisionRoundsOperandsThenTruncates) {
  // Both operands are rounded first: 29.5 by 15 becomes 30 by 15 and gives 2, where dividing first
  // would give 1.97 and truncate to 1. A divisor that rounds to 0, such as 0.4, gives 0.
  struct Case {
    double a, b;
    int32_t out;
  } cases[] = {
      {14, 15, 0},   {-16, 15, -1}, {22.5, 15, 1}, {7.5, 15, 0},  {-22, 15, -1},
      {29.5, 15, 2}, {338, 15, 22}, {250, 15, 16}, {30, 15, 2},   {-30, 15, -2},
      {1350, 12, 112}, {120, 15.4, 8}, {120, 14.5, 8}, {5, 0, 0}, {5, 0.4, 0},
      {-2147483648.0, -1, 2147483647}, {-7, -1, 7}, {2147483647.0, -1, -2147483647},
      {-2147483648.0, 2, -1073741824}, {-2147483648.0, -2147483648.0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(IntDiv(c.a, c.b), c.out) << c.a << " \\ " << c.b;
}

TEST(Numeric, FloorIsTheLargestWholeNumberNotAbove) {
  EXPECT_EQ(Floor(255.99998), 255);
  EXPECT_EQ(Floor(128.0), 128);
  EXPECT_EQ(Floor(-0.5), -1);
  EXPECT_EQ(Floor(-3.0), -3);
  // A channel for the fraction just below 1 stays 255 when it is worked out
  // in double precision; in single precision the sum would round up to 256.
  float below_one = std::nextafter(1.0f, 0.0f);
  EXPECT_EQ(Floor(static_cast<double>(below_one) * 128 + 128), 255);
  // below_one is 1 - 2^-24, so the exact sum lies halfway between two floats, and the tie goes to
  // 256.
  EXPECT_EQ(below_one * 128.0f + 128.0f, 256.0f);
}

TEST(Numeric, NumberTexts) {
  EXPECT_EQ(NumText(12), "12");
  EXPECT_EQ(NumText(0), "0");
  EXPECT_EQ(NumText(-3), "-3");
  EXPECT_EQ(NumTextSigned(12), " 12");
  EXPECT_EQ(NumTextSigned(0), " 0");
  EXPECT_EQ(NumTextSigned(-3), "-3");
  EXPECT_EQ(NumText(-2147483648LL), "-2147483648");
}

TEST(Numeric, ValueOfAText) {
  // The longest numeric start counts and the rest is ignored: "3.5.6" gives 3.5, and "1e-" gives 1
  // because an exponent without digits is dropped.
  struct Case {
    const char* in;
    double out;
  } cases[] = {
      {"", 0},          {"12", 12},        {" 12 ", 12},      {"   7", 7},
      {"12abc", 12},    {"abc", 0},        {"2.5", 2.5},      {"-3", -3},
      {"+4", 4},        {"1e3", 1000},     {"1E+2x", 100},    {"1e", 1},
      {"1e-", 1},       {".5", 0.5},       {"5.", 5},         {".", 0},
      {"-", 0},         {"- 3", 0},        {"3.5.6", 3.5},    {"\t9", 9},
      {"0x10", 0},      {"1,5", 1},        {"2147483648", 2147483648.0},
      {"1e-999", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Val(c.in), c.out) << '"' << c.in << '"';
  EXPECT_TRUE(std::isinf(Val("1e999")));
  EXPECT_LT(Val("-1e999"), 0);
  EXPECT_EQ(Round(Val("99999999999")), std::numeric_limits<int32_t>::max());
}

// Found by fuzzing: a number out of a double's range was taken as tiny
// whenever its text held "e-", and as huge otherwise, so 0.000...01 without
// an exponent read as infinity and 1000...0e-1 as 0.
TEST(Numeric, ValueOutOfRangeGoesToTheSideOfItsMagnitude) {
  // With 400 zeros the first case is about 1e-401, below the smallest double, and "1" with the
  // zeros is 1e400, above the largest.
  const std::string zeros(400, '0');
  struct Case {
    std::string in;
    double out;
  } cases[] = {
      {"0." + zeros + "1", 0.0},
      {"-0." + zeros + "1", -0.0},
      {"1" + zeros + "e-1", std::numeric_limits<double>::infinity()},
      {"-1" + zeros + "e-50", -std::numeric_limits<double>::infinity()},
      {"0." + zeros + "1e+50", 0.0},
      {"0.1e400", std::numeric_limits<double>::infinity()},
      {"1" + zeros + "e-300", 1e100},
      {"1e" + zeros + "1", 10},  // leading zeros of an exponent count for nothing
      {"1e-" + zeros + "1", 0.1},
      {"0e99999999999999999999", 0.0},
  };
  for (const Case& c : cases) {
    double value = Val(c.in);
    EXPECT_EQ(value, c.out) << c.in.substr(0, 30) << "... (" << c.in.size() << " characters)";
    // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(value), std::signbit(c.out)) << c.in.substr(0, 30);
  }
}

TEST(Numeric, Booleans) {
  EXPECT_EQ(VBool(true), -1);
  EXPECT_EQ(VBool(false), 0);
  EXPECT_EQ(vbTrue, -1);
}
