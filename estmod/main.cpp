// Entry point: reads the options, connects the deck, the listing and the
// outputs asked for, runs the deck, closes the listing, puts the outputs in
// place, writes the diagnostics and returns the exit status. Whatever
// escapes (memory exhausted, a fault of the program) ends with status 70.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "estmod/connect.h"
#include "estmod/files.h"
#include "estmod/interrupt.h"
#include "estmod/options.h"
#include "estmod/report/csv.h"
#include "estmod/report/deckmap.h"
#include "estmod/report/kinds.h"
#include "estmod/report/svg.h"
#include "estmod/report/summary.h"
#include "estmod/replace.h"
#include "estmod/run.h"
#include "estmod/shown.h"
#include "estmod/stop.h"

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
// The listing, closed on the way out with its complete lines, is put in place.
int fault(const std::string& err, estmod::Replacements& files, const estmod::OutputFile& listing, const char* why) {
  if (listing.replaces) files.commit_one(listing.temporary);
  files.abandon();
  say(err.data(), err.rfind('\n') + 1);  // npos + 1 is 0: no complete line
  say(why, std::strlen(why));
  return estmod::kExitInternal;
}

// The warnings said again if the run is interrupted.
struct HeldWarnings : estmod::report::Output {
  explicit HeldWarnings(estmod::Interruption& i) : interruption(i) {}
  void warned(const std::string& line) override { interruption.warned(line); }
  bool finish(std::string&) override { return true; }
  estmod::Interruption& interruption;
};

// The program; err gathers the diagnostics, written at the end. An exception
// that leaves it has closed the listing on its way out, so the listing keeps
// its complete lines; listing_file is then its file.
int run_program(int argc, char** argv, std::string& err, estmod::Replacements& files,
                estmod::OutputFile& listing_file) {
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
  std::optional<Connection> c = estmod::connect_files(*options, kOutputKinds, files, err);
  if (!c) {
    std::fputs(err.c_str(), stderr);
    return estmod::kExitFiles;
  }
  listing_file = c->listing;

  std::vector<std::unique_ptr<estmod::report::Output>> owned;
  std::vector<std::pair<const estmod::OutputFile*, estmod::report::Output*>> beside;
  if (c->csv.fd >= 0) owned.push_back(std::make_unique<estmod::report::CsvOutput>(c->csv.fd, c->csv.name));
  if (c->csv.fd >= 0) beside.emplace_back(&c->csv, owned.back().get());
  if (c->svg.fd >= 0) owned.push_back(std::make_unique<estmod::report::SvgOutput>(c->svg.fd, c->svg.name));
  if (c->svg.fd >= 0) beside.emplace_back(&c->svg, owned.back().get());
  // The map is fed by the read trace as well as by the driver.
  estmod::report::DeckMap* map = nullptr;
  if (c->explain.fd >= 0) {
    auto m = std::make_unique<estmod::report::DeckMap>(c->explain.fd, c->explain.name, c->deck_path);
    map = m.get();
    owned.push_back(std::move(m));
    beside.emplace_back(&c->explain, map);
  }
  std::vector<estmod::report::Output*> outputs;
  for (auto& o : owned) outputs.push_back(o.get());
  HeldWarnings held(interruption);
  outputs.push_back(&held);
  // A person at the terminal is told what the run gave, unless the terminal
  // already shows the listing or the map.
  estmod::report::Summary summary;
  const bool tell = !options->quiet && isatty(STDOUT_FILENO) && !isatty(c->listing.fd) && options->explain != "-";
  if (tell) outputs.push_back(&summary);

  int status;
  bool listing_whole;
  {
    estmod::Deck deck(c->deck_fd, c->deck_path);
    estmod::Listing listing(c->listing.fd);
    status = estmod::execute(deck, listing, err, outputs, options->quiet, map);
    listing_whole = listing.close();
    if (!listing_whole) {
      err += "estmod: the listing (unit 6) \"" + estmod::shown_name(c->listing.name) +
             "\" could not be written: " + std::strerror(listing.error()) + "\n";
      if (status == estmod::kExitNormal) status = estmod::kExitFiles;
    }
  }
  // Each file written whole replaces the one before; one that failed leaves it.
  std::vector<std::pair<const estmod::OutputFile*, bool>> placed{{&c->listing, listing_whole}};
  for (const auto& [file, output] : beside) placed.emplace_back(file, output->whole());
  if (!estmod::put_in_place(files, placed, err) && status == estmod::kExitNormal) status = estmod::kExitFiles;
  listing_file = {};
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
  estmod::OutputFile listing_file;
  try {
    return run_program(argc, argv, err, files, listing_file);
  } catch (const std::bad_alloc&) {
    return fault(err, files, listing_file, "estmod: internal error: out of memory\n");
  } catch (...) {
    return fault(err, files, listing_file, "estmod: internal error: an unexpected exception ended the program\n");
  }
}
