// The uncertainty analysis of the command line: the file and the deck read
// whole before any output is opened, the deck's own run giving the outputs the
// samples keep; after the run, the sensitivity runs and the samples on the
// threads asked for, with one progress line, and the findings to each output.
#include "estmod/cli/uncertainty_step.h"

#include <sys/stat.h>

#include "estmod/analysis/uncertainty_file.h"
#include "estmod/analysis/uncertainty_report.h"
#include "estmod/cli/connect.h"
#include "estmod/cli/interrupt.h"
#include "estmod/cli/options.h"
#include "estmod/cli/progress.h"
#include "estmod/cli/set_file.h"
#include "estmod/estmod.h"
#include "estmod/report/csv.h"
#include "estmod/report/outfile.h"
#include "estmod/report/summary.h"
#include "estmod/report/svg.h"

namespace estmod {

// Two calls share one UncertaintyStep, and the order matters. prepare_uncertainty fills the plan,
// inputs, slots and run settings, and its last act is own_outputs, which runs the deck once to
// learn the slots. run_uncertainty then adds the sensitivity, first-order and Monte Carlo results
// to the same analysis and hands it to whichever outputs are not null. The slots tie the halves
// together: results are matched to them by index, so their order must not change in between. The
// header only declares the struct, so callers hold it by pointer.
struct UncertaintyStep {
  analysis::UncertaintyAnalysis analysis;
  unsigned threads = 0;
  bool quiet = false;
};

namespace {

// The deck's own run, without a listing: the outputs every sample keeps.
// False, with the diagnostic, when it gives none to keep.
bool own_outputs(UncertaintyStep& step, std::string& err) {
  const analysis::DeckText& deck = step.analysis.plan.deck;
  RunOptions quiet;
  quiet.quiet = true;
  quiet.listing = false;
  const Result own = run(deck.text, deck.name, quiet);
  step.analysis.slots = analysis::output_slots(own);
  const char* head = "estmod: no uncertainty analysis can be made: ";
  // A failed run may still have left slots in the step; they are dropped with it, since the caller
  // returns nullptr.
  if (own.status != Status::Normal) {
    err += head + std::string("the deck's own run ends with status ") + std::to_string(exit_status(own.status) & 0xff) +
           "\n";
    return false;
  }
  if (step.analysis.slots.empty()) {
    err += head + std::string("the deck's runs give no results\n");
    return false;
  }
  // Each sample keeps one number per slot, so 1000 samples of 50 outputs need 50000; a product
  // equal to the limit still passes.
  const size_t numbers = static_cast<size_t>(step.analysis.plan.samples) * step.analysis.slots.size();
  if (numbers > analysis::kMostSampleValues) {
    err += "estmod: option '--samples': " + std::to_string(step.analysis.plan.samples) + " samples of " +
           std::to_string(step.analysis.slots.size()) + " outputs each are " + std::to_string(numbers) +
           " numbers, more than the " + std::to_string(analysis::kMostSampleValues) + " an analysis keeps\n";
    return false;
  }
  // run_samples sees only the plan, while statistics and bands_of use analysis.slots, so both must
  // list the same slots in the same order.
  step.analysis.plan.slots = step.analysis.slots;
  return true;
}

// The 5-95% bands of every table and results block, in slot order, with the
// probability of each table's sections being below the target.
std::vector<report::Picture::Band> bands_of(const analysis::UncertaintyAnalysis& a) {
  std::vector<report::Picture::Band> bands;
  for (size_t o = 0; o < a.slots.size(); ++o) {
    const analysis::OutputSlot& s = a.slots[o];
    // The skipped slot still uses up its index, which keeps o in step with monte_carlo.outputs.
    if (s.kind == analysis::OutputKind::LowestOxygen) continue;
    const bool table = s.kind == analysis::OutputKind::Oxygen;
    // Section 1 also opens a band, which separates two tables of the same run: sections 1, 2, 3,
    // 1, 2, 3 give two bands of three.
    if (bands.empty() || bands.back().table != table || bands.back().run != s.run || s.section == 1)
      bands.push_back({table, s.run, s.table, {}, {}, {}});
    const analysis::OutputStatistics& m = a.monte_carlo.outputs[o];
    bands.back().low.push_back(m.p5);
    bands.back().high.push_back(m.p95);
    // below stays empty for results blocks and without a target; otherwise it is as long as low
    // and high.
    if (table && a.target()) bands.back().below.push_back(m.below);
  }
  return bands;
}

}  // namespace

std::shared_ptr<UncertaintyStep> prepare_uncertainty(const Options& options, std::vector<InputFile>& inputs,
                                                     std::string& err) {
  auto step = std::make_shared<UncertaintyStep>();
  analysis::UncertaintyAnalysis& a = step->analysis;
  std::string why;
  const std::string path = options.files.empty() ? std::string() : trim_blanks(options.files[0]);
  // With a blank name no read is tried and why stays empty, so the message below then carries no
  // reason.
  std::optional<std::string> deck = path.empty() ? std::nullopt : whole_file(path, why);
  if (!deck) {
    err += "estmod: an uncertainty analysis needs the deck named on the command line, a file that can be read" +
           (why.empty() ? std::string() : ": " + why) + "\n";
    return nullptr;
  }
  const std::optional<std::string> text = whole_file(options.uncertainty, why);
  if (!text) {
    err += "estmod: the uncertainty file '" + options.uncertainty + "' cannot be read: " + why + "\n";
    return nullptr;
  }
  struct stat st {};
  // The device and inode identify the file whatever name leads to it; connect_files compares them
  // with those of each regular output.
  if (stat(options.uncertainty.c_str(), &st) == 0)
    inputs.push_back({"the uncertainty file", options.uncertainty, st.st_dev, st.st_ino});
  // The deck's text is moved away here, so later steps must read it from a.plan.deck.
  a.plan.deck = {std::move(*deck), path};
  // Without a slash rfind gives npos, and adding 1 wraps to 0, which keeps the whole name;
  // "runs/a.dat" gives "a.dat".
  a.deck = path.substr(path.rfind('/') + 1);
  a.file = options.uncertainty.substr(options.uncertainty.rfind('/') + 1);
  std::optional<std::vector<analysis::UncertainInput>> read =
      analysis::read_uncertainty(*text, options.uncertainty, a.plan.deck, err);
  if (!read) return nullptr;
  a.inputs = std::move(*read);
  a.plan.inputs = a.inputs;
  a.plan.samples = static_cast<size_t>(options.samples);
  a.plan.seed = options.seed;
  a.plan.sampling = options.latin_hypercube ? analysis::Sampling::LatinHypercube : analysis::Sampling::Random;
  a.standard = options.standard;
  a.margin = options.margin;
  step->threads = options.threads;
  step->quiet = options.quiet;
  if (!own_outputs(*step, err)) return nullptr;
  return step;
}

bool run_uncertainty(UncertaintyStep& step, const UncertaintyOutputs& to, Interruption& interruption,
                     std::string& err) {
  analysis::UncertaintyAnalysis& a = step.analysis;
  interruption.watch();
  // Used only as the total of the progress line: three inputs give 7, two for each input and one
  // more.
  const size_t differences = 2 * a.inputs.size() + 1;
  ProgressLine progress(step.quiet);
  // The callback returned holds progress by reference, so it must not outlive this function.
  const auto shown = [&progress](size_t total, const char* what) {
    return [&progress, total, what](size_t done) {
      progress.update([&] { return count_progress(done, total, what, progress.seconds()); });
    };
  };
  a.sensitivity =
      analysis::sensitivity(a.plan.deck, a.inputs, a.slots, step.threads, shown(differences, "sensitivity runs"));
  a.first_order = analysis::first_order(a.sensitivity, a.inputs);
  const analysis::SampleBlock block =
      analysis::run_samples(a.plan, 0, a.plan.samples, step.threads, shown(a.plan.samples, "samples"));
  a.monte_carlo = analysis::statistics(a.slots, block.values, block.states, a.target());
  progress.wipe();
  if (to.csv) to.csv->append_rows(analysis::uncertainty_rows(a));
  if (to.summary) to.summary->uncertainty(analysis::uncertainty_summary(a));
  if (to.svg) to.svg->bands(bands_of(a));
  // A report not asked for is either a null pointer or an fd of -1; both count as success, as only
  // the report's writing can make this function return false.
  if (!to.report || to.report->fd < 0) return true;
  report::OutFile file(to.report->fd, "the uncertainty report", to.report->name);
  // The start of the report is already in the file from when the outputs were connected, so it is
  // cut off here, or it would appear twice. The text must therefore begin with exactly
  // kUncertaintyStart. The view points into a temporary string that lives only to the end of this
  // statement.
  file.append(std::string_view(analysis::uncertainty_text(a)).substr(analysis::kUncertaintyStart.size()));
  return file.close(err);
}

}  // namespace estmod
