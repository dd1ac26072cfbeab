// Entry point: reads the options, connects the deck, the listing and the
// outputs asked for, runs the deck, closes the listing, puts the outputs in
// place, writes the diagnostics and returns the exit status. Whatever
// escapes (memory exhausted, a fault of the program) ends with status 70 and
// every earlier output left as it was.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "estmod/analysis/allocation_report.h"
#include "estmod/analysis/background.h"
#include "estmod/analysis/costs.h"
#include "estmod/analysis/deck_runs.h"
#if ESTMOD_LEAST_COST
#include "estmod/analysis/least_cost.h"
#endif
#include "estmod/analysis/loadcards.h"
#include "estmod/analysis/survey.h"
#include "estmod/analysis/uncertainty_report.h"
#include "estmod/cards/changeset.h"
#include "estmod/cards/diagnostic_text.h"
#include "estmod/cards/fdio.h"
#include "estmod/cards/files.h"
#include "estmod/cards/stop.h"
#include "estmod/cli/connect.h"
#include "estmod/cli/interrupt.h"
#include "estmod/cli/options.h"
#include "estmod/cli/replace.h"
#include "estmod/cli/set_file.h"
#include "estmod/cli/uncertainty_step.h"
#include "estmod/driver/fault.h"
#include "estmod/driver/inputs.h"
#include "estmod/driver/run.h"
#include "estmod/report/csv.h"
#include "estmod/report/deckmap.h"
#include "estmod/report/kinds.h"
#include "estmod/report/outfile.h"
#include "estmod/report/summary.h"
#include "estmod/report/svg.h"

namespace {

using estmod::Connection;
using estmod::Options;
using estmod::report::Output;

// Every file a run writes, in the order they are opened and checked.
const estmod::OutputKind kOutputKinds[] = {
    {nullptr, &Connection::listing, "the listing (unit 6)", "a listing", estmod::report::is_listing},
    {&Options::csv, &Connection::csv, "the CSV file", "a CSV file of results", estmod::report::is_csv,
     estmod::report::kCsvStart},
    {&Options::svg, &Connection::svg, "the SVG file", "an SVG picture", estmod::report::is_svg},
    {&Options::explain, &Connection::explain, "the deck map", "a deck map", estmod::report::is_map},
    {&Options::allocate, &Connection::allocate, "the allocation report", "an allocation report",
     estmod::analysis::is_report, estmod::analysis::kReportStart},
    {&Options::write_deck, &Connection::written_deck, "the written deck", "a deck of cards", estmod::is_deck_text},
    {&Options::uncertainty_report, &Connection::uncertainty, "the uncertainty report", "an uncertainty report",
     estmod::analysis::is_uncertainty_report, estmod::analysis::kUncertaintyStart},
};

// An output told of the run as it goes, whose finish waits until the
// allocation has been made and given to it.
class FinishedAfterAllocation : public Output {
 public:
  explicit FinishedAfterAllocation(Output* o) : o_(o) {}
  void network(const estmod::NetworkRecord& r) override { o_->network(r); }
  void run_ended(const estmod::RunRecord& r) override { o_->run_ended(r); }
  void stopped(const estmod::StopRecord& r) override { o_->stopped(r); }
  void observed(const estmod::report::SurveyRecord& r) override { o_->observed(r); }
  bool finish(std::string&) override { return true; }

