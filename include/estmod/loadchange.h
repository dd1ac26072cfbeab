// The loads of the BOD runs' load cards as an analysis changes them. By card
// number: a change of WLOAD on that card (load_change), as the allocation's
// records and the inputs list name the cards. By order (LoadChanges, kept for
// the programs that use it, deprecated): the k-th load card of the BOD runs.
// With no change every run is bit for bit the deck's own.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "estmod/change.h"

namespace estmod {

// Deprecated, by order: value[k] is the load of the k-th load card of the BOD
// runs (from 0), lb/day; none, or a list that ends before the card: the card's own.
using LoadChanges = std::vector<std::optional<float>>;

// The change that gives load card `card` (its number in the deck, from 1) the
// load `load` (lb/day), for RunOptions::changes: "WLOAD@card 54=7179".
inline Change load_change(int card, double load) {
  Change c;
  c.field = "WLOAD";
  c.card = card;
  c.value = load;
  char number[32];
  const auto end = std::to_chars(number, number + sizeof number, load).ptr;
  c.text = "WLOAD@card " + std::to_string(card) + "=" + std::string(number, end);
  return c;
}

}  // namespace estmod
