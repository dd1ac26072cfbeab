// Entry point: reads the options, connects the deck, the listing and the
// outputs asked for, runs the deck, closes the listing, writes the
// diagnostics and returns the exit status. Whatever
// escapes (memory exhausted, a fault of the program) ends with status 70.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "estmod/analysis/survey.h"
#include "estmod/connect.h"
#include "estmod/files.h"
#include "estmod/options.h"
#include "estmod/report/csv.h"
#include "estmod/report/deckmap.h"
#include "estmod/report/kinds.h"
#include "estmod/report/svg.h"
#include "estmod/report/summary.h"
#include "estmod/run.h"
#include "estmod/stop.h"

namespace {

using estmod::Connection;
using estmod::Options;

// Every file a run writes, in the order they are opened and checked.
const estmod::OutputKind kOutputKinds[] = {
    {nullptr, &Connection::listing, "the listing (unit 6)", "a listing", estmod::report::is_listing_head},
    {&Options::csv, &Connection::csv, "the CSV file", "a CSV file of results", estmod::report::is_csv_head,
     estmod::report::kCsvStart},
    {&Options::svg, &Connection::svg, "the SVG file", "an SVG picture", estmod::report::is_svg_head},
    {&Options::explain, &Connection::explain, "the deck map", "a deck map", estmod::report::is_map_head},
};

// Written without allocating: memory may be what ran out.
void say(const char* text, size_t n) {
  for (size_t done = 0; done < n;) {
    const ssize_t k = ::write(STDERR_FILENO, text + done, n - done);
    if (k <= 0) return;
    done += static_cast<size_t>(k);
  }
}

// The complete lines of the diagnostics so far (a line being built when the
// exception came is left out), then the line that says why the program ended.
int fault(const std::string& err, const char* why) {
  say(err.data(), err.rfind('\n') + 1);  // npos + 1 is 0: no complete line
  say(why, std::strlen(why));
  return estmod::kExitInternal;
}

// The program; err gathers the diagnostics, written at the end.
int run_program(int argc, char** argv, std::string& err) {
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
  std::optional<Connection> c = estmod::connect_files(*options, kOutputKinds, err, inputs);
  if (!c) {
    std::fputs(err.c_str(), stderr);
    return estmod::kExitFiles;
  }

  std::vector<std::unique_ptr<estmod::report::Output>> owned;
  if (c->csv.fd >= 0) owned.push_back(std::make_unique<estmod::report::CsvOutput>(c->csv.fd, c->csv.name));
  if (c->svg.fd >= 0) owned.push_back(std::make_unique<estmod::report::SvgOutput>(c->svg.fd, c->svg.name));
  // The map is fed by the read trace as well as by the driver.
  estmod::report::DeckMap* map = nullptr;
  if (c->explain.fd >= 0) {
    auto m = std::make_unique<estmod::report::DeckMap>(c->explain.fd, c->explain.name, c->deck_path);
    map = m.get();
    owned.push_back(std::move(m));
  }
  std::vector<estmod::report::Output*> outputs;
  for (auto& o : owned) outputs.push_back(o.get());
  // A person at the terminal is told what the run gave, unless the terminal
  // already shows the listing or the map.
  estmod::report::Summary summary;
  const bool tell = !options->quiet && isatty(STDOUT_FILENO) && !isatty(c->listing.fd) && options->explain != "-";
  if (tell) outputs.push_back(&summary);

  int status;
  {
    estmod::Deck deck(c->deck_fd, c->deck_path);
    estmod::Listing listing(c->listing.fd);
    status = estmod::execute(deck, listing, err, outputs, options->quiet, map, survey.get());
    if (!listing.close()) {
      err += "estmod: the listing (unit 6) \"" + c->listing.name +
             "\" could not be written: " + std::strerror(listing.error()) + "\n";
      if (status == estmod::kExitNormal) status = estmod::kExitFiles;
    }
  }
  std::fputs(err.c_str(), stderr);
  if (tell) {
    std::vector<std::string> files{"the listing " + c->listing.name};
    if (c->csv.fd >= 0) files.push_back("the CSV file " + c->csv.name);
    if (c->svg.fd >= 0) files.push_back("the SVG file " + c->svg.name);
    if (c->explain.fd >= 0) files.push_back("the deck map " + c->explain.name);
    std::fputs(summary.text(files).c_str(), stdout);
  }
  return status;
}

}  // namespace

// An exception that leaves the program has closed the listing on its way out,
// so the listing keeps its complete lines.
int main(int argc, char** argv) {
  std::string err;
  try {
    return run_program(argc, argv, err);
  } catch (const std::bad_alloc&) {
    return fault(err, "estmod: internal error: out of memory\n");
  } catch (...) {
    return fault(err, "estmod: internal error: an unexpected exception ended the program\n");
  }
}
