// The allocation of a deck from the cards its own run kept: a deck whose
// cards were too many to hold allows none, with the status of a deck that
// could not be read; a deck whose own run failed allows none with its status.
#include "estmod/analysis/deck_runs.h"

#include <gtest/gtest.h>

#include "estmod/cards/stop.h"

namespace estmod::analysis {
namespace {

TEST(AllocateDeck, CardsTooManyToHoldAllowNoAllocationWithStatus2) {
  const TableCollector own;
  const std::vector<LoadCard> cards;
  const Allocation a = allocate_deck(std::nullopt, "/decks/big.dat", own, kExitNormal, cards, 5.0f);
  EXPECT_EQ(a.status, kExitFiles);
  EXPECT_EQ(a.impossible, "the deck's cards are more than 64 MiB, too many to be held and run again");

  // The deck's own run failing is the run's status, not the allocation's.
  const Allocation failed = allocate_deck(std::nullopt, "/decks/big.dat", own, kExitFiles, cards, 5.0f);
  EXPECT_EQ(failed.status, kExitNormal);
  EXPECT_EQ(failed.impossible, "the run ended with status 2");
}

}  // namespace
}  // namespace estmod::analysis
