// The main sequence: DATA, the revision sets, FLOW, SETUP, then one run per
// run card until a card ends the program. Catches every stop, writes its
// diagnostic, hands the records of the run to the outputs and returns the
// exit status.
#include "estmod/driver/run.h"

#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string_view>

#include "estmod/checks/deckcheck.h"
#include "estmod/cards/fieldlist.h"
#include "estmod/model/program.h"
#include "estmod/model/sequence.h"
#include "estmod/cards/stop.h"
#include "estmod/checks/warnings.h"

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
  bool any = false;  // a warning was made, shown or not
  // Takes one or more whole lines; each line shown is told to the outputs.
  void operator()(const std::string& lines) {
    if (!lines.empty()) any = true;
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

constexpr const FieldList& kCount = field_list<"(I2)">;
constexpr const FieldList& kRunCard = field_list<"(3I2)">;

// The routine at work, for the diagnostic of a stop; the driver's own reads
// say which card they are at.
struct Active {
  enum class Card : uint8_t { None, RevisionCount, Run };
  Routine routine = Routine::Driver;
  Card card = Card::None;
};

std::string active_name(const Active& a) {
  const std::string name = routine_name(a.routine);
  switch (a.card) {
    case Active::Card::RevisionCount:
      return name + " (revision count card)";
    case Active::Card::Run:
      return name + " (run card)";
    case Active::Card::None:
      break;
  }
  return name;
}

// The network's record: its title as punched (TITLE holds columns 1-40 of the
// system card) and its number of sections.
// whole false: only the system card was read, so the title is all there is.
NetworkRecord network_record(const Program& p, bool whole) {
  NetworkRecord n;
  for (int I = 1; I <= 10; ++I) n.title.append(p.TITLE(I).c.data(), p.TITLE(I).c.size());
  n.sections = whole ? p.NSEC : 0;
  n.whole = whole;
  return n;
}

using Outputs = std::vector<report::Output*>;

// What the run has told the outputs so far, and the survey it tells of each
// run that ends.
struct Progress {
  bool network_told = false;                   // the outputs have the whole network
  report::SurveyComparison* survey = nullptr;  // null without one
};

// Who reads the cards of run `run`: a BOD or deficit run of the nitrogenous
// pair goes by the outputs' name of it in the deck map.
ReadContext run_context(const Program& p, Routine routine, int run) {
  ReadContext c{routine, run, constituent_of(p.KRUN)};
  c.nitrogenous = p.KRUN >= 0 && sequence::in_nitrogenous_pair(p.IPASS);
  return c;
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
       into(p.NREV, Field::NREV));
}

