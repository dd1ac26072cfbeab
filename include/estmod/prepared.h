// A deck and the changes of many runs, read once: each run replays the deck
// with the changes' fields given other values. The analyses that run one deck
// thousands of times (a calibration, an uncertainty analysis) run sample k as
// the prepared deck with the values of sample k.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "estmod/estmod.h"

namespace estmod {

class PreparedDeck {
 public:
  // The deck (its text, as the file holds it), the name its diagnostics give
  // it, and the options of every run; options.changes are the changes the
  // runs give other values, in order, each run one value for each.
  PreparedDeck(std::string_view deck, std::string_view deck_name, const RunOptions& options);

  // How many values a run takes: one for each change.
  [[nodiscard]] size_t size() const noexcept;
  [[nodiscard]] const RunOptions& options() const noexcept;

  // The run of the deck with change k given values[k] in place of its own (a
  // factor stays a factor): what run(deck, deck_name, options) gives with
  // those values in the changes, to the byte. A value the field cannot hold
  // (not finite in single precision; for a whole-number field, not a whole
  // number, or a factor) or a count of values other than size() is refused
  // as the run refuses a change: Status::Files, the reason, no runs.
  [[nodiscard]] Result run(std::span<const double> values) const;
  // The run with the changes' own values.
  [[nodiscard]] Result run() const;

  // Runs from several threads at once share the prepared deck and nothing else.
 private:
  struct Prepared;
  std::shared_ptr<const Prepared> prepared_;
};

}  // namespace estmod
