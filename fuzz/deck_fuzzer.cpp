// Whole decks through the run driver under libFuzzer. Whatever the bytes, the
// run must end with one of the program's exit statuses, a listing of whole
// CR LF lines and a diagnostic that points at the place in the deck; it must
// also give the same outcome when the same deck is run again in the same
// process (nothing of one execution may leak into the next). Any other
// outcome aborts, and libFuzzer keeps the deck.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "estmod/fieldlist.h"
#include "estmod/files.h"
#include "estmod/run.h"
#include "tests/mutation/outcome.h"

namespace {

constexpr const char* kPath = "/fuzz/deck.dat";

// Valid decks can be slow: a deck of a few kilobytes holds thousands of run
// cards, and every run inverts a matrix of order NSEC and lists NSEC lines or
// more (NSEC^2 with IPRNT). A deck whose work would exceed the time budget of
// one input is left out: that is speed, not a fault. NSEC comes from columns
// 41-43 of card 1; the network takes about 3 x NSEC cards and every run at
// least 4, so a deck of C cards makes at most (C - 3 x NSEC) / 4 + 1 runs.
// The cost of a run, in units of one inner step of the inversion, was
// measured on this build: about NSEC^3 + 54 NSEC^2 + 1850.
constexpr double kWorkBudget = 4.0e7;  // about half a second

bool within_budget(std::string_view deck) {
  const auto cards = estmod::robust::split_cards(deck);
  if (cards.empty()) return true;
  std::string_view first = cards[0];
  std::string_view field = first.size() > 40 ? first.substr(40, 3) : std::string_view();
  int32_t nsec = 0;
  if (!estmod::read_integer_field(field, nsec)) return true;  // stops at card 1
  const double n = nsec > 100 ? 100.0 : nsec < 0 ? 0.0 : static_cast<double>(nsec);
  const double after_network = static_cast<double>(cards.size()) - 3.0 * n;
  const double runs = (after_network > 0.0 ? after_network : 0.0) / 4.0 + 1.0;
  return runs * (n * n * n + 54.0 * n * n + 1850.0) <= kWorkBudget;
}

struct Outcome {
  int status;
  std::string listing;
  std::string err;
};

Outcome run(const std::string& text) {
  estmod::Deck deck(text, kPath);
  estmod::Listing listing;
  Outcome o;
  o.status = estmod::execute(deck, listing, o.err);
  o.listing = listing.memory();
  return o;
}

[[noreturn]] void fail(const std::string& what, const Outcome& o) {
  std::fprintf(stderr, "deck_fuzzer: %s\n  exit status %d, %zu listing bytes\n  error stream:\n%s", what.c_str(),
               o.status, o.listing.size(), o.err.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!within_budget(text)) return -1;
  const Outcome first = run(text);
  const std::string fault = estmod::robust::check_outcome(text, kPath, first.status, first.listing, first.err);
  if (!fault.empty()) fail(fault, first);
  const Outcome again = run(text);
  if (again.status != first.status || again.listing != first.listing || again.err != first.err)
    fail("the same deck run again in the same process gives another outcome (state kept between executions)",
         again);
  return 0;
}
