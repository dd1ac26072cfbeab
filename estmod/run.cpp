// The main sequence: DATA, the revision sets, FLOW, SETUP, then one run per
// run card until a card ends the program. Catches every stop, writes its
// diagnostic, hands the records of the run to the outputs and returns the
// exit status.
#include "estmod/run.h"

#include <exception>
#include <new>
#include <optional>

#include "estmod/analysis/survey.h"
#include "estmod/fieldlist.h"
#include "estmod/notes.h"
#include "estmod/readtrace.h"
#include "estmod/routines.h"
#include "estmod/state.h"
#include "estmod/stop.h"
#include "estmod/warnings.h"

namespace estmod {
namespace {

// Cards after the end card are counted up to this much more of the deck.
constexpr size_t kRestLookahead = 64 * 1024;

// Where the warnings go: the error stream, unless they are not wanted. A deck
// of a million runs may warn at every run; past kShown lines the rest are only
// counted, so the diagnostics stay bounded whatever the deck.
struct Warnings {
  static constexpr long kShown = 100;
  std::string& err;
  bool quiet;
  long given = 0;
  void operator()(const std::string& line) {
    if (quiet || line.empty()) return;
    if (++given <= kShown) err += line;
  }
  void close() const {
    if (given > kShown)
      err += "estmod: warning: " + std::to_string(given - kShown) + " more warnings were not shown\n";
  }
};

constexpr Label kNrev{"NREV", "revision count", "",
                     "2: a set of flows follows; 1 or more: a set of dispersions; 0, negative or blank: no more sets"};
constexpr Label kKrun{"KRUN", "constituent of the run", "", "negative chlorides, 0 or blank BOD, positive DO deficit"};
constexpr Label kIend{"IEND", "end of the deck", "", "1 or more ends the program; 0, negative or blank makes a run"};

// The network's record: its title as punched (TITLE holds columns 1-40 of the
// system card) and its number of sections.
// whole false: only the system card was read, so the title is all there is.
report::NetworkRecord network_record(bool whole) {
  report::NetworkRecord n;
  for (int I = 1; I <= 10; ++I) n.title.append(TITLE(I).c.data(), TITLE(I).c.size());
  n.sections = whole ? NSEC : 0;
  n.whole = whole;
  return n;
}

using Outputs = std::vector<report::Output*>;

// What the outputs and the survey are told as the deck goes on.
struct Told {
  bool network = false;  // the whole network
  analysis::Holding* holding = nullptr;  // the runs kept for a survey; null without one
};

// The run as the deck map names it: as the warnings do, but the runs of the
// nitrogenous pair by their own names.
const char* run_kind() {
  if (KRUN >= 0 && in_nitrogenous_pair()) return KRUN == 0 ? "nitrogenous BOD" : "nitrogenous deficit";
  return warning::constituent();
}

// The sections of the network that a load card of the run named.
std::vector<int> loaded_sections() {
  std::vector<int> s;
  for (int I = 1; I <= NSEC && I <= static_cast<int>(notes.loaded.section.size()); ++I)
    if (notes.loaded.section[static_cast<size_t>(I) - 1]) s.push_back(I);
  return s;
}

// The cards after the last one read, counted within the look-ahead; a deck
// map is told of each of them as never read.
Deck::Rest rest_of_deck(Deck& d) {
  struct ToTrace : Deck::RestSink {
    ReadTrace* trace;
    explicit ToTrace(ReadTrace* t) : trace(t) {}
    void card(int number, std::string_view text) override { trace->unread(number, text); }
  } sink(read_trace());
  const Deck::Rest rest = d.count_rest(kRestLookahead, sink.trace != nullptr ? &sink : nullptr);
  if (sink.trace != nullptr) sink.trace->unread_end(rest.complete);
  return rest;
}

// The revision count card that ends set `set`, or the first one.
void read_count(int set) {
  static const FieldList kCount("(I2)");
  set_read_context({});
  read(kCount, {set == 0 ? "the revision count card" : "the revision count card after set {1}", set},
       into(NREV, kNrev));
}

void main_sequence(const char*& active, int& runs_ended, const Outputs& outputs, Warnings& warn, Told& told) {
  static const FieldList kRunCard("(3I2)");
  IMAT = 0;
  active = "DATA";
  set_read_context({"DATA"});
  DATA();
  told.network = true;
  if (!outputs.empty()) {
    const report::NetworkRecord network = network_record(true);
    for (report::Output* o : outputs) o->network(network);
  }
  active = "the run driver (revision count card)";
  read_count(0);
  bool flows_revised = false;
  for (int set = 1; NREV >= 1; ++set) {
    flows_revised = flows_revised || NREV == 2;
    active = "REVI";
    set_read_context({"REVI", "set", set, NREV == 2 ? "flows" : "dispersions"});
    REVI();
    active = "the run driver (revision count card)";
    read_count(set);
  }
  active = "FLOW";
  FLOW();
  warn(warning::unbalanced_flows(notes.flows, flows_revised));
  active = "SETUP";
  SETUP();
  IPASS = 1;
  // Only the first run out of the sequence is warned about: the runs after it follow from it.
  bool in_sequence = true;
  for (int run = 1;; ++run) {
    active = "the run driver (run card)";
    set_read_context({});
    int32_t IEND = 0;
    read(kRunCard, {run == 1 ? "run card 1, the first of the deck" : "run card {1}, the run card after run {2}", run,
                    run - 1},
         into(KRUN, kKrun), into(IEND, kIend));
    if (IEND >= 1) {
      warn(warning::cards_unread(deck().cards_read(), IEND, rest_of_deck(deck())));
      return;
    }
    if (in_sequence) {
      const std::string line = warning::out_of_sequence(run, deck().cards_read());
      in_sequence = line.empty();
      warn(line);
    }
    notes.boundaries = {};
    notes.loads = {};
    notes.loaded = {};
    active = "BCC";
    set_read_context({"BCC", "run", run, run_kind()});
    BCC();
    warn(warning::boundaries_beyond(run, notes.boundaries));
    active = "RATE";
    set_read_context({"RATE", "run", run, run_kind()});
    RATE();
    warn(warning::loads_beyond(run, notes.loads));
    active = "WRITE";
    if (IPRNT >= 1) WRITE();
    active = "MATN";
    NOPIV = 0;
    MATN();
    active = "WRITE";
    if (IPRNT >= 1) WRITE();
    active = "STORE";
    STORE();
    runs_ended = run;
    if (!outputs.empty() || told.holding != nullptr) {
      report::RunRecord record = stored_run();
      record.results.run = run;
      record.results.loaded = loaded_sections();
      if (record.table) record.table->run = run;
      for (report::Output* o : outputs) o->run_ended(record);
      if (told.holding != nullptr) told.holding->keep(record);
    }
    warn(warning::meaningless(run));
  }
}

}  // namespace

int execute(Deck& d, Listing& l, std::string& err, const Outputs& outputs, bool quiet,
            const analysis::Survey* survey) {
  reset_state();
  notes = Notes{};
  IN = 5;
  IOUT = 6;
  BoundUnits bound(&d, &l);
  const char* active = "the run driver";
  int runs_ended = 0;
  int status = kExitNormal;
  std::optional<report::StopRecord> stopped;
  Warnings warnings{err, quiet};
  analysis::Holding holding;
  Told told;
  if (survey != nullptr) told.holding = &holding;
  try {
    main_sequence(active, runs_ended, outputs, warnings, told);
  } catch (const Stop& stop) {
    status = stop.status;
    const std::string where =
        stop.detail.empty() ? "the deck was read up to card " + std::to_string(d.cards_read()) : stop.detail;
    if (stop.status == kExitNetwork) {
      // Explained in the listing; the error stream says where.
      err += "estmod: " + stop.message + ": " + where + "; the listing says why\n";
    } else if (!stop.message.empty()) {
      err += "estmod: severe (" + std::to_string(stop.status) + "): " + stop.message + "\n";
      err += "estmod: " + where + "\n";
      err += "estmod: active routine: " + std::string(active) + "\n";
    }
    stopped = report::StopRecord{stop.status, stop.message, where, d.cards_read(), runs_ended};
  } catch (const std::bad_alloc&) {
    // Memory ran out: the program's entry point ends it without building a message here.
    throw;
  } catch (const std::exception& e) {
    err += std::string("estmod: internal error: ") + e.what() + "\n";
    status = kExitInternal;
    stopped = report::StopRecord{status, std::string("internal error: ") + e.what(),
                                 "the deck was read up to card " + std::to_string(d.cards_read()),
                                 d.cards_read(), runs_ended};
  }
  // A deck map lists the cards after a stop as never read.
  if (stopped && read_trace() != nullptr) rest_of_deck(d);
  // A deck that stopped inside DATA after its system card still has its title.
  if (stopped && !told.network && notes.system_card) {
    const report::NetworkRecord network = network_record(false);
    for (report::Output* o : outputs) o->network(network);
  }
  if (survey != nullptr) {
    const int sections = told.network ? NSEC : 0;
    warnings(survey->beyond_warning(sections));
    warnings(holding.never_computed(*survey));
    const report::SurveyRecord held = holding.hold(*survey, sections);
    for (report::Output* o : outputs) o->observed(held);
  }
  warnings.close();
  for (report::Output* o : outputs) {
    if (stopped) o->stopped(*stopped);
    if (!o->finish(err) && status == kExitNormal) status = kExitFiles;
  }
  return status;
}

}  // namespace estmod
