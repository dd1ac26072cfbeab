// SETUP: exchange and weight of an interface, the terms of the transport
// matrix, the EPRIM and ALPHA table, the section table, the depth conversion
// and the stop on missing lengths.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/deck_fixture.h"
#include "tests/support/program_fixture.h"
#include "tests/transport/network_state.h"

namespace estmod {
namespace {

class Setup : public testing::WithProgram<::testing::Test, testing::NetworkState> {};

using testing::call_with_deck;
using testing::crlf;
using testing::lines_of;

const char* const kAlphaHead[] = {
    "1                                                 VALUES OF ALPHA AND EPRIM",
    "",
    "",
    " INTRFC EPRIM ALPHA   INTRFC EPRIM ALPHA   INTRFC EPRIM ALPHA   INTRFC EPRIM ALPHA   "
    "INTRFC EPRIM ALPHA   INTRFC EPRIM ALPHA  ",
    "        (MGD)                (MGD)                (MGD)                (MGD)                "
    "(MGD)                (MGD)",
    "",
    "",
};
const char* const kSectionHead[] = {
    "1   SECTION TEMPERATURE  VOLUME     DEPTH",
    "               (C)    (10**6GAL)    (FT)",
    "",
    "",
};

std::vector<std::string> with_heads(std::vector<std::string> alpha_lines, std::vector<std::string> section_lines) {
  std::vector<std::string> all(std::begin(kAlphaHead), std::end(kAlphaHead));
  all.insert(all.end(), alpha_lines.begin(), alpha_lines.end());
  all.insert(all.end(), std::begin(kSectionHead), std::end(kSectionHead));
  all.insert(all.end(), section_lines.begin(), section_lines.end());
  return all;
}

// One interface of section 1 (NSEC 1) toward section 2, or toward itself for
// a boundary, so that EPRIM, ALPHA and row 1 of AB are the slot's own.
struct InterfaceCase {
  const char* name;
  int J;
  float area, e, q;
  float XLI, XLJ;  // 0: that side names no length
  float eprim, alpha, diagonal, off_diagonal;
};

class SetupInterface : public testing::WithProgram<::testing::TestWithParam<InterfaceCase>, testing::NetworkState> {};

TEST_P(SetupInterface, GivesExchangeWeightAndMatrixTerms) {
  const InterfaceCase& c = GetParam();
  NSEC = 1;
  H(1) = 10.0f;
  slot(1, 1, c.J, c.area, c.e, c.q);
  if (c.XLI > 0.0f) length(1, 1, c.J, c.XLI);
  if (c.XLJ > 0.0f) length(2, 1, 1, c.XLJ);
  const auto run = call_with_deck("", [&] { SETUP(); });
  ASSERT_FALSE(run.stop.has_value());
  EXPECT_EQ(EPRIM(1), c.eprim);
  EXPECT_EQ(ALPHA(1), c.alpha);
  EXPECT_EQ(AB(1, 1), c.diagonal);
  EXPECT_EQ(AB(1, 2), c.off_diagonal);
}

// AREA 100, E 1.0 and lengths 2085.583 on both sides give EPRIM exactly 10;
// the boundary of AREA 900, E 1.0, length 500 gives 375.404938.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupInterface,
    ::testing::Values(
        // (0.5 - 1) + 0.1 <= 0: ALPHA 1 - 10/200; 0.05 x 100 - 10 rounds to -4.999999.
        InterfaceCase{"Outflow100", 2, 100.0f, 1.0f, 100.0f, 2085.583f, 2085.583f, 10.0f, 0.95f, 105.0f, -4.999999f},
        InterfaceCase{"Inflow100", 2, 100.0f, 1.0f, -100.0f, 2085.583f, 2085.583f, 10.0f, 0.95f, 4.999999f, -105.0f},
        // No exchange: the correction always applies and gives ALPHA 1.
        InterfaceCase{"NoDispersionOutflow", 2, 100.0f, 0.0f, 100.0f, 2085.583f, 2085.583f, 0.0f, 1.0f, 100.0f, 0.0f},
        InterfaceCase{"NoDispersionInflow", 2, 100.0f, 0.0f, -100.0f, 2085.583f, 2085.583f, 0.0f, 1.0f, 0.0f, -100.0f},
        // No flow: ALPHA = XLJ / (XLI + XLJ), no correction.
        InterfaceCase{"NoFlowUnequalLengths", 2, 100.0f, 1.0f, 0.0f, 3000.0f, 1000.0f, 10.4279146f, 0.25f, 10.4279146f,
                      -10.4279146f},
        // Only section 1 names a length: ALPHA 0 with Q >= 0, 1 with Q < 0.
        InterfaceCase{"OnlyOwnLengthNoFlow", 2, 100.0f, 1.0f, 0.0f, 4171.166f, 0.0f, 10.0f, 0.0f, 10.0f, -10.0f},
        InterfaceCase{"OnlyOwnLengthInflow", 2, 100.0f, 1.0f, -5.0f, 4171.166f, 0.0f, 10.0f, 1.0f, 10.0f, -15.0f},
        // Only the neighbour names a length toward section 1.
        InterfaceCase{"OnlyNeighbourLengthOutflow", 2, 100.0f, 1.0f, 5.0f, 0.0f, 4171.166f, 10.0f, 1.0f, 15.0f, -10.0f},
        // A boundary uses its one length twice and adds to the diagonal only.
        InterfaceCase{"BoundaryOutflow", 1, 900.0f, 1.0f, 100.0f, 500.0f, 0.0f, 375.404938f, 0.5f, 425.404938f, 0.0f},
        // A ratio EPRIM/|Q| of exactly 0.5 meets (0.5 - 1) + 0.5 <= 0: ALPHA 0.75.
        InterfaceCase{"BoundaryRatioOneHalf", 1, 100.0f, 1.0f, 20.0f, 2085.583f, 0.0f, 10.0f, 0.75f, 25.0f, 0.0f}),
    [](const ::testing::TestParamInfo<InterfaceCase>& info) { return info.param.name; });

TEST_F(Setup, TakesTheFirstLengthThatNamesTheNeighbour) {
  NSEC = 1;
  H(1) = 10.0f;
  slot(1, 1, 2, 100.0f, 1.0f, 0.0f);
  length(1, 1, 3, 99.0f);
  length(1, 2, 2, 0.0f);  // the first entry toward 2 counts, whatever its value
  length(1, 3, 2, 5000.0f);
  length(2, 1, 1, 4171.166f);
  length(2, 2, 1, 1.0f);
  const auto run = call_with_deck("", [&] { SETUP(); });
  ASSERT_FALSE(run.stop.has_value());
  EXPECT_EQ(EPRIM(1), 10.0f);
  EXPECT_EQ(ALPHA(1), 1.0f);
}

// Both slots add to the diagonal; the later slot's term replaces the
// earlier one toward the same neighbour, for either direction of flow.
struct TwoSlotsCase {
  float q2;
  float diagonal, off_diagonal;
};

class SetupTwoSlots : public testing::WithProgram<::testing::TestWithParam<TwoSlotsCase>, testing::NetworkState> {};

TEST_P(SetupTwoSlots, TowardOneNeighbourAddToTheDiagonalAndTheLaterSetsTheOffDiagonal) {
  const TwoSlotsCase& c = GetParam();
  NSEC = 1;
  H(1) = 10.0f;
  slot(1, 1, 2, 100.0f, 1.0f, 0.0f);  // EPRIM 10
  slot(1, 2, 2, 100.0f, 2.0f, c.q2);  // EPRIM 20
  length(1, 1, 2, 2085.583f);
  length(2, 1, 1, 2085.583f);
  const auto run = call_with_deck("", [&] { SETUP(); });
  ASSERT_FALSE(run.stop.has_value());
  EXPECT_EQ(AB(1, 1), c.diagonal) << c.q2;
  EXPECT_EQ(AB(1, 2), c.off_diagonal) << c.q2;
}

INSTANTIATE_TEST_SUITE_P(Flows, SetupTwoSlots,
                         ::testing::Values(TwoSlotsCase{0.0f, 30.0f, -20.0f},  // 10 + 20; -20
                                           TwoSlotsCase{-5.0f, 27.5f,
                                                        -22.5f}));  // (10 + 20) + 0.5 x (-5); 0.5 x (-5) - 20

// The diagonal adds each slot's terms in the order of the rules; the other
// order rounds differently here. Slot 1 (EPRIM 10, Q 132) leaves 137; the
// boundary (EPRIM 375.404938, |Q| 1000) has ALPHA 1 - 375.404938/2000.
struct DiagonalCase {
  float q;
  float diagonal;
};

class SetupDiagonal : public testing::WithProgram<::testing::TestWithParam<DiagonalCase>, testing::NetworkState> {};

TEST_P(SetupDiagonal, AddsTheTermsInTheirOrder) {
  const DiagonalCase& c = GetParam();
  NSEC = 1;
  H(1) = 10.0f;
  slot(1, 1, 2, 100.0f, 1.0f, 132.0f);
  slot(1, 2, 1, 900.0f, 1.0f, c.q);
  length(1, 1, 2, 2085.583f);
  length(1, 2, 1, 500.0f);
  length(2, 1, 1, 2085.583f);
  const auto run = call_with_deck("", [&] { SETUP(); });
  ASSERT_FALSE(run.stop.has_value());
  EXPECT_EQ(AB(1, 1), c.diagonal) << c.q;
}

INSTANTIATE_TEST_SUITE_P(BoundaryFlows, SetupDiagonal,
                         ::testing::Values(DiagonalCase{1000.0f, 1324.70251f},  // (137 + ALPHA x 1000) + 375.404938
                                           DiagonalCase{-1000.0f,
                                                        324.702423f}));  // (137 + 375.404938) + (1 - ALPHA) x (-1000)

// Three sections in a chain with boundaries at both ends: both tables, the
// accumulated rows of AB and the reciprocal depths.
TEST_F(Setup, ChainWritesBothTablesAndFillsTheMatrix) {
  three_section_chain();
  const float temperature[] = {25.0f, 15.0f, 20.0f};
  const float volume[] = {10.0f, 14.96f, 22.44f};
  const float depth[] = {6.562f, 10.0f, 7.0f};
  for (int I = 1; I <= 3; ++I) {
    T(I) = temperature[I - 1];
    VOL(I) = volume[I - 1];
    H(I) = depth[I - 1];
  }
  AB(1, 3) = 7.0f;  // cleared with the rest of the row

  const auto run = call_with_deck("", [&] { SETUP(); });

  ASSERT_FALSE(run.stop.has_value());
  EXPECT_EQ(run.cards_read, 0);
  EXPECT_EQ(run.listing,
            crlf(with_heads({"  1-  2   10. 0.950    1-  1  375. 0.500    1-  0    0. 0.000    1-  0    0. "
                             "0.000    1-  0    0. 0.000    1-  0    0. 0.000",
                             "  2-  1   10. 0.950    2-  3   10. 0.950    2-  0    0. 0.000    2-  0    0. "
                             "0.000    2-  0    0. 0.000    2-  0    0. 0.000",
                             "  3-  2   10. 0.950    3-  3  375. 0.500    3-  0    0. 0.000    3-  0    0. "
                             "0.000    3-  0    0. 0.000    3-  0    0. 0.000"},
                            {"          1     25.00     10.00      6.56", "          2     15.00     14.96     10.00",
                             "          3     20.00     22.44      7.00"})));
  // Row 1: 0.95 x 100 + 10, then + 375.404938 + 0.5 x (-100).
  EXPECT_EQ(AB(1, 1), 430.404938f);
  EXPECT_EQ(AB(1, 2), -4.999999f);
  EXPECT_EQ(AB(1, 3), 0.0f);
  EXPECT_EQ(AB(2, 1), -105.0f);
  EXPECT_EQ(AB(2, 2), 110.0f);
  EXPECT_EQ(AB(2, 3), -4.999999f);
  EXPECT_EQ(AB(3, 1), 0.0f);
  EXPECT_EQ(AB(3, 2), -105.0f);
  EXPECT_EQ(AB(3, 3), 430.404938f);
  EXPECT_EQ(H(1), 0.5f);
  EXPECT_EQ(H(2), 0.3281f);
  EXPECT_EQ(H(3), 0.468714267f);  // not 1 / (7 / 3.281), 0.468714237
  // Left holding the last section's slots.
  EXPECT_EQ(EPRIM(2), 375.404938f);
  EXPECT_EQ(ALPHA(1), 0.95f);
}

// A boundary without length counts once, an internal interface without
// lengths twice (once from each side); both tables come first, then the
// count, and the program ends with the network stop without reading a card.
TEST_F(Setup, MissingLengthsAreReportedCountedAndEndTheProgram) {
  NSEC = 3;
  slot(1, 1, 2, 1000.0f, 0.5f, 6.463f);
  slot(1, 2, 1, 500.0f, 1.0f, -6.463f);
  slot(2, 1, 1, 1000.0f, 0.5f, -6.463f);
  slot(2, 2, 3, 1000.0f, 0.5f, 6.463f);
  slot(3, 1, 2, 1000.0f, 0.5f, -6.463f);
  slot(3, 2, 3, 500.0f, 1.0f, 6.463f);
  length(1, 1, 2, 5000.0f);
  length(2, 1, 1, 5000.0f);
  length(3, 1, 3, 2500.0f);
  for (int I = 1; I <= 3; ++I) {
    T(I) = 19.0f + static_cast<float>(I);
    VOL(I) = 7.48f * static_cast<float>(I);
    H(I) = 10.0f;
  }

  const auto run = call_with_deck("-1 0\n", [&] { SETUP(); });

  ASSERT_TRUE(run.stop.has_value());
  EXPECT_EQ(run.stop->status, kExitNetwork);
  EXPECT_EQ(run.stop->message, "the deck describes a network that cannot be computed");
  EXPECT_EQ(run.stop->detail,
            "3 interface slots have no characteristic length; the first is slot 2 of section 1, its boundary, "
            "for which length card 8 gives no length toward section 1");
  EXPECT_EQ(run.cards_read, 0);
  std::vector<std::string> expected(std::begin(kAlphaHead), std::end(kAlphaHead));
  const std::vector<std::string> rest = {
      "",
      "",
      "",
      "          SEGMENT (  1-  1) IS A BOUNDARY - BUT NO LENGTH WAS SPECIFIED",
      "  1-  2   21. 0.500    1-  1    0. 0.000    1-  0    0. 0.000    1-  0    0. 0.000    1-  "
      "0    0. 0.000    1-  0    0. 0.000",
      "",
      "",
      "",
      "          SEGMENT (  2-  3) IS A BOUNDARY - BUT NO LENGTH WAS SPECIFIED",
      "  2-  1   21. 0.500    2-  3    0. 0.000    2-  0    0. 0.000    2-  0    0. 0.000    2-  "
      "0    0. 0.000    2-  0    0. 0.000",
      "",
      "",
      "",
      "          SEGMENT (  3-  2) IS A BOUNDARY - BUT NO LENGTH WAS SPECIFIED",
      "  3-  2    0. 0.000    3-  3   42. 0.500    3-  0    0. 0.000    3-  0    0. 0.000    3-  "
      "0    0. 0.000    3-  0    0. 0.000",
      "1   SECTION TEMPERATURE  VOLUME     DEPTH",
      "               (C)    (10**6GAL)    (FT)",
      "",
      "",
      "          1     20.00      7.48     10.00",
      "          2     21.00     14.96     10.00",
      "          3     22.00     22.44     10.00",
      "",
      "",
      "          PROGRAM TERMINATING DUE TO   3 BOUNDARY CONDITIONS WITH MISSING LENGTHS",
  };
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(run.listing, crlf(expected));
  EXPECT_EQ(H(3), 0.3281f);
}

// The EPRIM and ALPHA table gets an empty line after its 54th line; the
// section table repeats its head after its 54th line, also when nothing
// follows.
TEST_F(Setup, BreaksLongTablesAfter54Lines) {
  const std::string row54 =
      " 54- 54  375. 0.500   54-  0    0. 0.000   54-  0    0. 0.000   54-  0    0. 0.000   54-  0 "
      "   0. 0.000   54-  0    0. 0.000";
  const std::string row55 =
      " 55- 55  375. 0.500   55-  0    0. 0.000   55-  0    0. 0.000   55-  0    0. 0.000   55-  0 "
      "   0. 0.000   55-  0    0. 0.000";
  const std::string section1 = "          1     20.00      7.48     10.00";
  const std::string section54 = "         54     20.00      7.48     10.00";
  const std::string section55 = "         55     20.00      7.48     10.00";

  boundary_sections(54);
  auto lines = lines_of(call_with_deck("", [&] { SETUP(); }).listing);
  ASSERT_EQ(lines.size(), 124u);
  EXPECT_EQ(lines[60], row54);
  EXPECT_EQ(lines[61], "");
  EXPECT_EQ(lines[62], kSectionHead[0]);
  EXPECT_EQ(lines[66], section1);
  EXPECT_EQ(lines[119], section54);
  EXPECT_EQ(lines[120], kSectionHead[0]);
  EXPECT_EQ(lines[123], "");

  // 55 sections on a program of their own.
  const auto longer = std::make_unique<testing::NetworkState>();
  longer->boundary_sections(55);
  lines = lines_of(testing::call_with_deck(*longer, "", [&] { longer->SETUP(); }).listing);
  ASSERT_EQ(lines.size(), 126u);
  EXPECT_EQ(lines[60], row54);
  EXPECT_EQ(lines[61], "");
  EXPECT_EQ(lines[62], row55);
  EXPECT_EQ(lines[63], kSectionHead[0]);
  EXPECT_EQ(lines[120], section54);
  EXPECT_EQ(lines[121], kSectionHead[0]);
  EXPECT_EQ(lines[122], kSectionHead[1]);
  EXPECT_EQ(lines[125], section55);
}

TEST_F(Setup, NoSectionsWritesTheTwoHeadsOnly) {
  NSEC = 0;
  H(1) = 10.0f;
  const auto run = call_with_deck("", [&] { SETUP(); });
  ASSERT_FALSE(run.stop.has_value());
  EXPECT_EQ(run.listing, crlf(with_heads({}, {})));
  EXPECT_EQ(H(1), 10.0f);
}

}  // namespace
}  // namespace estmod
