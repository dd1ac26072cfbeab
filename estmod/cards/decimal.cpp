// Exact single-precision to decimal conversion and the Iw, Fw.d, Ew.d writers.
// A float is mant x 2^e2; for e2 < 0 its decimal digits are those of
// mant x 5^k (k = -e2) shifted k places, computed exactly in base 10^9 limbs.
//
// The listing writes tens of thousands of Ew.d and Fw.d fields a run, so the
// writers do not expand every value in full. The digits a field shows are one
// integer, floor(|v| x 10^q) rounded, and that integer is exact in 128 bits:
// for q >= 0 it is mant x 5^q shifted right by -(e2 + q) bits, for q < 0 it is
// mant x 2^e2 divided by 10^-q. The bits shifted out, or the remainder, tell
// whether what is dropped is below, at or above one half of the last digit,
// which is all that rounding to nearest with ties to even needs.
#include "estmod/cards/decimal.h"

#include <bit>
#include <charconv>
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

// Powers of five and ten as 128-bit integers: 5^55 and 10^38 are the largest
// below 2^128.
struct Powers {
  uint128 five[56];
  uint128 ten[39];
  constexpr Powers() : five{}, ten{} {
    five[0] = 1;
    for (int i = 1; i < 56; ++i) five[i] = five[i - 1] * 5;
    ten[0] = 1;
    for (int i = 1; i < 39; ++i) ten[i] = ten[i - 1] * 10;
  }
};
constexpr Powers kPowers;

constexpr uint64_t kTen[20] = {1ull,
                               10ull,
                               100ull,
                               1000ull,
                               10000ull,
                               100000ull,
                               1000000ull,
                               10000000ull,
                               100000000ull,
                               1000000000ull,
                               10000000000ull,
                               100000000000ull,
                               1000000000000ull,
                               10000000000000ull,
                               100000000000000ull,
                               1000000000000000ull,
                               10000000000000000ull,
                               100000000000000000ull,
                               1000000000000000000ull,
                               10000000000000000000ull};

// 2^e, exactly, for e within the normal range of double precision.
constexpr double power_of_two(int e) { return std::bit_cast<double>(static_cast<uint64_t>(e + 1023) << 52); }

// 10^q in double precision for q = 0 .. 49 (E13.5 of a float below 10^5
// needs up to 10^49, as 10^-44 < |v|): 5^q rounded to 53 bits, times 2^q
// exactly; exact up to 10^22.
struct PowersOfTen {
  double ten[50];
  constexpr PowersOfTen() : ten{} {
    for (int q = 0; q < 50; ++q) ten[q] = static_cast<double>(kPowers.five[q]) * power_of_two(q);
  }
};
constexpr PowersOfTen kPowersOfTen;

// y rounded to an integer, for 0 <= y < 2^52, in the low 52 bits of the
// result: adding 2^52 rounds to nearest, ties to even (the rounding mode is
// never changed), and leaves the integer there. (A caller whose integer is
// below 2^32 takes the low 32 bits alone.)
inline uint64_t nearest_integer_bits(double y) {
  const double r = y + 0x1p52;
  uint64_t bits;
  std::memcpy(&bits, &r, sizeof r);
  return bits;
}

// A finite float as |v| = mant x 2^e2 with mant < 2^24 (mant = 0 for zero).
struct Binary {
  bool negative;
  bool finite;
  uint32_t mant;
  int e2;
  uint32_t bits;  // of |v|
};

// The one decoding of a float's bits into sign, significand and exponent.
constexpr Binary decode(uint32_t bits) {
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  Binary b{(bits >> 31) != 0, biased != 0xFF, bits & 0x7FFFFF, -149, bits & 0x7FFFFFFF};
  if (biased != 0) {
    b.mant |= 0x800000;
    b.e2 = biased - 150;
  }
  return b;
}

