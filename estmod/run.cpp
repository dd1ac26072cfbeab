// The main sequence: DATA, the revision sets, FLOW, SETUP, then one run per
// run card until a card ends the program. Catches every stop, writes its
// diagnostic, hands the records of the run to the outputs and returns the
// exit status.
#include "estmod/run.h"

#include <exception>
#include <new>
#include <optional>
#include <string_view>

#include "estmod/deckcheck.h"
#include "estmod/fieldlist.h"
#include "estmod/program.h"
#include "estmod/sequence.h"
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
  const std::vector<report::Output*>& outputs;  // told of each line shown
  long given = 0;
  // Takes one or more whole lines; each line shown is told to the outputs.
  void operator()(const std::string& lines) {
    if (quiet) return;
    for (size_t at = 0; at < lines.size();) {
      const size_t end = lines.find('\n', at);
      const size_t next = end == std::string::npos ? lines.size() : end + 1;
      if (++given <= kShown) {
        const std::string line = lines.substr(at, next - at);
        err += line;
        for (report::Output* o : outputs) o->warned(line);
      }
      at = next;
    }
  }
  void close() const {
    if (given > kShown)
      err += "estmod: warning: " + std::to_string(given - kShown) + " more warnings were not shown\n";
  }
};

constexpr Label kNrev{"NREV", "revision count", "",
                     "2: a set of flows follows; 1 or more: a set of dispersions; 0, negative or blank: no more sets"};
constexpr Label kKrun{"KRUN", "constituent of the run", "", "negative chlorides, 0 or blank BOD, positive DO deficit"};
const FieldList kCount("(I2)");
const FieldList kRunCard("(3I2)");

constexpr Label kIend{"IEND", "end of the deck", "", "1 or more ends the program; 0, negative or blank makes a run"};

// The network's record: its title as punched (TITLE holds columns 1-40 of the
// system card) and its number of sections.
// whole false: only the system card was read, so the title is all there is.
report::NetworkRecord network_record(const Program& p, bool whole) {
  report::NetworkRecord n;
  for (int I = 1; I <= 10; ++I) n.title.append(p.TITLE(I).c.data(), p.TITLE(I).c.size());
  n.sections = whole ? p.NSEC : 0;
  n.whole = whole;
  return n;
}

using Outputs = std::vector<report::Output*>;

// What the outputs and the survey are told as the deck goes on.
struct Told {
  bool network = false;                  // the whole network
  report::SurveyHold* survey = nullptr;  // null without one
};

// The deck map's own name of a run of the nitrogenous pair, as the outputs
// name it; null for the others, which it names as the warnings do.
const char* map_kind(const Program& p) {
  if (p.KRUN < 0 || !sequence::in_nitrogenous_pair(p.IPASS)) return nullptr;
  return report::quantity_name(report::constituent_of(p.KRUN), true).data();  // a literal: ends in NUL
}

// The sections of the network that a load card of the run named.
std::vector<int> loaded_sections(const Program& p) {
  std::vector<int> s;
  for (int I = 1; I <= p.NSEC && I <= static_cast<int>(p.notes.loaded.section.size()); ++I)
    if (p.notes.loaded.section[static_cast<size_t>(I) - 1]) s.push_back(I);
  return s;
}

// The cards after the last one read, counted within the look-ahead; a deck
// map is told of each of them as never read.
Deck::Rest rest_of_deck(Deck& d, ReadTrace* trace) {
  struct ToTrace : Deck::RestSink {
    ReadTrace* trace;
    explicit ToTrace(ReadTrace* t) : trace(t) {}
    void card(int number, std::string_view text) override { trace->unread(number, text); }
  } sink(trace);
  const Deck::Rest rest = d.count_rest(kRestLookahead, sink.trace != nullptr ? &sink : nullptr);
  if (sink.trace != nullptr) sink.trace->unread_end(rest.complete, rest.pending);
  return rest;
}

// The revision count card that ends set `set`, or the first one.
void read_count(Program& p, int set) {
  p.set_read_context({});
  p.read(kCount, {set == 0 ? "the revision count card" : "the revision count card after set {1}", set},
       into(p.NREV, kNrev));
}

