// The prepared deck: the deck's text, its options and its changes resolved
// against the catalogue once, for runs that give the changes other values.
#include "estmod/prepared.h"

#include "estmod/cards/change_notation.h"
#include "estmod/cards/changeset.h"
#include "estmod/driver/library_run.h"

namespace estmod {

// Never moved once made: the plan points into the options' changes.
struct PreparedDeck::Prepared {
  Prepared(std::string_view deck_text, std::string_view name, const RunOptions& o)
      : deck(deck_text), deck_name(name), options(o), plan(options.changes) {}
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  std::string deck;
  std::string deck_name;
  RunOptions options;
  ChangePlan plan;
};

PreparedDeck::PreparedDeck(std::string_view deck, std::string_view deck_name, const RunOptions& options)
    : prepared_(std::make_shared<const Prepared>(deck, deck_name, options)) {}

size_t PreparedDeck::size() const noexcept { return prepared_->options.changes.size(); }
const RunOptions& PreparedDeck::options() const noexcept { return prepared_->options; }

namespace {

Result refused(const std::string& why) {
  Result r;
  r.status = Status::Files;
  r.diagnostics = "estmod: " + why + "\n";
  return r;
}

}  // namespace

Result PreparedDeck::run(std::span<const double> values) const {
  const Prepared& p = *prepared_;
  const Changes& changes = p.options.changes;
  if (values.size() != changes.size())
    return refused(std::to_string(values.size()) + (values.size() == 1 ? " value" : " values") + " for " +
                   std::to_string(changes.size()) + (changes.size() == 1 ? " change" : " changes"));
  if (changes.empty()) return run_planned(p.deck, p.deck_name, p.options, nullptr, nullptr);
  // A change that names no field is refused by the run, as run() refuses it;
  // the values of the others are checked here, as the notation checks them.
  for (const ChangePlan::Item& item : p.plan.items) {
    const double v = values[item.index];
    if (const std::string why = value_refusal(item.field, item.change->factor, v); !why.empty())
      return refused("the change '" + change_text(*item.change, v) + "': " + why);
  }
  return run_planned(p.deck, p.deck_name, p.options, &p.plan, values.data());
}

Result PreparedDeck::run() const {
  const Prepared& p = *prepared_;
  return run_planned(p.deck, p.deck_name, p.options, p.options.changes.empty() ? nullptr : &p.plan, nullptr);
}

}  // namespace estmod
