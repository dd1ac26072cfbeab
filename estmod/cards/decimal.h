// Exact conversion of single-precision values to the printed fields Iw, Fw.d
// and Ew.d: digits taken from the exact stored value, ties rounded to even,
// asterisks when the value does not fit.
#pragma once

#include <cstdint>
#include <string>

#include "estmod/cards/arithmetic.h"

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

// The shortest text that reads back as the same float ("1500", "0.3",
// "inf"), for diagnostics.
std::string shortest_text(float v);

// Each writes exactly w characters into out, right-justified.
void format_integer(char* out, int w, int32_t v);
void format_fixed(char* out, int w, int d, float v);
void format_exponent(char* out, int w, int d, float v);

// n fields side by side, w columns each, from n consecutive values: a run of
// a repeated descriptor on one listing line.
void format_fixed_fields(char* out, int w, int d, const float* v, int n);
void format_exponent_fields(char* out, int w, int d, const float* v, int n);
// n >= 1 E13.5 fields, nine to a line, from out on: each line after the first
// begins with `between`, six bytes (the line end of the line before and the
// indent of this one). Returns the end of the last field.
char* format_exponent_13_5_lines(char* out, const float* v, int n, const char (&between)[7]);

// The same fields by way of exact_decimal and round_decimal, for every width
// and every number of digits. format_fixed and format_exponent take this way
// only outside the shapes their integer arithmetic covers (Fw.d with w <= 20
// and d <= 9, Ew.d with 1 <= d <= 6); elsewhere they must write exactly what
// these write, and the tests hold them to it.
void format_fixed_exact(char* out, int w, int d, float v);
void format_exponent_exact(char* out, int w, int d, float v);

}  // namespace estmod
