// REVI: a revision set restates the flow or the dispersion of every slot of
// every section from two sections per card, scaled as the interface cards
// are, and prints them back in the units of the cards.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/deck_fixture.h"
#include "tests/support/program_fixture.h"

namespace estmod {
namespace {

using testing::call_with_deck;
using testing::Capture;
using testing::cards;
using testing::crlf;

struct Revision : testing::ProgramUnderTest {
  void slot(int I, int K, int J, float area, float e, float q) {
    IARAY(I, K) = J;
    ARRAY(I, 3 * K - 2) = area;
    ARRAY(I, 3 * K - 1) = e;
    ARRAY(I, 3 * K) = q;
  }

  // Three sections in a row, a boundary at each end, as the network input
  // leaves them; section 1 also has a value in its empty slot 3, and section 4,
  // outside the network, a slot of its own.
  void three_sections(float scale_e, float scale_q) {
    NSEC = 3;
    SCALE(1) = 1.0f;
    SCALE(2) = scale_e;
    SCALE(3) = scale_q;
    SCALE(4) = 1.0f;
    slot(1, 1, 2, 1000.0f, 0.5f, 6.463f);
    slot(1, 2, 1, 500.0f, 1.0f, -6.463f);
    slot(1, 3, 0, 0.0f, 0.3f, 3.0f);
    slot(2, 1, 1, 1000.0f, 0.5f, -6.463f);
    slot(2, 2, 3, 1000.0f, 0.5f, 6.463f);
    slot(3, 1, 2, 1000.0f, 0.5f, -6.463f);
    slot(3, 2, 3, 500.0f, 1.0f, 6.463f);
    slot(4, 1, 3, 1.0f, 7.0f, 7.0f);
  }

