// The loads of the BOD runs' load cards as an analysis changes them: the
// value each card's load takes, in deck order, or none for the card as
// punched. With no change every run is bit for bit the deck's own.
#pragma once

#include <optional>
#include <vector>

namespace estmod {

struct LoadChanges {
  std::vector<std::optional<float>> value;  // value[k]: the k-th load card of the BOD runs, from 0
};

// Binds the changes for the run's lifetime; null: none.
void bind_load_changes(const LoadChanges* changes);

// The load of the next load card of a BOD run: the change given for it, or
// the card's own load.
float changed_load(float punched);

}  // namespace estmod