// check watches every read of p beside the map (map, null for none).
void main_sequence(Program& p, Active& active, int& runs_ended, const Outputs& outputs, Warnings& warn,
                   DeckCheck& check, ReadTrace* map, Progress& progress) {
  p.IMAT = 0;
  active = {Routine::DATA};
  p.set_read_context({Routine::DATA});
  p.DATA();
  if (p.deck().byte_order_mark()) warn(warning::byte_order_mark());
  warn(check.take());
  check.check_interfaces(p);
  warn(check.take());
  progress.network_told = true;
  if (!outputs.empty()) {
    const NetworkRecord network = network_record(p, true);
    for (report::Output* o : outputs) o->network(network);
  }
  active = {Routine::Driver, Active::Card::RevisionCount};
  read_count(p, 0);
  bool flows_revised = false;
  for (int set = 1; p.NREV >= 1; ++set) {
    flows_revised = flows_revised || p.NREV == 2;
    active = {Routine::REVI};
    ReadContext revision{Routine::REVI, set};
    revision.flows = p.NREV == 2;
    p.set_read_context(revision);
    p.REVI();
    warn(check.take());
    active = {Routine::Driver, Active::Card::RevisionCount};
    read_count(p, set);
  }
  active = {Routine::FLOW};
  p.FLOW();
  warn(warning::unbalanced_flows(p.notes.flows, flows_revised));
  active = {Routine::SETUP};
  p.SETUP();
  p.IPASS = 1;
  // Only the first run out of the sequence is warned about: the runs after it follow from it.
  bool in_sequence = true;
  for (int run = 1;; ++run) {
    active = {Routine::Driver, Active::Card::Run};
    p.set_read_context({});
    int32_t IEND = 0;
    p.read(kRunCard, {run == 1 ? "run card 1, the first of the deck" : "run card {1}, the run card after run {2}", run,
                      run - 1},
           into(p.KRUN, Field::KRUN), into(IEND, Field::IEND));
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
    active = {Routine::BCC};
    p.set_read_context(run_context(p, Routine::BCC, run));
    p.BCC();
    warn(check.take());
    warn(warning::boundaries_beyond(p, run, p.notes.boundaries));
    active = {Routine::RATE};
    p.set_read_context(run_context(p, Routine::RATE, run));
    p.RATE();
    warn(check.take());
    warn(warning::loads_beyond(p, run, p.notes.loads));
    active = {Routine::WRITE};
    if (p.IPRNT >= 1) p.WRITE();
    active = {Routine::MATN};
    p.NOPIV = 0;
    p.MATN();
    active = {Routine::WRITE};
    if (p.IPRNT >= 1) p.WRITE();
    active = {Routine::STORE};
    p.STORE();
    runs_ended = run;
    // STORE hands its record to the driver, which numbers it.
    RunRecord record = p.take_stored_run();
    const std::string meaningless = warning::meaningless(p, run);
    if (!outputs.empty() || progress.survey != nullptr) {
      record.results.run = run;
      record.results.loaded = loaded_sections(p);
      if (record.table) record.table->run = run;
      record.meaningless = !meaningless.empty();
      record.after_warning = warn.any;
      for (report::Output* o : outputs) o->run_ended(record);
      if (progress.survey != nullptr) progress.survey->run_ended(record);
    }
    warn(meaningless);
    warn(warning::unphysical(p, run, check.run()));
    if (record.table && meaningless.empty()) warn(warning::oxygen_below_zero(run, p.KRUN, *record.table));
  }
}

}  // namespace

int execute(Deck& d, Listing& l, std::string& err, const Outputs& outputs, bool quiet, ReadTrace* trace,
            const LoadChanges* loads, report::SurveyComparison* survey, FieldHook* hook) {
  // The model state: about 130 KB of tables, whose size does not depend on the deck.
  Program p;
  p.connect(d, l);
  // The checks on the cards watch every read and hand each one on to the map.
  DeckCheck check(trace);
  p.attach_trace(&check);
  p.change_loads(loads);
  p.attach_hook(hook);
  Active active;
  int runs_ended = 0;
  int status = kExitNormal;
  std::optional<StopRecord> stopped;
  Warnings warnings{err, quiet, outputs};
  Progress progress;
  progress.survey = survey;
  try {
    main_sequence(p, active, runs_ended, outputs, warnings, check, trace, progress);
  } catch (const Stop& stop) {
    status = stop.status;
    const bool in_data = active.routine == Routine::DATA;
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
      err += "estmod: active routine: " + active_name(active) + "\n";
      if (in_data) err += warning::network_read_as(p, d.cards_read());
    }
    if (d.cr_line_ends()) err += warning::cr_line_ends();
    stopped = StopRecord{stop.status, stop.message, where, d.cards_read(), runs_ended,
                                 stop.explained_by_listing()};
  } catch (const std::bad_alloc&) {
    // Memory ran out: the caller ends the program without building a message here.
    throw;
  } catch (const std::exception& e) {
    err += std::string("estmod: internal error: ") + e.what() + "\n";
    status = kExitInternal;
    stopped = StopRecord{status, std::string("internal error: ") + e.what(),
                                 "the deck was read up to card " + std::to_string(d.cards_read()),
                                 d.cards_read(), runs_ended, false};
  }
  // A deck map lists the cards after a stop as never read.
  if (stopped && trace != nullptr) rest_of_deck(d, trace);
  // A deck that stopped inside DATA after its system card still has its title.
  if (stopped && !progress.network_told && p.notes.system_card) {
    const NetworkRecord network = network_record(p, false);
    for (report::Output* o : outputs) o->network(network);
  }
  if (survey != nullptr) {
    const int sections = progress.network_told ? p.NSEC : 0;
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
