// The numeric value of any text against a second reading: the longest prefix
// that fits the number grammar, matched by hand here and converted by strtod.
// Both conversions round correctly, so they must agree exactly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <string>
#include <string_view>

#include "platform/numeric.h"

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

size_t digits_from(std::string_view text, size_t i) {
  size_t start = i;
  while (i < text.size() && digit(text[i])) ++i;
  return i - start;
}

// Blanks, then: sign? (digits ("." digits?)? | "." digits) (e sign? digits)?
// Empty when the text does not begin with a number.
std::string_view number_prefix(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t whole = digits_from(text, i);
  i += whole;
  if (i < text.size() && text[i] == '.') {
    size_t fraction = digits_from(text, i + 1);
    if (whole == 0 && fraction == 0) return {};
    i += 1 + fraction;
  } else if (whole == 0) {
    return {};
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    size_t exponent = digits_from(text, j);
    if (exponent > 0) i = j + exponent;
  }
  return text.substr(start, i - start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  double value = platform::Val(text);

  std::string prefix(number_prefix(text));
  double expected = prefix.empty() ? 0.0 : std::strtod(prefix.c_str(), nullptr);
  // Signed zeros are the same number to every caller.
  if (!(value == expected) && !(value == 0 && expected == 0)) {
    std::fprintf(stderr, "Val(\"%.80s\") = %.17g, the prefix \"%.80s\" reads %.17g\n",
                 std::string(text).c_str(), value, prefix.c_str(), expected);
    std::abort();
  }
  // The rounding that every caller applies must take whatever Val gives.
  (void)platform::Round(value);
  return 0;
}
