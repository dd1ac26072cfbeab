// The run driver: the fixed order of routines between connecting the units
// and the end of the program, and the one place where a stop is caught.
#pragma once

#include <string>
#include <vector>

#include "estmod/cards/files.h"
#include "estmod/cards/readtrace.h"
#include "estmod/change.h"
#include "estmod/loadchange.h"
#include "estmod/report/output.h"

namespace estmod {

class FieldHook;

// What one execution of a deck is given besides its deck and listing. The
// defaults are the deck's own run with no output but the listing.
struct ExecuteOptions {
  // Each output is told of the network, of every run that ended and of a
  // stop, then finished.
  std::vector<report::Output*> outputs = {};
  // No warnings on the error stream (the outputs are not told of them either).
  bool quiet = false;
  // Told of every card read and of every card never read; null for none.
  ReadTrace* trace = nullptr;
  // The loads of the BOD runs' cards as an analysis changes them; null for
  // the deck's own.
  const LoadChanges* loads = nullptr;
  // Held against the runs that ended; the outputs are told of it before they
  // are finished. Null without a survey.
  report::SurveyComparison* survey = nullptr;
  // Changes the fields it names as they are read; null for the deck's own.
  FieldHook* hook = nullptr;
};

// Runs the deck into the listing on a program of its own, from a fresh model
// state. Diagnostics and, unless quiet, warnings for the standard error stream
// are appended to err. Returns the exit status; an output that cannot be
// finished makes a normal end status 2. The listing is left open: its owner
// closes it. Memory that runs out (std::bad_alloc) is not caught here: the
// caller ends the program, and nothing of the run is left behind.
int execute(Deck& deck, Listing& listing, std::string& err, const ExecuteOptions& options = {});

// The changes read against the deck (its text) by a run that keeps no
// listing: why they cannot be made, or "" when each names fields of the deck.
std::string refuse_changes(std::string_view deck, std::string_view deck_path, const Changes& changes);

}  // namespace estmod
