// Every output descriptor of the listing against gfortran: thousands of values
// per descriptor, compared byte for byte. The one known difference, the sign
// of a negative value that rounds to zero, is pinned against gfortran's default.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "estmod/cards/decimal.h"
#include "tests/gfortran/peer.h"

namespace estmod {
namespace {

struct Descriptor {
  char kind;  // F or E
  int w, d;
};

const Descriptor kReals[] = {{'F', 6, 0},  {'F', 6, 3},  {'F', 7, 0},  {'F', 7, 3},  {'F', 8, 0},  {'F', 8, 1},
                             {'F', 9, 2},  {'F', 9, 3},  {'F', 10, 0}, {'F', 10, 2}, {'F', 10, 3}, {'F', 12, 3},
                             {'F', 12, 5}, {'F', 14, 2}, {'F', 14, 3}, {'E', 13, 5}};
const int kIntegerWidths[] = {3, 4, 5, 6, 7, 13};

std::string ours(const Descriptor& f, float v) {
  std::string s(static_cast<size_t>(f.w), '?');
  if (f.kind == 'F')
    format_fixed(s.data(), f.w, f.d, v);
  else
    format_exponent(s.data(), f.w, f.d, v);
  return s;
}

std::string ours(int w, int32_t v) {
  std::string s(static_cast<size_t>(w), '?');
  format_integer(s.data(), w, v);
  return s;
}

float from_bits(uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// v and its n neighbours on either side.
void around(std::vector<float>& out, float v, int n) {
  float up = v, down = v;
  out.push_back(v);
  for (int i = 0; i < n; ++i) {
    up = std::nextafter(up, std::numeric_limits<float>::infinity());
    down = std::nextafter(down, -std::numeric_limits<float>::infinity());
    out.push_back(up);
    out.push_back(down);
  }
}

// The values that probe a descriptor: random finite bit patterns, random
// values of printable size, decimal ties, powers of ten, the overflow and
// rounding boundaries of the field, tiny and huge values, and the specials.
std::vector<float> probes(const Descriptor& f, std::mt19937& rng) {
  std::vector<float> v;
  std::uniform_int_distribution<uint32_t> bits;
  while (v.size() < 1000) {
    const float x = from_bits(bits(rng));
    if (std::isfinite(x)) v.push_back(x);
  }
  // Printable size: magnitudes from 10^-(d+2) to 10^w, signs mixed.
  std::uniform_real_distribution<double> exp10(-(f.d + 2), f.w);
  for (int i = 0; i < 1500; ++i) {
    const double m = std::pow(10.0, exp10(rng));
    v.push_back(static_cast<float>(i % 2 ? -m : m));
  }
  // Ties at the last printed decimal (F) or digit (E): k / 2^j.
  for (int j = 1; j <= f.d + 2; ++j)
    for (int k = -300; k <= 300; ++k) v.push_back(std::ldexp(static_cast<float>(k), -j));
  for (int k = -100; k <= 400; ++k) v.push_back(static_cast<float>(k) + 0.5f);
  for (float t : {1.5f, 12.5f, 0.125f, 0.375f, 0.0625f, 0.03125f, 123456.5f, 1234567.5f, 8388607.5f})
    for (float s : {t, -t, t * 1024, t / 1024}) v.push_back(s);
  // Powers of ten and their neighbours; where the rounded digits carry into
  // a new leading digit (9.9995 in F6.3, 0.999995 in E13.5).
  const double half = 0.5 * std::pow(10.0, -f.d);
  for (int p = -45; p <= 38; ++p) {
    const double t = std::pow(10.0, p);
    around(v, std::strtof(("1e" + std::to_string(p)).c_str(), nullptr), 2);
    around(v, -std::strtof(("1e" + std::to_string(p)).c_str(), nullptr), 1);
    const double carry = f.kind == 'E' ? t * (1 - half) : t - half;
    around(v, static_cast<float>(carry), 2);
    around(v, static_cast<float>(-carry), 1);
  }
  // The largest values that fit the field, positive and negative, and the
  // halfway points of the last decimal near zero and one.
  if (f.kind == 'F') {
    around(v, static_cast<float>(std::pow(10.0, f.w - f.d - 1) - half), 4);
    around(v, static_cast<float>(-(std::pow(10.0, f.w - f.d - 2) - half)), 4);
    for (double c : {half, 3 * half, 1 - half, 1 + half}) {
      around(v, static_cast<float>(c), 3);
      around(v, static_cast<float>(-c), 3);
    }
  }
  // Tiny, huge, zero of both signs, the specials.
  for (float s : {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
                  std::numeric_limits<float>::max(), 1.0f, 0.0f})
    for (float x : {s, -s}) around(v, x, 2);
  v.push_back(std::numeric_limits<float>::infinity());
  v.push_back(-std::numeric_limits<float>::infinity());
  for (uint32_t nan : {0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0x7FFFFFFFu}) v.push_back(from_bits(nan));
  return v;
}

std::vector<int32_t> integer_probes(std::mt19937& rng) {
  std::vector<int32_t> v;
  std::uniform_int_distribution<int32_t> any(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  for (int i = 0; i < 1500; ++i) v.push_back(any(rng));
  std::uniform_int_distribution<int32_t> small(-200000, 200000);
  for (int i = 0; i < 1500; ++i) v.push_back(small(rng));
  int64_t p = 1;
  for (int k = 0; k <= 10; ++k, p *= 10)
    for (int64_t x : {p, p - 1, p + 1, -p, -p + 1, -p - 1})
      if (x >= std::numeric_limits<int32_t>::min() && x <= std::numeric_limits<int32_t>::max())
        v.push_back(static_cast<int32_t>(x));
  v.push_back(std::numeric_limits<int32_t>::min());
  v.push_back(std::numeric_limits<int32_t>::max());
  return v;
}

// gfortran's default text for a value whose printed digits are all zero but
// whose sign bit is set: the minus takes the nearest leading blank, or the
// place of the optional leading zero when the field has no blank left.
std::string signed_zero_text(std::string s) {
  const size_t first = s.find_first_not_of(' ');
  if (first > 0 && first != std::string::npos) {
    s[first - 1] = '-';
  } else if (s[0] == '0') {
    s[0] = '-';
  }
  return s;
}

bool rounds_to_zero(const std::string& text) { return text.find_first_of("123456789*IN") == std::string::npos; }

struct Compared {
  std::string what;
  std::string mine;
  std::string theirs;
};

void expect_agreement(const std::vector<Compared>& cases, const std::vector<std::string>& plain,
                      const std::vector<std::string>& signed_default, const std::vector<bool>& negative) {
  ASSERT_EQ(plain.size(), cases.size());
  ASSERT_EQ(signed_default.size(), cases.size());
  int differ = 0, signed_zeros = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Compared& c = cases[i];
    if (plain[i] != c.mine && ++differ <= 25)
      ADD_FAILURE() << c.what << ": ours [" << c.mine << "] gfortran -fno-sign-zero [" << plain[i] << "]";
    std::string expected = c.mine;
    if (negative[i] && rounds_to_zero(c.mine)) {
      expected = signed_zero_text(c.mine);
      ++signed_zeros;
    }
    if (signed_default[i] != expected && ++differ <= 25)
      ADD_FAILURE() << c.what << ": ours [" << c.mine << "] gfortran [" << signed_default[i] << "], expected ["
                    << expected << "]";
  }
  EXPECT_EQ(differ, 0) << "fields that differ from gfortran";
  std::printf("%zu fields compared, %d negative values printed as zero\n", cases.size(), signed_zeros);
}

TEST(GfortranWrite, EveryOutputDescriptorAgreesByteForByte) {
  std::mt19937 rng(20240611);
  std::string requests;
  std::vector<Compared> cases;
  std::vector<bool> negative;
  for (const Descriptor& f : kReals) {
    for (float v : probes(f, rng)) {
      requests += peer::write_request(f.kind, f.w, f.d, v);
      char what[64];
      std::snprintf(what, sizeof what, "%c%d.%d of %.9g (%s)", f.kind, f.w, f.d, v, peer::hex(v).c_str());
      cases.push_back({what, ours(f, v), ""});
      negative.push_back(std::signbit(v) && !std::isnan(v));
    }
  }
  for (int w : kIntegerWidths) {
    for (int32_t v : integer_probes(rng)) {
      requests += peer::write_request(w, v);
      cases.push_back({"I" + std::to_string(w) + " of " + std::to_string(v), ours(w, v), ""});
      negative.push_back(false);
    }
  }
  expect_agreement(cases, peer::ask(peer::plain(), requests), peer::ask(peer::signed_zero(), requests), negative);
}

// The difference kept on purpose: this program never prints a minus sign on
// a field whose digits are all zero; gfortran does unless -fno-sign-zero.
TEST(GfortranWrite, NegativeValuesRoundingToZeroAreUnsignedHereSignedThere) {
  struct Case {
    Descriptor f;
    float v;
    const char* mine;
    const char* gfortran;
  } cases[] = {
      {{'F', 6, 3}, -0.0004f, " 0.000", "-0.000"},
      {{'F', 6, 3}, -0.0f, " 0.000", "-0.000"},
      {{'F', 8, 0}, -0.3f, "      0.", "     -0."},
      {{'F', 6, 0}, -0.5f, "    0.", "   -0."},  // the tie goes to the even 0
      {{'F', 10, 2}, -0.004f, "      0.00", "     -0.00"},
      {{'F', 14, 3}, -1e-30f, "         0.000", "        -0.000"},
      {{'E', 13, 5}, -0.0f, "  0.00000E+00", " -0.00000E+00"},
  };
  std::string requests;
  for (const Case& c : cases) requests += peer::write_request(c.f.kind, c.f.w, c.f.d, c.v);
  const auto plain = peer::ask(peer::plain(), requests);
  const auto signed_default = peer::ask(peer::signed_zero(), requests);
  ASSERT_EQ(signed_default.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(ours(c.f, c.v), c.mine) << c.v;
    EXPECT_EQ(plain[i], c.mine) << c.v;
    EXPECT_EQ(signed_default[i], c.gfortran) << c.v;
  }
}

}  // namespace
}  // namespace estmod