// check watches every read of p beside the map (map, null for none).
void main_sequence(Program& p, const char*& active, int& runs_ended, const Outputs& outputs, Warnings& warn,
                   DeckCheck& check, ReadTrace* map, Told& told) {
  p.IMAT = 0;
  active = "DATA";
  p.set_read_context({"DATA"});
  p.DATA();
  if (p.deck().byte_order_mark()) warn(warning::byte_order_mark());
  warn(check.take());
  check.check_interfaces(p);
  warn(check.take());
  told.network = true;
  if (!outputs.empty()) {
    const report::NetworkRecord network = network_record(p, true);
    for (report::Output* o : outputs) o->network(network);
  }
  active = "the run driver (revision count card)";
  read_count(p, 0);
  bool flows_revised = false;
  for (int set = 1; p.NREV >= 1; ++set) {
    flows_revised = flows_revised || p.NREV == 2;
    active = "REVI";
    p.set_read_context({"REVI", "set", set, p.NREV == 2 ? "flows" : "dispersions"});
    p.REVI();
    warn(check.take());
    active = "the run driver (revision count card)";
    read_count(p, set);
  }
  active = "FLOW";
  p.FLOW();
  warn(warning::unbalanced_flows(p.notes.flows, flows_revised));
  active = "SETUP";
  p.SETUP();
  p.IPASS = 1;
  // Only the first run out of the sequence is warned about: the runs after it follow from it.
  bool in_sequence = true;
  for (int run = 1;; ++run) {
    active = "the run driver (run card)";
    p.set_read_context({});
    int32_t IEND = 0;
    p.read(kRunCard, {run == 1 ? "run card 1, the first of the deck" : "run card {1}, the run card after run {2}", run,
                      run - 1},
           into(p.KRUN, kKrun), into(IEND, kIend));
    warn(check.take());
    if (IEND >= 1) {
      check.finish(false);
      warn(check.take());
      warn(warning::cards_unread(p.deck().cards_read(), IEND, rest_of_deck(p.deck(), map)));
      return;
    }
    if (in_sequence) {
      const std::string line = warning::out_of_sequence(p, run, p.deck().cards_read());
      in_sequence = line.empty();
      warn(line);
    }
    p.notes.boundaries = {};
    p.notes.loads = {};
    p.notes.loaded = {};
    check.start_run();
    const char* constituent = warning::constituent(p.KRUN);
    const char* pair = map_kind(p);
    active = "BCC";
    p.set_read_context({"BCC", "run", run, constituent, pair});
    p.BCC();
    warn(check.take());
    warn(warning::boundaries_beyond(p, run, p.notes.boundaries));
    active = "RATE";
    p.set_read_context({"RATE", "run", run, constituent, pair});
    p.RATE();
    warn(check.take());
    warn(warning::loads_beyond(p, run, p.notes.loads));
    active = "WRITE";
    if (p.IPRNT >= 1) p.WRITE();
    active = "MATN";
    p.NOPIV = 0;
    p.MATN();
    active = "WRITE";
    if (p.IPRNT >= 1) p.WRITE();
    active = "STORE";
    p.STORE();
    runs_ended = run;
    // STORE hands its record to the driver, which numbers it.
    report::RunRecord record = p.take_stored_run();
    const std::string meaningless = warning::meaningless(p, run);
    if (!outputs.empty() || told.survey != nullptr) {
      record.results.run = run;
      record.results.loaded = loaded_sections(p);
      for (const DeckCheck::LoadWords& words : check.run().words)
        record.results.load_names.push_back({words.section, words.text});
      if (record.table) record.table->run = run;
      record.meaningless = !meaningless.empty();
      for (report::Output* o : outputs) o->run_ended(record);
      if (told.survey != nullptr) told.survey->run_ended(record);
    }
    warn(meaningless);
    warn(warning::unphysical(p, run, check.run()));
  }
}

}  // namespace

int execute(Deck& d, Listing& l, std::string& err, const Outputs& outputs, bool quiet, ReadTrace* trace,
            const LoadChanges* loads, report::SurveyHold* survey) {
  // The model state: about 130 KB of tables, whose size does not depend on the deck.
  Program p;
  p.connect(d, l);
  // The checks on the cards watch every read and hand each one on to the map.
  DeckCheck check(trace);
  p.attach_trace(&check);
  p.change_loads(loads);
  const char* active = "the run driver";
  int runs_ended = 0;
  int status = kExitNormal;
  std::optional<report::StopRecord> stopped;
  Warnings warnings{err, quiet, outputs};
  Told told;
  told.survey = survey;
  try {
    main_sequence(p, active, runs_ended, outputs, warnings, check, trace, told);
  } catch (const Stop& stop) {
    status = stop.status;
    const bool in_data = std::string_view(active) == "DATA";
    // A stop in DATA comes before the warnings that follow it; the mark is
    // said before anything else.
    if (in_data && d.byte_order_mark()) warnings(warning::byte_order_mark());
    check.finish(true);
    warnings(check.take());
    const std::string where =
        stop.detail.empty() ? "the deck was read up to card " + std::to_string(d.cards_read()) : stop.detail;
    if (stop.explained_by_listing()) {
      // Explained in the listing; the error stream says where.
      err += "estmod: " + stop.message + ": " + where + "; the listing says why\n";
    } else {
      err += "estmod: severe (" + std::to_string(stop.status) + "): " + stop.message + "\n";
      err += "estmod: " + where + "\n";
      err += "estmod: active routine: " + std::string(active) + "\n";
      if (in_data) err += warning::network_read_as(p, d.cards_read());
    }
    if (d.cr_line_ends()) err += warning::cr_line_ends();
    stopped = report::StopRecord{stop.status, stop.message, where, d.cards_read(), runs_ended,
                                 stop.explained_by_listing()};
  } catch (const std::bad_alloc&) {
    // Memory ran out: the caller ends the program without building a message here.
    throw;
  } catch (const std::exception& e) {
    err += std::string("estmod: internal error: ") + e.what() + "\n";
    status = kExitInternal;
    stopped = report::StopRecord{status, std::string("internal error: ") + e.what(),
                                 "the deck was read up to card " + std::to_string(d.cards_read()),
                                 d.cards_read(), runs_ended, false};
  }
  // A deck map lists the cards after a stop as never read.
  if (stopped && trace != nullptr) rest_of_deck(d, trace);
  // A deck that stopped inside DATA after its system card still has its title.
  if (stopped && !told.network && p.notes.system_card) {
    const report::NetworkRecord network = network_record(p, false);
    for (report::Output* o : outputs) o->network(network);
  }
  if (survey != nullptr) {
    const int sections = told.network ? p.NSEC : 0;
    warnings(survey->warnings(sections));
    const report::SurveyRecord held = survey->record(sections);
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
