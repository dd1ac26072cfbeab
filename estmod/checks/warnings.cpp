// The words of the warnings. Each names the run (when it belongs to one),
// the card to look at and what to check there; the listing is never touched.
#include "estmod/checks/warnings.h"

#include <cmath>
#include <vector>

#include "estmod/cards/catalogue.h"
#include "estmod/cards/decimal.h"
#include "estmod/cards/diagnostic_text.h"
#include "estmod/model/sequence.h"

namespace estmod::warning {
namespace {

std::string str(long v) { return std::to_string(v); }

std::string plural(long n, const char* one, const char* many) { return str(n) + " " + (n == 1 ? one : many); }

const char* name(Constituent k) { return constituent_name(k); }

// The start of the text of a warning on run `run`.
std::string run_prefix(int run, int krun) { return "run " + str(run) + " (" + constituent(krun) + "): "; }

// The runs of the sequence JCON sets, as the warnings name them.
std::string runs_of(int jcon) {
  std::string s = sequence::starts_with_bod(jcon) ? "BOD, deficit" : "chlorides, BOD, deficit";
  return sequence::nitrogenous(jcon) ? s + ", BOD, deficit" : s;
}

std::string fixed(float v) {
  char text[12];
  format_fixed(text, 12, 5, v);
  std::string s(text, sizeof text);
  return s.substr(s.find_first_not_of(' '));
}

// Entries for sections above NSEC; an entry's section number is `width`
// columns from `first`, and the entries of a card are `stride` columns apart.
std::string beyond(int run, int krun, int nsec, const BeyondNetwork& e, const char* one, const char* many, int first,
                   int width, int stride) {
  if (e.count == 0) return "";
  const int column = first + stride * (e.entry - 1);
  const std::string where = "card " + str(e.card) + " for section " + str(e.section) + " (columns " + str(column) +
                            "-" + str(column + width - 1) + ")";
  const std::string above = "above NSEC = " + str(nsec);
  std::string line = run_prefix(run, krun);
  if (e.count == 1)
    line += std::string("the ") + one + " on " + where + " is " + above +
            " and has no effect on any result: check the section number";
  else
    line += plural(e.count, one, many) + " are for sections " + above +
            " and have no effect on any result, the first on " + where + ": check the section numbers";
  return warning_line(line + ", or NSEC in columns 41-43 of card 1");
}

}  // namespace

const char* constituent(int krun) { return name(constituent_of(krun)); }

std::string unbalanced_flows(const Unbalanced& flows, bool flows_revised) {
  if (flows.count == 0) return "";
  const int I = flows.section;
  std::string line = plural(flows.count, "section has", "sections have") + " flows that do not balance; the " +
                     (flows.count == 1 ? "" : "largest ") + "excess is " + fixed(flows.excess) + " CFS, in section " +
                     str(I) + " (interface cards " + str(2 * I) + "-" + str(2 * I + 1) +
                     (flows_revised ? ", then the flow revision" : "") + ")";
  return warning_line(line + ": check the flows and their signs, there and at its neighbours");
}

std::string boundaries_beyond(const State& s, int run, const BeyondNetwork& entries) {
  return beyond(run, s.KRUN, s.NSEC, entries, "boundary entry", "boundary entries", 9, 4, 12);
}

std::string loads_beyond(const State& s, int run, const BeyondNetwork& loads) {
  return beyond(run, s.KRUN, s.NSEC, loads, "load", "loads", 11, 3, 0);
}

std::string out_of_sequence(const State& s, int run, int card) {
  const Constituent want = sequence::expected_at(s.JCON, s.IPASS);
  const Constituent got = constituent_of(s.KRUN);
  if (want == got) return "";
  std::string line = run_prefix(run, s.KRUN) + "card " + str(card) + " makes a " + name(got) + " run ";
  if (run <= sequence::length(s.JCON)) {
    line += "where JCON = " + str(s.JCON) + " expects a " + name(want) + " run (its sequence: " + runs_of(s.JCON) +
            "); the dissolved-oxygen table takes its numbers from the wrong run";
  } else {
    line += "after the sequence that JCON = " + str(s.JCON) + " sets (" + runs_of(s.JCON) +
            "), where every further run is taken as a DO deficit run; the " +
            (s.IPASS >= 5 ? "combined" : "dissolved-oxygen") + " table printed after it shows its results as deficits";
  }
  return warning_line(line + ": check columns 1-2 of card " + str(card) + ", or JCON in columns 47-49 of card 1");
}

// A singular run matrix prints its listing as any run does; the user is told
// that the results of that run mean nothing.
std::string meaningless(const State& s, int run) {
  bool finite = true;
  for (int I = 1; I <= s.NSEC; ++I)
    if (!std::isfinite(s.B(I))) finite = false;
  if (s.NOPIV == 0 && finite) return "";
  return warning_line(run_prefix(run, s.KRUN) +
                      (s.NOPIV > 0 ? "the run matrix is singular" : "the solution holds an infinity or not-a-number") +
                      "; the results of this run are meaningless");
}

// Without loads, a chloride run can only mix what the boundaries bring in;
// a section above the highest of them, or any section below zero, means a
// transport that is not physical, most often a flow of the wrong sign. The
// run's solution is B: a combined table leaves the total deficit in XK1.
std::string unphysical(const State& s, int run, const DeckCheck::RunCards& cards) {
  if (s.KRUN > 0 || s.NOPIV > 0) return "";
  float largest = 0.0f;
  for (int I = 1; I <= s.NSEC; ++I) {
    if (!std::isfinite(s.B(I))) return "";  // said by meaningless()
    largest = std::fmax(largest, std::fabs(s.B(I)));
  }
  // Rounding leaves values a little beyond the bounds; a slip leaves them far.
  const bool bounded = s.KRUN < 0 && cards.loads == 0;
  const float slack_low = largest * 0.001f;
  const float slack_high = std::fabs(cards.high) * 0.001f;
  int below = 0, above = 0, worst = 0;
  float distance = 0.0f;
  for (int I = 1; I <= s.NSEC; ++I) {
    const float v = s.B(I);
    float d = 0.0f;
    if (v < -slack_low) {
      d = -v;
      ++below;
    } else if (bounded && v > cards.high + slack_high) {
      d = v - cards.high;
      ++above;
    }
    if (d > distance) {
      distance = d;
      worst = I;
    }
  }
  const int count = below + above;
  if (count == 0) return "";
  std::string line = run_prefix(run, s.KRUN);
  if (below > 0) line += plural(below, "section is", "sections are") + " below zero";
  if (below > 0 && above > 0) line += " and ";
  if (above > 0)
    line += plural(above, "section", "sections") + " of a run without loads " + (above == 1 ? "is" : "are") +
            " above the highest boundary concentration, " + shortest_text(cards.high) + " mg/L";
  line += std::string(", as no ") + constituent(s.KRUN) + " can be; the " + (count == 1 ? "value" : "farthest") +
          " is " + shortest_text(s.B(worst)) + " mg/L in section " + str(worst) +
          ": check the flows and their signs on the interface cards, and the boundary entries";
  return warning_line(line);
}

namespace {

// "section 4", "sections 3-6", "sections 2, 4 and 7-9"; past kGroups runs
// of consecutive sections the rest are counted, so a line stays short.
std::string sections_text(const std::vector<int>& sections) {
  constexpr size_t kGroups = 8;
  std::vector<std::string> groups;
  size_t shown = 0;  // sections in the groups kept
  for (size_t i = 0; i < sections.size();) {
    size_t j = i;
    while (j + 1 < sections.size() && sections[j + 1] == sections[j] + 1) ++j;
    if (groups.size() == kGroups) break;
    groups.push_back(str(sections[i]) + (j > i ? "-" + str(sections[j]) : ""));
    shown += j - i + 1;
    i = j + 1;
  }
  std::string s = sections.size() == 1 ? "section " : "sections ";
  const size_t rest = sections.size() - shown;
  for (size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) s += g + 1 == groups.size() && rest == 0 ? " and " : ", ";
    s += groups[g];
  }
  if (rest > 0) s += " and " + str(static_cast<long>(rest)) + " more";
  return s;
}

}  // namespace