// Whether the float with bits b (positive, finite) is at least 10^n, exactly.
constexpr bool at_least_ten_to(uint32_t b, int n) {
  const Binary d = decode(b);
  const uint128 mant = d.mant;
  const int e2 = d.e2;
  if (mant == 0) return false;
  if (n >= 0) {  // mant x 2^(e2-n) against 5^n < 2^91
    const int z = e2 - n;
    if (z >= 0) return z > 100 || (mant << z) >= kPowers.five[n];
    return -z < 100 && mant >= kPowers.five[n] << -z;
  }
  const int z = -e2 + n;  // mant x 5^-n (< 2^127 for n >= -44) against 2^z
  const uint128 x = mant * kPowers.five[-n];
  if (z < 0) return true;
  return z < 127 && x >= static_cast<uint128>(1) << z;
}

// For n = -44 .. 39 the bits of the smallest float not below 10^n: a
// positive float v has |v| >= 10^n exactly when its bits are at least these.
// No float reaches 10^39; infinity's bits stand there.
struct TenThresholds {
  uint32_t bits[84];
  constexpr TenThresholds() : bits{} {
    for (int n = -44; n <= 39; ++n) {
      uint32_t lo = 0, hi = 0x7F800000;  // the answer lies in [lo, hi]
      while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (at_least_ten_to(mid, n))
          hi = mid;
        else
          lo = mid + 1;
      }
      bits[n + 44] = lo;
    }
  }
};
constexpr TenThresholds kTenThresholds;
static_assert(kTenThresholds.bits[44] == 0x3F800000);       // 1
static_assert(kTenThresholds.bits[45] == 0x41200000);       // 10
static_assert(kTenThresholds.bits[44 + 39] == 0x7F800000);  // beyond the largest float

inline Binary binary(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return decode(bits);
}

// A nonnegative number as floor + rem / den, exactly, with rem < den.
struct Scaled {
  uint64_t floor;
  uint128 rem;
  uint128 den;
};

// |v| x 10^q = mant x 2^e2 x 10^q. The caller sees to it that mant x 5^q
// (q >= 0) or 10^-q << -e2 (q < 0) stays below 2^127 and that the integer
// part fits 64 bits.
inline Scaled scale(uint32_t mant, int e2, int q) {
  if (q >= 0) {
    // 5^27 is the last power below 2^64: one 64 x 64 bit product up to there.
    const uint128 x =
        q < 28 ? static_cast<uint128>(static_cast<uint64_t>(kPowers.five[q])) * mant : mant * kPowers.five[q];
    const int t = e2 + q;
    if (t >= 0) return {static_cast<uint64_t>(x << t), 0, 1};
    const int s = -t;
    if (s >= 128) return {0, 1, static_cast<uint128>(1) << 127};  // x < 2^127 is below half of 2^s
    const uint128 den = static_cast<uint128>(1) << s;
    return {static_cast<uint64_t>(x >> s), x & (den - 1), den};
  }
  uint128 num = mant;
  uint128 den = kPowers.ten[-q];
  if (e2 >= 0)
    num <<= e2;
  else
    den <<= -e2;
  if ((num >> 64) == 0 && (den >> 64) == 0) {
    const uint64_t n = static_cast<uint64_t>(num), dd = static_cast<uint64_t>(den);
    return {n / dd, n % dd, den};
  }
  return {static_cast<uint64_t>(num / den), num % den, den};
}

// To nearest, ties to even: up when rem > den/2, or rem = den/2 and floor is
// odd, that is when 2 rem + (floor & 1) > den.
inline uint64_t rounded(const Scaled& s) {
  const uint128 twice = (s.rem << 1) + (s.floor & 1);
  return s.floor + (twice > s.den ? 1 : 0);
}

// round(|v| x 10^q), as rounded(scale(...)). For Ew.d the values from about
// 10^-13 to 10^5 need no more than 64 bits: q <= 17, so mant x 5^q < 2^64,
// and a shift by fewer than 64 places.
inline uint64_t scaled_rounded(uint32_t mant, int e2, int q) {
  if (q >= 0 && q < 28) {
    const uint128 x = static_cast<uint128>(static_cast<uint64_t>(kPowers.five[q])) * mant;
    const int s = -(e2 + q);
    if (s > 0 && s < 64 && (x >> 64) == 0) {
      const uint64_t x64 = static_cast<uint64_t>(x);
      const uint64_t floor = x64 >> s, rem = x64 & ((uint64_t{1} << s) - 1);
      return floor + ((rem << 1) + (floor & 1) > (uint64_t{1} << s) ? 1 : 0);
    }
  }
  return rounded(scale(mant, e2, q));
}

