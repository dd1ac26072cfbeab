// Whole decks through the run driver under libFuzzer. Whatever the bytes, the
// run must end with one of the program's exit statuses, a listing of whole
// CR LF lines and a diagnostic that points at the place in the deck; it must
// also give the same outcome when the same deck is run again in the same
// process (nothing of one execution may leak into the next). Any other
// outcome aborts, and libFuzzer keeps the deck. Every deck is also drawn (the
// picture kept in memory), and the picture must be a well-formed document. The
// second run has the deck map on, which must change nothing and account for
// every card.
//
// Besides libFuzzer's byte mutations, half of the mutations work on cards:
// a number typed into a field (values at the edges of the tables: 0, 1, 6,
// 7, 100, 101, negative, the 32-bit limits, reals that overflow), a card
// duplicated, dropped or moved. Byte mutations seldom turn " 0" into "-7".
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "estmod/cards/fieldlist.h"
#include "estmod/cards/files.h"
#include "estmod/cards/readtrace.h"
#include "estmod/driver/run.h"
#include "estmod/report/deckmap.h"
#include "estmod/report/svg.h"
#include "tests/support/xml_check.h"
#include "tests/variants/outcome.h"
#include "tests/variants/stretched.h"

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
  const auto cards = estmod::Deck::split_cards(deck);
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
  std::string picture;
};

// The map's last line counts the cards read and never read: together every
// card of the deck.
bool map_counts_every_card(const std::string& text, const std::string& map) {
  const size_t cards = estmod::Deck::split_cards(text).size();
  const size_t last = map.rfind('\n', map.size() - 2);
  if (map.empty() || map.back() != '\n' || last == std::string::npos) return false;
  long read = -1, unread = -1;
  if (std::sscanf(map.c_str() + last + 1, "%ld cards read, %ld never read", &read, &unread) != 2) return false;
  return read >= 0 && unread >= 0 && static_cast<size_t>(read + unread) == cards;
}

// With map: the deck map on, written to a temporary file and read back.
Outcome run(const std::string& text, std::string* map = nullptr) {
  estmod::Deck deck(text, kPath);
  estmod::Listing listing;
  estmod::report::SvgOutput picture(-1, "picture");
  Outcome o;
  if (map == nullptr) {
    o.status = estmod::execute(deck, listing, o.err, {.outputs = {&picture}});
  } else {
    std::FILE* f = std::tmpfile();
    if (f == nullptr) std::abort();
    const int fd = dup(fileno(f));
    {
      estmod::report::DeckMap m(fd, "deck.map", kPath);
      o.status = estmod::execute(deck, listing, o.err, {.outputs = {&picture, &m}, .trace = &m});
    }
    std::rewind(f);
    map->clear();
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) map->append(buf, n);
    std::fclose(f);
  }
  o.listing = listing.memory();
  o.picture = picture.document();
  return o;
}

[[noreturn]] void fail(const std::string& what, const Outcome& o) {
  std::fprintf(stderr, "deck_fuzzer: %s\n  exit status %d, %zu listing bytes\n  error stream:\n%s", what.c_str(),
               o.status, o.listing.size(), o.err.c_str());
  std::abort();
}

}  // namespace

// ---- Card-aware mutations -------------------------------------------------

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

const char* const kIntegers[] = {"0",  "1",  "2",  "3",   "5",   "6",          "7",          "14",
                                 "15", "16", "27", "54",  "55",  "99",         "100",        "101",
                                 "-1", "-2", "-9", "999", "-99", "2147483647", "2147483648", "-2147483648"};
const char* const kReals[] = {"0.",    "1.",     "0.5",    "-1.",    "1.024", "1.E38", "-1.E38", "3.4E38",
                              "1.E39", "1.E-38", "1.E-45", "9.9E20", "-0.",   "1E99",  "1.5+2",  "1D2"};

std::string number(std::minstd_rand& rng) {
  switch (rng() % 10) {
    case 0:
      return "";  // a blank field
    case 1:
    case 2:
    case 3:
      return std::to_string(static_cast<int>(rng() % 22) - 9);
    case 4:
    case 5:
    case 6:
      return kIntegers[rng() % (sizeof kIntegers / sizeof *kIntegers)];
    default:
      return kReals[rng() % (sizeof kReals / sizeof *kReals)];
  }
}

size_t mutate_cards(uint8_t* data, size_t size, size_t max_size, std::minstd_rand& rng) {
  std::vector<std::string> cards;
  for (size_t p = 0; p < size;) {
    const void* lf = std::memchr(data + p, '\n', size - p);
    const size_t e = lf != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - data) : size;
    cards.emplace_back(reinterpret_cast<const char*>(data + p), e - p);
    p = e + 1;
  }
  if (cards.empty()) cards.emplace_back();
  const size_t i = rng() % cards.size();
  switch (rng() % 8) {
    case 0:
      cards.insert(cards.begin() + static_cast<long>(i), cards[i]);
      break;
    case 1:
      cards.erase(cards.begin() + static_cast<long>(i));
      break;
    case 2: {
      const std::string moved = cards[i];
      cards.erase(cards.begin() + static_cast<long>(i));
      cards.insert(cards.begin() + static_cast<long>(rng() % (cards.size() + 1)), moved);
      break;
    }
    default: {
      // A number, right-justified in a field that starts in column 1 or anywhere.
      static const size_t kWidths[] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
      const size_t start = rng() % 3 == 0 ? 0 : rng() % 80;
      const std::string text = number(rng);
      size_t w = kWidths[rng() % (sizeof kWidths / sizeof *kWidths)];
      if (text.size() > w) w = text.size();
      std::string& c = cards[i];
      if (c.size() < start + w) c.resize(start + w, ' ');
      c.replace(start, w, std::string(w - text.size(), ' ') + text);
      break;
    }
  }
  std::string out;
  for (const auto& c : cards) out += c + '\n';
  if (out.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
  std::minstd_rand rng(seed);
  if (size == 0 || rng() % 2 == 0) return LLVMFuzzerMutate(data, size, max_size);
  return mutate_cards(data, size, max_size, rng);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!within_budget(text)) return -1;
  const Outcome first = run(text);
  const std::string fault = estmod::robust::check_outcome(text, kPath, first.status, first.listing, first.err);
  if (!fault.empty()) fail(fault, first);
  if (const std::string bad = estmod::testing::xml_fault(first.picture); !bad.empty())
    fail("the picture is not a well-formed document: " + bad, first);
  // Run again with the deck map on: nothing of the run may change.
  std::string map;
  const Outcome again = run(text, &map);
  if (again.status != first.status || again.listing != first.listing || again.err != first.err ||
      again.picture != first.picture)
    fail("the same deck run again in the same process, with the deck map, gives another outcome", again);
  if (!map_counts_every_card(text, map)) fail("the deck map does not account for every card of the deck", again);
  const Outcome filled = run(estmod::robust::stretched(text, false));
  const Outcome long_lines = run(estmod::robust::stretched(text, true));
  if (long_lines.status != filled.status || long_lines.listing != filled.listing ||
      estmod::robust::without_unread_count(long_lines.err) != estmod::robust::without_unread_count(filled.err))
    fail(
        "the deck with its lines made long past the columns kept gives another outcome than with its cards "
        "filled to column 80 (" +
            std::to_string(filled.status) + ")",
        long_lines);
  return 0;
}