// Dissolved oxygen is the saturation minus a deficit the linear kinetics
// leave unbounded: below zero the oxygen demand would have exhausted the
// oxygen, a state the first-order rates do not describe. A value that is
// not finite is said by meaningless(). A table printed after a run of
// another constituent holds no deficit: out_of_sequence() says so.
std::string oxygen_below_zero(int run, int krun, const OxygenTable& table) {
  if (constituent_of(krun) != Constituent::Deficit) return "";
  std::vector<int> below;
  int worst = 0;
  float lowest = 0.0f;
  for (const OxygenRow& row : table.rows) {
    if (!std::isfinite(row.oxygen) || !(row.oxygen < 0.0f)) continue;
    below.push_back(row.section);
    if (worst == 0 || row.oxygen < lowest) {
      worst = row.section;
      lowest = row.oxygen;
    }
  }
  if (below.empty()) return "";
  const std::string value = below.size() == 1
                                ? " (" + shortest_text(lowest) + " mg/L)"
                                : ", the lowest " + shortest_text(lowest) + " mg/L in section " + str(worst);
  return warning_line(run_prefix(run, krun) + "the " +
                      (table.kind == TableKind::Combined ? "combined table" : "dissolved-oxygen table") +
                      " gives dissolved oxygen below zero in " + sections_text(below) + value +
                      ": a deficit above the saturation is past the range of the linear kinetics, where the estuary "
                      "would be anoxic: check the loads and the rates of the runs before it");
}

std::string network_read_as(const State& s, int cards_read) {
  if (cards_read <= 1) return "";
  return "estmod: card 1 gave NSEC = " + str(s.NSEC) + " in columns 41-43: the network was read as " +
         plural(s.NSEC, "section", "sections") +
         ", two interface cards and one length card each: check NSEC, and the cards of each section\n";
}

std::string byte_order_mark() {
  return warning_line(
      "the deck begins with a UTF-8 byte-order mark; it was skipped and card 1 read from the byte after it");
}

std::string cr_line_ends() {
  return "estmod: the lines of the deck end in a carriage return alone (CR), so the whole deck was read as card 1: "
         "save it with line feeds (LF or CR LF) at the ends of its lines\n";
}

std::string cards_unread(int card, int iend, Deck::Rest rest) {
  if (rest.cards == 0 && rest.complete) return "";
  std::string after;
  if (rest.pending && rest.cards == 0)
    return warning_line("the program ended at card " + str(card) + ", a run card with " + str(iend) +
                        " in columns 3-4; the deck, a pipe or terminal, was still open and held nothing more at " +
                        "that time: what may come after card " + str(card) + " was not looked at");
  if (rest.pending)
    after = "at least " + str(rest.cards) + " cards after it were not read (the deck, a pipe or terminal, " +
            "was looked at only as far as it held cards at that time)";
  else if (!rest.complete)
    after = "at least " + str(rest.cards) + " cards after it were not read";
  else if (rest.cards == 1)
    after = "the card after it was not read";
  else
    after = "the " + str(rest.cards) + " cards after it were not read";
  return warning_line("the program ended at card " + str(card) + ", a run card with " + str(iend) +
                      " in columns 3-4; " + after + ": check the columns of card " + str(card));
}

}  // namespace estmod::warning
