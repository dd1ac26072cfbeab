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

#include "estmod/cards/diagnostic_text.h"
#include "estmod/cards/fieldlist.h"
#include "estmod/cards/stop.h"
#include "estmod/checks/deckcheck.h"
#include "estmod/checks/warnings.h"
#include "estmod/model/program.h"
#include "estmod/model/sequence.h"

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
    if (given > kShown) err += warning_line(std::to_string(given - kShown) + " more warnings were not shown");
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

// One execution of the sequence on one program: what the outputs have been
// told, the routine at work and the runs that ended, from DATA to the end
// card or a stop, then the outputs told of the rest and finished.
class Driver {
 public:
  Driver(Program& p, std::string& err, const ExecuteOptions& options)
      : p_(p), err_(err), options_(options), check_(options.trace), warn_{err, options.quiet, options.outputs} {
    // The checks on the cards watch every read and hand each one on to the trace.
    p_.attach_trace(&check_);
    p_.change_loads(options.loads);
    p_.attach_hook(options.hook);
  }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Returns the exit status.
  int execute();

 private:
  void sequence();
  void network();
  bool revision_sets();
  void flow_and_setup(bool flows_revised);
  bool one_run(int run);
  int read_run_card(int run);
  void end_of_program(int IEND);
  void solve(int run);
  void run_ended(int run);
  void stopped(const Stop& stop);
  void internal(const std::exception& e);
  void finish();

  Program& p_;
  std::string& err_;
  const ExecuteOptions& options_;
  DeckCheck check_;
  Warnings warn_;
  Active active_;
  int runs_ended_ = 0;
  int status_ = kExitNormal;
  std::optional<StopRecord> stopped_;
  bool network_told_ = false;  // the outputs have the whole network
  // Only the first run out of the sequence is warned about: the runs after it follow from it.
  bool in_sequence_ = true;
};

int Driver::execute() {
  try {
    sequence();
  } catch (const Stop& stop) {
    stopped(stop);
  } catch (const std::bad_alloc&) {
    // Memory ran out: the caller ends the program without building a message here.
    throw;
  } catch (const std::exception& e) {
    internal(e);
  }
  finish();
  return status_;
}

// DATA, the revision sets, FLOW, SETUP, then one run per run card until a
// card ends the program.
void Driver::sequence() {
  network();
  flow_and_setup(revision_sets());
  int run = 1;
  while (one_run(run)) ++run;
}

// DATA and the checks of the network; the outputs are told of it.
void Driver::network() {
  p_.IMAT = 0;
  active_ = {Routine::DATA};
  p_.set_read_context({Routine::DATA});
  p_.DATA();
  if (p_.deck().byte_order_mark()) warn_(warning::byte_order_mark());
  warn_(check_.take());
  check_.check_interfaces(p_);
  warn_(check_.take());
  network_told_ = true;
  if (!options_.outputs.empty()) {
    const NetworkRecord network = network_record(p_, true);
    for (report::Output* o : options_.outputs) o->network(network);
  }
}

// The revision sets, each ended by its count card. Returns whether one of
// them revised the flows.
bool Driver::revision_sets() {
  active_ = {Routine::Driver, Active::Card::RevisionCount};
  read_count(p_, 0);
  bool flows_revised = false;
  for (int set = 1; p_.NREV >= 1; ++set) {
    flows_revised = flows_revised || p_.NREV == 2;
    active_ = {Routine::REVI};
    ReadContext revision{Routine::REVI, set};
    revision.flows = p_.NREV == 2;
    p_.set_read_context(revision);
    p_.REVI();
    warn_(check_.take());
    active_ = {Routine::Driver, Active::Card::RevisionCount};
    read_count(p_, set);
  }
  return flows_revised;
}

void Driver::flow_and_setup(bool flows_revised) {
  active_ = {Routine::FLOW};
  p_.FLOW();
  warn_(warning::unbalanced_flows(p_.notes.flows, flows_revised));
  active_ = {Routine::SETUP};
  p_.SETUP();
  p_.IPASS = 1;
}

// Run `run` from its run card to STORE. Returns false when its card ends
// the program instead.
bool Driver::one_run(int run) {
  const int IEND = read_run_card(run);
  if (IEND >= 1) {
    end_of_program(IEND);
    return false;
  }
  if (in_sequence_) {
    const std::string line = warning::out_of_sequence(p_, run, p_.deck().cards_read());
    in_sequence_ = line.empty();
    warn_(line);
  }
  solve(run);
  run_ended(run);
  return true;
}

// Reads the run card of run `run` into KRUN; returns its IEND.
int Driver::read_run_card(int run) {
  active_ = {Routine::Driver, Active::Card::Run};
  p_.set_read_context({});
  int32_t IEND = 0;
  p_.read(kRunCard,
          {run == 1 ? "run card 1, the first of the deck" : "run card {1}, the run card after run {2}", run, run - 1},
          into(p_.KRUN, Field::KRUN), into(IEND, Field::IEND));
  warn_(check_.take());
  return IEND;
}

// The end card: the checks that wait for the end of the deck, and the cards
// left after it.
void Driver::end_of_program(int IEND) {
  check_.finish(false);
  warn_(check_.take());
  warn_(warning::cards_unread(p_.deck().cards_read(), IEND, rest_of_deck(p_.deck(), options_.trace)));
}

