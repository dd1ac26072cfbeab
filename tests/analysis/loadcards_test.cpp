// A load written back into a card: as many decimals as the columns hold,
// never above the load asked for, read back by the field's own rules; the
// rest of the card as punched. The dischargers the finder takes from the
// read trace are the cards whose loads a run changes, one by one.
#include "estmod/analysis/loadcards.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "estmod/cards/files.h"
#include "estmod/driver/run.h"
#include "tests/support/deck_fixture.h"

namespace estmod::analysis {
namespace {

TEST(LoadField, HoldsTheLoadToTheDigitsTheColumnsAllowRoundedDown) {
  struct Case {
    double load;
    int width;
    const char* text;
  };
  const Case cases[] = {
      {46.94225319, 10, "46.9422531"},   {12000.0, 10, "12000.0000"},
      {13204.23639, 10, "13204.2363"},   {0.000000019, 10, "0.00000001"},
      {-3.25, 10, "-3.2500000"},         {987654321.9, 10, "987654321."},
      {12345678901.0, 10, " 1.234E+10"}, {7.0, 3, "7.0"},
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

// The k-th card the finder keeps is the card whose load the k-th change
// gives: the change shows on that card's listing line, with its section, in
// the deck with BOD runs among chloride and deficit runs that read load
// cards too.
TEST(LoadCardFinder, TheKthCardFoundIsTheOneTheKthChangeReaches) {
  for (const char* deck : {ESTMOD_TESTDATA "/allocation/twenty.dat", ESTMOD_SOURCE_DIR "/examples/nitrogen.dat",
                           ESTMOD_TESTDATA "/acceptance/jcon4.dat"}) {
    SCOPED_TRACE(deck);
    const std::string text = testing::read_file(deck);
    LoadCardFinder finder;
    {
      Deck d{text, deck};
      Listing none{Listing::KeepNothing{}};
      std::string err;
      ASSERT_EQ(execute(d, none, err, {.quiet = true, .trace = &finder}), 0) << err;
    }
    const std::vector<LoadCard>& found = finder.cards();
    ASSERT_GE(found.size(), 3u);
    LoadChanges changes;
    for (size_t k = 0; k < found.size(); ++k) changes.push_back(static_cast<float>(700001 + 2 * k));
    Deck d{text, deck};
    Listing listing;
    std::string err;
    ASSERT_EQ(execute(d, listing, err, {.quiet = true, .loads = &changes}), 0) << err;
    const std::string lines(listing.memory());
    for (size_t k = 0; k < found.size(); ++k) {
      char line[80];
      std::snprintf(line, sizeof line, " BOD LOAD =%9zu. POUNDS/DAY FOR SECTION %3d", 700001 + 2 * k, found[k].section);
      EXPECT_NE(lines.find(line), std::string::npos) << line;
      EXPECT_NE(found[k].card, 0);
    }
    // No change beyond the cards found: the next value was never taken.
    char next[32];
    std::snprintf(next, sizeof next, "%zu.", 700001 + 2 * found.size());
    EXPECT_EQ(lines.find(next), std::string::npos);
  }
}

}  // namespace
}  // namespace estmod::analysis
