#include "platform/numeric.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// Halves to even, then clamped to [lo, hi].
int64_t RoundClamped(double v, int64_t lo, int64_t hi) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(lo)) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  double whole = std::floor(v);
  double frac = v - whole;
  if (frac > 0.5 || (frac == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return static_cast<int64_t>(whole);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int32_t Round(double v) {
  return static_cast<int32_t>(RoundClamped(v, std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max()));
}

int16_t Round16(double v) {
  return static_cast<int16_t>(RoundClamped(v, std::numeric_limits<int16_t>::min(),
                                           std::numeric_limits<int16_t>::max()));
}

int32_t IntDiv(double a, double b) {
  int64_t num = Round(a);
  int64_t den = Round(b);
  if (den == 0) return 0;
  // int64 keeps INT32_MIN / -1 from overflowing; the quotient is clamped back.
  int64_t q = num / den;
  if (q > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(q);
}

int32_t Floor(double v) {
  if (std::isnan(v)) return 0;
  return Round(std::floor(v));
}

std::string NumText(int64_t v) { return std::to_string(v); }

std::string NumTextSigned(int64_t v) { return v < 0 ? std::to_string(v) : " " + std::to_string(v); }

double Val(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    size_t j = i + 1, frac = 0;
    while (j < text.size() && IsDigit(text[j])) ++j, ++frac;
    if (frac > 0 || digits > 0) i = j, digits += frac;
  }
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    size_t exp = 0;
    while (j < text.size() && IsDigit(text[j])) ++j, ++exp;
    if (exp > 0) i = j;
  }
  // from_chars takes no leading '+'.
  if (text[start] == '+') ++start;
  double value = 0.0;
  auto [end, err] = std::from_chars(text.data() + start, text.data() + i, value);
  if (err == std::errc::result_out_of_range) {
    // Too large or too small for a double: keep the sign and the magnitude's side.
    bool negative = text[start] == '-';
    size_t k = start + (negative ? 1 : 0);
    bool tiny = false;
    // An exponent with a minus sign made it underflow rather than overflow.
    for (size_t m = k; m < i; ++m)
      if ((text[m] == 'e' || text[m] == 'E') && m + 1 < i && text[m + 1] == '-') tiny = true;
    if (tiny) return 0.0;
    double inf = std::numeric_limits<double>::infinity();
    return negative ? -inf : inf;
  }
  (void)end;
  return value;
}

}  // namespace platform
