// STORE: the results block, the stage counter over the run sequence of every
// JCON, the saturation formula, the dissolved-oxygen and combined tables, and
// the state kept by runs after the last table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/deck_fixture.h"
#include "tests/support/program_fixture.h"

namespace estmod {
namespace {

using testing::call_with_deck;
using testing::crlf;
using testing::lines_of;

// The headings are compared with the listing character for character. The 1 in column one is the
// printer control character for a new page; kCombinedHead has a blank there because it stands
// below kCombinedTitle on the same page, and otherwise reads like kOxygenHead.
const char* const kChlorides = "1 SECTION     CHLORIDES(MG/L)";
const char* const kBod = "1 SECTION        BOD(MG/L)";
const char* const kDeficit = "1 SECTION      DEFICIT(MG/L)";
const char* const kOxygenHead = "1       SECTION   CHLORIDES    TEMPERATURE    DEFICITSATURATION       DO";
const char* const kCombinedTitle = "1                     RESULTS FOR COMBINED (CARBONACEOUS AND NITROGENOUS ) RUN";
const char* const kCombinedHead = "        SECTION   CHLORIDES    TEMPERATURE    DEFICITSATURATION       DO";
const char* const kCombinedUnits = "                   (MG/L)          (C)         (MG/L)   (MG/L)       (MG/L)";

// The tests call start once and then run for each KRUN of a sequence. The stage counter, CL, CS, R
// and XK1 carry over from one run to the next, so the order of the runs decides what STORE keeps
// and prints.
struct StoreRuns : testing::ProgramUnderTest {
  // The first stage, as the driver leaves it after SETUP.
  void start(int jcon, const std::vector<float>& temperatures) {
    // The number of temperatures sets NSEC, and run reads its solution up to NSEC without a check,
    // so every solution given later must hold at least that many values.
    NSEC = static_cast<int>(temperatures.size());
    for (int I = 1; I <= NSEC; ++I) T(I) = temperatures[I - 1];
    JCON = jcon;
    // STORE moves the counter on from here: to 2 after a chlorides run, or straight to 3 when the
    // sequence opens with BOD.
    IPASS = 1;
  }