  Capture revise(int nrev, const std::string& deck) {
    NREV = nrev;
    return call_with_deck(deck, [&] { REVI(); });
  }
};

class ReviFlows : public testing::WithProgram<::testing::Test, Revision> {};
// The count of revision sets on the set's card.
class ReviDispersions : public testing::WithProgram<::testing::TestWithParam<int>, Revision> {};
class ReviCards : public testing::WithProgram<::testing::Test, Revision> {};

//                  1         2         3         4         5         6
//         123456789012345678901234567890123456789012345678901234567890
const char* const kFlowCard1 = "  10. -10.                     -10.  10.   4.";
const char* const kFlowCard2 = "  10.  -8.                      99.  99.  99.  99.  99.  99.";

TEST_F(ReviFlows, FlowSetStoresScaledMgdAndPrintsTheCardValues) {
  three_sections(1.0f, 2.0f);
  const Capture c = revise(2, cards({kFlowCard1, kFlowCard2, "SENTINEL"}));
  ASSERT_FALSE(c.stop.has_value());
  EXPECT_EQ(c.cards_read, 2);
  EXPECT_EQ(ARRAY(1, 3), 12.926000595092773f);  // (10 x 2) x 0.6463
  EXPECT_EQ(ARRAY(1, 6), -12.926000595092773f);
  EXPECT_EQ(ARRAY(1, 9), 0.0f);                // a blank field clears the slot
  EXPECT_EQ(ARRAY(2, 9), 5.170400142669678f);  // a value on an empty slot is kept
  EXPECT_EQ(ARRAY(3, 6), -10.340800285339355f);
  EXPECT_EQ(ARRAY(3, 9), 0.0f);  // fields 7-12 of the last card are ignored
  EXPECT_EQ(ARRAY(4, 3), 7.0f);  // sections beyond NSEC are not touched
  EXPECT_EQ(ARRAY(1, 2), 0.5f);  // dispersions, areas and neighbours stay
  EXPECT_EQ(ARRAY(1, 8), 0.3f);
  EXPECT_EQ(ARRAY(1, 1), 1000.0f);
  EXPECT_EQ(IARAY(2, 2), 3);
  EXPECT_EQ(c.listing, crlf({
                           "1                                        REVISED PARAMETER LIST",
                           "",
                           "",
                           "",
                           "",
                           "                                                  NEW FLOWS",
                           "       INTERFACE    Q      INTERFACE    Q      INTERFACE    Q      INTERFACE    Q"
                           "      INTERFACE    Q      INTERFACE    Q",
                           "                  (CFS)               (CFS)               (CFS)               (CFS)"
                           "               (CFS)               (CFS)",
                           "",
                           "",
                           "         1-  2   10.000      1-  1  -10.000      1-  0    0.000      1-  0    0.000"
                           "      1-  0    0.000      1-  0    0.000",
                           "         2-  1  -10.000      2-  3   10.000      2-  0    4.000      2-  0    0.000"
                           "      2-  0    0.000      2-  0    0.000",
                           "         3-  2   10.000      3-  3   -8.000      3-  0    0.000      3-  0    0.000"
                           "      3-  0    0.000      3-  0    0.000",
                       }));
}

TEST_P(ReviDispersions, EveryCountButTwoRevisesDispersions) {
  const int nrev = GetParam();
  const std::string expected = crlf({
      "1                                        REVISED PARAMETER LIST",
      "",
      "",
      "",
      "",
      "                                                  NEW DISPERSIONS",
      "      INTERFACE   E       INTERFACE   E       INTERFACE   E       INTERFACE   E       INTERFACE   E"
      "       INTERFACE   E",
      "               (MI**2/DAY)         (MI**2/DAY)         (MI**2/DAY)         (MI**2/DAY)"
      "         (MI**2/DAY)         (MI**2/DAY)",
      "",
      "",
      "         1-  2    0.700      1-  1    1.100      1-  0    0.000      1-  0    0.000"
      "      1-  0    0.000      1-  0    0.000",
      "         2-  1    0.700      2-  3    0.700      2-  0    0.000      2-  0    0.000"
      "      2-  0    0.000      2-  0    0.000",
      "         3-  2    0.600      3-  3    0.000      3-  0    0.000      3-  0    0.000"
      "      3-  0    0.000      3-  0    0.000",
  });
  three_sections(2.0f, 1.0f);
  const Capture c = revise(nrev, cards({
                                     "  0.7  1.1                      0.7  0.7",
                                     "  0.6                           9.   9.   9.   9.   9.   9.",
                                 }));
  ASSERT_FALSE(c.stop.has_value()) << "NREV " << nrev;
  EXPECT_EQ(c.cards_read, 2) << "NREV " << nrev;
  EXPECT_EQ(ARRAY(1, 2), 1.399999976158142f) << "NREV " << nrev;  // 0.7 x 2
  EXPECT_EQ(ARRAY(1, 5), 2.200000047683716f) << "NREV " << nrev;
  EXPECT_EQ(ARRAY(1, 8), 0.0f) << "NREV " << nrev;
  EXPECT_EQ(ARRAY(3, 2), 1.2000000476837158f) << "NREV " << nrev;
  EXPECT_EQ(ARRAY(3, 5), 0.0f) << "NREV " << nrev;
  EXPECT_EQ(ARRAY(4, 2), 7.0f) << "NREV " << nrev;
  EXPECT_EQ(ARRAY(1, 3), 6.463f) << "NREV " << nrev;  // flows stay
  EXPECT_EQ(ARRAY(1, 9), 3.0f) << "NREV " << nrev;
  EXPECT_EQ(c.listing, expected) << "NREV " << nrev;
}

INSTANTIATE_TEST_SUITE_P(Nrev, ReviDispersions, ::testing::Values(1, 3, 7));

TEST_F(ReviCards, SetEndingEarlyStopsAtTheMissingCard) {
  three_sections(1.0f, 1.0f);
  const Capture c = revise(2, cards({kFlowCard1}));
  ASSERT_TRUE(c.stop.has_value());
  EXPECT_EQ(c.stop->status, 24);
  // Nothing of the set is printed before all its cards are read.
  EXPECT_EQ(c.listing, crlf({"1                                        REVISED PARAMETER LIST", "", ""}));
}

}  // namespace
}  // namespace estmod
