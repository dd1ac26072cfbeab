// The library's entry: a deck in memory run through the same driver as the
// command line, its outputs kept as the result's plain values.
#include "estmod/estmod.h"

#include <optional>

#include "estmod/cards/changeset.h"
#include "estmod/cards/files.h"
#include "estmod/cards/stop.h"
#include "estmod/driver/fault.h"
#include "estmod/driver/inputs.h"
#include "estmod/driver/library_run.h"
#include "estmod/driver/run.h"
#include "estmod/report/output.h"

namespace estmod {
namespace {

// Keeps what the driver tells the outputs.
class ResultRecorder : public report::Output {
 public:
  explicit ResultRecorder(Result& r) : r_(r) {}
  void network(const NetworkRecord& n) override { r_.network = n; }
  void run_ended(const RunRecord& run) override { r_.runs.push_back(run); }
  void stopped(const StopRecord& s) override { r_.stop = s; }
  bool finish(std::string&) override { return true; }

 private:
  Result& r_;
};

}  // namespace

Result run(std::string_view deck, std::string_view deck_name, const RunOptions& options) {
  return run_planned(deck, deck_name, options, nullptr, nullptr);
}

Result run_planned(std::string_view deck, std::string_view deck_name, const RunOptions& options, const ChangePlan* plan,
                   const double* values) {
  Result r;
  Listing kept;
  Listing none{Listing::KeepNothing{}};
  try {
    Deck d{std::string(deck), std::string(deck_name)};
    ResultRecorder recorder(r);
    std::optional<ChangeSet> changes;
    std::optional<InputsTrace> inputs;
    if (options.inputs) inputs.emplace(r.inputs);
    if (plan != nullptr)
      changes.emplace(*plan, values);
    else if (!options.changes.empty())
      changes.emplace(options.changes);
    // The driver returns one of the program's exit statuses, each a Status.
    r.status = static_cast<Status>(execute(d, options.listing ? kept : none, r.diagnostics,
                                           {.outputs = {&recorder},
                                            .quiet = options.quiet,
                                            .trace = inputs ? &*inputs : nullptr,
                                            .loads = &options.loads,
                                            .hook = changes ? &*changes : nullptr}));
    // The run itself finds a change that cannot be made: it is refused, and nothing of the run is kept.
    if (changes) {
      if (const std::string why = changes->refusal(r.status == Status::Normal); !why.empty()) {
        r = Result{};
        r.status = Status::Files;
        r.diagnostics = "estmod: " + why + "\n";
        return r;
      }
    }
  } catch (...) {
    // The diagnostics as the program leaves them; their complete lines stay
    // where they are (no copy of what may be a long text while memory is short).
    fault(r.diagnostics, "", [&r](std::string_view piece) {
      if (piece.data() == r.diagnostics.data())
        r.diagnostics.resize(piece.size());
      else
        r.diagnostics += piece;
    });
    r.status = Status::Internal;
  }
  // Whole lines only, as the file keeps them after an escape.
  r.listing = kept.memory();
  return r;
}

}  // namespace estmod
