// RATE, second half: load cards, the chloride, BOD and deficit summaries, the
// deficit source of every section, the right-hand side B, and the stops of a
// load section outside the tables or a deck that ends inside the load list.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"
#include "tests/support/deck_fixture.h"
#include "tests/support/program_fixture.h"

namespace estmod {
namespace {

using testing::call_with_deck;
using testing::cards;
using testing::crlf;

// Deck-independent state of a RATE run. A test calls sections() first, then overrides single
// temperatures or boundary forcings, and only then runs RATE, since sections() resets the
// temperature of every section up to N. The arrays count from 1, as in the listing.
struct Sections : testing::ProgramUnderTest {
  // N sections at 20 C, volume 10 million gallons and reciprocal depth 0.5
  // per metre.
  void sections(int N, int krun) {
    NSEC = N;
    // The run number picks the branch of RATE: -1 the chloride summary, 0 the BOD summary, 1 the
    // deficit summary.
    KRUN = krun;
    IPASS = 1;
    for (int I = 1; I <= N; ++I) {
      // At 20 C the temperature corrections come to 1, so rates print just as the card gives them;
      // a test that wants a correction sets T of one section to 25.
      T(I) = 20.0f;
      VOL(I) = 10.0f;
      H(I) = 0.5f;
    }
  }
};

class RateLoads : public testing::WithProgram<::testing::Test, Sections> {};

// Loads and boundary forcings enter in pounds per day and are divided by 8.34 for the summary.
// Section 3 has both: (834 + 8340) / 8.34 = 1100. The load page says BOD LOAD even in a chloride
// run.
TEST_F(RateLoads, ChlorideRunListsItsLoadsAsBodLoads) {
  sections(3, -1);
  FRCBC(1) = 83.4f;
  FRCBC(3) = 834.0f;
  // A mark just past the last of the three sections, checked at the end to show that filling B
  // stops at NSEC.
  B(4) = -1.0f;
  // A load card holds the load in ten columns and the section in the next three. Section 0 ends
  // the list whatever the load field holds, so the 9 on the last card is counted as read but not
  // listed.
  auto r = call_with_deck(cards({"   1.   0.", "      41.7  2", "     8340.  3", "      500.  7", "        9.  0"}),
                          [&] { RATE(); });
  ASSERT_FALSE(r.stop) << r.stop->message;
  EXPECT_EQ(r.cards_read, 5);
  EXPECT_EQ(
      r.listing,
      crlf({"1", " BOD LOAD =       42. POUNDS/DAY FOR SECTION   2", " BOD LOAD =     8340. POUNDS/DAY FOR SECTION   3",
            " BOD LOAD =      500. POUNDS/DAY FOR SECTION   7", "1 SECTION   CHLORIDE BOUNDARY LOAD (MGD*MG/L)", "", "",
            "", "      1                     10.00", "      2                      5.00",
            "      3                   1100.00"}));
  EXPECT_NEAR(B(1), 10.0f, 1e-5f);
  EXPECT_NEAR(B(2), 5.0f, 1e-5f);
  EXPECT_NEAR(B(3), 1100.0f, 1e-3f);
  // The forcing itself is converted in place: 834 / 8.34 = 100.
  EXPECT_NEAR(FRCBC(3), 100.0f, 1e-5f);
  // Section 7 lies beyond the run: its load is kept in pounds per day and
  // never reaches the right-hand side.
  EXPECT_EQ(W(7), 500.0f);
  EXPECT_EQ(B(4), -1.0f);
}

// A blank section field reads as 0 and ends the list at once. The page heading "1" is absent too,
// so it must not be written before a load has been found.
TEST_F(RateLoads, TerminatingCardAloneWritesNoLoadPage) {
  sections(1, -1);
  FRCBC(1) = 834.0f;
  auto r = call_with_deck(cards({"   1.   0.", "            "}), [&] { RATE(); });
  ASSERT_FALSE(r.stop);
  EXPECT_EQ(r.cards_read, 2);
  EXPECT_EQ(r.listing,
            crlf({"1 SECTION   CHLORIDE BOUNDARY LOAD (MGD*MG/L)", "", "", "", "      1                    100.00"}));
}

// Section 1 at 25 C shows the corrected rate, 0.5 x 1.024^5 = 0.563. The two cards for section 5
// add up instead of replacing each other: 150 / 8.34 = 17.986.
TEST_F(RateLoads, BodSummaryShowsWasteLoadsApartFromTheBoundaryForcing) {
  sections(5, 0);
  T(1) = 25.0f;
  FRCBC(1) = 834.0f;
  FRCBC(3) = 41.7f;
  auto r = call_with_deck(cards({"1.024  0.5", "      100.  5", "       50.  5", "            0"}), [&] { RATE(); });
  ASSERT_FALSE(r.stop);
  EXPECT_EQ(r.cards_read, 4);
  EXPECT_EQ(r.listing, crlf({"1", " BOD LOAD =      100. POUNDS/DAY FOR SECTION   5",
                             " BOD LOAD =       50. POUNDS/DAY FOR SECTION   5",
                             "1   THE TEMPERATURE CORRECTION FACTOR FOR THE BOD REMOVALRATE =   1.024", "", "",
                             "  SECTION   BOD REM RATE  BOD WASTE LOAD   BODBOUNDARY LOAD",
                             "            *TEMP CORR*     (MGD*MG/L)       (MGD*MG/L)",
                             "      1       0.563              0.000          100.000",
                             "      2       0.500              0.000            0.000",
                             "      3       0.500              0.000            5.000",
                             "      4       0.500              0.000            0.000",
                             "      5       0.500             17.986            0.000"}));
  EXPECT_EQ(B(5), 150.0f / 8.34f);
  EXPECT_NEAR(B(1), 100.0f, 1e-4f);  // B carries the boundary forcing too
  EXPECT_NEAR(B(3), 5.0f, 1e-5f);
}

// Four rate cards come before the loads: reaeration, deoxygenation with FL, one PMR value per
// section, and benthal demand. Section 2 at 25 C has corrected rates 0.3 x 1.047^5 = 0.377, 0.4 x
// 1.024^5 = 0.450 and 1.0 x 1.065^5 = 1.370.
TEST_F(RateLoads, DeficitSourceFromTheBodOfThePreviousRun) {
  sections(2, 1);
  T(2) = 25.0f;
  XK1(1) = 5.0f;  // BOD of section 1 left by the previous run
  FRCBC(2) = 83.4f;
  auto r = call_with_deck(
      cards({"1.024  0.4", "1.047  1.0  0.3", "  0.5   0.", "1.065  2.0  1.0", "      8.34  2", "            0"}),
      [&] { RATE(); });
  ASSERT_FALSE(r.stop) << r.stop->message;
  EXPECT_EQ(r.cards_read, 6);
  EXPECT_EQ(r.listing,
            crlf({"1", " DEF LOAD =        8. POUNDS/DAY FOR SECTION   2",
                  "1  THE TEMPERATURE CORRECTION FACTOR FOR THE REAERATION RATE =   1.024",
                  "   THE BOD CORRECTION FACTOR (FL) =   1.000",
                  "   THE TEMPERATURE CORRECTION FACTOR FOR THE BENTHAL DEMAND =   1.065",
                  " THE TEMP CORR FACTOR FOR KD =   1.047", "", "",
                  "   SECTION   DEOX RATE REAER RATE   BOUND COND LOAD   TOTAL LOAD     PMR         BD",
                  "            *TEMP CORR*  *TEMP CORR*    (MGD*MG/L)      (MGD*MG/L)    MG/L/D  *TEMP CORR*",
                  "       1      0.300        0.400             0.000         20.000      0.500       2.000",
                  "       2      0.377        0.450            10.000         17.850      0.000       1.370"}));
  // Section 1: 8.34 x 10 x ((5.0 x 0.3 x 1.0 - 0.5) + 2.0 x 0.5) = 166.8 pounds per day.
  EXPECT_NEAR(B(1), 20.0f, 1e-5f);
  // Benthal demand 10 x 1.370 x 0.5 = 6.85, load 8.34 / 8.34 = 1 and forcing 83.4 / 8.34 = 10 add
  // up to 17.85.
  EXPECT_NEAR(B(2), 17.8504f, 1e-4f);
  EXPECT_EQ(W(1), B(1));
  EXPECT_EQ(Y(2), 83.4f);  // the forcing kept in pounds per day
}

// One load list that ends in a stop. The expected listing holds what was written before the stop,
// so it also pins how far RATE got.
struct StopCase {
  const char* what;
  int krun;
  const char* load_cards;
  int status;
  std::string message;
  std::string listing;
};

class RateLoadStops : public testing::WithProgram<::testing::TestWithParam<StopCase>, Sections> {};

TEST_P(RateLoadStops, LoadListStops) {
  const StopCase& c = GetParam();
  const std::string rates_bod = cards({"   1.  0.2"});
  // A deficit run needs four rate cards before its loads; the blank third one gives both sections
  // a PMR of zero.
  const std::string rates_def = cards({"   1.  0.5", "   1.   1.  0.2", "", "   1."});
  SCOPED_TRACE(c.what);
  sections(2, c.krun);
  auto r = call_with_deck((c.krun > 0 ? rates_def : rates_bod) + c.load_cards, [&] { RATE(); });
  ASSERT_TRUE(r.stop);
  EXPECT_EQ(r.stop->status, c.status);
  EXPECT_EQ(r.stop->message, c.message);
  EXPECT_EQ(r.listing, c.listing);
}

// A bad section stops the run before its own load line is written, though the page heading is
// already out. A negative section is an error, not an end mark. The deficit branch reports XK1
// where the others report W. The end card after each bad section keeps a subscript stop from being
// confused with the end of the deck.
INSTANTIATE_TEST_SUITE_P(
    Cases, RateLoadStops,
    ::testing::Values(
        StopCase{"chloride load for section 101", -1, "        5.  1\n      100.101\n            0\n", 408,
                 "Subscript #1 of the array W has value 101 which is greater than the upper bound of 100",
                 crlf({"1", " BOD LOAD =        5. POUNDS/DAY FOR SECTION   1"})},
        StopCase{"BOD load for section -3", 0, "      100. -3\n            0\n", 408,
                 "Subscript #1 of the array W has value -3 which is less than the lower bound of 1", crlf({"1"})},
        StopCase{"deficit load for section 101", 1, "      100.101\n            0\n", 408,
                 "Subscript #1 of the array XK1 has value 101 which is greater than the upper bound of 100",
                 crlf({"1"})},
        StopCase{"deficit load for section -3", 1, "      100. -3\n            0\n", 408,
                 "Subscript #1 of the array XK1 has value -3 which is less than the lower bound of 1", crlf({"1"})},
        StopCase{"deck ends inside the load list", 0, "        5.  1\n", 24,
                 "end-of-file during read, unit 5, file /decks/test.dat",
                 crlf({"1", " BOD LOAD =        5. POUNDS/DAY FOR SECTION   1"})}),
    testing::NamedByWhat{});

}  // namespace
}  // namespace estmod
