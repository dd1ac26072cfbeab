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
#include "estmod/analysis/deck_runs.h"
#include "estmod/analysis/loadcards.h"
#include "estmod/analysis/survey.h"
#include "estmod/cli/connect.h"
#include "estmod/driver/fault.h"
#include "estmod/cards/fdio.h"
#include "estmod/cards/files.h"
#include "estmod/cli/interrupt.h"
#include "estmod/cli/options.h"
#include "estmod/cli/set_file.h"
#include "estmod/cards/changeset.h"
#include "estmod/report/csv.h"
#include "estmod/report/deckmap.h"
#include "estmod/report/outfile.h"
#include "estmod/report/kinds.h"
#include "estmod/report/svg.h"
#include "estmod/report/summary.h"
#include "estmod/cli/replace.h"
#include "estmod/driver/inputs.h"
#include "estmod/driver/run.h"
#include "estmod/cards/diagnostic_text.h"
#include "estmod/cards/stop.h"

namespace {

using estmod::Connection;
using estmod::Options;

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
};

// An output told of the run as it goes, whose finish waits until the
// allocation has been made and given to it.
class DeferredFinish : public estmod::report::Output {
 public:
  explicit DeferredFinish(estmod::report::Output* o) : o_(o) {}
  void network(const estmod::NetworkRecord& r) override { o_->network(r); }
  void run_ended(const estmod::RunRecord& r) override { o_->run_ended(r); }
  void stopped(const estmod::StopRecord& r) override { o_->stopped(r); }
  void observed(const estmod::report::SurveyRecord& r) override { o_->observed(r); }
  bool finish(std::string&) override { return true; }

