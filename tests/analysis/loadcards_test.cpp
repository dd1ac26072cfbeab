// A load written back into a card: as many decimals as the columns hold,
// never above the load asked for, read back by the field's own rules; the
// rest of the card as punched.
#include "estmod/analysis/loadcards.h"

#include <gtest/gtest.h>

namespace estmod::analysis {
namespace {

TEST(LoadField, HoldsTheLoadToTheDigitsTheColumnsAllowRoundedDown) {
  struct Case {
    double load;
    int width;
    const char* text;
  };
  const Case cases[] = {
      {46.94225319, 10, "46.9422531"},
      {12000.0, 10, "12000.0000"},
      {13204.23639, 10, "13204.2363"},
      {0.000000019, 10, "0.00000001"},
      {-3.25, 10, "-3.2500000"},
      {987654321.9, 10, "987654321."},
      {12345678901.0, 10, " 1.234E+10"},
      {7.0, 3, "7.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.load);
    const std::string text = load_field(c.load, c.width);
    EXPECT_EQ(text, c.text);
    EXPECT_LE(field_value(text), static_cast<float>(c.load));
  }
  EXPECT_EQ(load_field(1.0 / 0.0, 10), "**********");
}

TEST(LoadField, ACardKeepsItsOtherColumns) {
  LoadCard c;
  c.section = 3;
  c.text = "    12000.  3   discharger A";
  EXPECT_EQ(rewritten(c, load_field(9186.67891, field_width(c))), "9186.67891  3   discharger A");
  // A load ended by a comma gets the card's plain columns.
  c.text = "12000.,3";
  c.comma = true;
  c.last = 6;
  EXPECT_EQ(field_width(c), 10);
  EXPECT_EQ(rewritten(c, load_field(1.5, field_width(c))), "1.50000000  3");
}

}  // namespace
}  // namespace estmod::analysis
