// Field lists: the shapes of lines and cards that the listing blocks and card
// layouts rely on, and the reading and writing rules of single fields.
#include "estmod/fieldlist.h"

#include <gtest/gtest.h>

#include "estmod/decimal.h"
#include "estmod/state.h"
#include "tests/support/deck_fixture.h"

namespace estmod {
namespace {

using testing::call_with_deck;
using testing::crlf;

// The buffer starts as question marks, so a column that format_fixed leaves unwritten shows up in
// the comparison.
std::string fixed(int w, int d, float v) {
  std::string s(static_cast<size_t>(w), '?');
  format_fixed(s.data(), w, d, v);
  return s;
}
std::string expo(float v) {
  std::string s(13, '?');
  format_exponent(s.data(), 13, 5, v);
  return s;
}

// 2.5 and 3.5 are exact ties and go to the even digit, giving 2. and 4.; 0.125 gives 0.12 the same
// way. 123.5 with three decimals needs seven columns, so six fill with stars, while -0.25 fits
// five by dropping its leading zero. A value that rounds to zero loses its minus sign.
TEST(FieldWriting, FixedFieldsRoundFromTheExactValueTiesToEven) {
  struct Case {
    int w, d;
    float v;
    const char* text;
  } cases[] = {
      {6, 3, 12.5f, "12.500"},   {6, 3, 123.5f, "******"}, {6, 3, -0.25f, "-0.250"},
      {5, 3, -0.25f, "-.250"},   {8, 3, 0.25f, "   0.250"}, {8, 0, 2.5f, "      2."},
      {8, 0, 3.5f, "      4."},  {6, 2, 0.125f, "  0.12"},  {6, 3, -0.0004f, " 0.000"},
      {8, 0, 0.3f, "      0."},  {8, 0, 1234.0f, "   1234."}, {6, 3, 0.5f, " 0.500"},
      {10, 2, 1627024.62f, "1627024.62"}, {8, 1, -154.7f, "  -154.7"},
  };
  for (const auto& c : cases) EXPECT_EQ(fixed(c.w, c.d, c.v), c.text) << c.w << "." << c.d << " " << c.v;
}

TEST(FieldWriting, ExponentFields) {
  EXPECT_EQ(expo(12.345f), "  0.12345E+02");
  EXPECT_EQ(expo(0.0f), "  0.00000E+00");
  EXPECT_EQ(expo(-0.0f), "  0.00000E+00");
  EXPECT_EQ(expo(-1.0f), " -0.10000E+01");
  // Rounding up carries 0.999996 to 1.00000, so the fraction becomes 0.10000 and the exponent goes
  // up by one.
  EXPECT_EQ(expo(0.999996f), "  0.10000E+01");
  EXPECT_EQ(expo(0.999995f), "  0.99999E+00");  // stored as 0.99999499...
}

TEST(FieldLists, ShapesOfLinesFromTheLayoutRules) {
  reset_state();
  static const FieldList cols("(/4X,9I13/)");
  auto nine = call_with_deck("", [] {
    Out o(cols);
    for (int j = 1; j <= 9; ++j) o << j;
    o.done();
  });
  std::string values = "    ";
  // Twelve blanks and one digit fill an I13 column; the four blanks before them come from 4X.
  for (int j = 1; j <= 9; ++j) values += std::string(12, ' ') + std::to_string(j);
  EXPECT_EQ(nine.listing, crlf({"", values, ""}));

  auto ten = call_with_deck("", [] {
    Out o(cols);
    for (int j = 1; j <= 10; ++j) o << j;
    o.done();
  });
  // The tenth value starts the list again: that ends the empty line left by the closing slash, and
  // the opening slash ends another, hence two empty lines before the 10.
  EXPECT_EQ(ten.listing, crlf({"", values, "", "", "    " + std::string(11, ' ') + "10"}));

  static const FieldList none("(3X,I4,3X,F14.3)");
  // Output stops at the first descriptor without a value, and the 3X before it leaves no trailing
  // blanks.
  EXPECT_EQ(call_with_deck("", [] { write(none); }).listing, crlf({""}));
  EXPECT_EQ(call_with_deck("", [] { Out(cols).done(); }).listing, crlf({"", ""}));

  static const FieldList lengths("(6(I4,' -',I4,2X,F7.0,2X))");
  auto len = call_with_deck("", [] { write(lengths, 1, 2, 2086.0f); });
  EXPECT_EQ(len.listing, crlf({"   1 -   2    2086."}));

  // Further values go back to the last inner group only, so the heading is written once.
  static const FieldList bc("('1SEGMENT',5X,'CL  BOUNDARY CONDITION(MG/L) '/(I4,19X,F10.2))");
  auto b = call_with_deck("", [] { write(bc, 1, 10.0f, 3, 5000.0f); });
  EXPECT_EQ(b.listing, crlf({"1SEGMENT     CL  BOUNDARY CONDITION(MG/L) ",
                             "   1                        10.00", "   3                      5000.00"}));
}

TEST(FieldReading, CardsFieldsAndReversion) {
  reset_state();
  // Each group takes 21 columns. The first card fills two groups, the third finds blanks and reads
  // zeros, and the fourth goes on to the second card.
  static const FieldList f("(3(3F6.0,I3))");
  float a[6];
  int32_t n[6];
  auto c = call_with_deck(testing::cards({"  100.   1.0  297.  2  900.   1.0 -297.  1", "    7."}), [&] {
    In in(f);
    for (int k = 0; k < 6; ++k) in >> a[k] >> a[k] >> a[k] >> n[k];
    in.done();
  });
  EXPECT_FALSE(c.stop);
  EXPECT_EQ(c.cards_read, 2);
  EXPECT_EQ(n[0], 2);
  EXPECT_EQ(n[1], 1);
  EXPECT_EQ(n[2], 0);

  float v = -1;
  // Blanks inside a number are skipped, and a sign alone can start the exponent: 15000-2 is 15000
  // times 0.01.
  for (auto text : {"1.5E2", "1.5D2", "1.5+2", "150", " 1 5 0", "1.5e+2", "15000-2"}) {
    ASSERT_TRUE(read_real_field(text, 0, v)) << text;
    EXPECT_EQ(v, 150.0f) << text;
  }
  ASSERT_TRUE(read_real_field("", 0, v));
  EXPECT_EQ(v, 0.0f);
  for (auto text : {"1O.", "abc", "1.5E", "--1", "1..", "\t1"}) EXPECT_FALSE(read_real_field(text, 0, v)) << text;
  int32_t i = -1;
  // Trailing blanks don't count as zeros, so the first text is 7, not 700.
  for (auto text : {"7  ", " 7 ", "  7"}) {
    ASSERT_TRUE(read_integer_field(text, i));
    EXPECT_EQ(i, 7);
  }
}

TEST(FieldReading, EndOfDeckAndConversionStops) {
  reset_state();
  static const FieldList f("(8F10.0)");
  auto eof = call_with_deck("", [] {
    float x;
    read(f, x);
  });
  ASSERT_TRUE(eof.stop);
  EXPECT_EQ(eof.stop->status, 24);
  EXPECT_EQ(eof.stop->message, "end-of-file during read, unit 5, file /decks/test.dat");

  // Declared outside the lambda so that values read before the stop can still be checked.
  float x[2] = {0, 0};
  // The second field holds a letter O, not a zero, in columns 11 to 20.
  auto bad = call_with_deck(testing::cards({"       10.       1O."}), [&] {
    In in(f);
    in >> x[0] >> x[1];
    in.done();
  });
  ASSERT_TRUE(bad.stop);
  EXPECT_EQ(bad.stop->status, 64);
  EXPECT_EQ(x[0], 10.0f);  // read before the stop, kept
  EXPECT_NE(bad.stop->detail.find("card 1, columns 11-20"), std::string::npos) << bad.stop->detail;
}

}  // namespace
}  // namespace estmod
