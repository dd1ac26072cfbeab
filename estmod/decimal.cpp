// Exact single-precision to decimal conversion and the Iw, Fw.d, Ew.d writers.
// A float is mant x 2^e2; for e2 < 0 its decimal digits are those of
// mant x 5^k (k = -e2) shifted k places, computed exactly in base 10^9 limbs.
#include "estmod/decimal.h"

#include <cmath>
#include <cstring>

namespace estmod {
namespace {

__extension__ typedef unsigned __int128 uint128;

void fill(char* out, int w, char c) { std::memset(out, c, static_cast<size_t>(w)); }

// Right-justify text of length n in w columns.
void justify(char* out, int w, const char* text, int n) {
  fill(out, w - n, ' ');
  std::memcpy(out + (w - n), text, static_cast<size_t>(n));
}

// Infinity and not-a-number, as Fortran runtimes print them: the long form
// where it fits, else the short one, else asterisks.
void format_special(char* out, int w, float v) {
  if (std::isnan(v)) {
    if (w >= 3) return justify(out, w, "NaN", 3);
  } else if (v > 0) {
    if (w >= 8) return justify(out, w, "Infinity", 8);
    if (w >= 3) return justify(out, w, "Inf", 3);
  } else {
    if (w >= 9) return justify(out, w, "-Infinity", 9);
    if (w >= 4) return justify(out, w, "-Inf", 4);
  }
  fill(out, w, '*');
}

}  // namespace

Decimal exact_decimal(float v) {
  Decimal x;
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  x.negative = (bits >> 31) != 0;
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  uint32_t mant = bits & 0x7FFFFF;
  int e2 = -149;
  if (biased != 0) {
    mant |= 0x800000;
    e2 = biased - 150;
  }
  if (mant == 0) return x;
  while ((mant & 1) == 0) {
    mant >>= 1;
    ++e2;
  }

  char buf[128];
  int n = 0;
  if (e2 >= 0) {
    uint128 N = static_cast<uint128>(mant) << e2;
    char rev[48];
    int m = 0;
    while (N != 0) {
      rev[m++] = static_cast<char>('0' + static_cast<int>(N % 10));
      N /= 10;
    }
    while (m > 0) buf[n++] = rev[--m];
    x.exponent = n;
  } else {
    const int k = -e2;
    constexpr uint32_t kBase = 1000000000;
    uint32_t limb[16] = {mant};
    int nlimb = 1;
    int left = k;
    while (left > 0) {
      const int step = left >= 13 ? 13 : left;
      uint64_t m = 1;
      for (int i = 0; i < step; ++i) m *= 5;
      left -= step;
      uint64_t carry = 0;
      for (int i = 0; i < nlimb; ++i) {
        const uint64_t t = static_cast<uint64_t>(limb[i]) * m + carry;
        limb[i] = static_cast<uint32_t>(t % kBase);
        carry = t / kBase;
      }
      while (carry != 0) {
        limb[nlimb++] = static_cast<uint32_t>(carry % kBase);
        carry /= kBase;
      }
    }
    // Most significant limb without leading zeros, the others nine digits each.
    char first[10];
    int f = 0;
    for (uint32_t t = limb[nlimb - 1]; t != 0; t /= 10) first[f++] = static_cast<char>('0' + t % 10);
    while (f > 0) buf[n++] = first[--f];
    for (int i = nlimb - 2; i >= 0; --i) {
      uint32_t t = limb[i];
      for (int j = 8; j >= 0; --j) {
        buf[n + j] = static_cast<char>('0' + t % 10);
        t /= 10;
      }
      n += 9;
    }
    x.exponent = n - k;
  }
  while (n > 0 && buf[n - 1] == '0') --n;
  std::memcpy(x.digits, buf, static_cast<size_t>(n));
  x.ndigits = n;
  return x;
}

void round_decimal(Decimal& x, int keep) {
  if (keep >= x.ndigits) return;
  if (keep < 0) {
    x.ndigits = 0;
    return;
  }
  // Digits after position keep: above, below or exactly half a unit of the last kept digit.
  bool up;
  const char next = x.digits[keep];
  if (next != '5') {
    up = next > '5';
  } else if (keep + 1 < x.ndigits) {
    up = true;  // digits are trimmed, so anything after the 5 is nonzero
  } else {
    up = keep > 0 && ((x.digits[keep - 1] - '0') % 2 == 1);
  }
  int n = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && x.digits[i] == '9') --i;
    if (i < 0) {
      x.digits[0] = '1';
      n = 1;
      x.exponent += 1;
    } else {
      x.digits[i] += 1;
      n = i + 1;
    }
  }
  while (n > 0 && x.digits[n - 1] == '0') --n;
  x.ndigits = n;
}

void format_integer(char* out, int w, int32_t v) {
  char text[12];
  int n = 0;
  int64_t m = v;
  const bool neg = m < 0;
  if (neg) m = -m;
  char rev[12];
  int r = 0;
  do {
    rev[r++] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (neg) text[n++] = '-';
  while (r > 0) text[n++] = rev[--r];
  if (n > w) return fill(out, w, '*');
  justify(out, w, text, n);
}

void format_fixed(char* out, int w, int d, float v) {
  if (!std::isfinite(v)) return format_special(out, w, v);
  Decimal x = exact_decimal(v);
  round_decimal(x, x.exponent + d);
  const bool zero = x.ndigits == 0;
  const bool neg = x.negative && !zero;  // no minus sign on a value that rounds to zero
  const int intlen = zero || x.exponent < 0 ? 0 : x.exponent;
  int len = (neg ? 1 : 0) + intlen + 1 + d;
  const bool lead0 = intlen == 0 && len + 1 <= w;
  if (lead0) ++len;
  if (len > w) return fill(out, w, '*');
  char* p = out;
  fill(p, w - len, ' ');
  p += w - len;
  if (neg) *p++ = '-';
  if (lead0) *p++ = '0';
  auto digit = [&](int i) { return i >= 0 && i < x.ndigits ? x.digits[i] : '0'; };
  const int first = zero ? 0 : x.exponent - intlen;  // index of the first integer digit
  for (int m = 0; m < intlen; ++m) *p++ = digit(first + m);
  *p++ = '.';
  for (int j = 0; j < d; ++j) *p++ = digit(zero ? -1 : x.exponent + j);
}

void format_exponent(char* out, int w, int d, float v) {
  if (!std::isfinite(v)) return format_special(out, w, v);
  Decimal x = exact_decimal(v);
  round_decimal(x, d);
  const bool zero = x.ndigits == 0;
  const bool neg = x.negative && !zero;
  const int e = zero ? 0 : x.exponent;
  const int ae = e < 0 ? -e : e;  // at most 45: two digits always suffice
  int len = (neg ? 1 : 0) + 1 + d + 4;
  const bool lead0 = len + 1 <= w;
  if (lead0) ++len;
  if (len > w) return fill(out, w, '*');
  char* p = out;
  fill(p, w - len, ' ');
  p += w - len;
  if (neg) *p++ = '-';
  if (lead0) *p++ = '0';
  *p++ = '.';
  for (int j = 0; j < d; ++j) *p++ = j < x.ndigits ? x.digits[j] : '0';
  *p++ = 'E';
  *p++ = e < 0 ? '-' : '+';
  *p++ = static_cast<char>('0' + ae / 10);
  *p++ = static_cast<char>('0' + ae % 10);
}

}  // namespace estmod