// "00" to "99".
constexpr struct Pairs {
  char c[200];
  constexpr Pairs() : c{} {
    for (int i = 0; i < 100; ++i) {
      c[2 * i] = static_cast<char>('0' + i / 10);
      c[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
} kPairs;

// "000" to "999", each in the first three bytes of four.
constexpr struct Triples {
  char c[4000];
  constexpr Triples() : c{} {
    for (int i = 0; i < 1000; ++i) {
      c[4 * i] = static_cast<char>('0' + i / 100);
      c[4 * i + 1] = static_cast<char>('0' + i / 10 % 10);
      c[4 * i + 2] = static_cast<char>('0' + i % 10);
    }
  }
} kTriples;

// The five digits of n < 100000, leading zeros included, from out on.
inline void put_five_digits(char* out, uint64_t n) {
  const unsigned v = static_cast<unsigned>(n);
  const unsigned first = v / 10000;
  const unsigned rest = v - first * 10000;
  out[0] = static_cast<char>('0' + first);
  std::memcpy(out + 1, kPairs.c + 2 * (rest / 100), 2);
  std::memcpy(out + 3, kPairs.c + 2 * (rest % 100), 2);
}

// The digits of n, right-aligned in count columns ending before end.
inline void put_digits(char* end, int count, uint64_t n) {
  for (int i = 1; i <= count; ++i) {
    end[-i] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
}

// A field of w columns (1 to 32) laid out at the end of a 32-byte scratch
// area over blanks, copied out in two overlapping moves: cheaper than
// counting the blanks before a number and storing them one by one.
struct Scratch {
  char c[32];
  Scratch() { std::memcpy(c, "                                ", 32); }
  char* end() { return c + 32; }
  void copy_out(char* out, int w) const {
    const char* from = c + 32 - w;
    if (w >= 16) {
      std::memcpy(out, from, 16);
      std::memcpy(out + w - 16, from + w - 16, 16);
    } else if (w >= 8) {
      std::memcpy(out, from, 8);
      std::memcpy(out + w - 8, from + w - 8, 8);
    } else if (w >= 4) {
      std::memcpy(out, from, 4);
      std::memcpy(out + w - 4, from + w - 4, 4);
    } else {  // 1 to 3
      out[0] = from[0];
      out[w / 2] = from[w / 2];
      out[w - 1] = from[w - 1];
    }
  }
};

// The digits of n, all of them and no leading zero (none for n = 0), written
// backwards from end two at a time; returns where they start. Values below
// 2^32 (nearly all) divide by 100 in 32 bits, which takes fewer steps.
inline char* put_digits_before(char* end, uint64_t n) {
  while (n > 0xFFFFFFFFu) {
    const uint64_t q = n / 100;
    end -= 2;
    std::memcpy(end, kPairs.c + 2 * (n - q * 100), 2);
    n = q;
  }
  uint32_t m = static_cast<uint32_t>(n);
  while (m >= 100) {
    const uint32_t q = m / 100;
    end -= 2;
    std::memcpy(end, kPairs.c + 2 * (m - q * 100), 2);
    m = q;
  }
  if (m >= 10) {
    end -= 2;
    std::memcpy(end, kPairs.c + 2 * m, 2);
  } else if (m > 0) {
    *--end = static_cast<char>('0' + m);
  }
  return end;
}

// The fixed-field layout of n / 10^D (w <= 20): sign, integer digits (or the
// leading zero where it fits), point, D decimals. Laid out from the right:
// the decimals two at a time, the point, the integer part. One copy for each
// number of decimals, so that the division by 10^D and the loop over the
// decimals are fixed when compiled.
template <int D>
void lay_out_fixed(char* out, int w, bool negative, uint64_t n) {
  constexpr uint64_t kUnit = kTen[D];
  const uint64_t whole = n / kUnit;
  uint32_t frac = static_cast<uint32_t>(n - whole * kUnit);
  Scratch field;  // at most 19 integer digits, the point and 9 decimals
  char* p = field.end();
  for (int k = D; k >= 2; k -= 2) {
    const uint32_t q = frac / 100;
    p -= 2;
    std::memcpy(p, kPairs.c + 2 * (frac - q * 100), 2);
    frac = q;
  }
  if (D % 2 == 1) *--p = static_cast<char>('0' + frac);
  *--p = '.';
  p = put_digits_before(p, whole);
  const bool neg = negative && n != 0;  // no minus sign on a value that rounds to zero
  int len = static_cast<int>(field.end() - p) + (neg ? 1 : 0);
  if (whole == 0 && len + 1 <= w) {  // the leading zero, where it fits
    *--p = '0';
    ++len;
  }
  if (len > w) return fill(out, w, '*');
  if (neg) *--p = '-';
  field.copy_out(out, w);
}

// d <= 9.
void lay_out_fixed(char* out, int w, int d, bool negative, uint64_t n) {
  switch (d) {
    case 0:
      return lay_out_fixed<0>(out, w, negative, n);
    case 1:
      return lay_out_fixed<1>(out, w, negative, n);
    case 2:
      return lay_out_fixed<2>(out, w, negative, n);
    case 3:
      return lay_out_fixed<3>(out, w, negative, n);
    case 4:
      return lay_out_fixed<4>(out, w, negative, n);
    case 5:
      return lay_out_fixed<5>(out, w, negative, n);
    case 6:
      return lay_out_fixed<6>(out, w, negative, n);
    case 7:
      return lay_out_fixed<7>(out, w, negative, n);
    case 8:
      return lay_out_fixed<8>(out, w, negative, n);
    default:
      return lay_out_fixed<9>(out, w, negative, n);
  }
}

// The exponent-field layout of 0.n x 10^e, n of d digits.
void lay_out_exponent(char* out, int w, int d, bool neg, uint64_t n, int e) {
  int len = (neg ? 1 : 0) + 1 + d + 4;
  const bool lead0 = len + 1 <= w;
  if (lead0) ++len;
  if (len > w) return fill(out, w, '*');
  char* p = out;
  for (int i = w - len; i > 0; --i) *p++ = ' ';
  if (neg) *p++ = '-';
  if (lead0) *p++ = '0';
  *p++ = '.';
  put_digits(p + d, d, n);
  p += d;
  const int ae = e < 0 ? -e : e;  // at most 45: two digits always suffice
  *p++ = 'E';
  *p++ = e < 0 ? '-' : '+';
  *p++ = static_cast<char>('0' + ae / 10);
  *p++ = static_cast<char>('0' + ae % 10);
}

}  // namespace

Decimal exact_decimal(float v) {
  Decimal x;
  const Binary b = binary(v);
  x.negative = b.negative;
  uint32_t mant = b.mant;
  int e2 = b.e2;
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
  const bool neg = v < 0;
  const uint32_t m = neg ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  Scratch field;  // at most a sign and ten digits
  char* p = put_digits_before(field.end(), m);
  if (m == 0) *--p = '0';
  if (neg) *--p = '-';
  const int len = static_cast<int>(field.end() - p);
  if (len > w) return fill(out, w, '*');
  if (w <= 32) return field.copy_out(out, w);
  fill(out, w - 32, ' ');
  field.copy_out(out + w - 32, 32);
}

void format_fixed_exact(char* out, int w, int d, float v) {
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

void format_exponent_exact(char* out, int w, int d, float v) {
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

// |v| x 10^d is below 2^24 x 5^9 x 2^(e2 + d) < 2^(45 + e2 + d): for e2 + d < 0
// a shift of a 64-bit product, and for e2 + d >= 0 an integer that either fits
// the field (below 10^(w-1) <= 10^19) or has too many digits for it.
//
// Most values take a shorter way: |v| x 10^d in double precision is exact (24
// bits times 5^d, at most 21 bits, times 2^d), and below 2^52 adding 2^52
// rounds it to an integer, to nearest with ties to even (the rounding mode is
// never changed), and leaves that integer in the low bits.
void format_fixed(char* out, int w, int d, float v) {
  if (w < 1 || w > 20 || d < 0 || d > 9) return format_fixed_exact(out, w, d, v);
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const uint32_t a = bits & 0x7FFFFFFF;
  if (a < 0x7F800000) {
    float magnitude_of_v;
    std::memcpy(&magnitude_of_v, &a, sizeof a);
    const double y = static_cast<double>(magnitude_of_v) * kPowersOfTen.ten[d];
    if (y < 0x1p52) return lay_out_fixed(out, w, d, (bits >> 31) != 0, nearest_integer_bits(y) & 0xFFFFFFFFFFFFFull);
  }
  const Binary b = binary(v);
  if (!b.finite) return format_special(out, w, v);
  uint64_t n = 0;
  if (b.mant != 0) {
    const uint64_t x = b.mant * static_cast<uint64_t>(kPowers.five[d]);
    const int t = b.e2 + d;
    if (t >= 0) {
      if (t >= 64) return fill(out, w, '*');
      const uint128 big = static_cast<uint128>(x) << t;
      if (big >= kPowers.ten[w - 1]) return fill(out, w, '*');
      n = static_cast<uint64_t>(big);
    } else if (t > -64) {
      const int s = -t;
      const uint64_t rem = x & ((uint64_t{1} << s) - 1);
      n = x >> s;
      n += (rem << 1) + (n & 1) > (uint64_t{1} << s) ? 1 : 0;  // ties to even, as in rounded()
    }
    // else: x < 2^45 is below half of 2^64, the value rounds to zero
  }
  lay_out_fixed(out, w, d, b.negative, n);
}

namespace {

// With 10^(k-1) <= |v| < 10^k the digits are floor(|v| x 10^(d-k)), d of them.
// The binary exponent gives k up to one: 10^j <= 2^g <= |v| < 10^(j+2) for
// g = floor(log2 |v|), j = floor(g log10 2); one comparison with the bits of
// 10^(j+1) settles it. For d <= 6 the product mant x 5^(d-k) stays below
// 2^124 over the whole float range (the largest is near the smallest normal),
// and for |v| >= 10^d the divisor 10^(k-d) << -e2 is at most 10^38. Written
// out here for d in 1..6 only.
[[gnu::always_inline]] inline void exponent_field(char* out, int w, int d, float v) {
  const Binary b = binary(v);
  if (!b.finite) return format_special(out, w, v);
  uint64_t n = 0;
  int k = 0;
  if (b.mant != 0) {
    const int g = b.e2 + 31 - __builtin_clz(b.mant);
    const int j = (g * 78913) >> 18;  // floor(g log10 2), exact far beyond -149 <= g <= 127
    // k is j + 1, or j + 2 where |v| >= 10^(j+1): a comparison of bits.
    k = j + 1 + (b.bits >= kTenThresholds.bits[j + 1 + 44] ? 1 : 0);
    n = scaled_rounded(b.mant, b.e2, d - k);
    if (n < kTen[d - 1] || n > kTen[d]) return format_exponent_exact(out, w, d, v);  // never
    if (n == kTen[d]) {                                                              // 0.99999|5 -> 0.10000 x 10^(k+1)
      n = kTen[d - 1];
      ++k;
    }
  }
  const bool neg = b.negative && n != 0;
  if (w == 13 && d == 5) {
    // The matrix listing's field: the leading zero always fits, and one or
    // two blanks stand before it.
    out[0] = ' ';
    out[1] = static_cast<char>(' ' + (neg ? '-' - ' ' : 0));  // no branch on a sign of either kind
    out[2] = '0';
    out[3] = '.';
    put_five_digits(out + 4, n);
    const int ae = k < 0 ? -k : k;  // at most 45
    out[9] = 'E';
    out[10] = k < 0 ? '-' : '+';
    std::memcpy(out + 11, kPairs.c + 2 * ae, 2);
    return;
  }
  lay_out_exponent(out, w, d, neg, n, k);
}

// The four characters "E+kk" or "E-kk" of |k| <= 99, as the bytes of a word
// in memory order.
constexpr uint32_t exponent_text(int k) {
  const int ae = k < 0 ? -k : k;
  const uint32_t c[4] = {'E', static_cast<uint32_t>(k < 0 ? '-' : '+'), static_cast<uint32_t>('0' + ae / 10),
                         static_cast<uint32_t>('0' + ae % 10)};
  if constexpr (std::endian::native == std::endian::little)
    return c[0] | c[1] << 8 | c[2] << 16 | c[3] << 24;
  else
    return c[3] | c[2] << 8 | c[1] << 16 | c[0] << 24;
}

// E13.5, the field of the matrix listing, for every float of magnitude below
// 10^5, subnormals included. With 10^(k-1) <= |v| < 10^k (k from the binary
// exponent and one comparison of bits, as in exponent_field) the digits are
// n = round(|v| x 10^q), q = 5 - k >= 0, and 10^4 <= n <= 10^5. They are
// rounded from y = |v| x 10^q in double precision, with 10^q rounded once
// (exact up to 10^22) and the product rounded once, so that y is within
// 10^5 x 2^-52 < 2.3e-11 of |v| x 10^q. An exact tie n + 1/2 has at most 18
// bits, so y is the tie itself, and adding 2^52 takes it to even as the exact
// way does. No other float lies so near a half that the two roundings move
// it across: every one of the 2^32 floats gives the field of the exact way
// (the tests hold the two together, over every float on request).
struct E13_5Entry {
  double scale[2];     // 10^q, by whether |v| >= 10^(j+1); 0 where q < 0
  uint32_t text[3];    // "E+kk" for k = j + 1, j + 2 and j + 3
  uint32_t threshold;  // bits of the smallest float >= 10^(j+1)
};

// By the biased exponent of |v|. Subnormals (0), infinity and not-a-number
// (255) have no scale.
struct E13_5Table {
  E13_5Entry entry[256];
  constexpr E13_5Table() : entry{} {
    for (int biased = 1; biased <= 254; ++biased) {
      const int j = ((biased - 127) * 78913) >> 18;
      E13_5Entry& e = entry[biased];
      e.threshold = kTenThresholds.bits[j + 1 + 44];
      for (int over = 0; over <= 2; ++over) e.text[over] = exponent_text(j + 1 + over);
      for (int over = 0; over <= 1; ++over)
        if (j + 1 + over <= 5) e.scale[over] = kPowersOfTen.ten[5 - (j + 1 + over)];
    }
  }
};
constexpr E13_5Table kE13_5;

// The field " -0.ddddd" and "E+kk" of a value of sign bit `negative` and
// digits n (10^4 <= n <= 10^5), text[0] the exponent text of k and text[1]
// that of k + 1, in three stores: the blank, the sign (blank or minus, no
// branch on a sign of either kind), "0.", a pair of digits and a triple.
[[gnu::always_inline]] inline void put_13_5(char* out, uint32_t negative, uint32_t n, const uint32_t* text) {
  uint32_t exponent = text[0];
  if (n == 100000) {  // 0.99999|5 -> 0.10000 x 10^(k+1)
    n = 10000;
    exponent = text[1];
  }
  const uint32_t top = n / 1000;
  uint16_t pair;
  uint32_t triple;
  std::memcpy(&pair, kPairs.c + 2 * top, 2);
  std::memcpy(&triple, kTriples.c + 4 * (n - top * 1000), 4);
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t head = 0x2E302020u | static_cast<uint64_t>(negative) * ('-' - ' ') << 8 |
                          static_cast<uint64_t>(pair) << 32 | static_cast<uint64_t>(triple & 0xFFFF) << 48;
    std::memcpy(out, &head, 8);
  } else {
    out[0] = ' ';
    out[1] = static_cast<char>(' ' + (negative != 0 ? '-' - ' ' : 0));
    out[2] = '0';
    out[3] = '.';
    std::memcpy(out + 4, &pair, 2);
    std::memcpy(out + 6, &triple, 2);
  }
  std::memcpy(out + 8, reinterpret_cast<const char*>(&triple) + 2, 1);
  std::memcpy(out + 9, &exponent, 4);
}

// A subnormal is mant x 2^-149: its 24-bit form mant' x 2^(e2 - shift) has
// the factor 2^(e2 - shift) x 10^q, a normal double, rounded once with 10^q,
// and y = mant' x factor. Values of 10^5 and more, infinity and not-a-number
// take the general way.
[[gnu::noinline]] void beyond_13_5(char* out, float v, uint32_t bits) {
  const uint32_t a = bits & 0x7FFFFFFF;
  if ((a >> 23) != 0) return exponent_field(out, 13, 5, v);
  const int shift = __builtin_clz(a) - 8;
  const int g = -126 - shift;  // the binary exponent of |v|
  const int j = (g * 78913) >> 18;
  const int k = j + 1 + (a >= kTenThresholds.bits[j + 1 + 44] ? 1 : 0);
  const double factor = kPowersOfTen.ten[5 - k] * power_of_two(-149 - shift);
  const double y = static_cast<double>(static_cast<int32_t>(a << shift)) * factor;
  const uint32_t text[2] = {exponent_text(k), exponent_text(k + 1)};
  put_13_5(out, bits >> 31, static_cast<uint32_t>(nearest_integer_bits(y)), text);
}

[[gnu::always_inline]] inline void exponent_13_5(char* out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const uint32_t a = bits & 0x7FFFFFFF;
  if (a == 0) {  // most of a run matrix as formed: one copy
    // A fixed 13-column field of the line, not a C string.
    std::memcpy(out, "  0.00000E+00", 13);  // NOLINT(bugprone-not-null-terminated-result)
    return;
  }
  const E13_5Entry& e = kE13_5.entry[a >> 23];
  const int over = a >= e.threshold ? 1 : 0;
  float magnitude;
  std::memcpy(&magnitude, &a, sizeof a);
  const uint32_t n = static_cast<uint32_t>(nearest_integer_bits(static_cast<double>(magnitude) * e.scale[over]));
  // No scale gives 0, or for infinity and not-a-number the bits of a NaN.
  if (n - 10000 > 90000) return beyond_13_5(out, v, bits);
  put_13_5(out, bits >> 31, n, e.text + over);
}

// A line of the matrix listing: nine E13.5 fields of zero, as exponent_13_5
// writes each.
constexpr struct NineZeros {
  char c[9 * 13];
  constexpr NineZeros() : c{} {
    for (int i = 0; i < 9; ++i)
      for (int j = 0; j < 13; ++j) c[13 * i + j] = "  0.00000E+00"[j];
  }
} kNineZeros;

// Nine fields, a line of the matrix listing; nine zeros (most lines of a run
// matrix as formed) in one copy.
[[gnu::always_inline]] inline void nine_13_5(char* out, const float* v) {
  uint32_t any = 0;
  for (int i = 0; i < 9; ++i) any |= std::bit_cast<uint32_t>(v[i]);
  if ((any & 0x7FFFFFFF) == 0) {
    std::memcpy(out, kNineZeros.c, 9 * 13);
    return;
  }
  for (int i = 0; i < 9; ++i) exponent_13_5(out + 13 * i, v[i]);
}

}  // namespace

void format_exponent(char* out, int w, int d, float v) {
  if (w == 13 && d == 5) return exponent_13_5(out, v);
  if (d < 1 || d > 6) return format_exponent_exact(out, w, d, v);
  exponent_field(out, w, d, v);
}

void format_fixed_fields(char* out, int w, int d, const float* v, int n) {
  for (int i = 0; i < n; ++i) format_fixed(out + i * w, w, d, v[i]);
}

void format_exponent_fields(char* out, int w, int d, const float* v, int n) {
  if (w == 13 && d == 5) {
    int i = 0;
    for (; i + 9 <= n; i += 9) nine_13_5(out + i * 13, v + i);
    for (; i < n; ++i) exponent_13_5(out + i * 13, v[i]);
  } else {
    for (int i = 0; i < n; ++i) format_exponent(out + i * w, w, d, v[i]);
  }
}

char* format_exponent_13_5_lines(char* out, const float* v, int n, const char (&between)[7]) {
  for (int at = 0;; at += 9) {
    const int k = n - at < 9 ? n - at : 9;
    if (k == 9)
      nine_13_5(out, v + at);
    else
      for (int i = 0; i < k; ++i) exponent_13_5(out + 13 * i, v[at + i]);
    out += 13 * k;
    if (at + 9 >= n) return out;
    std::memcpy(out, between, 6);
    out += 6;
  }
}

std::string shortest_text(float v) {
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

}  // namespace estmod
