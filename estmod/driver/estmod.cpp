// The library's entry: a deck in memory run through the same driver as the
// command line, its outputs kept as the result's plain values.
#include "estmod/estmod.h"

#include <exception>
#include <new>

#include "estmod/cards/files.h"
#include "estmod/report/output.h"
#include "estmod/driver/run.h"
#include "estmod/cards/stop.h"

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

// As the program ends on what escapes the driver: the complete lines of the
// diagnostics so far, then the line that says why.
void fault(Result& r, const char* why) {
  r.diagnostics.erase(r.diagnostics.rfind('\n') + 1);  // npos + 1 is 0: no complete line
  r.diagnostics += why;
  r.status = Status::Internal;
}

}  // namespace

Result run(std::string_view deck, std::string_view deck_name, const RunOptions& options) {
  Result r;
  Listing kept;
  Listing none{Listing::KeepNothing{}};
  try {
    Deck d{std::string(deck), std::string(deck_name)};
    ResultRecorder recorder(r);
    // The driver returns one of the program's exit statuses, each a Status.
    r.status = static_cast<Status>(execute(d, options.listing ? kept : none, r.diagnostics, {&recorder},
                                           options.quiet, nullptr, &options.loads));
  } catch (const std::bad_alloc&) {
    fault(r, "estmod: internal error: out of memory\n");
  } catch (...) {
    fault(r, "estmod: internal error: an unexpected exception ended the program\n");
  }
  // Whole lines only, as the file keeps them after an escape.
  r.listing = kept.memory();
  return r;
}

}  // namespace estmod
