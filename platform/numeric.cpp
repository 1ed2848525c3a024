#include "platform/numeric.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// Halves to even, then clamped to [lo, hi].
int64_t RoundClamped(double v, int64_t lo, int64_t hi) {
  // Most values are whole numbers already (twips, pixels): one conversion.
  if (v >= static_cast<double>(lo) && v <= static_cast<double>(hi)) {
    const auto whole = static_cast<int64_t>(v);
    if (static_cast<double>(whole) == v) return whole;
  }
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(lo)) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  double whole = std::floor(v);
  double frac = v - whole;
  if (frac > 0.5 || (frac == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return static_cast<int64_t>(whole);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The power of ten of the first non-zero digit of a number text that matched
// the grammar (sign, digits, point, exponent), the exponent saturating far
// beyond any double. Called only for numbers out of a double's range, which
// have a non-zero digit.
int64_t DecimalMagnitude(std::string_view number) {
  size_t i = 0;
  if (number[i] == '+' || number[i] == '-') ++i;
  size_t whole_begin = i;
  while (i < number.size() && IsDigit(number[i])) ++i;
  const int64_t whole_digits = static_cast<int64_t>(i - whole_begin);
  int64_t lead = 0;
  bool found = false;
  for (size_t k = whole_begin; k < i && !found; ++k) {
    if (number[k] != '0') lead = whole_digits - 1 - static_cast<int64_t>(k - whole_begin), found = true;
  }
  if (i < number.size() && number[i] == '.') {
    ++i;
    for (int64_t place = -1; i < number.size() && IsDigit(number[i]); ++i, --place) {
      if (!found && number[i] != '0') lead = place, found = true;
    }
  }
  int64_t exponent = 0;
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    bool minus = number[i] == '-';
    if (number[i] == '+' || number[i] == '-') ++i;
    for (; i < number.size(); ++i)
      exponent = std::min<int64_t>(exponent * 10 + (number[i] - '0'), 1'000'000'000);
    if (minus) exponent = -exponent;
  }
  return lead + exponent;
}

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
  const int32_t num = Round(a);
  const int32_t den = Round(b);
  if (den == 0) return 0;
  // INT32_MIN / -1 is the one quotient beyond the range: it is clamped. Every
  // other one is a 32-bit division, much cheaper than a 64-bit one.
  if (den == -1) return num == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -num;
  return num / den;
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
    // Too large or too small for a double: the side is the power of ten of
    // the first significant digit, exponent included. Neither the exponent's
    // sign nor its presence tells it alone (1000...0e-1 is huge, 0.000...01
    // is tiny).
    std::string_view number = text.substr(start, i - start);
    bool negative = number.front() == '-';
    if (DecimalMagnitude(number) < 0) return negative ? -0.0 : 0.0;
    double inf = std::numeric_limits<double>::infinity();
    return negative ? -inf : inf;
  }
  (void)end;
  return value;
}

}  // namespace platform