 private:
  estmod::report::Output* o_;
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
struct HeldWarnings : estmod::report::Output {
  explicit HeldWarnings(estmod::Interruption& i) : interruption(i) {}
  void warned(const std::string& line) override { interruption.warned(line); }
  bool finish(std::string&) override { return true; }
  estmod::Interruption& interruption;
};

// The program; err gathers the diagnostics, written at the end. An exception
// that leaves it has closed every output on its way out.
int run_program(int argc, char** argv, std::string& err, estmod::Replacements& files) {
  estmod::Interruption interruption(files);
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<Options> options = estmod::parse_options(args, err);
  if (!options) {
    std::fputs(err.c_str(), stderr);
    return estmod::kExitFiles;
  }
  if (options->help || options->version) {
    std::fputs((options->help ? estmod::usage_text() : estmod::version_text()).c_str(), stdout);
    return std::fflush(stdout) == 0 ? estmod::kExitNormal : estmod::kExitFiles;
  }
  // Opening a deck or a survey that is no regular file, or asking for a name, may wait.
  if (options->files.size() < 2 || !regular_file(options->files[0]) ||
      (!options->observed.empty() && !regular_file(options->observed)))
    interruption.watch();
  // The changes are read against the deck before any file is touched: one
  // the deck cannot take leaves every file as it was.
  std::optional<estmod::ChangeSet> changes;
  if (!options->set_file.empty()) {
    std::optional<estmod::Changes> more = estmod::read_set_file(options->set_file, err);
    if (!more) {
      std::fputs(err.c_str(), stderr);
      return estmod::kExitFiles;
    }
    options->changes.insert(options->changes.end(), more->begin(), more->end());
  }
  std::optional<std::string> deck_text;
  if (!options->changes.empty() || !options->write_deck.empty()) {
    std::string why;
    const std::optional<std::string> deck =
        options->files.empty() ? std::nullopt : estmod::whole_file(estmod::trim_blanks(options->files[0]), why);
    deck_text = deck;
    if (!deck) {
      err += "estmod: a change or a written deck needs the deck named on the command line, a file that can be read" +
             (why.empty() ? std::string() : ": " + why) + "\n";
      std::fputs(err.c_str(), stderr);
      return estmod::kExitFiles;
    }
    why = estmod::refuse_changes(*deck, estmod::trim_blanks(options->files[0]), options->changes);
    if (!why.empty()) {
      err += "estmod: " + why + "\n";
      std::fputs(err.c_str(), stderr);
      return estmod::kExitFiles;
    }
    changes.emplace(options->changes, !options->write_deck.empty());
  }
  // The survey is read whole before any file is touched: a bad one leaves every file as it was.
  std::unique_ptr<estmod::analysis::Survey> survey;
  std::vector<estmod::InputFile> inputs;
  if (!options->observed.empty()) {
    survey = estmod::analysis::Survey::read(options->observed, err);
    if (!survey) {
      std::fputs(err.c_str(), stderr);
      return estmod::kExitFiles;
    }
    if (survey->regular()) inputs.push_back({"the survey", options->observed, survey->device(), survey->inode()});
  }
  std::optional<Connection> c = estmod::connect_files(*options, kOutputKinds, files, err, inputs);
  if (!c) {
    std::fputs(err.c_str(), stderr);
    return estmod::kExitFiles;
  }

  std::vector<std::unique_ptr<estmod::report::Output>> owned;
  std::vector<std::pair<const estmod::OutputFile*, estmod::report::Output*>> beside;
  estmod::report::CsvOutput* csv = nullptr;
  estmod::report::SvgOutput* svg = nullptr;
  if (c->csv.fd >= 0) {
    auto o = std::make_unique<estmod::report::CsvOutput>(c->csv.fd, c->csv.name);
    csv = o.get();
    owned.push_back(std::move(o));
    beside.emplace_back(&c->csv, csv);
  }
  if (c->svg.fd >= 0) {
    auto o = std::make_unique<estmod::report::SvgOutput>(c->svg.fd, c->svg.name);
    svg = o.get();
    owned.push_back(std::move(o));
    beside.emplace_back(&c->svg, svg);
  }
  if (svg && options->standard) svg->standard(*options->standard);
  // The map is fed by the read trace as well as by the driver.
  estmod::report::DeckMap* map = nullptr;
  if (c->explain.fd >= 0) {
    auto m = std::make_unique<estmod::report::DeckMap>(c->explain.fd, c->explain.name, c->deck_path);
    map = m.get();
    owned.push_back(std::move(m));
    beside.emplace_back(&c->explain, map);
  }
  const bool allocating = c->allocate.fd >= 0;
  // An allocation runs the model again and again; a pipe, a terminal or a
  // device may block a write.
  if (allocating || !never_blocks(c->deck_fd, false) || !never_blocks(c->listing.fd, c->listing.replaces) ||
      !never_blocks(c->csv.fd, c->csv.replaces) || !never_blocks(c->svg.fd, c->svg.replaces) ||
      !never_blocks(c->explain.fd, c->explain.replaces))
    interruption.watch();
  // With an allocation to make, the outputs are finished once it is made.
  std::vector<std::unique_ptr<estmod::report::Output>> deferred;
  std::vector<estmod::report::Output*> outputs;
  for (auto& o : owned) {
    if (allocating) deferred.push_back(std::make_unique<DeferredFinish>(o.get()));
    outputs.push_back(allocating ? deferred.back().get() : o.get());
  }
  HeldWarnings warnings(interruption);
  outputs.push_back(&warnings);
  estmod::analysis::TableCollector own_tables;
  estmod::analysis::LoadCardFinder load_cards;
  estmod::analysis::BothTraces both(map, &load_cards);
  estmod::ReadTrace* trace = map;
  // A run with changes lists its inputs in the CSV file.
  std::vector<estmod::InputField> input_fields;
  estmod::InputsTrace inputs_trace(input_fields);
  estmod::analysis::BothTraces map_and_inputs(map, &inputs_trace);
  if (changes && csv) {
    trace = map ? static_cast<estmod::ReadTrace*>(&map_and_inputs) : &inputs_trace;
    csv->list_inputs(&input_fields);
  }
  if (allocating) {
    outputs.push_back(&own_tables);
    trace = map ? static_cast<estmod::ReadTrace*>(&both) : &load_cards;
  }
  // A person at the terminal is told what the run gave, unless the terminal
  // already shows the listing or the map.
  estmod::report::Summary summary;
  if (options->standard) summary.standard(*options->standard, options->margin);
  const bool tell = !options->quiet && isatty(STDOUT_FILENO) && !isatty(c->listing.fd) && options->explain != "-";
  if (tell) outputs.push_back(&summary);

  int status;
  bool listing_whole;
  {
    estmod::Deck deck(c->deck_fd, c->deck_path);
    estmod::Listing listing(c->listing.fd, c->listing.replaces);
    listing.watch(&interruption);
    std::optional<estmod::analysis::SurveyFit> fit;
    if (survey) fit.emplace(*survey);
    status = estmod::execute(deck, listing, err, outputs, options->quiet, trace, nullptr, fit ? &*fit : nullptr,
                             changes ? &*changes : nullptr);
    listing_whole = listing.close();
    if (!listing_whole) {
      err += estmod::not_written("the listing (unit 6)", c->listing.name, listing.error());
      if (status == estmod::kExitNormal) status = estmod::kExitFiles;
    }
  }
  bool written_deck_whole = false;
  if (c->written_deck.fd >= 0) {
    const std::vector<estmod::Punch> none;
    if (changes && !options->quiet) {
      for (const estmod::Misfit& m : changes->misfits())
        err += "estmod: warning: " + estmod::misfit_text(m) + "\n";
    }
    estmod::report::OutFile file(c->written_deck.fd, "the written deck", c->written_deck.name);
    file.append(estmod::punched_deck(*deck_text, changes ? changes->punches() : none));
    written_deck_whole = file.close(err);
    if (!written_deck_whole && status == estmod::kExitNormal) status = estmod::kExitFiles;
  }
  bool report_whole = false;
  if (allocating) {
    const estmod::analysis::Standard standard{*options->standard, options->margin};
    const estmod::analysis::Allocation a =
        estmod::analysis::allocate_deck(c->deck_path, own_tables, status, load_cards.cards_read(),
                                        load_cards.cards(), standard.target());
    if (csv) csv->append_rows(estmod::analysis::csv_rows(a, load_cards.cards()));
    if (svg && a.impossible.empty())
      svg->after(a.after, a.common == estmod::analysis::Bound::NotReachable ? "DO with no discharger load"
                                                                           : "DO after allocation");
    report_whole = write_report(
        c->allocate, estmod::analysis::report_text(a, load_cards.cards(), standard, file_name(c->deck_path)), err);
    bool written = report_whole;
    for (auto& o : owned) written = o->finish(err) && written;
    if (!written && status == estmod::kExitNormal) status = estmod::kExitFiles;
    if (tell) summary.allocation(estmod::analysis::summary_line(a));
  }
  // Each file written whole replaces the one before; one that failed leaves it.
  std::vector<std::pair<const estmod::OutputFile*, bool>> placed{{&c->listing, listing_whole}};
  for (const auto& [file, output] : beside) placed.emplace_back(file, output->whole());
  if (allocating) placed.emplace_back(&c->allocate, report_whole);
  if (c->written_deck.fd >= 0) placed.emplace_back(&c->written_deck, written_deck_whole);
  interruption.take_pending();
  if (!estmod::put_in_place(files, placed, err) && status == estmod::kExitNormal) status = estmod::kExitFiles;
  std::fputs(err.c_str(), stderr);
  if (tell) {
    std::vector<std::string> written, failed;
    for (const auto& [file, whole] : placed)
      (whole ? written : failed).push_back(std::string(file == &c->listing ? "the listing" : file->what) + " " +
                                           estmod::shown_name(file->name));
    std::fputs(summary.text(written, failed).c_str(), stdout);
  }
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
    return fault(err, files);
  }
}
