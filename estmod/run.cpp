// The main sequence: DATA, the revision sets, FLOW, SETUP, then one run per
// run card until a card ends the program. Catches every stop, writes its
// diagnostic and returns the exit status.
#include "estmod/run.h"

#include <cmath>
#include <exception>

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

void main_sequence(const char*& active, std::string& err) {
  static const FieldList kCount("(I2)");
  static const FieldList kRunCard("(3I2)");
  IMAT = 0;
  active = "DATA";
  DATA();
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
    warn_if_meaningless(run, err);
  }
}

}  // namespace

int execute(Deck& d, Listing& l, std::string& err) {
  reset_state();
  IN = 5;
  IOUT = 6;
  BoundUnits bound(&d, &l);
  const char* active = "the run driver";
  int status = kExitNormal;
  try {
    main_sequence(active, err);
  } catch (const Stop& stop) {
    status = stop.status;
    // A stop explained in the listing has no message and says nothing here.
    if (!stop.message.empty()) {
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
  return status;
}

}  // namespace estmod
