// The loads of the BOD runs' load cards as an analysis changes them: the
// value each card's load takes, in deck order, or none for the card as
// punched. With no change every run is bit for bit the deck's own.
#pragma once

#include <optional>
#include <vector>

namespace estmod {

// value[k]: the load of the k-th load card of the BOD runs (from 0), lb/day.
using LoadChanges = std::vector<std::optional<float>>;

}  // namespace estmod
