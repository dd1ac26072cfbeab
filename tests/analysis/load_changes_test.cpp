// Runs with the BOD runs' loads changed through the library: the cards' own
// loads given back, or no change, leave every byte of the run as it was; a
// change reaches the card it is given for and no other.
#include <gtest/gtest.h>

#include "estmod/estmod.h"
#include "tests/support/deck_fixture.h"

namespace estmod {
namespace {

const std::string kNitrogen = ESTMOD_SOURCE_DIR "/examples/nitrogen.dat";

TEST(LoadChanges, TheCardsOwnLoadsChangeNoBitOfAnyRun) {
  const std::string deck = testing::read_file(kNitrogen);
  const Result plain = run(deck, "nitrogen.dat");
  ASSERT_EQ(plain.status, Status::Normal);
  // The four load cards of the two BOD runs, in deck order, as punched.
  const LoadChanges cases[] = {
      {12000.0f, 4000.0f, 9000.0f, 2500.0f},
      {std::nullopt, std::nullopt},
      {12000.0f * 1.0f, std::nullopt, 9000.0f},
      {},
  };
  for (const LoadChanges& loads : cases) {
    RunOptions o;
    o.loads = loads;
    const Result r = run(deck, "nitrogen.dat", o);
    EXPECT_EQ(r.status, Status::Normal);
    EXPECT_TRUE(r.listing == plain.listing);
    EXPECT_EQ(r.diagnostics, plain.diagnostics);
  }
}

TEST(LoadChanges, AChangeReachesItsCardOnly) {
  const std::string deck = testing::read_file(kNitrogen);
  RunOptions o;
  o.loads = {std::nullopt, 0.0f, std::nullopt, 1234.75f};
  const Result r = run(deck, "nitrogen.dat", o);
  ASSERT_EQ(r.status, Status::Normal);
  const struct {
    const char* line;
    bool present;
  } lines[] = {
      {" BOD LOAD =    12000. POUNDS/DAY FOR SECTION   3\r\n", true},
      {" BOD LOAD =        0. POUNDS/DAY FOR SECTION   6\r\n", true},
      {" BOD LOAD =     9000. POUNDS/DAY FOR SECTION   3\r\n", true},
      {" BOD LOAD =     1235. POUNDS/DAY FOR SECTION   6\r\n", true},
      {" BOD LOAD =     4000. POUNDS/DAY FOR SECTION   6\r\n", false},
      {" BOD LOAD =     2500. POUNDS/DAY FOR SECTION   6\r\n", false},
  };
  for (const auto& l : lines) EXPECT_EQ(r.listing.find(l.line) != std::string::npos, l.present) << l.line;
  // Chloride and deficit runs' load cards are background: as punched, though
  // every BOD load card is changed.
  const std::string twenty = testing::read_file(ESTMOD_TESTDATA "/allocation/twenty.dat");
  RunOptions zero;
  zero.loads.assign(20, 0.0f);
  const Result z = run(twenty, "twenty.dat", zero);
  ASSERT_EQ(z.status, Status::Normal);
  for (const char* line :
       {" BOD LOAD =     5000. POUNDS/DAY FOR SECTION  25\r\n", " DEF LOAD =      300. POUNDS/DAY FOR SECTION  25\r\n",
        " BOD LOAD =        0. POUNDS/DAY FOR SECTION 100\r\n"})
    EXPECT_NE(z.listing.find(line), std::string::npos) << line;
  EXPECT_EQ(z.listing.find(" BOD LOAD =      500. POUNDS/DAY FOR SECTION   5\r\n"), std::string::npos);
}

}  // namespace
}  // namespace estmod