  // One run's end: the solution MATN left in B, then STORE.
  std::string run(int krun, const std::vector<float>& solution) {
    // The sign of KRUN tells STORE what B holds: negative for chlorides, 0 for BOD, positive for
    // deficit.
    KRUN = krun;
    for (int I = 1; I <= NSEC; ++I) B(I) = solution[I - 1];
    auto c = call_with_deck("", [&] { STORE(); });
    EXPECT_FALSE(c.stop.has_value());
    EXPECT_EQ(c.cards_read, 0);
    return c.listing;
  }
};

class Store : public testing::WithProgram<::testing::Test, StoreRuns> {};

TEST_F(Store, SaturationFromTemperatureAndChlorides) {
  // Sections 1 and 2 share a temperature, so only the chloride factor separates them: 9.021808
  // times (1 - 0.009) is 8.940612.
  start(3, {20.0f, 20.0f, 0.0f, 30.0f});
  EXPECT_EQ(run(-1, {0.0f, 1000.0f, 0.0f, 0.0f}), crlf({
                                                      kChlorides,
                                                      "      1            0.000",
                                                      "      2         1000.000",
                                                      "      3            0.000",
                                                      "      4            0.000",
                                                  }));
  // Worked by hand: ((14.652 - 0.41022 T) + 0.007991 T^2) - 7.7774E-5 T^3,
  // times (1 - 9.0E-6 CL).
  EXPECT_NEAR(CS(1), 9.021808f, 2e-6f);
  EXPECT_NEAR(CS(2), 8.940612f, 2e-6f);
  // At 0 C and without chlorides only the constant term is left, so the comparison can be exact.
  // The other expected values are decimals of seven digits and need a tolerance.
  EXPECT_EQ(CS(3), 14.652f);
  EXPECT_NEAR(CS(4), 7.437402f, 2e-6f);
  // The listing is dropped, but the run is needed: it takes the counter from 2 to 3, the stage at
  // which a deficit run prints its table.
  run(0, {0.0f, 0.0f, 0.0f, 0.0f});
  // With a deficit of zero the DO column must repeat the saturation column, which also shows that
  // CS outlived the BOD run.
  EXPECT_EQ(run(1, {0.0f, 0.0f, 0.0f, 0.0f}),
            crlf({
                kDeficit,
                "      1            0.000",
                "      2            0.000",
                "      3            0.000",
                "      4            0.000",
                kOxygenHead,
                "",
                "",
                "            1         0.00        20.00         0.00         9.02         9.02",
                "            2      1000.00        20.00         0.00         8.94         8.94",
                "            3         0.00         0.00         0.00        14.65        14.65",
                "            4         0.00        30.00         0.00         7.44         7.44",
            }));
}

TEST_F(Store, SaturationCubeIsRoundedFromDoublePrecision) {
  // At 10.62 C the cube rounded from double precision is 0x1.2b714cp+10; the
  // single-precision product T*T*T is one unit higher and would give a
  // saturation one unit lower (0x1.63506ep+3). Worked with exact fractions.
  start(1, {10.62f});
  // JCON 1 opens with BOD, so the chlorides are zero and their factor is 1. CS is then the
  // polynomial alone, and an error of one unit in the cube is not hidden by a further rounding.
  run(0, {0.0f});
  EXPECT_EQ(CS(1), 0x1.63507p+3f);
}

// The table expected after a run's results block; chlorides and BOD runs have none.
enum StoredTable { kNone, kOxygen, kCombined };

// krun, stage_after and table run in parallel, one element for each run. The test loops over krun
// and indexes the other two without a check, so all three need the same length.
struct SequenceCase {
  const char* what;
  int jcon;
  std::vector<int> krun;
  std::vector<int> stage_after;
  std::vector<StoredTable> table;
};

class StoreSequence : public testing::WithProgram<::testing::TestWithParam<SequenceCase>, StoreRuns> {};

TEST_P(StoreSequence, StageCounterOverTheRunSequence) {
  const SequenceCase& c = GetParam();
  const char* const heads[] = {kDeficit, kBod, kChlorides};
  start(c.jcon, {20.0f, 20.0f});
  for (size_t r = 0; r < c.krun.size(); ++r) {
    // Each run gets its own numbers, v and 2v, so values left from an earlier run would show: the
    // third run solves to 3 and 6.
    const float v = static_cast<float>(r + 1);
    const std::vector<std::string> lines = lines_of(run(c.krun[r], {v, 2.0f * v}));
    SCOPED_TRACE("JCON " + std::to_string(c.jcon) + " run " + std::to_string(r + 1));
    EXPECT_EQ(IPASS, c.stage_after[r]);
    // Every run opens with its results block, headed by KRUN alone.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], heads[c.krun[r] < 0 ? 2 : c.krun[r] == 0 ? 1 : 0]);
    switch (c.table[r]) {
      case kNone:
        EXPECT_EQ(lines.size(), 3u);
        break;
      case kOxygen:
        // Eight lines are the heading and two results, then the table head, two empty lines and
        // two rows.
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[3], kOxygenHead);
        break;
      case kCombined:
        // Ten lines, because the combined table adds a title above its head and a line of units
        // below it.
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(lines[3], kCombinedTitle);
        EXPECT_EQ(lines[6], kCombinedHead);
        break;
    }
    for (int I = 1; I <= 2; ++I) EXPECT_EQ(B(I), I * v);  // B is only read
    if (r == 0) {
      // Sequences 1 and 2 start with BOD: the chlorides stay zero.
      const bool chlorides = c.jcon != 1 && c.jcon != 2;
      EXPECT_EQ(CL(1), chlorides ? 1.0f : 0.0f);
      EXPECT_EQ(CL(2), chlorides ? 2.0f : 0.0f);
    }
  }
}

// JCON 0, 7 and -2 expect the same stages as JCON 3. Where a sequence ends in two deficit runs,
// the last one shows that the counter stays put and the table is printed again.
INSTANTIATE_TEST_SUITE_P(
    EveryJcon, StoreSequence,
    ::testing::Values(SequenceCase{"JCON 1", 1, {0, 1, 1}, {3, 3, 3}, {kNone, kOxygen, kOxygen}},
                      SequenceCase{
                          "JCON 2", 2, {0, 1, 0, 1, 1}, {3, 4, 5, 5, 5}, {kNone, kOxygen, kNone, kCombined, kCombined}},
                      SequenceCase{"JCON 3", 3, {-1, 0, 1, 1}, {2, 3, 3, 3}, {kNone, kNone, kOxygen, kOxygen}},
                      SequenceCase{"JCON 0", 0, {-1, 0, 1, 1}, {2, 3, 3, 3}, {kNone, kNone, kOxygen, kOxygen}},
                      SequenceCase{"JCON 7", 7, {-1, 0, 1}, {2, 3, 3}, {kNone, kNone, kOxygen}},
                      SequenceCase{"JCON minus 2", -2, {-1, 0, 1}, {2, 3, 3}, {kNone, kNone, kOxygen}},
                      SequenceCase{"JCON 4",
                                   4,
                                   {-1, 0, 1, 0, 1, 1},
                                   {2, 3, 4, 5, 5, 5},
                                   {kNone, kNone, kOxygen, kNone, kCombined, kCombined}}),
    testing::NamedByWhat{});

TEST_F(Store, CarbonaceousAndNitrogenousSequenceWithFurtherRun) {
  start(4, {20.0f, 10.0f});
  EXPECT_EQ(run(-1, {100.0f, 2000.0f}), crlf({kChlorides, "      1          100.000", "      2         2000.000"}));
  EXPECT_EQ(CL(1), 100.0f);
  EXPECT_EQ(CL(2), 2000.0f);
  EXPECT_NEAR(CS(1), 9.013688f, 2e-6f);
  EXPECT_NEAR(CS(2), 11.068246f, 2e-6f);
  // The saturation is worked out in the first run; these copies serve the later differences and
  // the check at the end that no run changed it.
  const float cs1 = CS(1);
  const float cs2 = CS(2);

  EXPECT_EQ(run(0, {5.0f, 3.0f}), crlf({kBod, "      1            5.000", "      2            3.000"}));
  // XK1 has two uses: here it holds the BOD, and after the combined table it holds the total
  // deficit.
  EXPECT_EQ(XK1(1), 5.0f);
  EXPECT_EQ(XK1(2), 3.0f);

  EXPECT_EQ(run(1, {1.5f, 2.25f}), crlf({
                                       kDeficit,
                                       "      1            1.500",
                                       "      2            2.250",
                                       kOxygenHead,
                                       "",
                                       "",
                                       "            1       100.00        20.00         1.50         9.01         7.51",
                                       "            2      2000.00        10.00         2.25        11.07         8.82",
                                   }));
  // R keeps the first deficit, because the combined table needs it after B has been overwritten
  // twice.
  EXPECT_EQ(R(1), 1.5f);
  EXPECT_EQ(R(2), 2.25f);
  // Exact equality holds because both sides are the same single-precision difference.
  EXPECT_EQ(W(1), cs1 - 1.5f);
  EXPECT_EQ(W(2), cs2 - 2.25f);

  EXPECT_EQ(run(0, {4.0f, 1.0f}), crlf({kBod, "      1            4.000", "      2            1.000"}));
  EXPECT_EQ(IPASS, 5);

  // The deficit column is now the sum of both stages: 1.5 + 0.5 gives 2.00 for section 1, and 9.01
  // - 2.00 leaves 7.01.
  EXPECT_EQ(run(1, {0.5f, 0.25f}), crlf({
                                       kDeficit,
                                       "      1            0.500",
                                       "      2            0.250",
                                       kCombinedTitle,
                                       "",
                                       "",
                                       kCombinedHead,
                                       kCombinedUnits,
                                       "            1       100.00        20.00         2.00         9.01         7.01",
                                       "            2      2000.00        10.00         2.50        11.07         8.57",
                                   }));
  EXPECT_EQ(XK1(1), 2.0f);  // the total deficit stays for the next run
  EXPECT_EQ(XK1(2), 2.5f);

  // A further run at stage 5 adds the same kept deficit to its own results; a
  // deficit above saturation prints a negative dissolved oxygen.
  EXPECT_EQ(run(1, {0.125f, 9.0f}),
            crlf({
                kDeficit,
                "      1            0.125",
                "      2            9.000",
                kCombinedTitle,
                "",
                "",
                kCombinedHead,
                kCombinedUnits,
                "            1       100.00        20.00         1.62         9.01         7.39",
                "            2      2000.00        10.00        11.25        11.07        -0.18",
            }));
  EXPECT_EQ(IPASS, 5);
  // The sum starts again from R, 1.5 + 0.125 = 1.625; adding to the 2.0 left in XK1 would give
  // 2.125. In the table 1.625 is an exact tie and prints as 1.62.
  EXPECT_EQ(XK1(1), 1.625f);
  EXPECT_EQ(XK1(2), 11.25f);
  EXPECT_EQ(W(2), cs2 - 11.25f);
  // The negative value is stored as it is, not raised to zero.
  EXPECT_LT(W(2), 0.0f);
  EXPECT_EQ(R(1), 1.5f);
  EXPECT_EQ(R(2), 2.25f);
  EXPECT_EQ(CL(2), 2000.0f);
  EXPECT_EQ(CS(1), cs1);
  EXPECT_EQ(CS(2), cs2);
}

TEST_F(Store, BodFirstSequencePrintsZeroChloridesAndKeepsTheTable) {
  start(1, {20.0f, 30.0f});
  EXPECT_EQ(run(0, {7.0f, 8.0f}), crlf({kBod, "      1            7.000", "      2            8.000"}));
  EXPECT_EQ(IPASS, 3);
  const std::string table = crlf({
      kDeficit,
      "      1            2.000",
      "      2           12.500",
      kOxygenHead,
      "",
      "",
      "            1         0.00        20.00         2.00         9.02         7.02",
      "            2         0.00        30.00        12.50         7.44        -5.06",
  });
  EXPECT_EQ(run(1, {2.0f, 12.5f}), table);
  // The sequence is complete; a further deficit run prints a table of its own
  // results against the same chlorides and saturation.
  EXPECT_EQ(run(1, {2.0f, 12.5f}), table);
  EXPECT_EQ(IPASS, 3);
  // No second BOD stage follows under JCON 1, so the deficit is not set aside and R keeps its
  // zeros.
  EXPECT_EQ(R(1), 0.0f);
  EXPECT_EQ(R(2), 0.0f);
}

TEST_F(Store, NoSections) {
  start(3, {});
  // Without sections the results block still writes one empty line under its heading, while the
  // oxygen table simply ends after its two empty lines.
  EXPECT_EQ(run(-1, {}), crlf({kChlorides, ""}));
  run(0, {});
  EXPECT_EQ(run(1, {}), crlf({kDeficit, "", kOxygenHead, "", ""}));
}

}  // namespace
}  // namespace estmod
