// DATA: reading order and card use, scaling, the mirror copy of one-sided
// interfaces, the uniform temperature, the unit conversions, the listing
// blocks with their repeated page heads, and the stops of the network input.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "estmod/cards/stop.h"
#include "tests/support/case_name.h"
#include "tests/support/deck_fixture.h"
#include "tests/support/program_fixture.h"

namespace estmod {
namespace {

using testing::call_with_deck;
using testing::Capture;
using testing::cards;
using testing::crlf;
using testing::lines_of;

struct Network : testing::ProgramUnderTest {
  Capture run_data(const std::string& deck) {
    return call_with_deck(deck, [&] { DATA(); });
  }
};

class DataListing : public testing::WithProgram<::testing::Test, Network> {};
class DataMirror : public testing::WithProgram<::testing::Test, Network> {};
class DataScaling : public testing::WithProgram<::testing::Test, Network> {};
class DataSections : public testing::WithProgram<::testing::Test, Network> {};

// The listing from line `from` (0-based), `count` lines.
std::string lines_from(const std::string& listing, size_t from, size_t count) {
  const auto all = lines_of(listing);
  std::vector<std::string> part;
  // A range that runs past the end is cut short, so a listing with too few lines shows up as a
  // text mismatch and not as a read out of bounds.
  for (size_t i = from; i < from + count && i < all.size(); ++i) part.push_back(all[i]);
  return crlf(part);
}

// The 1 in the first column is the printer control for a new page, not part of the heading. The
// heads are compared whole, so their inner and trailing blanks matter.
const char* const kInterfaceHead1 =
    "1  INTERFACE     AREA       E        Q       INTERFACE     AREA         E       Q      "
    "INTERFACE     AREA         E       Q";
const char* const kInterfaceHead2 =
    "    ROW-SEG    (FT**2)  (MI**2/D)  (CFS)      ROW-SEG     (FT**2)  (MI**2/D)  (CFS)     "
    "ROW-SEG     (FT**2)  (MI**2/D)  (CFS)";
const char* const kLengthHead1 = "1 CHARAC. LENGTHS OF SEGMENTS (FT) ";
const char* const kLengthHead4 =
    " INTERFACE  LENGTH    INTERFACE  LENGTH    INTERFACE  LENGTH    INTERFACE  LENGTH    "
    "INTERFACE  LENGTH    INTERFACE  LENGTH";
constexpr size_t kHeadBlocks = 15;  // lines of the title and scale-factor blocks

//                  1         2         3         4         5         6         7         8
//         12345678901234567890123456789012345678901234567890123456789012345678901234567890
TEST_F(DataListing, NoSectionsPrintsEveryHeadAndStillReadsOneDepthAndOneTemperatureCard) {
  const Capture c = run_data(cards({
      "NO SECTIONS AT ALL                        0  1  4       1.5   0.25     1.  1000.",
      "       10.",
      "       20.        1.",
      "SENTINEL: NOT A CARD OF DATA",
  }));
  EXPECT_FALSE(c.stop.has_value());
  // Title, depth and temperature card. Without sections there are no interface or length cards,
  // and a fourth read would have taken the sentinel.
  EXPECT_EQ(c.cards_read, 3);
  EXPECT_EQ(c.listing, crlf({
                           "1",
                           "",
                           "                                        NO SECTIONS AT ALL                      ",
                           "",
                           "",
                           "",
                           "          **SYSTEM PARAMETERS**",
                           "",
                           "          NUMBER OF SECTIONS =    0                         IPRNT =    1",
                           "          JCON =    4",
                           "",
                           "",
                           "          **SCALE FACTORS**",
                           "",
                           "          SCALE(1) =      1.500    SCALE(2) =      0.250    SCALE(3) =      1.000"
                           "    SCALE(4) =   1000.000",
                           kInterfaceHead1,
                           kInterfaceHead2,
                           kLengthHead1,
                           "",
                           "",
                           kLengthHead4,
                       }));
  EXPECT_EQ(NSEC, 0);
  EXPECT_EQ(IPRNT, 1);
  EXPECT_EQ(JCON, 4);
  EXPECT_EQ(SCALE(2), 0.25f);
}

// Section 1 names section 2 (slot 1) and a boundary (slot 2); section 2 leaves
// slot 1 empty and has a boundary in slot 2. Scales 2, 1, 2, 1.
const std::vector<std::string> kOneSided = {
    "MIRROR TEST                               2  0  3        2.     1.     2.     1.",
    " 1000.   0.5  100.  2  300.   0.2  -50.  1",
    "",
    "                       400.   0.3   60.  2",
    "",
    "  2     5000.  1     2500.",
    "  1     5000.  2     2500.",
    "       10.       12.",
    "       20.        1.       25.        2.",
};

TEST_F(DataMirror, OneSidedInterfaceIsCopiedWithReversedFlowBeforeTheConversion) {
  const Capture c = run_data(cards(kOneSided));
  // Fatal, because after a stop the tables would be only partly filled and the checks below would
  // say little.
  ASSERT_FALSE(c.stop.has_value());
  // The copy went into section 2's empty slot 1, from the scaled values.
  EXPECT_EQ(IARAY(2, 1), 1);
  // Area 1000 times SCALE(1) = 2. The copy takes the value after scaling, so it is not scaled a
  // second time to 4000.
  EXPECT_EQ(ARRAY(2, 1), 2000.0f);
  EXPECT_EQ(ARRAY(2, 2), 0.5f);
  EXPECT_EQ(ARRAY(2, 3), -129.260009765625f);  // -(100 x 2) x 0.6463 in single precision
  // The punched side, and the boundary slots: never copied, sign kept.
  EXPECT_EQ(IARAY(1, 1), 2);
  // Same size as the copy with the opposite sign: what leaves section 1 enters section 2.
  EXPECT_EQ(ARRAY(1, 3), 129.260009765625f);
  // A slot that names its own section is a boundary. This one holds area 300 x 2 = 600.
  EXPECT_EQ(IARAY(1, 2), 1);
  EXPECT_EQ(ARRAY(1, 4), 600.0f);
  EXPECT_EQ(ARRAY(1, 6), -64.6300048828125f);  // -50 x 2 x 0.6463
  EXPECT_EQ(IARAY(2, 2), 2);
  EXPECT_EQ(ARRAY(2, 6), 77.55599975585938f);  // 60 x 2 x 0.6463
  // The slots left over stay empty, which shows that the copy was made once and that neither
  // boundary left a second entry.
  for (int K = 3; K <= 6; ++K) EXPECT_EQ(IARAY(1, K), 0) << "slot " << K;
  for (int K = 3; K <= 6; ++K) EXPECT_EQ(IARAY(2, K), 0) << "slot " << K;
  // Volumes in millions of gallons; depths and lengths as punched, lengths scaled.
  EXPECT_EQ(VOL(1), 7.480000019073486f);
  // The punched volumes 1 and 2 times 7.48 gallons per cubic foot. The expected values are written
  // as the exact single-precision results, since the comparison has no tolerance.
  EXPECT_EQ(VOL(2), 14.960000038146973f);
  EXPECT_EQ(H(2), 12.0f);
  EXPECT_EQ(NLA(1, 2), 1);
  EXPECT_EQ(LA(1, 2), 2500.0f);

  // The table shows flows in CFS after scaling, the copy with its reversed sign.
  EXPECT_EQ(lines_from(c.listing, kHeadBlocks, 12),
            crlf({
                kInterfaceHead1,
                kInterfaceHead2,
                "   (  1-  2)     2000.     0.500   200.0     (  1-  1)      600.     0.200  -100.0"
                "     (  1-  0)        0.     0.000     0.0",
                "   (  1-  0)        0.     0.000     0.0     (  1-  0)        0.     0.000     0.0"
                "     (  1-  0)        0.     0.000     0.0",
                "   (  2-  1)     2000.     0.500  -200.0     (  2-  2)      800.     0.300   120.0"
                "     (  2-  0)        0.     0.000     0.0",
                "   (  2-  0)        0.     0.000     0.0     (  2-  0)        0.     0.000     0.0"
                "     (  2-  0)        0.     0.000     0.0",
                kLengthHead1,
                "",
                "",
                kLengthHead4,
                "   1 -   2    5000.     1 -   1    2500.     1 -   0       0.     1 -   0       0."
                "     1 -   0       0.     1 -   0       0.",
                "   2 -   1    5000.     2 -   2    2500.     2 -   0       0.     2 -   0       0."
                "     2 -   0       0.     2 -   0       0.",
            }));
  // The 12 lines are two interface heads, two lines for each of two sections, four lines of length
  // head and one length line per section. The exact total shows that nothing is printed after
  // them.
  EXPECT_EQ(lines_of(c.listing).size(), kHeadBlocks + 12);
  // One title, four interface, two length, one depth and one temperature card. The blank cards for
  // slots 4 to 6 count as read.
  EXPECT_EQ(c.cards_read, 9);
}

TEST_F(DataMirror, InterfacePunchedByBothSidesKeepsEachSidesValues) {
  const Capture c = run_data(cards({
      "BOTH SIDES                                2  0  3        1.     1.     1.     1.",
      " 1000.   0.5  100.  2",
      "",
      "  900.   0.4  -90.  1",
      "",
      "  2     5000.",
      "  1     5000.",
      "       10.       10.",
      "       20.        1.       20.        1.",
  }));
  ASSERT_FALSE(c.stop.has_value());
  EXPECT_EQ(IARAY(2, 1), 1);
  // Section 2 keeps its own 900, 0.4 and -90. A copy from section 1 would have left 1000, 0.5 and
  // -100 CFS, which is -64.63 after conversion.
  EXPECT_EQ(ARRAY(2, 1), 900.0f);
  EXPECT_EQ(ARRAY(2, 2), 0.4f);
  EXPECT_EQ(ARRAY(2, 3), -58.16699981689453f);  // -90 x 0.6463
  EXPECT_EQ(ARRAY(1, 1), 1000.0f);
  EXPECT_EQ(ARRAY(1, 3), 64.6300048828125f);
  // Slot 1 is already taken on both sides, so a needless copy would land in one of these slots.
  // The index 3K - 2 is the area: slot 2 is element 4.
  for (int K = 2; K <= 6; ++K) {
    EXPECT_EQ(IARAY(1, K), 0) << "slot " << K;
    EXPECT_EQ(IARAY(2, K), 0) << "slot " << K;
    EXPECT_EQ(ARRAY(2, 3 * K - 2), 0.0f) << "slot " << K;
  }
}

// The neighbour's slots are taken in order, and an empty slot ahead of the matching one is filled.
// Section 2 then holds the interface twice, once with 1000 and -100 from section 1 and once with
// its own 900 and -90.
TEST_F(DataMirror, EmptySlotBeforeThePunchedOneReceivesASecondCopy) {
  // Section 2 names section 1 only in slot 2; its empty slot 1 comes first.
  const Capture c = run_data(cards({
      "EMPTY SLOT FIRST                          2  0  3        1.     1.     1.     1.",
      " 1000.   0.5  100.  2",
      "",
      "                       900.   0.4  -90.  1",
      "",
      "  2     5000.",
      "  1     5000.",
      "       10.       10.",
      "       20.        1.       20.        1.",
  }));
  ASSERT_FALSE(c.stop.has_value());
  EXPECT_EQ(IARAY(2, 1), 1);  // the copy
  EXPECT_EQ(ARRAY(2, 1), 1000.0f);
  EXPECT_EQ(ARRAY(2, 3), -64.6300048828125f);
  EXPECT_EQ(IARAY(2, 2), 1);  // as punched
  EXPECT_EQ(ARRAY(2, 4), 900.0f);
  EXPECT_EQ(ARRAY(2, 6), -58.16699981689453f);
  // Section 2's own slots lead back to slot 1 of section 1: nothing more is copied.
  EXPECT_EQ(IARAY(1, 2), 0);
  // Two head lines and the two lines of section 1 come first, so offset 4 is the line with slots 1
  // to 3 of section 2.
  EXPECT_EQ(lines_from(c.listing, kHeadBlocks + 4, 1),
            crlf({"   (  2-  1)     1000.     0.500  -100.0     (  2-  1)      900.     0.400   -90.0"
                  "     (  2-  0)        0.     0.000     0.0"}));
}

TEST_F(DataMirror, CopyTakesTheFirstSlotHoldingZeroAndNoBoundaryIsCopied) {
  // Section 2: slot 1 has neighbour -4 and no area, slot 4 is its boundary.
  const Capture c = run_data(cards({
      "FIRST ZERO SLOT                           2  0  3        1.     1.     1.     1.",
      " 1000.   0.5   10.  2",
      "",
      "                   -4",
      "  300.   0.2  -50.  2",
      "  2     5000.",
      "  1     5000.  2     2500.",
      "       10.       10.",
      "       20.        1.       20.        1.",
  }));
  ASSERT_FALSE(c.stop.has_value());
  // A slot counts as empty only when its neighbour number is zero. The number -4 is neither zero
  // nor section 1, so the slot is kept and the search moves on.
  EXPECT_EQ(IARAY(2, 1), -4);  // passed over
  EXPECT_EQ(IARAY(2, 2), 1);   // the copy
  EXPECT_EQ(ARRAY(2, 4), 1000.0f);
  EXPECT_EQ(ARRAY(2, 6), -6.463000297546387f);
  EXPECT_EQ(IARAY(2, 3), 0);  // the boundary in slot 4 was not copied here
  EXPECT_EQ(ARRAY(2, 9), 0.0f);
  EXPECT_EQ(IARAY(2, 4), 2);
  // Element 12 is the flow of slot 4, the first slot on section 2's second card: -50 x 0.6463.
  EXPECT_EQ(ARRAY(2, 12), -32.31500244140625f);  // its flow keeps its sign
  EXPECT_EQ(IARAY(2, 5), 0);
}

TEST_F(DataMirror, NeighbourWithoutCardsGetsTheCopyUnconverted) {
  // Neighbour 100 names a section above NSEC: the copy is stored there, but
  // only sections 1 to NSEC are converted to MGD.
  const Capture c = run_data(cards({
      "NEIGHBOUR ABOVE NSEC                      1  0  3        1.     1.     1.     1.",
      " 1000.   0.5  100.100",
      "",
      "100     5000.",
      "       10.",
      "       20.        1.",
  }));
  ASSERT_FALSE(c.stop.has_value());
  // 100 is the last section the table can hold, so this copy still fits. Neighbour 101 ends in a
  // subscript stop, as the DataTableBound cases show.
  EXPECT_EQ(IARAY(100, 1), 1);
  // Still in CFS. The conversion would have made it -64.63, like the positive flow of section 1
  // below.
  EXPECT_EQ(ARRAY(100, 3), -100.0f);
  EXPECT_EQ(ARRAY(1, 3), 64.6300048828125f);
}

TEST_F(DataScaling, BlankFlowFactorMakesEveryFlowZero) {
  std::string deck = cards(kOneSided);
  // Offset 66 is column 67 of the title card, the first card of the deck. Seven blanks replace
  // seven characters, so no later column moves, and the blank field reads as zero.
  deck.replace(66, 7, "       ");  // SCALE(3), columns 67-73
  const Capture c = run_data(deck);
  ASSERT_FALSE(c.stop.has_value());
  EXPECT_EQ(SCALE(3), 0.0f);
  // Element 3K is the flow of slot K. A reversed zero may be minus zero, which still compares
  // equal to 0.
  for (int I = 1; I <= 2; ++I)
    for (int K = 1; K <= 6; ++K) EXPECT_EQ(ARRAY(I, 3 * K), 0.0f) << I << " slot " << K;
  EXPECT_EQ(ARRAY(2, 1), 2000.0f);  // areas still scaled and copied
}

// The card gives temperature and volume in turn, in fields ten columns wide. A blank second
// temperature and a punched zero act alike and also override the 25 punched for section 3, while
// 0.01 already counts as a temperature and leaves the sections 20, 0.01 and 25.
struct TemperatureCase {
  const char* what;
  const char* temperatures;
  float T1, T2, T3;
};

class DataTemperatures : public testing::WithProgram<::testing::TestWithParam<TemperatureCase>, Network> {};

TEST_P(DataTemperatures, SecondTemperatureZeroGivesEverySectionTheFirst) {
  const TemperatureCase& k = GetParam();
  // The nine blank cards are two interface cards and one length card for each of three sections.
  // Their fields read as zero, so no slot is in use and only depths, temperatures and volumes
  // matter here.
  const Capture c = run_data(cards({
      "TEMPERATURES                              3  0  3        1.     1.     1.     1.",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "        1.        2.        3.",
      k.temperatures,
  }));
  ASSERT_FALSE(c.stop.has_value()) << k.what;
  EXPECT_EQ(T(1), k.T1) << k.what;
  EXPECT_EQ(T(2), k.T2) << k.what;
  EXPECT_EQ(T(3), k.T3) << k.what;
  // 3 x 7.48. The second temperature decides only about temperatures, not about the volumes on the
  // same card.
  EXPECT_EQ(VOL(3), 22.44000053405762f) << k.what;  // volumes are read whatever T(2) is
  EXPECT_EQ(H(3), 3.0f) << k.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataTemperatures,
    ::testing::Values(TemperatureCase{"T(2) blank", "       20.        1.                  2.       25.        3.",
                                      20.0f, 20.0f, 20.0f},
                      TemperatureCase{"T(2) punched 0", "       20.        1.        0.        2.       25.        3.",
                                      20.0f, 20.0f, 20.0f},
                      TemperatureCase{"T(2) 0.01", "       20.        1.      0.01        2.       25.        3.",
                                      20.0f, 0.01f, 25.0f}),
    testing::NamedByWhat{});

// A chain of n sections: section I names I+1 in slot 1 (the last one its own
// boundary); section 1 has a boundary in slot 2. Section I has depth I,
// temperature 20 + I and volume I.
std::string chain(int n) {
  // Room for one 80-column card with its newline, the longest text written here. n must be at
  // least 1: for 0 no depth or temperature card would be made, yet DATA reads one of each.
  char card[96];
  std::string deck;
  std::snprintf(card, sizeof card, "CHAIN%35s%3d  0  3        1.     1.     1.     1.\n", "", n);
  deck += card;
  for (int I = 1; I <= n; ++I) {
    // One slot takes 21 columns, with the neighbour in the last three. The last section has no
    // successor and names itself, which makes its slot a boundary.
    std::snprintf(card, sizeof card, " 1000.   0.5   10.%3d", I < n ? I + 1 : I);
    deck += card;
    // The first newline ends the card of slots 1 to 3 and the second is the blank card of slots 4
    // to 6, which is read for each section even when unused.
    deck += I == 1 ? " 1000.   0.5  -10.  1\n\n" : "\n\n";
  }
  for (int I = 1; I <= n; ++I) {
    std::snprintf(card, sizeof card, "%3d     5000.\n", I < n ? I + 1 : I);
    deck += card;
  }
  for (int I = 1; I <= n; ++I) {
    std::snprintf(card, sizeof card, "%9d.", I);
    deck += card;
    // Eight depths fill a card. The last card is closed early, and when n is a multiple of 8 the
    // two conditions meet in one newline, so no stray blank card follows.
    if (I % 8 == 0 || I == n) deck += "\n";
  }
  for (int I = 1; I <= n; ++I) {
    std::snprintf(card, sizeof card, "%9d.%9d.", 20 + I, I);
    deck += card;
    // A temperature and a volume take 20 columns, so four sections fill a card: nine sections need
    // three cards, the last with one pair.
    if (I % 4 == 0 || I == n) deck += "\n";
  }
  return deck + "SENTINEL\n";
}

TEST_F(DataSections, NineSectionsTakeTwoDepthCardsAndThreeTemperatureCards) {
  const Capture c = run_data(chain(9));
  ASSERT_FALSE(c.stop.has_value());
  // Title, two interface cards and one length card for each of nine sections, then depths and
  // temperatures: 33 cards, with the sentinel left unread.
  EXPECT_EQ(c.cards_read, 1 + 18 + 9 + 2 + 3);
  // Sections 8 and 9 lie on both sides of a card change: 8 is the last depth on the first card and
  // 9 the first on the second. For temperatures the change is from the second card to the third.
  EXPECT_EQ(H(8), 8.0f);
  EXPECT_EQ(H(9), 9.0f);
  EXPECT_EQ(T(8), 28.0f);
  EXPECT_EQ(T(9), 29.0f);
  EXPECT_EQ(VOL(9), 67.31999969482422f);  // 9 x 7.48
}

TEST_F(DataListing, InterfaceHeadRepeatsEvery27SectionsAndLengthHeadEvery54) {
  const std::string sec1a =
      "   (  1-  2)     1000.     0.500    10.0     (  1-  1)     1000.     0.500   -10.0"
      "     (  1-  0)        0.     0.000     0.0";
  // Slot 2 of a section inside the chain is the reversed copy from the section before it, hence
  // neighbour 26 and -10. In section 1 the same slot is the punched boundary.
  const std::string sec27a =
      "   ( 27- 28)     1000.     0.500    10.0     ( 27- 26)     1000.     0.500   -10.0"
      "     ( 27-  0)        0.     0.000     0.0";
  const std::string sec28a =
      "   ( 28- 29)     1000.     0.500    10.0     ( 28- 27)     1000.     0.500   -10.0"
      "     ( 28-  0)        0.     0.000     0.0";
  const std::string sec27b =
      "   ( 27-  0)        0.     0.000     0.0     ( 27-  0)        0.     0.000     0.0"
      "     ( 27-  0)        0.     0.000     0.0";
  // Lengths get no mirror copy. Section 54 shows only the 5000 from its own card, although section
  // 53 names it as a neighbour.
  const std::string len54 =
      "  54 -  54    5000.    54 -   0       0.    54 -   0       0.    54 -   0       0."
      "    54 -   0       0.    54 -   0       0.";

  {  // 27 sections: a second interface head with nothing under it.
    const auto lines = lines_of(run_data(chain(27)).listing);
    // Two lines for each of 27 sections make 54, so the second head starts at 15 + 2 + 54 = 71. It
    // is printed after the 27th section whether or not another section follows.
    const size_t head2 = kHeadBlocks + 2 + 54;
    ASSERT_EQ(lines.size(), head2 + 2 + 4 + 27);
    EXPECT_EQ(lines[kHeadBlocks], kInterfaceHead1);
    EXPECT_EQ(lines[kHeadBlocks + 2], sec1a);
    // The second line of section 27, with slots 4 to 6, comes directly before the new head.
    EXPECT_EQ(lines[head2 - 1], sec27b);
    EXPECT_EQ(lines[head2], kInterfaceHead1);
    EXPECT_EQ(lines[head2 + 1], kInterfaceHead2);
    EXPECT_EQ(lines[head2 + 2], kLengthHead1);
  }
  {  // 54 sections, on a program of its own: three interface heads, two length
     // heads, the last ones empty.
    const auto lines = lines_of(std::make_unique<Network>()->run_data(chain(54)).listing);
    const size_t head2 = kHeadBlocks + 2 + 54;
    // The positions are 71 for the second interface head, 127 for the third, 129 for the first
    // length head and 187 for the second, which gives 191 lines in all.
    const size_t head3 = head2 + 2 + 54;
    const size_t length1 = head3 + 2;
    const size_t length2 = length1 + 4 + 54;
    ASSERT_EQ(lines.size(), length2 + 4);
    // Two lines back is the first line of section 27, the last section under the first head.
    EXPECT_EQ(lines[head2 - 2], sec27a);
    EXPECT_EQ(lines[head2], kInterfaceHead1);
    EXPECT_EQ(lines[head2 + 2], sec28a);
    EXPECT_EQ(lines[head3], kInterfaceHead1);
    EXPECT_EQ(lines[head3 + 1], kInterfaceHead2);
    EXPECT_EQ(lines[length1], kLengthHead1);
    // A length line holds all six slots, so 54 sections take 54 lines and the next head follows
    // directly.
    EXPECT_EQ(lines[length2 - 1], len54);
    EXPECT_EQ(lines[length2], kLengthHead1);
    EXPECT_EQ(lines[length2 + 1], "");
    EXPECT_EQ(lines[length2 + 2], "");
    EXPECT_EQ(lines[length2 + 3], kLengthHead4);
  }
}

// The 15 lines printed for a deck titled STOPS with two sections and all scale factors 1. One test
// compares them whole, another uses only the last, so their number must stay equal to kHeadBlocks.
const char* const kBlocksOfTwoSections[] = {
    "1",
    "",
    "                                        STOPS                                   ",
    "",
    "",
    "",
    "          **SYSTEM PARAMETERS**",
    "",
    "          NUMBER OF SECTIONS =    2                         IPRNT =    0",
    "          JCON =    3",
    "",
    "",
    "          **SCALE FACTORS**",
    "",
    ("          SCALE(1) =      1.000    SCALE(2) =      1.000    SCALE(3) =      1.000"
     "    SCALE(4) =      1.000"),
};

struct UnlinkedAreaCase {
  const char* what;
  const char* second_card;  // section 2, slots 4 to 6
  const char* message;
  const char* detail;  // where, for the error stream
};

class DataUnlinkedArea : public testing::WithProgram<::testing::TestWithParam<UnlinkedAreaCase>, Network> {};

TEST_P(DataUnlinkedArea, AreaWithoutNeighbourEndsTheProgramWithItsMessage) {
  const UnlinkedAreaCase& k = GetParam();
  // Slot 2 of section 2 has a negative neighbour but no area: accepted.
  const Capture c = run_data(cards({
      "STOPS                                     2  0  3        1.     1.     1.     1.",
      " 1000.   0.5   10.  2",
      "",
      "                         0.   0.5    0. -4",
      k.second_card,
      "  2     5000.",
      "  1     5000.",
  }));
  ASSERT_TRUE(c.stop.has_value()) << k.what;
  EXPECT_EQ(c.stop->status, kExitNetwork) << k.what;
  EXPECT_EQ(c.stop->message, "the deck describes a network that cannot be computed") << k.what;
  EXPECT_EQ(c.stop->detail, k.detail) << k.what;
  // The title and all four interface cards. The two length cards are in the deck but unread, so
  // the stop comes before the lengths.
  EXPECT_EQ(c.cards_read, 5) << k.what;
  std::vector<std::string> expected(std::begin(kBlocksOfTwoSections), std::end(kBlocksOfTwoSections));
  // Three blank lines and the message follow the scale factors directly: no interface head is
  // printed before this stop.
  expected.insert(expected.end(), {"", "", "", k.message});
  EXPECT_EQ(c.listing, crlf(expected)) << k.what;
}

// Zero and a negative number are both refused once the slot has an area. The card number is 1 + 2
// x 2 = 5 for the second card of section 2, and each slot takes 21 columns, so slot 5 starts at
// column 22.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataUnlinkedArea,
    ::testing::Values(
        UnlinkedAreaCase{
            "blank neighbour in slot 4", "   50.   0.5    0.",
            "                            ZERO SEGMENT NUMBER IN INTERFACE   2-  0 COMPUTATION DISCONTINUED",
            "section 2, interface slot 4 (card 5, columns 1-21) has an area of 50 but neighbour 0"},
        UnlinkedAreaCase{
            "negative neighbour in slot 5", "                        50.   0.5    0. -3",
            "                            ZERO SEGMENT NUMBER IN INTERFACE   2- -3 COMPUTATION DISCONTINUED",
            "section 2, interface slot 5 (card 5, columns 22-42) has an area of 50 but neighbour -3"}),
    testing::NamedByWhat{});

struct TableBoundCase {
  const char* what;
  std::string deck;
  int cards_read;
  const char* message;
};

class DataTableBound : public testing::WithProgram<::testing::TestWithParam<TableBoundCase>, Network> {};

TEST_P(DataTableBound, StopsAtTheFirstAccessBeyondTheTable) {
  const TableBoundCase& k = GetParam();
  const Capture c = run_data(k.deck);
  ASSERT_TRUE(c.stop.has_value()) << k.what;
  EXPECT_EQ(c.stop->status, kExitSubscript) << k.what;
  // The message names the array, the subscript and the bound, so it also tells which access
  // stopped the run: ARRAY in the clearing, IARAY in the mirror copy.
  EXPECT_EQ(c.stop->message, k.message) << k.what;
  EXPECT_EQ(c.cards_read, k.cards_read) << k.what;
  // Only the title and scale-factor blocks were written.
  const auto lines = lines_of(c.listing);
  ASSERT_EQ(lines.size(), kHeadBlocks) << k.what;
  // Only the last line is compared, because the decks differ in the number of sections, 101 and 2,
  // and so in an earlier line.
  EXPECT_EQ(lines.back(), kBlocksOfTwoSections[kHeadBlocks - 1]) << k.what;
}

// With 101 sections the stop comes after the title card, before any interface card is read.
// Neighbour 101 is accepted while the cards are read and stops the run only when the copy is made,
// after 1 + 4 cards and before the length card.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataTableBound,
    ::testing::Values(
        TableBoundCase{"NSEC 101: the clearing of section 101",
                       cards({"STOPS                                   101  0  3        1.     1.     1.     1.",
                              " 1000.   0.5   10.  2"}),
                       1, "Subscript #1 of the array ARRAY has value 101 which is greater than the upper bound of 100"},
        TableBoundCase{"neighbour 101: the mirror copy, after all interface cards",
                       cards({"STOPS                                     2  0  3        1.     1.     1.     1.",
                              " 1000.   0.5   10.  2", "",
                              "                                           1000.   0.5   10.101", "", "  1     5000."}),
                       5,
                       "Subscript #1 of the array IARAY has value 101 which is greater than the upper bound of 100"}),
    testing::NamedByWhat{});

}  // namespace
}  // namespace estmod
