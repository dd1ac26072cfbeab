// RATE, first half: which rate cards a run takes by constituent, stage and
// number of sections, the temperature correction, the run matrix, and the
// reaeration rates carried from the stage-3 run to the stage-5 run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/deck_fixture.h"
#include "tests/support/program_fixture.h"

namespace estmod {
namespace {

using testing::call_with_deck;

struct Sections : testing::ProgramUnderTest {
  // N sections at 20 C (every correction factor is 1), volume 10 million
  // gallons and reciprocal depth 0.5 per metre.
  void sections(int N, int krun, int ipass) {
    NSEC = N;
    KRUN = krun;
    IPASS = ipass;
    for (int I = 1; I <= N; ++I) {
      T(I) = 20.0f;
      VOL(I) = 10.0f;
      H(I) = 0.5f;
    }
  }
};

class RateCorrection : public testing::WithProgram<::testing::Test, Sections> {};
class RateStages : public testing::WithProgram<::testing::Test, Sections> {};

// First rate card: THKA 1.0, then the rates 0.01 to 0.15 of sections 1 to 15.
const char* const kFirst15 = "   1. 0.01 0.02 0.03 0.04 0.05 0.06 0.07 0.08 0.09 0.10 0.11 0.12 0.13 0.14 0.15";
// First rate card with KA(2) blank: uniform, whatever the later fields hold.
const char* const kFirstUniform = "   1. 0.01      0.03 0.04 0.05 0.06 0.07 0.08 0.09 0.10 0.11 0.12 0.13 0.14 0.15";
const char* const kFirstNegative = "   1. 0.01-0.02 0.03 0.04 0.05 0.06 0.07 0.08 0.09 0.10 0.11 0.12 0.13 0.14 0.15";
// Deoxygenation card: THKD 1.0, FL 1.0, then the rates of sections 1 to 14.
const char* const kDeox14 = "   1.   1. 0.01 0.02 0.03 0.04 0.05 0.06 0.07 0.08 0.09 0.10 0.11 0.12 0.13 0.14";
const char* const kDeoxNegative = "   1.   1. 0.01-0.02 0.03 0.04 0.05 0.06 0.07 0.08 0.09 0.10 0.11 0.12 0.13 0.14";
const char* const kDeoxBlank = "   1.   1. 0.01      0.03 0.04";
// Oxygen terms of sections 1 to 16: 0.5, and 0.9 for section 16.
const char* const kPmr16 = "  0.5  0.5  0.5  0.5  0.5  0.5  0.5  0.5  0.5  0.5  0.5  0.5  0.5  0.5  0.5  0.9";
// Benthal card: THBD 1.0 and BD 2.0 for sections 1 to 15; the next card BD(16) = 3.0.
const char* const kBenthal15 = "   1.  2.0  2.0  2.0  2.0  2.0  2.0  2.0  2.0  2.0  2.0  2.0  2.0  2.0  2.0  2.0";

// A table of the program's state, an entry of it and its value.
struct Expect {
  Table<float, 100> State::*table;
  int index;
  float value;
};

struct CardCase {
  const char* what;
  int krun, ipass, nsec;
  std::vector<std::string> rate_cards;  // exactly the cards RATE must take before the loads
  std::vector<Expect> values;           // rates as read (every section at 20 C)
};

class RateCards : public testing::WithProgram<::testing::TestWithParam<CardCase>, Sections> {};

TEST_P(RateCards, EachRunTakesItsRateCardsAndThenTheLoads) {
  const CardCase& c = GetParam();
  SCOPED_TRACE(c.what);
  sections(c.nsec, c.krun, c.ipass);
  std::vector<std::string> deck = c.rate_cards;
  deck.push_back("      123.  1");
  deck.push_back("            0");
  deck.push_back("NEXT RUN CARD");
  auto r = call_with_deck(testing::cards(deck), [&] { RATE(); });
  ASSERT_FALSE(r.stop) << r.stop->message;
  EXPECT_EQ(r.cards_read, static_cast<int>(c.rate_cards.size()) + 2);
  // The load card was read as a load card, not as a rate card.
  std::string load = c.krun > 0 ? " DEF" : " BOD";
  load += " LOAD =      123. POUNDS/DAY FOR SECTION   1\r\n";
  EXPECT_NE(r.listing.find("1\r\n" + load), std::string::npos) << r.listing;
  for (const auto& e : c.values) {
    const Table<float, 100>& table = this->*e.table;
    EXPECT_EQ(table(e.index), e.value) << table.name() << "(" << e.index << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RateCards,
    ::testing::Values(CardCase{"one first card covers 15 sections",
                               0,
                               1,
                               15,
                               {kFirst15},
                               {{&State::KA, 3, 0.03f}, {&State::KA, 15, 0.15f}}},
                      CardCase{"16 sections take a continuation card",
                               0,
                               1,
                               16,
                               {kFirst15, " 0.16"},
                               {{&State::KA, 15, 0.15f}, {&State::KA, 16, 0.16f}}},
                      CardCase{"KA(2) blank: uniform, no continuation",
                               -1,
                               1,
                               16,
                               {kFirstUniform},
                               {{&State::KA, 3, 0.01f}, {&State::KA, 16, 0.01f}}},
                      CardCase{"KA(2) negative still reads on",
                               0,
                               2,
                               16,
                               {kFirstNegative, " 0.16"},
                               {{&State::KA, 2, -0.02f}, {&State::KA, 16, 0.16f}}},
                      CardCase{"one deoxygenation card covers 14 sections",
                               1,
                               1,
                               14,
                               {kFirstUniform, kDeox14, kPmr16, kBenthal15},
                               {{&State::KD, 14, 0.14f}, {&State::PMR, 14, 0.5f}, {&State::BD, 14, 2.0f}}},
                      CardCase{"15 sections: deoxygenation continuation, one benthal card",
                               1,
                               1,
                               15,
                               {kFirstUniform, kDeox14, " 0.15", kPmr16, kBenthal15},
                               {{&State::KD, 15, 0.15f}, {&State::BD, 15, 2.0f}}},
                      CardCase{"16 sections: continuations, one oxygen-term card, two benthal cards",
                               1,
                               4,
                               16,
                               {kFirst15, " 0.16", kDeox14, " 0.15 0.16", kPmr16, kBenthal15, "  3.0"},
                               {{&State::KA, 16, 0.16f},
                                {&State::KD, 16, 0.16f},
                                {&State::PMR, 16, 0.9f},
                                {&State::BD, 15, 2.0f},
                                {&State::BD, 16, 3.0f}}},
                      CardCase{"KD(2) negative: uniform",
                               1,
                               1,
                               16,
                               {kFirstUniform, kDeoxNegative, kPmr16, kBenthal15, "  3.0"},
                               {{&State::KD, 2, 0.01f}, {&State::KD, 16, 0.01f}}},
                      CardCase{"KD(2) blank: uniform",
                               1,
                               1,
                               16,
                               {kFirstUniform, kDeoxBlank, kPmr16, kBenthal15, "  3.0"},
                               {{&State::KD, 3, 0.01f}, {&State::KD, 16, 0.01f}}},
                      CardCase{"stage 5 deficit: only the deoxygenation card",
                               1,
                               5,
                               16,
                               {kDeoxBlank},
                               {{&State::KD, 16, 0.01f}, {&State::PMR, 16, 0.0f}, {&State::BD, 16, 0.0f}}},
                      CardCase{"stage 5 deficit: deoxygenation card and its continuation",
                               1,
                               5,
                               16,
                               {kDeox14, " 0.15 0.16"},
                               {{&State::KD, 16, 0.16f}}},
                      CardCase{"stage 5 BOD: no rate card", 0, 5, 16, {}, {{&State::KA, 16, 0.0f}}}),
    testing::NamedByWhat{});

TEST_F(RateCorrection, RatesAtTheSectionTemperatureAndTheRunMatrix) {
  sections(4, 0, 1);
  T(1) = 25.0f;
  T(2) = 15.0f;
  for (int I = 1; I <= 5; ++I)
    for (int J = 1; J <= 5; ++J) {
      AB(I, J) = static_cast<float>(10 * I + J);
      AC(I, J) = -99.0f;
    }
  AB(3, 3) = -7.0f;
  auto r = call_with_deck(testing::cards({"1.024  0.5", "            0"}), [&] { RATE(); });
  ASSERT_FALSE(r.stop);
  EXPECT_NEAR(KA(1), 0.56295f, 5e-6f);  // factor 1.12590 at 25 C
  EXPECT_NEAR(KA(2), 0.44409f, 5e-6f);  // factor 0.88818 at 15 C
  EXPECT_EQ(KA(3), 0.5f);               // 20 C leaves the rate as read
  EXPECT_NEAR(AC(1, 1), 11.0f + 5.6295f, 5e-5f);
  EXPECT_NEAR(AC(2, 2), 22.0f + 4.4409f, 5e-5f);
  EXPECT_EQ(AC(3, 3), -2.0f);
  for (int I = 1; I <= 4; ++I)
    for (int J = 1; J <= 4; ++J)
      if (I != J) {
        EXPECT_EQ(AC(I, J), AB(I, J)) << I << "," << J;
      }
  for (int K = 1; K <= 5; ++K) {  // nothing outside the square of the run
    EXPECT_EQ(AC(5, K), -99.0f);
    EXPECT_EQ(AC(K, 5), -99.0f);
  }

  // A coefficient of exactly 1.0 leaves the rates as read at any temperature.
  auto one = call_with_deck(testing::cards({"   1.  0.5", "            0"}), [&] { RATE(); });
  ASSERT_FALSE(one.stop);
  EXPECT_EQ(KA(1), 0.5f);
  EXPECT_EQ(KA(2), 0.5f);
  EXPECT_EQ(AC(1, 1), 16.0f);
}

TEST_F(RateStages, Stage3KeepsTheUncorrectedRatesAndStage5CorrectsThemOnce) {
  sections(1, 1, 3);
  T(1) = 25.0f;
  auto s3 = call_with_deck(testing::cards({"1.024  0.5", "1.047  1.0  0.3", "  0.5", "1.065  2.0", "            0"}),
                           [&] { RATE(); });
  ASSERT_FALSE(s3.stop);
  EXPECT_EQ(s3.cards_read, 5);
  EXPECT_EQ(KSTOR(1), 0.5f);
  EXPECT_EQ(THKAS, 1.024f);
  EXPECT_NEAR(KA(1), 0.56295f, 5e-6f);
  EXPECT_EQ(PMR(1), 0.5f);

  // The next stages reuse the kept rates; stage 4 reads its own first card
  // without touching them.
  IPASS = 4;
  KRUN = 0;
  auto s4 = call_with_deck(testing::cards({"   1.  0.2", "            0"}), [&] { RATE(); });
  ASSERT_FALSE(s4.stop);
  EXPECT_EQ(KSTOR(1), 0.5f);
  EXPECT_EQ(THKAS, 1.024f);

  // Stage 5 after the nitrogenous BOD run: only the BOD term drives the source.
  IPASS = 5;
  KRUN = 1;
  XK1(1) = 2.0f;
  auto s5 = call_with_deck(testing::cards({"1.047  1.0  0.3", "            0", "NEXT RUN CARD"}), [&] { RATE(); });
  ASSERT_FALSE(s5.stop);
  EXPECT_EQ(s5.cards_read, 2);
  EXPECT_NEAR(KA(1), 0.56295f, 5e-6f);
  EXPECT_EQ(PMR(1), 0.0f);
  EXPECT_EQ(BD(1), 0.0f);
  EXPECT_EQ(THBD, 1.065f);  // the benthal coefficient read last
  auto lines = testing::lines_of(s5.listing);
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], "1  THE TEMPERATURE CORRECTION FACTOR FOR THE REAERATION RATE =   1.024");
  EXPECT_EQ(lines[2], "   THE TEMPERATURE CORRECTION FACTOR FOR THE BENTHAL DEMAND =   1.065");
  EXPECT_EQ(lines[8], "       1      0.377        0.563             0.000          7.549      0.000       0.000");
}

}  // namespace
}  // namespace estmod
