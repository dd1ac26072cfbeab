// The main sequence: DATA, the revision sets, FLOW, SETUP, then one run per
// run card until a card ends the program. Catches every stop, writes its
// diagnostic and returns the exit status.
#include "estmod/run.h"

#include <exception>

#include "estmod/fieldlist.h"
#include "estmod/notes.h"
#include "estmod/routines.h"
#include "estmod/state.h"
#include "estmod/stop.h"
#include "estmod/warnings.h"

namespace estmod {
namespace {

constexpr int kExitInternal = 70;  // a fault of the program itself, not of the deck

// Cards after the end card are counted up to this much more of the deck.
constexpr size_t kRestLookahead = 64 * 1024;

// Where the warnings go: the error stream, unless they are not wanted.
struct Warnings {
  std::string& err;
  bool quiet;
  void operator()(const std::string& line) const {
    if (!quiet) err += line;
  }
};

void main_sequence(const char*& active, const Warnings& warn) {
  static const FieldList kCount("(I2)");
  static const FieldList kRunCard("(3I2)");
  IMAT = 0;
  active = "DATA";
  DATA();
  active = "the run driver (revision count card)";
  read(kCount, NREV);
  bool flows_revised = false;
  while (NREV >= 1) {
    flows_revised = flows_revised || NREV == 2;
    active = "REVI";
    REVI();
    active = "the run driver (revision count card)";
    read(kCount, NREV);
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
    int32_t IEND = 0;
    read(kRunCard, KRUN, IEND);
    if (IEND >= 1) {
      warn(warning::cards_unread(deck().cards_read(), IEND, deck().count_rest(kRestLookahead)));
      return;
    }
    if (in_sequence) {
      const std::string line = warning::out_of_sequence(run, deck().cards_read());
      in_sequence = line.empty();
      warn(line);
    }
    notes.boundaries = {};
    notes.loads = {};
    active = "BCC";
    BCC();
    warn(warning::boundaries_beyond(run, notes.boundaries));
    active = "RATE";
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
    warn(warning::meaningless(run));
  }
}

}  // namespace

int execute(Deck& d, Listing& l, std::string& err) {
  reset_state();
  notes = Notes{};
  IN = 5;
  IOUT = 6;
  bind_units(&d, &l);
  const char* active = "the run driver";
  int status = kExitNormal;
  try {
    main_sequence(active, Warnings{err, false});
  } catch (const Stop& stop) {
    status = stop.status;
    if (stop.status == kExitNetwork) {
      // Explained in the listing; the error stream says where.
      err += "estmod: " + stop.message + ": " + stop.detail + "; the listing says why\n";
    } else if (!stop.message.empty()) {
      err += "estmod: severe (" + std::to_string(stop.status) + "): " + stop.message + "\n";
      err += "estmod: " +
             (stop.detail.empty() ? "the deck was read up to card " + std::to_string(d.cards_read())
                                  : stop.detail) +
             "\n";
      err += "estmod: active routine: " + std::string(active) + "\n";
    }
  } catch (const std::exception& e) {
    err += std::string("estmod: internal error: ") + e.what() + "\n";
    status = kExitInternal;
  }
  bind_units(nullptr, nullptr);
  return status;
}

}  // namespace estmod
