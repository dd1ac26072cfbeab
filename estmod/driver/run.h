// The run driver: the fixed order of routines between connecting the units
// and the end of the program, and the one place where a stop is caught.
#pragma once

#include <string>
#include <vector>

#include "estmod/cards/files.h"
#include "estmod/loadchange.h"
#include "estmod/cards/readtrace.h"
#include "estmod/change.h"
#include "estmod/report/output.h"

namespace estmod {

class FieldHook;

// Runs the deck into the listing on a program of its own, from a fresh model
// state. Diagnostics and, unless quiet, warnings for the standard error stream
// are appended to err. Returns the exit status. Each output is told of the
// network, of every run that ended and of a stop, then finished; one that
// cannot be finished makes a normal end status 2. The trace, if any, is told
// of every card read and never read. The listing is left open: its owner
// closes it. Memory that runs out (std::bad_alloc) is not caught here: the
// caller ends the program, and nothing of the run is left behind. loads: the
// loads of the BOD runs' cards as an analysis changes them; null for the deck's own.
// A survey, when given, is held against the runs that ended and the outputs
// are told of it before they are finished.
// hook, when given, changes the fields it names as they are read.
int execute(Deck& deck, Listing& listing, std::string& err,
            const std::vector<report::Output*>& outputs = {}, bool quiet = false, ReadTrace* trace = nullptr,
            const LoadChanges* loads = nullptr, report::SurveyComparison* survey = nullptr,
            FieldHook* hook = nullptr);

// The changes read against the deck (its text) by a run that keeps no
// listing: why they cannot be made, or "" when each names fields of the deck.
std::string refuse_changes(std::string_view deck, std::string_view deck_path, const Changes& changes);

}  // namespace estmod
