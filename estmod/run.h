// The run driver: the fixed order of routines between connecting the units
// and the end of the program, and the one place where a stop is caught.
#pragma once

#include <string>

#include "estmod/files.h"

namespace estmod {

// Runs the deck into the listing from a fresh model state. Diagnostics and
// warnings for the standard error stream are appended to err. Returns the
// exit status. The listing is left open: its owner closes it. Memory that
// runs out (std::bad_alloc) is not caught here: the caller ends the program.
int execute(Deck& deck, Listing& listing, std::string& err);

}  // namespace estmod
