// BCC: the count and boundary cards, the block for each constituent, the
// boundary list kept from run to run, and the forcing scan over the sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/deck_fixture.h"
#include "tests/support/program_fixture.h"
#include "tests/transport/network_state.h"

namespace estmod {
namespace {

class Bcc : public testing::WithProgram<::testing::Test, testing::NetworkState> {};

using testing::call_with_deck;
using testing::cards;
using testing::crlf;

// 8.34 x 1.0 x 375.404938 and 8.34 x 2.0 x 375.404938: a boundary of EPRIM
// 375.404938 without flow, at concentrations 1 and 2.
constexpr float kForcedAt1 = 3130.8772f;
constexpr float kForcedAt2 = 6261.75439f;

// One section with one boundary slot and one entry at concentration 0.1
// (or 1.0): EPRIM, ALPHA and FRCBC of the slot.
struct ForcingCase {
  const char* name;
  float area, feet, q, bc;
  float eprim, alpha, frcbc;
};

class BccForcing : public testing::WithProgram<::testing::TestWithParam<ForcingCase>, testing::NetworkState> {};

TEST_P(BccForcing, FollowsTheBoundarySlot) {
  const ForcingCase& c = GetParam();
  NSEC = 1;
  KRUN = -1;
  slot(1, 1, 1, c.area, 1.0f, c.q);
  length(1, 1, 1, c.feet);
  const std::string deck = cards({" 1", std::string(c.bc == 1.0f ? "     1.0" : "     0.1") + "   1"});
  const auto run = call_with_deck(deck, [&] { BCC(); });
  ASSERT_FALSE(run.stop.has_value());
  EXPECT_EQ(EPRIM(1), c.eprim);
  EXPECT_EQ(ALPHA(1), c.alpha);
  EXPECT_EQ(FRCBC(1), c.frcbc);
}

// AREA 900, E 1.0, length 500: EPRIM 375.404938. AREA 100 with length
// 2085.583: EPRIM exactly 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, BccForcing,
    ::testing::Values(ForcingCase{"Outflow100", 900.0f, 500.0f, 100.0f, 0.1f, 375.404938f, 0.5f, 271.387726f},
                      ForcingCase{"Inflow100", 900.0f, 500.0f, -100.0f, 0.1f, 375.404938f, 0.5f, 354.78775f},
                      // Ratio 0.41712 below 0.5: ALPHA 1 - 375.404938/1800.
                      ForcingCase{"Outflow900", 900.0f, 500.0f, 900.0f, 0.1f, 375.404938f, 0.791441679f, 156.543854f},
                      ForcingCase{"Inflow900", 900.0f, 500.0f, -900.0f, 0.1f, 375.404938f, 0.791441679f, 907.14386f},
                      ForcingCase{"NoFlow", 900.0f, 500.0f, 0.0f, 0.1f, 375.404938f, 0.5f, 313.087738f},
                      // A ratio of exactly 0.5 keeps 0.5: 8.34 x (10 - 0.5 x 20) and 8.34 x (10 + 0.5 x 20).
                      ForcingCase{"RatioOneHalfOutflow", 100.0f, 2085.583f, 20.0f, 1.0f, 10.0f, 0.5f, 0.0f},
                      ForcingCase{"RatioOneHalfInflow", 100.0f, 2085.583f, -20.0f, 1.0f, 10.0f, 0.5f, 166.8f},
                      // Ratio 0.25: ALPHA 1 - 10/80 = 0.875, 8.34 x (10 - 0.125 x 40).
                      ForcingCase{"RatioOneQuarter", 100.0f, 2085.583f, 40.0f, 1.0f, 10.0f, 0.875f, 41.7f}),
    [](const ::testing::TestParamInfo<ForcingCase>& info) { return info.param.name; });

TEST_F(Bcc, UsesTheFirstBoundarySlotAndTheFirstBoundaryLength) {
  NSEC = 1;
  slot(1, 1, 2, 50.0f, 3.0f, 7.0f);
  slot(1, 2, 1, 900.0f, 1.0f, 100.0f);
  slot(1, 3, 1, 10.0f, 1.0f, -5.0f);
  length(1, 1, 2, 100.0f);
  length(1, 2, 1, 500.0f);
  length(1, 3, 1, 9999.0f);
  EPRIM(1) = 11.0f;
  EPRIM(3) = 33.0f;
  const auto run = call_with_deck(cards({" 1", "     0.1   1"}), [&] { BCC(); });
  ASSERT_FALSE(run.stop.has_value());
  EXPECT_EQ(FRCBC(1), 271.387726f);
  EXPECT_EQ(EPRIM(2), 375.404938f);
  EXPECT_EQ(EPRIM(1), 11.0f);  // other slots keep what SETUP left
  EXPECT_EQ(EPRIM(3), 33.0f);
}

// The scan takes the list strictly in order as it passes the sections in
// ascending order: an entry it has passed, a repeat or an entry outside 1 to
// NSEC is never used, nor is anything after it. Nine sections without flow.
struct ScanCase {
  const char* name;
  const char* card;
  std::vector<float> frcbc;  // sections 1 to 9
};

class BccScan : public testing::WithProgram<::testing::TestWithParam<ScanCase>, testing::NetworkState> {};

TEST_P(BccScan, ForcesOnlyTheEntriesReachedInOrder) {
  const ScanCase& c = GetParam();
  boundary_sections(9);
  for (int I = 1; I <= 9; ++I) FRCBC(I) = -1.0f;  // rebuilt from zero
  const int pairs = static_cast<int>((std::string(c.card).size() + 11) / 12);
  const auto run = call_with_deck(cards({" " + std::to_string(pairs), c.card}), [&] { BCC(); });
  ASSERT_FALSE(run.stop.has_value());
  for (int I = 1; I <= 9; ++I) EXPECT_EQ(FRCBC(I), c.frcbc[I - 1]) << "section " << I;
}

constexpr float F1 = kForcedAt1;
constexpr float F2 = kForcedAt2;
INSTANTIATE_TEST_SUITE_P(
    Cases, BccScan,
    ::testing::Values(ScanCase{"Ascending", "     1.0   2     2.0   5     1.0   9", {0, F1, 0, 0, F2, 0, 0, 0, F1}},
                      ScanCase{"PassedSection", "     1.0   9     2.0   4", {0, 0, 0, 0, 0, 0, 0, 0, F1}},
                      ScanCase{"RepeatedSection", "     1.0   3     2.0   3     2.0   5", {0, 0, F1, 0, 0, 0, 0, 0, 0}},
                      ScanCase{"AboveNsec", "     1.0   2     2.0  12     2.0   5", {0, F1, 0, 0, 0, 0, 0, 0, 0}},
                      ScanCase{"SectionZero", "     1.0   0     2.0   4", {0, 0, 0, 0, 0, 0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

TEST_F(Bcc, PrintsEveryEntryInTheOrderRead) {
  boundary_sections(9);
  KRUN = -1;
  const auto run = call_with_deck(cards({" 2", "    12.5   9   0.004   4"}), [&] { BCC(); });
  EXPECT_EQ(run.listing, crlf({"1SEGMENT     CL  BOUNDARY CONDITION(MG/L) ", "   9                        12.50",
                               "   4                         0.00"}));
}

TEST_F(Bcc, SevenEntriesTakeTwoCards) {
  boundary_sections(9);
  KRUN = 2;
  const std::string deck = cards({
      " 7",
      "     1.0   1     1.0   2     1.0   3     1.0   4     1.0   5     1.0   6",
      "     2.0   7     9.0   8",  // the second pair is not read
      "   1.   0.",
  });
  const auto run = call_with_deck(deck, [&] { BCC(); });
  ASSERT_FALSE(run.stop.has_value());
  EXPECT_EQ(run.cards_read, 3);
  EXPECT_EQ(run.listing, crlf({"1SEGMENT     DEF BOUNDARY CONDITION(MG/L) ", "   1                         1.00",
                               "   2                         1.00", "   3                         1.00",
                               "   4                         1.00", "   5                         1.00",
                               "   6                         1.00", "   7                         2.00"}));
  EXPECT_EQ(FRCBC(6), kForcedAt1);
  EXPECT_EQ(FRCBC(7), kForcedAt2);
  EXPECT_EQ(FRCBC(8), 0.0f);
  EXPECT_EQ(ICOL(8), 0);
}

struct HeadingCase {
  int krun;
  const char* heading;
};

class BccHeading : public testing::WithProgram<::testing::TestWithParam<HeadingCase>, testing::NetworkState> {};

TEST_P(BccHeading, FollowsTheSignOfKrun) {
  const HeadingCase& c = GetParam();
  boundary_sections(1);
  KRUN = c.krun;
  const auto run = call_with_deck(cards({" 1", "     1.0   1"}), [&] { BCC(); });
  EXPECT_EQ(run.listing, crlf({c.heading, "   1                         1.00"})) << c.krun;
}

INSTANTIATE_TEST_SUITE_P(Krun, BccHeading,
                         ::testing::Values(HeadingCase{-1, "1SEGMENT     CL  BOUNDARY CONDITION(MG/L) "},
                                           HeadingCase{-7, "1SEGMENT     CL  BOUNDARY CONDITION(MG/L) "},
                                           HeadingCase{0, "1SEGMENT     BOD BOUNDARY CONDITION(MG/L) "},
                                           HeadingCase{2, "1SEGMENT     DEF BOUNDARY CONDITION(MG/L) "},
                                           HeadingCase{9, "1SEGMENT     DEF BOUNDARY CONDITION(MG/L) "}));

// A count of zero, blank or negative: one page, no boundary card read, the
// list emptied and no forcing anywhere.
class BccNoEntries : public testing::WithProgram<::testing::TestWithParam<const char*>, testing::NetworkState> {};

TEST_P(BccNoEntries, EmptyTheListAndForceNothing) {
  const char* const count = GetParam();
  boundary_sections(3);
  KRUN = 0;
  call_with_deck(cards({" 2", "     1.0   1     2.0   3"}), [&] { BCC(); });
  ASSERT_EQ(FRCBC(3), kForcedAt2);

  const auto run = call_with_deck(cards({count, "     1.0   1"}), [&] { BCC(); });
  ASSERT_FALSE(run.stop.has_value());
  EXPECT_EQ(run.cards_read, 1) << '"' << count << '"';
  EXPECT_EQ(run.listing, crlf({"1                                        ZERO BOUNDARY CONCENTRATIONS"}));
  for (int I = 1; I <= 3; ++I) EXPECT_EQ(FRCBC(I), 0.0f) << "section " << I;
  EXPECT_EQ(ICOL(1), 0);
  EXPECT_EQ(BC(1), 0.0f);
  EXPECT_EQ(ICOL(2), 0);
  EXPECT_EQ(BC(2), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Counts, BccNoEntries, ::testing::Values("", " 0", "-3"));

// A run with a shorter list keeps the later entries of the run before, but
// they take no part in its forcing.
TEST_F(Bcc, ShorterListDoesNotReuseEntriesOfAnEarlierRun) {
  boundary_sections(5);
  KRUN = -1;
  call_with_deck(cards({" 5", "     1.0   1     1.0   2     1.0   3     1.0   4     1.0   5"}), [&] { BCC(); });
  ASSERT_EQ(FRCBC(5), kForcedAt1);

  KRUN = 0;
  const auto run = call_with_deck(cards({" 2", "     2.0   1     2.0   2"}), [&] { BCC(); });
  ASSERT_FALSE(run.stop.has_value());
  EXPECT_EQ(run.listing, crlf({"1SEGMENT     BOD BOUNDARY CONDITION(MG/L) ", "   1                         2.00",
                               "   2                         2.00"}));
  EXPECT_EQ(FRCBC(1), kForcedAt2);
  EXPECT_EQ(FRCBC(2), kForcedAt2);
  for (int I = 3; I <= 5; ++I) EXPECT_EQ(FRCBC(I), 0.0f) << "section " << I;
  EXPECT_EQ(ICOL(3), 3);  // kept, not used
  EXPECT_EQ(BC(3), 1.0f);
}

TEST_F(Bcc, UsedEntryWithoutBoundarySlotStopsAtTheSlotSearch) {
  NSEC = 2;
  KRUN = -1;
  slot(1, 1, 2, 1000.0f, 0.5f, 6.463f);
  slot(1, 2, 1, 500.0f, 1.0f, -6.463f);
  slot(2, 1, 1, 1000.0f, 0.5f, -6.463f);
  length(1, 1, 2, 5000.0f);
  length(1, 2, 1, 2500.0f);
  length(2, 1, 1, 5000.0f);
  const auto run = call_with_deck(cards({" 2", "    10.0   1    20.0   2"}), [&] { BCC(); });
  ASSERT_TRUE(run.stop.has_value());
  EXPECT_EQ(run.stop->status, kExitSubscript);
  EXPECT_EQ(run.stop->message,
            "Subscript #2 of the array IARAY has value 7 which is greater than the upper bound of 6");
  EXPECT_EQ(run.listing, crlf({"1SEGMENT     CL  BOUNDARY CONDITION(MG/L) ", "   1                        10.00",
                               "   2                        20.00"}));
}

// The transport matrix is built once; the runs' boundary conditions never
// change it.
TEST_F(Bcc, LeavesTheTransportMatrixAsSetupBuiltIt) {
  three_section_chain();
  for (int I = 1; I <= 3; ++I) H(I) = 10.0f;
  ASSERT_FALSE(call_with_deck("", [&] { SETUP(); }).stop.has_value());
  std::vector<float> before;
  for (int I = 1; I <= 100; ++I)
    for (int J = 1; J <= 100; ++J) before.push_back(AB(I, J));
  ASSERT_EQ(before[0], 430.404938f);

  for (const char* deck : {" 2\n     1.0   1     5.0   3\n", "\n", " 1\n     7.0   3\n"}) {
    KRUN = -1;
    ASSERT_FALSE(call_with_deck(deck, [&] { BCC(); }).stop.has_value());
  }
  ASSERT_NE(FRCBC(3), 0.0f);
  std::vector<float> after;
  for (int I = 1; I <= 100; ++I)
    for (int J = 1; J <= 100; ++J) after.push_back(AB(I, J));
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace estmod