// The routines of one run, from its boundaries and loads to STORE.
void Driver::solve(int run) {
  p_.notes.boundaries = {};
  p_.notes.loads = {};
  p_.notes.loaded = {};
  check_.start_run();
  active_ = {Routine::BCC};
  p_.set_read_context(run_context(p_, Routine::BCC, run));
  p_.BCC();
  warn_(check_.take());
  warn_(warning::boundaries_beyond(p_, run, p_.notes.boundaries));
  active_ = {Routine::RATE};
  p_.set_read_context(run_context(p_, Routine::RATE, run));
  p_.RATE();
  warn_(check_.take());
  warn_(warning::loads_beyond(p_, run, p_.notes.loads));
  active_ = {Routine::WRITE};
  if (p_.IPRNT >= 1) p_.WRITE();
  active_ = {Routine::MATN};
  p_.NOPIV = 0;
  p_.MATN();
  active_ = {Routine::WRITE};
  if (p_.IPRNT >= 1) p_.WRITE();
  active_ = {Routine::STORE};
  p_.STORE();
  runs_ended_ = run;
}

// The record STORE handed over, numbered and told to the outputs and the
// survey, then the warnings on the run's results.
void Driver::run_ended(int run) {
  RunRecord record = p_.take_stored_run();
  const std::string meaningless = warning::meaningless(p_, run);
  if (!options_.outputs.empty() || options_.survey != nullptr) {
    record.results.run = run;
    record.results.loaded = loaded_sections(p_);
    for (const DeckCheck::LoadWords& words : check_.run().words)
      record.results.load_names.push_back({words.section, words.text});
    if (record.table) record.table->run = run;
    record.meaningless = !meaningless.empty();
    record.after_warning = warn_.any;
    for (report::Output* o : options_.outputs) o->run_ended(record);
    if (options_.survey != nullptr) options_.survey->run_ended(record);
  }
  warn_(meaningless);
  warn_(warning::unphysical(p_, run, check_.run()));
  if (record.table && meaningless.empty()) warn_(warning::oxygen_below_zero(run, p_.KRUN, *record.table));
}

// A stop: its diagnostic, and the record the outputs are told of.
void Driver::stopped(const Stop& stop) {
  Deck& d = p_.deck();
  status_ = stop.status;
  const bool in_data = active_.routine == Routine::DATA;
  // A stop in DATA comes before the warnings that follow it; the mark is
  // said before anything else.
  if (in_data && d.byte_order_mark()) warn_(warning::byte_order_mark());
  check_.finish(true);
  warn_(check_.take());
  const std::string where =
      stop.detail.empty() ? "the deck was read up to card " + std::to_string(d.cards_read()) : stop.detail;
  if (stop.explained_by_listing()) {
    // Explained in the listing; the error stream says where.
    err_ += "estmod: " + stop.message + ": " + where + "; the listing says why\n";
  } else {
    err_ += "estmod: severe (" + std::to_string(stop.status) + "): " + stop.message + "\n";
    err_ += "estmod: " + where + "\n";
    err_ += "estmod: active routine: " + active_name(active_) + "\n";
    if (in_data) err_ += warning::network_read_as(p_, d.cards_read());
  }
  if (d.cr_line_ends()) err_ += warning::cr_line_ends();
  stopped_ = StopRecord{stop.status, stop.message, where, d.cards_read(), runs_ended_, stop.explained_by_listing()};
}

// A fault of the program itself, not of the deck.
void Driver::internal(const std::exception& e) {
  const int cards = p_.deck().cards_read();
  const std::string message = std::string("internal error: ") + e.what();
  err_ += "estmod: " + message + "\n";
  status_ = kExitInternal;
  const std::string where = "the deck was read up to card " + std::to_string(cards);
  stopped_ = StopRecord{status_, message, where, cards, runs_ended_, false};
}

// After the end or a stop: the cards never read, the network of a deck that
// stopped in DATA, the survey, then every output finished.
void Driver::finish() {
  // A deck map lists the cards after a stop as never read.
  if (stopped_ && options_.trace != nullptr) rest_of_deck(p_.deck(), options_.trace);
  // A deck that stopped inside DATA after its system card still has its title.
  if (stopped_ && !network_told_ && p_.notes.system_card) {
    const NetworkRecord network = network_record(p_, false);
    for (report::Output* o : options_.outputs) o->network(network);
  }
  if (options_.survey != nullptr) {
    const int sections = network_told_ ? p_.NSEC : 0;
    warn_(options_.survey->warnings(sections));
    const report::SurveyRecord held = options_.survey->record(sections);
    for (report::Output* o : options_.outputs) o->observed(held);
  }
  warn_.close();
  for (report::Output* o : options_.outputs) {
    if (stopped_) o->stopped(*stopped_);
    if (!o->finish(err_) && status_ == kExitNormal) status_ = kExitFiles;
  }
}

}  // namespace

int execute(Deck& d, Listing& l, std::string& err, const ExecuteOptions& options) {
  // The model state: about 130 KB of tables, whose size does not depend on the deck.
  Program p;
  p.connect(d, l);
  Driver driver(p, err, options);
  return driver.execute();
}

}  // namespace estmod
