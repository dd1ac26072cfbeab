// Card fields read here and by gfortran from the same texts: the same value
// bit for bit, or a rejection by both. Where gfortran accepts more than the
// card rules allow (no digits, Infinity and NaN) or less (exponents of five
// digits), the difference is recognised by its shape and pinned below.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <random>

#include "estmod/cards/fieldlist.h"
#include "tests/gfortran/peer.h"

namespace estmod {
namespace {

struct Descriptor {
  char kind;  // I or F
  int w, d;
};

const Descriptor kFields[] = {{'I', 2, 0}, {'I', 3, 0}, {'I', 4, 0},  {'I', 11, 0}, {'F', 5, 0},
                              {'F', 6, 0}, {'F', 7, 0}, {'F', 8, 0},  {'F', 9, 0},  {'F', 10, 0},
                              {'F', 5, 2}, {'F', 8, 3}, {'F', 10, 1}, {'F', 10, 4}};

// What one side made of a text: "ERR" or the value (decimal, or real bits in hex).
std::string ours(const Descriptor& f, const std::string& text) {
  if (f.kind == 'I') {
    int32_t v;
    return read_integer_field(text, v) ? std::to_string(v) : "ERR";
  }
  float v;
  return read_real_field(text, f.d, v) ? peer::hex(v) : "ERR";
}

enum class Shape { Plain, NoDigits, InfinityOrNaN, HugeExponent };

// The shape of a real field text, judged on its own characters.
Shape shape_of(const std::string& text) {
  std::string s;
  for (char c : text)
    if (c != ' ') s += c;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i < s.size() && std::strchr("IiNn", s[i]) != nullptr) return Shape::InfinityOrNaN;
  bool digits = false;
  while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) digits |= s[i++] != '.';
  if (!digits) return s.empty() ? Shape::Plain : Shape::NoDigits;
  if (i < s.size() && std::strchr("EeDdQq", s[i]) != nullptr) ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  long exponent = 0;
  for (; i < s.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return Shape::Plain;
    if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
  }
  return exponent >= 10000 ? Shape::HugeExponent : Shape::Plain;
}

bool is_zero(const std::string& answer) { return answer == "00000000" || answer == "80000000"; }
bool is_infinite_or_zero(const std::string& answer) {
  return answer == "7F800000" || answer == "FF800000" || is_zero(answer);
}

// Field texts of width w: random characters, numbers written in every form
// the rules know, every short text over a small alphabet, and edge texts.
std::vector<std::string> texts(const Descriptor& f, std::mt19937& rng) {
  const int w = f.w;
  std::vector<std::string> out;
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const std::string alphabet = "0123456789012345678901234567890123456789    ..++--EeDdQq";
  const std::string rare = "OxA,\t/*";
  for (int i = 0; i < 1200; ++i) {
    std::string t;
    for (int k = 0; k < w; ++k)
      t += pick(40) == 0 ? rare[static_cast<size_t>(pick(static_cast<int>(rare.size())))]
                         : alphabet[static_cast<size_t>(pick(static_cast<int>(alphabet.size())))];
    out.push_back(t);
  }
  std::uniform_real_distribution<double> exp10(-12, 12);
  for (int i = 0; i < 1500; ++i) {
    const double v = (pick(2) ? -1 : 1) * std::pow(10.0, exp10(rng));
    char s[64];
    const int digits = pick(9);
    switch (pick(5)) {
      case 0:
        std::snprintf(s, sizeof s, "%.*f", digits, v);
        break;
      case 1:
        std::snprintf(s, sizeof s, "%.*E", digits, v);
        break;
      case 2:
        std::snprintf(s, sizeof s, "%.*e", digits, v);
        break;
      case 3:
        std::snprintf(s, sizeof s, "%d", static_cast<int>(std::fmod(v, 1e9)));
        break;
      default:
        std::snprintf(s, sizeof s, "%.*g", digits + 1, v);
        break;
    }
    std::string t = s;
    const size_t e = t.find_first_of("Ee");
    if (e != std::string::npos) {
      switch (pick(4)) {
        case 0:
          t[e] = 'D';
          break;
        case 1:
          t.erase(e, 1);
          break;  // 1.5+02: the exponent by its sign alone
        case 2:
          t[e] = 'q';
          break;
        default:
          break;
      }
    }
    if (pick(3) == 0 && t.size() < static_cast<size_t>(w))
      t.insert(static_cast<size_t>(pick(static_cast<int>(t.size()) + 1)), " ");
    if (t.size() > static_cast<size_t>(w)) continue;
    t.insert(0, static_cast<size_t>(pick(w - static_cast<int>(t.size()) + 1)), ' ');
    out.push_back(t);
  }
  const std::string small = " 0159+-.E";
  if (w <= 4) {
    size_t n = 1;
    for (int k = 0; k < w; ++k) n *= small.size();
    for (size_t code = 0; code < n; ++code) {
      std::string t;
      for (size_t c = code, k = 0; k < static_cast<size_t>(w); ++k, c /= small.size()) t += small[c % small.size()];
      out.push_back(t);
    }
  }
  for (const char* t :
       {"",        "0",       "-0",    "+0",          "-",          "+",          ".",           "-.",
        "1.",      ".5",      "007",   "-2147483648", "2147483647", "2147483648", "-2147483649", "99999999999",
        "1.5E2",   "1.5D2",   "1.5+2", "150",         "1.5e-2",     "3.40282E38", "3.40283E38",  "3.5E38",
        "1.4E-45", "7.1E-46", "7E-46", "1E-46",       "1E9999",     "1E10000",    "1E-10000",    "0E99999",
        "1E+",     "1E",      "E5",    "Inf",         "-Infinity",  "NaN",        "1 2",         " 1 . 5 E 2",
        "1,5",     "\t1",     "1\t",   "12345",       "123E2",      "+-1",        "--5",         "1..2",
        "1.5.",    "1-"})
    if (std::strlen(t) <= static_cast<size_t>(w)) out.push_back(t);
  return out;
}

