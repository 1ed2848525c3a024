// The numeric terms every layer shares: rounding, integer division, floor,
// number texts and the numeric value of a text. No other file re-implements
// them, so a twips value is turned into pixels the same way everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Booleans are stored and compared as True = -1, False = 0.
inline constexpr int16_t vbTrue = -1;
inline constexpr int16_t vbFalse = 0;
constexpr int16_t VBool(bool b) { return b ? vbTrue : vbFalse; }

// Nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4). Values beyond
// the 32-bit range saturate at its ends; NaN gives 0.
int32_t Round(double v);

// The same, saturating at the ends of the 16-bit range.
int16_t Round16(double v);

// a \ b: both operands rounded first, then divided, truncating toward zero.
// Division by zero gives 0 (no caller divides by zero; nothing may crash).
int32_t IntDiv(double a, double b);

// The largest whole number not above v, saturating like Round.
int32_t Floor(double v);

// Decimal text of a whole number without a leading blank: 12 -> "12".
std::string NumText(int64_t v);

// The same with one leading blank for a number that is not negative:
// 12 -> " 12", -3 -> "-3".
std::string NumTextSigned(int64_t v);

// Numeric value of a text: leading blanks skipped, then the longest leading
// part that reads as a decimal number (sign, digits, point with digits,
// exponent) gives the value; a text that does not begin with a number gives 0.
double Val(std::string_view text);

}  // namespace platform
