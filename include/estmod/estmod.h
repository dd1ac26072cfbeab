// The program as a library: one deck in, what the program would give for it
// out, as plain values. Each call runs on a model of its own, so calls from
// several threads at once share nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "estmod/change.h"
#include "estmod/inputs.h"
#include "estmod/loadchange.h"
#include "estmod/results.h"
#include "estmod/status.h"
#include "estmod/version.h"

namespace estmod {

struct RunOptions {
  bool quiet = false;   // no warnings in the diagnostics, as --quiet
  bool listing = true;  // false: no listing is kept (Result::listing is empty) and
                        // none is formatted; every other part of the result is the same
  LoadChanges loads;    // deprecated: the load of each load card of the BOD runs, in deck
                        // order; none (or a list that ends before the card): the card's own.
                        // A load by card number is a change: load_change(card, load)
  Changes changes;      // fields of the deck changed as they are read (estmod/change.h); a
                        // change that cannot be made gives Status::Files and no run
  bool inputs = false;  // true: Result::inputs lists the deck's inputs
};

struct Result {
  Status status = Status::Normal;  // how the deck ended: exit_status(status) is the program's
  std::string listing;             // the listing's bytes as the program writes the file (CR LF lines)
  std::string diagnostics;         // the text the program writes on the error stream for the deck
  NetworkRecord network;           // the title and sections, once the network is read
  std::vector<RunRecord> runs;     // every run that ended, its dissolved-oxygen table if any
  std::optional<StopRecord> stop;  // where the deck stopped, unless it ended normally
  // With RunOptions::inputs: every field a change can name, in deck order, as the run read it.
  std::vector<InputField> inputs;
};

// The lowest dissolved oxygen of a result's tables: its value, section and
// the run whose table gives it (the first of equal ones); none without a table.
struct LowestOxygen {
  float oxygen = 0.0f;  // mg/L
  int section = 0;
  int run = 0;
  TableKind kind = TableKind::DissolvedOxygen;
};
[[nodiscard]] std::optional<LowestOxygen> lowest_oxygen(const Result& result);

// Runs the deck (its text, as the file holds it). deck_name is the name the
// diagnostics give the deck file.
[[nodiscard]] Result run(std::string_view deck, std::string_view deck_name, const RunOptions& options = {});

}  // namespace estmod