TEST(GfortranRead, CardFieldsAgreeBitForBit) {
  std::mt19937 rng(19730401);
  std::string requests;
  struct Case {
    Descriptor f;
    std::string text;
  };
  std::vector<Case> cases;
  for (const Descriptor& f : kFields)
    for (const std::string& t : texts(f, rng)) {
      requests += peer::read_request(f.kind, f.w, f.d, t);
      cases.push_back({f, t});
    }
  const auto answers = peer::ask(peer::plain(), requests);
  ASSERT_EQ(answers.size(), cases.size());
  int differ = 0;
  int known[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string mine = ours(c.f, c.text), theirs = answers[i];
    if (mine == theirs) continue;
    const Shape shape = c.f.kind == 'F' ? shape_of(c.text) : Shape::Plain;
    bool explained = false;
    switch (shape) {
      case Shape::NoDigits:
        explained = mine == "ERR" && (theirs == "ERR" || is_zero(theirs));
        break;
      case Shape::InfinityOrNaN:
        explained = mine == "ERR";
        break;
      case Shape::HugeExponent:
        explained = theirs == "ERR" && is_infinite_or_zero(mine);
        break;
      case Shape::Plain:
        break;
    }
    ++known[static_cast<int>(shape)];
    if (!explained && ++differ <= 25)
      ADD_FAILURE() << c.f.kind << c.f.w << "." << c.f.d << " of [" << c.text << "]: ours " << mine << ", gfortran "
                    << theirs;
  }
  EXPECT_EQ(differ, 0) << "field texts read differently from gfortran";
  std::printf("%zu texts compared; known differences: %d without digits, %d Infinity/NaN, %d huge exponents\n",
              cases.size(), known[1], known[2], known[3]);
}

// The known differences, text by text: what gfortran makes of them, and what
// the card rules make of them here.
TEST(GfortranRead, KnownDifferencesFollowTheCardRules) {
  struct Case {
    const char* text;
    const char* gfortran;
    const char* mine;
  } cases[] = {
      {"-", "00000000", "ERR"},  // a lone sign: gfortran reads zero
      {"-.", "80000000", "ERR"},          {".", "00000000", "ERR"},
      {"E5", "00000000", "ERR"},   // an exponent without a number
      {"--5", "80000000", "ERR"},  // gfortran: sign, then the exponent -5 of nothing
      {"Inf", "7F800000", "ERR"},  // gfortran's Infinity and NaN texts
      {"-Infinity", "FF800000", "ERR"},   {"NaN", "7FC00000", "ERR"},
      {"1E10000", "ERR", "7F800000"},  // gfortran refuses exponents of 10000 and more
      {"-1E10000", "ERR", "FF800000"},    {"1E-10000", "ERR", "00000000"},
      {"1E9999", "7F800000", "7F800000"},  // the largest exponent gfortran takes: the same infinity
  };
  std::string requests;
  for (const Case& c : cases) requests += peer::read_request('F', 10, 0, c.text);
  const auto answers = peer::ask(peer::plain(), requests);
  ASSERT_EQ(answers.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(answers[i], cases[i].gfortran) << cases[i].text;
    EXPECT_EQ(ours({'F', 10, 0}, cases[i].text), cases[i].mine) << cases[i].text;
  }
}

}  // namespace
}  // namespace estmod
