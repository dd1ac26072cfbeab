// The main sequence: DATA, the revision sets, FLOW, SETUP, then one run per
// run card until a card ends the program. Catches every stop, writes its
// diagnostic, hands the records of the run to the outputs and returns the
// exit status.
#include "estmod/run.h"

#include <cmath>
#include <exception>
#include <optional>

#include "estmod/fieldlist.h"
#include "estmod/routines.h"
#include "estmod/state.h"
#include "estmod/stop.h"

namespace estmod {
namespace {

constexpr int kExitInternal = 70;  // a fault of the program itself, not of the deck

const char* constituent() {
  if (KRUN < 0) return "chlorides";
  if (KRUN == 0) return "BOD";
  return "DO deficit";
}

// A singular run matrix prints its listing as any run does; the user is told
// on the error stream that the results of that run mean nothing.
void warn_if_meaningless(int run, std::string& err) {
  bool finite = true;
  for (int I = 1; I <= NSEC; ++I)
    if (!std::isfinite(B(I))) finite = false;
  if (NOPIV == 0 && finite) return;
  err += "estmod: warning: run " + std::to_string(run) + " (" + constituent() + "): ";
  err += NOPIV > 0 ? "the run matrix is singular" : "the solution holds an infinity or not-a-number";
  err += "; the results of this run are meaningless\n";
}

// The network's record: its title as punched (TITLE holds columns 1-40 of the
// system card) and its number of sections.
report::NetworkRecord network_record() {
  report::NetworkRecord n;
  for (int I = 1; I <= 10; ++I) n.title.append(TITLE(I).c.data(), TITLE(I).c.size());
  n.sections = NSEC;
  return n;
}

using Outputs = std::vector<report::Output*>;

void main_sequence(const char*& active, int& runs_ended, const Outputs& outputs, std::string& err) {
  static const FieldList kCount("(I2)");
  static const FieldList kRunCard("(3I2)");
  IMAT = 0;
  active = "DATA";
  DATA();
  if (!outputs.empty()) {
    const report::NetworkRecord network = network_record();
    for (report::Output* o : outputs) o->network(network);
  }
  active = "the run driver (revision count card)";
  read(kCount, NREV);
  while (NREV >= 1) {
    active = "REVI";
    REVI();
    active = "the run driver (revision count card)";
    read(kCount, NREV);
  }
  active = "FLOW";
  FLOW();
  active = "SETUP";
  SETUP();
  IPASS = 1;
  for (int run = 1;; ++run) {
    active = "the run driver (run card)";
    int32_t IEND = 0;
    read(kRunCard, KRUN, IEND);
    if (IEND >= 1) return;
    active = "BCC";
    BCC();
    active = "RATE";
    RATE();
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
    if (!outputs.empty()) {
      report::RunRecord record = stored_run();
      record.results.run = run;
      if (record.table) record.table->run = run;
      for (report::Output* o : outputs) o->run_ended(record);
    }
    warn_if_meaningless(run, err);
  }
}

}  // namespace

int execute(Deck& d, Listing& l, std::string& err, const Outputs& outputs) {
  reset_state();
  IN = 5;
  IOUT = 6;
  bind_units(&d, &l);
  const char* active = "the run driver";
  int runs_ended = 0;
  int status = kExitNormal;
  std::optional<report::StopRecord> stopped;
  try {
    main_sequence(active, runs_ended, outputs, err);
  } catch (const Stop& stop) {
    status = stop.status;
    const std::string where =
        stop.detail.empty() ? "the deck was read up to card " + std::to_string(d.cards_read()) : stop.detail;
    // A stop explained in the listing has no message and says nothing here.
    if (!stop.message.empty()) {
      err += "estmod: severe (" + std::to_string(stop.status) + "): " + stop.message + "\n";
      err += "estmod: " + where + "\n";
      err += "estmod: active routine: " + std::string(active) + "\n";
    }
    stopped = report::StopRecord{stop.status, stop.message, where, d.cards_read(), runs_ended};
  } catch (const std::exception& e) {
    err += std::string("estmod: internal error: ") + e.what() + "\n";
    status = kExitInternal;
    stopped = report::StopRecord{status, std::string("internal error: ") + e.what(),
                                 "the deck was read up to card " + std::to_string(d.cards_read()),
                                 d.cards_read(), runs_ended};
  }
  bind_units(nullptr, nullptr);
  for (report::Output* o : outputs) {
    if (stopped) o->stopped(*stopped);
    if (!o->finish(err) && status == kExitNormal) status = kExitFiles;
  }
  return status;
}

}  // namespace estmod