 private:
  Output* o_;
};

// The last part of a path: the report names the deck as it is known, not where it lies.
std::string file_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Writes the allocation report to its file; false, with the diagnostic, when it could not be written.
bool write_report(const estmod::OutputFile& f, const std::string& text, std::string& err) {
  estmod::report::OutFile file(f.fd, "the allocation report", f.name);
  file.append(std::string_view(text).substr(estmod::analysis::kReportStart.size()));
  return file.close(err);
}

// Inside a catch block: what escaped the program. Every temporary is removed,
// so that every earlier output is left as it was (a pipe or terminal keeps
// what it was sent), as when the run is interrupted; then the diagnostics,
// written without allocating: memory may be what ran out.
int fault(const std::string& err, estmod::Replacements& files) {
  const bool untouched = files.abandon();
  estmod::fault(err,
                untouched ? "; no output file was replaced: each is left as it was"
                          : "; the outputs had already been put in place",
                [](std::string_view piece) { estmod::write_all(STDERR_FILENO, piece.data(), piece.size()); });
  return estmod::kExitInternal;
}

// A name that stands for a regular file: opened and read without waiting.
bool regular_file(const std::string& name) {
  struct stat st {};
  return stat(estmod::trim_blanks(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A descriptor whose reads and writes end by themselves: a regular file (a
// temporary is one), or the null device.
bool never_blocks(int fd, bool temporary) {
  if (fd < 0 || temporary) return true;
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  return S_ISREG(st.st_mode) || (S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 && minor(st.st_rdev) == 3);
}

// The warnings said again if the run is interrupted.
struct HeldWarnings : Output {
  explicit HeldWarnings(estmod::Interruption& i) : interruption(i) {}
  void warned(const std::string& line) override { interruption.warned(line); }
  bool finish(std::string&) override { return true; }
  estmod::Interruption& interruption;
};

// A command line refused before the run: the diagnostic, and status 2.
int refused(const std::string& err) {
  std::fputs(err.c_str(), stderr);
  return estmod::kExitFiles;
}

// Opening a deck or a survey that is no regular file, or asking for a name, may wait.
bool inputs_may_wait(const Options& options) {
  return options.files.size() < 2 || !regular_file(options.files[0]) ||
         (!options.observed.empty() && !regular_file(options.observed));
}

// An allocation runs the model again and again; a pipe, a terminal or a
// device may block a read of the deck or a write of an output.
bool run_may_wait(const Connection& c) {
  return c.allocate.fd >= 0 || c.uncertainty.fd >= 0 || !never_blocks(c.deck_fd, false) ||
         !never_blocks(c.listing.fd, c.listing.replaces) || !never_blocks(c.csv.fd, c.csv.replaces) ||
         !never_blocks(c.svg.fd, c.svg.replaces) || !never_blocks(c.explain.fd, c.explain.replaces);
}

// The survey read whole, and the file it is when a regular one, which no
// output may be. False, with the diagnostic in err.
bool read_survey(const Options& options, std::unique_ptr<estmod::analysis::Survey>& survey,
                 std::vector<estmod::InputFile>& inputs, std::string& err) {
  survey = estmod::analysis::Survey::read(options.observed, err);
  if (!survey) return false;
  if (survey->regular()) inputs.push_back({"the survey", options.observed, survey->device(), survey->inode()});
  return true;
}

// The cost file read whole, and the file it is when a regular one, which no
// output may be. False, with the diagnostic in err; always false in a build
// without the least-cost allocation.
bool read_costs(const Options& options, std::optional<estmod::analysis::CostTable>& costs,
                std::vector<estmod::InputFile>& inputs, std::string& err) {
#if !ESTMOD_LEAST_COST
  (void)options, (void)costs, (void)inputs;
  err +=
      "estmod: option '--costs': this estmod is built without the least-cost allocation, which needs the "
      "linear-programming library Clp (package coinor-libclp-dev)\n";
  return false;
#else
  costs = estmod::analysis::read_costs(options.costs, err);
  if (!costs) return false;
  struct stat st {};
  if (stat(options.costs.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    inputs.push_back({"the cost file", options.costs, st.st_dev, st.st_ino});
  return true;
#endif
}

// The outputs beside the listing, on the files connected for them, in the
// order they are told of the run.
struct ResultFiles {
  std::vector<std::unique_ptr<Output>> owned;
  std::vector<std::pair<const estmod::OutputFile*, Output*>> beside;  // each with its file
  estmod::report::CsvOutput* csv = nullptr;
  estmod::report::SvgOutput* svg = nullptr;
  estmod::report::DeckMap* map = nullptr;  // fed by the read trace as well as by the driver
};

ResultFiles open_result_files(const Connection& c, const Options& options) {
  ResultFiles r;
  auto add = [&r](const estmod::OutputFile& file, auto output) {
    auto* o = output.get();
    r.beside.emplace_back(&file, o);
    r.owned.push_back(std::move(output));
    return o;
  };
  if (c.csv.fd >= 0) r.csv = add(c.csv, std::make_unique<estmod::report::CsvOutput>(c.csv.fd, c.csv.name));
  if (c.svg.fd >= 0) r.svg = add(c.svg, std::make_unique<estmod::report::SvgOutput>(c.svg.fd, c.svg.name));
  if (r.svg && options.standard) r.svg->standard(*options.standard, options.margin);
  if (c.explain.fd >= 0)
    r.map = add(c.explain, std::make_unique<estmod::report::DeckMap>(c.explain.fd, c.explain.name, c.deck_path));
  return r;
}

// Each output and whether it was written whole, the listing first.
using Placed = std::vector<std::pair<const estmod::OutputFile*, bool>>;

// The run of the deck once its files are connected: what is told of it (the
// outputs, the warnings kept for an interruption, the allocation's records
// and load cards, the terminal summary), and the steps from the run to the
// outputs put in place and the summary shown.
class DeckRun {
 public:
  // changes and deck_text: the changes the run makes and the deck's text they were read against;
  // costs: the removal costs of --costs. Null for none.
  DeckRun(const Options& options, const Connection& c, estmod::Interruption& interruption, estmod::ChangeSet* changes,
          const std::string* deck_text, const estmod::analysis::CostTable* costs);
  DeckRun(const DeckRun&) = delete;
  DeckRun& operator=(const DeckRun&) = delete;

  // The deck run into the listing and every output, the listing closed: the status.
  int run(const estmod::analysis::Survey* survey, std::string& err);
  // With --allocate: the allocation made and given to its report, the CSV
  // file, the picture and the summary, then every output finished. The status.
  int allocate(int status, std::string& err);
  // With --uncertainty: the analysis made and given to its report, the CSV
  // file, the picture and the summary, then every output finished. The status.
  int uncertainty(estmod::UncertaintyStep* step, int status, std::string& err);
  // With --write-deck: the deck with every change punched in written. The status.
  int write_deck(int status, std::string& err);
  // Each file written whole put in place, the others left as they were.
  Placed put_in_place(estmod::Replacements& files, int& status, std::string& err) const;
  // The summary on the terminal, when a person is there to read it.
  void tell(const Placed& placed) const;

 private:
  // The costs of each load card in card order; false, with the diagnostic,
  // when the cost file names a card that is no load card or leaves one out.
  bool priced_cards(std::vector<const estmod::analysis::CardCosts*>& priced, std::string& err) const;

  const Options& options_;
  const Connection& c_;
  estmod::Interruption& interruption_;
  ResultFiles files_;
  const bool allocating_;
  // With an allocation or an uncertainty analysis to make, the outputs are finished once it is made.
  const bool finished_later_flag_;
  // With an allocation to make, the outputs are finished once it is made.
  std::vector<std::unique_ptr<Output>> finished_later_;
  std::vector<Output*> outputs_;
  HeldWarnings warnings_;
  estmod::analysis::TableCollector own_tables_;
  estmod::analysis::LoadCardFinder load_cards_;
  estmod::analysis::BackgroundFinder background_;
  estmod::analysis::BothTraces cards_and_background_;
  estmod::analysis::BothTraces both_;
  estmod::ReadTrace* trace_;
  estmod::report::Summary summary_;
  // A person at the terminal is told what the run gave, unless the terminal
  // already shows the listing or the map.
  const bool tell_;
  bool listing_whole_ = false;
  bool report_whole_ = false;
  // The allocation runs again the cards this run reads: a pipe cannot be read twice.
  std::optional<std::string> deck_cards_;
  estmod::ChangeSet* changes_;
  const std::string* deck_text_;
  // A run with changes lists its inputs in the CSV file.
  std::vector<estmod::InputField> input_fields_;
  estmod::InputsTrace inputs_trace_;
  estmod::analysis::BothTraces map_and_inputs_;
  bool written_deck_whole_ = false;
  bool uncertainty_whole_ = false;
  const estmod::analysis::CostTable* costs_;
  // The cost file does not fit the deck: no output replaces its file.
  bool refused_ = false;
};

DeckRun::DeckRun(const Options& options, const Connection& c, estmod::Interruption& interruption,
                 estmod::ChangeSet* changes, const std::string* deck_text, const estmod::analysis::CostTable* costs)
    : options_(options),
      c_(c),
      interruption_(interruption),
      files_(open_result_files(c, options)),
      allocating_(c.allocate.fd >= 0),
      finished_later_flag_(allocating_ || !options.uncertainty.empty()),
      warnings_(interruption),
      cards_and_background_(&load_cards_, &background_),
      both_(files_.map, &cards_and_background_),
      trace_(files_.map),
      tell_(!options.quiet && isatty(STDOUT_FILENO) && !isatty(c.listing.fd) && options.explain != "-"),
      changes_(changes),
      deck_text_(deck_text),
      inputs_trace_(input_fields_),
      map_and_inputs_(files_.map, &inputs_trace_),
      costs_(costs) {
  for (auto& o : files_.owned) {
    if (finished_later_flag_) finished_later_.push_back(std::make_unique<FinishedAfterAllocation>(o.get()));
    outputs_.push_back(finished_later_flag_ ? finished_later_.back().get() : o.get());
  }
  outputs_.push_back(&warnings_);
  if (changes_ && files_.csv) {
    trace_ = files_.map ? static_cast<estmod::ReadTrace*>(&map_and_inputs_) : &inputs_trace_;
    files_.csv->list_inputs(&input_fields_);
  }
  if (allocating_) {
    outputs_.push_back(&own_tables_);
    trace_ = files_.map ? static_cast<estmod::ReadTrace*>(&both_) : &cards_and_background_;
  }
  if (options.standard) summary_.standard(*options.standard, options.margin);
  if (tell_) outputs_.push_back(&summary_);
}

int DeckRun::run(const estmod::analysis::Survey* survey, std::string& err) {
  estmod::Deck deck(c_.deck_fd, c_.deck_path);
  if (allocating_) deck.keep_cards(estmod::analysis::kMostDeckBytes);
  estmod::Listing listing(c_.listing.fd, c_.listing.replaces);
  listing.watch(&interruption_);
  std::optional<estmod::analysis::SurveyFit> fit;
  if (survey) fit.emplace(*survey);
  int status = estmod::execute(deck, listing, err,
                               {.outputs = outputs_,
                                .quiet = options_.quiet,
                                .trace = trace_,
                                .survey = fit ? &*fit : nullptr,
                                .hook = changes_});
  if (allocating_) deck_cards_ = deck.take_kept();
  listing_whole_ = listing.close();
  if (!listing_whole_) {
    err += estmod::not_written("the listing (unit 6)", c_.listing.name, listing.error());
    if (status == estmod::kExitNormal) status = estmod::kExitFiles;
  }
  return status;
}

bool DeckRun::priced_cards(std::vector<const estmod::analysis::CardCosts*>& priced, std::string& err) const {
  const auto& cards = load_cards_.cards();
  for (const estmod::analysis::CardCosts& k : costs_->cards) {
    bool found = false;
    for (const estmod::analysis::LoadCard& c : cards) found = found || c.card == k.card;
    if (!found) {
      err += "estmod: the cost file " + estmod::quoted_text(costs_->name) + ", line " + std::to_string(k.line) +
             ", column card: card " + std::to_string(k.card) + " is not a load card of the deck's BOD runs\n";
      return false;
    }
  }
  for (const estmod::analysis::LoadCard& c : cards) {
    priced.push_back(costs_->find(c.card));
    if (priced.back() == nullptr) {
      err += "estmod: the cost file " + estmod::quoted_text(costs_->name) + " gives no cost for load card " +
             std::to_string(c.card) + " (run " + std::to_string(c.run) + ", section " + std::to_string(c.section) +
             ")\n";
      return false;
    }
  }
  return true;
}

int DeckRun::allocate(int status, std::string& err) {
  if (!allocating_) return status;
  std::vector<const estmod::analysis::CardCosts*> priced;
  // A deck whose run failed allows no allocation: its load cards are not the cost file's to answer for.
  if (costs_ && status == estmod::kExitNormal && !priced_cards(priced, err)) {
    refused_ = true;
    return estmod::kExitFiles;
  }
  const estmod::analysis::Standard standard{*options_.standard, options_.margin};
  const estmod::analysis::Keep keep{options_.reserve.value_or(0.0) / 100.0, standard.standard};
  const estmod::analysis::Allocation a = estmod::analysis::allocate_deck(deck_cards_, c_.deck_path, own_tables_, status,
                                                                         load_cards_.cards(), standard.target(), keep);
  if (a.status != estmod::kExitNormal && status == estmod::kExitNormal) {
    err += "estmod: no allocation could be made: " + a.impossible + "\n";
    status = a.status;
  }
  std::optional<estmod::analysis::LeastCost> least;
  std::optional<estmod::analysis::Rounded> rounded_equal, rounded_least;
  if (a.impossible.empty() && deck_cards_) {
    estmod::analysis::LibraryRuns runs(*deck_cards_, c_.deck_path);
    const estmod::analysis::Punch punch = estmod::analysis::card_punch(load_cards_.cards());
    const auto failed = [&](int run_status, const std::string& what, const std::string& why) {
      if (run_status == estmod::kExitNormal || status != estmod::kExitNormal) return;
      err += "estmod: " + what + " could be made: " + why + "\n";
      status = run_status;
    };
#if ESTMOD_LEAST_COST
    if (costs_ && priced.size() == load_cards_.cards().size()) {
      least =
          estmod::analysis::least_cost(a, estmod::analysis::dischargers_of(load_cards_.cards()), priced, runs, punch);
      failed(least->status, "no least-cost allocation", least->impossible);
    }
#endif
    // The report always gives the loads a permit is written in (whole lb/day
    // unless --round says otherwise); only --round makes their runs' failures
    // the run's status and puts them in the CSV file.
    const double step = options_.round.value_or(1.0);
    const auto rounding_failed = [&](int run_status, const std::string& what, const std::string& why) {
      if (options_.round) failed(run_status, what, why);
    };
    if (a.common == estmod::analysis::Bound::Limit) {
      rounded_equal = estmod::analysis::round_down(a.allowed, step, a.before, standard.target(), runs, punch);
      rounding_failed(rounded_equal->status, "no rounded loads", rounded_equal->impossible);
    }
    if (least && least->impossible.empty() && least->reachable) {
      rounded_least = estmod::analysis::round_down(least->allowed, step, a.before, standard.target(), runs, punch);
      rounding_failed(rounded_least->status, "no rounded least-cost loads", rounded_least->impossible);
    }
  }
  deck_cards_.reset();
  estmod::analysis::ReportExtras extras;
  extras.background = &background_.background();
  extras.least_cost = least ? &*least : nullptr;
  extras.costs = costs_ ? file_name(costs_->name) : std::string();
  extras.rounded_equal = rounded_equal ? &*rounded_equal : nullptr;
  extras.rounded_least = rounded_least ? &*rounded_least : nullptr;
  if (files_.csv) {
    // The CSV file's allocation table holds the rounded loads with --round and
    // the total maximum daily load with --reserve (--reserve 0 for none kept back).
    estmod::analysis::ReportExtras rows = extras;
    if (!options_.round) rows.rounded_equal = rows.rounded_least = nullptr;
    if (!options_.reserve) rows.background = nullptr;
    files_.csv->append_rows(estmod::analysis::csv_rows(a, load_cards_.cards(), rows));
  }
  if (files_.svg && a.impossible.empty())
    files_.svg->after(a.after, a.common == estmod::analysis::Bound::NotReachable ? "DO with no discharger load"
                                                                                 : "DO after allocation");
  report_whole_ = write_report(
      c_.allocate, estmod::analysis::report_text(a, load_cards_.cards(), standard, file_name(c_.deck_path), extras),
      err);
  bool written = report_whole_;
  for (auto& o : files_.owned) written = o->finish(err) && written;
  if (!written && status == estmod::kExitNormal) status = estmod::kExitFiles;
  if (tell_) summary_.allocation(estmod::analysis::summary_line(a));
  return status;
}

int DeckRun::uncertainty(estmod::UncertaintyStep* step, int status, std::string& err) {
  if (!step) return status;
  uncertainty_whole_ = estmod::run_uncertainty(
      *step, {files_.csv, files_.svg, tell_ ? &summary_ : nullptr, &c_.uncertainty}, interruption_, err);
  bool written = uncertainty_whole_;
  for (auto& o : files_.owned) written = o->finish(err) && written;
  if (!written && status == estmod::kExitNormal) status = estmod::kExitFiles;
  return status;
}

int DeckRun::write_deck(int status, std::string& err) {
  if (c_.written_deck.fd < 0) return status;
  const std::vector<estmod::Punch> none;
  if (changes_ && !options_.quiet) {
    for (const estmod::Misfit& m : changes_->misfits()) err += estmod::warning_line(estmod::misfit_text(m));
  }
  estmod::report::OutFile file(c_.written_deck.fd, "the written deck", c_.written_deck.name);
  file.append(estmod::punched_deck(deck_text_ ? *deck_text_ : std::string(), changes_ ? changes_->punches() : none));
  written_deck_whole_ = file.close(err);
  if (!written_deck_whole_ && status == estmod::kExitNormal) status = estmod::kExitFiles;
  return status;
}

Placed DeckRun::put_in_place(estmod::Replacements& files, int& status, std::string& err) const {
  Placed placed{{&c_.listing, listing_whole_ && !refused_}};
  for (const auto& [file, output] : files_.beside) placed.emplace_back(file, output->whole() && !refused_);
  if (allocating_) placed.emplace_back(&c_.allocate, report_whole_ && !refused_);
  if (c_.written_deck.fd >= 0) placed.emplace_back(&c_.written_deck, written_deck_whole_ && !refused_);
  if (c_.uncertainty.fd >= 0) placed.emplace_back(&c_.uncertainty, uncertainty_whole_);
  if (!estmod::put_in_place(files, placed, err) && status == estmod::kExitNormal) status = estmod::kExitFiles;
  return placed;
}

void DeckRun::tell(const Placed& placed) const {
  if (!tell_) return;
  std::vector<std::string> written, failed;
  for (const auto& [file, whole] : placed)
    (whole ? written : failed)
        .push_back(std::string(file == &c_.listing ? "the listing" : file->what) + " " +
                   estmod::shown_name(file->name));
  std::fputs(summary_.text(written, failed).c_str(), stdout);
}

// The program; err gathers the diagnostics, written at the end. An exception
// that leaves it has closed every output on its way out.
// --set and --set-file read and held against the deck's text by a first run
// that keeps nothing; false, with the diagnostic in err, when the deck cannot
// take them. deck_text: the deck as read, for --write-deck.
bool read_changes(Options& options, std::optional<estmod::ChangeSet>& changes, std::optional<std::string>& deck_text,
                  std::string& err) {
  if (!options.set_file.empty()) {
    std::optional<estmod::Changes> more = estmod::read_set_file(options.set_file, err);
    if (!more) return false;
    options.changes.insert(options.changes.end(), more->begin(), more->end());
  }
  if (options.changes.empty() && options.write_deck.empty()) return true;
  std::string why;
  deck_text = options.files.empty() ? std::nullopt : estmod::whole_file(estmod::trim_blanks(options.files[0]), why);
  if (!deck_text) {
    err += "estmod: a change or a written deck needs the deck named on the command line, a file that can be read" +
           (why.empty() ? std::string() : ": " + why) + "\n";
    return false;
  }
  why = estmod::refuse_changes(*deck_text, estmod::trim_blanks(options.files[0]), options.changes);
  if (!why.empty()) {
    err += "estmod: " + why + "\n";
    return false;
  }
  changes.emplace(options.changes, !options.write_deck.empty());
  return true;
}

int run_program(int argc, char** argv, std::string& err, estmod::Replacements& files) {
  estmod::Interruption interruption(files);
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<Options> options = estmod::parse_options(args, err);
  if (!options) return refused(err);
  if (options->help || options->version) return estmod::show_help_or_version(*options);
  if (inputs_may_wait(*options)) interruption.watch();
  // The changes are read against the deck before any file is touched: one
  // the deck cannot take leaves every file as it was.
  std::optional<estmod::ChangeSet> changes;
  std::optional<std::string> deck_text;
  if (!read_changes(*options, changes, deck_text, err)) return refused(err);
  // The survey is read whole before any file is touched: a bad one leaves every file as it was.
  std::unique_ptr<estmod::analysis::Survey> survey;
  std::vector<estmod::InputFile> inputs;
  if (!options->observed.empty() && !read_survey(*options, survey, inputs, err)) return refused(err);
  // So is the cost file: its rows are checked against the deck's load cards after the run.
  std::optional<estmod::analysis::CostTable> costs;
  if (!options->costs.empty() && !read_costs(*options, costs, inputs, err)) return refused(err);
  // So is the uncertainty file, held against runs of the deck.
  std::shared_ptr<estmod::UncertaintyStep> uncertain;
  if (!options->uncertainty.empty() && !(uncertain = estmod::prepare_uncertainty(*options, inputs, err)))
    return refused(err);
  std::optional<Connection> c =
      estmod::connect_files(*options, kOutputKinds, files, err, inputs, [&interruption] { interruption.watch(); });
  if (!c) return refused(err);
  if (run_may_wait(*c)) interruption.watch();

  DeckRun run(*options, *c, interruption, changes ? &*changes : nullptr, deck_text ? &*deck_text : nullptr,
              costs ? &*costs : nullptr);
  int status = run.run(survey.get(), err);
  status = run.write_deck(status, err);
  status = run.allocate(status, err);
  status = run.uncertainty(uncertain.get(), status, err);
  // Each file written whole replaces the one before; one that failed leaves it.
  interruption.take_pending();
  const Placed placed = run.put_in_place(files, status, err);
  std::fputs(err.c_str(), stderr);
  run.tell(placed);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string err;
  estmod::Replacements files;
  try {
    const int status = run_program(argc, argv, err, files);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return status;  // the sanitizers' checks run at the end of a normal exit
#else
    // Every output is closed, and in place or its temporary removed: the
    // program ends without taking apart, one by one, the field lists and
    // tables it built at start-up (about a tenth of a small deck's time).
    files.abandon();
    std::fflush(nullptr);
    std::_Exit(status);
#endif
  } catch (...) {
    const int status = fault(err, files);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return status;
#else
    // Nor the exit handlers of the libraries linked in (the Fortran runtime
    // of the linear-programming library's LAPACK closes its units there),
    // which need memory that may be what ran out.
    std::fflush(nullptr);
    std::_Exit(status);
#endif
  }
}
