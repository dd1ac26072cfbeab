// Exact conversion of single-precision values to the printed fields Iw, Fw.d
// and Ew.d: digits taken from the exact stored value, ties rounded to even,
// asterisks when the value does not fit.
#pragma once

#include <cstdint>

namespace estmod {

// The exact decimal value of a finite float: 0.d1d2...dn x 10^exponent,
// with no leading or trailing zero digit (n = 0 for zero).
struct Decimal {
  bool negative = false;
  int ndigits = 0;
  int exponent = 0;
  char digits[128];  // '0'..'9'
};

Decimal exact_decimal(float v);

// Keep the first `keep` significant digits (keep may be zero or negative),
// rounding to nearest with ties to even; a carry raises the exponent.
void round_decimal(Decimal& d, int keep);

// Each writes exactly w characters into out, right-justified.
void format_integer(char* out, int w, int32_t v);
void format_fixed(char* out, int w, int d, float v);
void format_exponent(char* out, int w, int d, float v);

}  // namespace estmod
