// The warnings of a run: one line each for the error stream, written by the
// driver from the state and the facts the routines noted. Each function gives
// its line with the line end, or an empty string when there is nothing to say.
#pragma once

#include <string>

#include "estmod/cards/files.h"
#include "estmod/checks/deckcheck.h"
#include "estmod/model/notes.h"
#include "estmod/model/state.h"
#include "estmod/results.h"

namespace estmod::warning {

// The constituent of a run by the sign of its KRUN: "chlorides", "BOD" or
// "DO deficit", as the warnings and the deck map name runs.
const char* constituent(int krun);

// After FLOW: the sections it listed as out of balance.
std::string unbalanced_flows(const Unbalanced& flows, bool flows_revised);

// After BCC and after RATE of a run: entries for sections above NSEC.
std::string boundaries_beyond(const State& s, int run, const BeyondNetwork& entries);
std::string loads_beyond(const State& s, int run, const BeyondNetwork& loads);

// Before a run: its kind (KRUN) against the stage (IPASS) of the sequence
// that JCON sets. card: the run card.
std::string out_of_sequence(const State& s, int run, int card);

// After STORE: a singular run matrix or a solution that is not finite.
std::string meaningless(const State& s, int run);

// After STORE of a chloride or BOD run: concentrations below zero, or, for
// chlorides without loads, outside the range of the boundary concentrations.
std::string unphysical(const State& s, int run, const DeckCheck::RunCards& cards);

// After STORE of a run that printed a dissolved-oxygen or combined table:
// the sections whose dissolved oxygen is below zero.
std::string oxygen_below_zero(int run, int krun, const OxygenTable& table);

// A stop while DATA reads the network: how many sections card 1 gave.
std::string network_read_as(const State& s, int cards_read);

// The deck's own form: a byte-order mark that was skipped; lines ended by CR alone.
std::string byte_order_mark();
std::string cr_line_ends();

// At the end card (card, with IEND in columns 3-4): the cards after it.
std::string cards_unread(int card, int iend, Deck::Rest rest);

}  // namespace estmod::warning
