// The library's run of a deck, shared by run() and the prepared deck: the
// changes as a plan already resolved against the catalogue, or as the options
// give them.
#pragma once

#include <string_view>

#include "estmod/cards/changeset.h"
#include "estmod/estmod.h"

namespace estmod {

// The deck run as run(deck, deck_name, options) runs it, but with the changes
// of plan, item k given values[k] (values null: their own), when plan is not
// null; options.changes are then not looked at.
Result run_planned(std::string_view deck, std::string_view deck_name, const RunOptions& options, const ChangePlan* plan,
                   const double* values);

}  // namespace estmod
