// The allocation report and its rows in the results file. Loads are shown as
// the rewritten cards hold them, dissolved oxygen with four decimals (the
// tables print two), and how far the proving run is from the target.
#include "estmod/analysis/allocation_report.h"

#include <cmath>
#include <cstdio>
#include <tuple>

#include "estmod/analysis/figures.h"
#include "estmod/analysis/tmdl_report.h"
#include "estmod/report/csv.h"

namespace estmod::analysis {
namespace {

std::string mg(double v) { return formatted("%.4f", v) + " mg/L"; }

// Strips leading blanks only. A string of nothing but blanks comes back as it is, since there is
// no first character to cut at.
std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? s : s.substr(a);
}

// Fills with blanks up to width, in front of the text by default and behind it when right is
// false. A longer text is returned whole, so a wide value pushes its row out of line but loses no
// digits.
std::string pad(std::string s, size_t width, bool right = true) {
  if (s.size() >= width) return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

// The sections of the tables with no discharger load (a.after) whose
// saturation and dissolved oxygen are both below the target.
struct Saturated {
  // The row pointers point into the allocation's after tables, so a Saturated may be used only
  // while those tables stay alive and unchanged.
  std::vector<std::pair<size_t, const OxygenRow*>> rows;  // table, row
  // Both stay 0 while rows is empty and mean something only once a row has been taken in.
  float least = 0.0f, most = 0.0f;                        // their saturation, mg/L
};

Saturated above_saturation(const Allocation& a) {
  Saturated out;
  for (size_t k = 0; k < a.after.size(); ++k)
    for (const OxygenRow& r : a.after[k].rows) {
      // Written as negated comparisons so that a row with a NaN in either value is skipped too. A
      // value equal to the target does not count as below it.
      if (!(r.saturation < a.target) || !(r.oxygen < a.target)) continue;
      // The empty test makes the first row set both ends of the range; without it the starting 0
      // would stay the least for any positive saturation. Both tests must come before the row is
      // added.
      if (out.rows.empty() || r.saturation < out.least) out.least = r.saturation;
      if (out.rows.empty() || r.saturation > out.most) out.most = r.saturation;
      out.rows.emplace_back(k, &r);
    }
  return out;
}

// "8 sections of the combined table after run 5 (6.9201 to 7.8682 mg/L)"
std::string saturated_sections(const Allocation& a, const Saturated& sat) {
  // The rows were gathered table by table, so comparing with the last entry is enough to list each
  // table once.
  std::vector<size_t> tables;
  for (const auto& [table, row] : sat.rows)
    if (tables.empty() || tables.back() != table) tables.push_back(table);
  std::string s = std::to_string(sat.rows.size()) + (sat.rows.size() == 1 ? " section of " : " sections of ");
  // Taking the front needs at least one row, so callers test for empty rows first.
  s += tables.size() == 1 ? table_name(a.after[tables.front()]) : std::to_string(tables.size()) + " tables";
  const std::string range = sat.least == sat.most ? formatted("%.4f", sat.least)
                                                  : formatted("%.4f", sat.least) + " to " + formatted("%.4f", sat.most);
  return s + " (" + range + " mg/L)";
}

// The run, table and section columns of a row of the report's tables of sections.
std::string row_start(const OxygenTable& t, int section) {
  // Fills 33 columns: 6 for the run, 2 blanks, 16 for the kind and 9 for the section. "dissolved
  // oxygen" takes exactly 16, and the gap after it comes from the section's padding. The headings
  // in saturation() and tables() are spaced to match.
  return pad(std::to_string(t.run), 6) + "  " +
         pad(t.kind == TableKind::Combined ? "combined" : "dissolved oxygen", 16, false) +
         pad(std::to_string(section), 9);
}

// Each public method that takes s appends one part of the report to it. The methods index the
// allocation's per-card vectors with the card's place in cards, so both must be in the same order,
// and the allocation must be one that was made.
class Writer {
 public:
  Writer(const Allocation& a, const std::vector<LoadCard>& cards) : a_(a), cards_(cards) {}

  // The place is looked up in the tables handed in, but only the kind and run of the table are
  // used. Any list with the same tables in the same order therefore gives the same name, which is
  // why places from runs whose tables were not kept are named from a_.before.
  std::string where(const std::vector<OxygenTable>& tables, const Place& p) const {
    return "section " + std::to_string(p.section) + " of " + table_name(tables[p.table]);
  }

  // The load as card c holds it once rewritten.
  std::string load(size_t c, float v) const {
    // NaN stands for no load at all and infinity for a load without limit; both are caught here
    // before the value is laid out for the card's columns.
    if (std::isnan(v)) return "none";
    if (std::isinf(v)) return "unlimited";
    return trimmed(load_field(v, field_width(cards_[c])));
  }

  // Shows a gap that four decimals hide: against a target of 5, an oxygen of 5.00002 prints as
  // 5.0000 mg/L, and this adds "2e-05 mg/L above the target". The zero test is on the values
  // themselves, so "exactly" is not a matter of rounding.
  std::string distance(float oxygen) const {
    const double d = static_cast<double>(oxygen) - static_cast<double>(a_.target);
    if (d == 0.0) return "exactly at the target";
    return formatted("%.3g", std::fabs(d)) + " mg/L " + (d > 0 ? "above" : "below") + " the target";
  }

  void equal_percent(std::string& s) const {
    s += "\nEqual-percent removal\n";
    // The two bounds without a usable factor write their text and return; only Limit goes on to
    // the factor, the binding sections and the lowest oxygen below.
    switch (a_.common) {
      case Bound::NotReachable:
        s += "  not reachable: with no discharger load " + where(a_.after, a_.without) + " has " +
             mg(a_.without.oxygen) + ", below the target\n";
        saturation(s);
        s += "  loading capacity: none\n";
        return;
      case Bound::NoLimit:
        s += "  removal 0 %: the loads meet the target and no section's dissolved oxygen falls as they grow,\n"
             "  so they could grow without limit\n";
        s += "  loading capacity: no limit\n";
        return;
      case Bound::Limit:
        break;
    }
    // A factor of 0.8125 prints as a cut of 18.7500 %, and 1.25 as headroom of 1.250000. A factor
    // of exactly 1 takes the second branch, with no removal and a growth factor of 1.000000.
    if (a_.factor < 1.0) {
      s += "  every discharger's load cut by " + formatted("%.4f", (1.0 - a_.factor) * 100.0) + " %\n";
    } else {
      s += "  removal 0 %: the loads already meet the target; headroom: they could all grow by a factor of " +
           formatted("%.6f", a_.factor) + "\n";
    }
    s += "  loading capacity: " + formatted("%.4f", a_.loading_capacity) + " lb/day (the sum of the allowed loads" +
         (a_.reserve > 0.0 ? " before the reserve for growth is taken off)\n" : ")\n");
    for (const Place& p : a_.binding) s += "  binding: " + where(a_.before, p) + "\n";
    s += "  lowest dissolved oxygen after the allocation: " + mg(a_.lowest_after.oxygen) + " in " +
         where(a_.after, a_.lowest_after) + ", " + distance(a_.lowest_after.oxygen) + "\n";
  }

  // The sections whose saturation is below the target, each with its saturation.
  void saturation(std::string& s) const {
    // Relies on a_.after being the run with no discharger load, which holds because the one call
    // is under NotReachable. With no such section nothing is written, and the line before it
    // stands as the whole explanation.
    const Saturated sat = above_saturation(a_);
    if (sat.rows.empty()) return;
    s += "  the target is above the dissolved-oxygen saturation of " + saturated_sections(a_, sat) +
         ",\n  which even with no discharger load stay below it\n";
    s += "     run  table             section  saturation\n";
    for (const auto& [table, row] : sat.rows) {
      const OxygenTable& t = a_.after[table];
      s += "  " + row_start(t, row->section) + pad(formatted("%.4f", row->saturation), 12) + "\n";
    }
  }

  void dischargers(std::string& s) const {
    s += "\nDischargers (loads in lb/day)\n";
    s += "   card   run  section  current load  allowed load  capacity alone  lowest DO at capacity alone\n";
    for (size_t c = 0; c < cards_.size(); ++c) {
      const LoadCard& k = cards_[c];
      const Alone& al = a_.alone[c];
      // The current load is cut from the card's own text, so it shows as punched and not as a
      // reformatted number. first and last are columns counted from 1, both included: columns 11
      // to 20 become substr(10, 10). first must be at least 1, or the subtraction wraps to a huge
      // offset.
      s +=
          pad(std::to_string(k.card), 7) + pad(std::to_string(k.run), 6) + pad(std::to_string(k.section), 9) +
          pad(trimmed(k.text.substr(static_cast<size_t>(k.first - 1), static_cast<size_t>(k.last - k.first + 1))), 14) +
          pad(load(c, a_.allowed[c]), 14) + pad(load(c, al.load), 16) + "  ";
      // The lowest oxygen belongs to a different run in each case: with the card at its capacity
      // for Limit, with the card at zero for NotReachable. NoLimit has no place to name, so
      // al.lowest is not read.
      switch (al.bound) {
        case Bound::Limit:
          s += mg(al.lowest.oxygen) + " in " + where(a_.before, al.lowest);
          break;
        case Bound::NotReachable:
          s += "none: with this card at zero, " + mg(al.lowest.oxygen) + " in " + where(a_.before, al.lowest);
          break;
        case Bound::NoLimit:
          s += "no section's dissolved oxygen falls with this load";
          break;
      }
      s += "\n";
    }
  }

  void least_cost(std::string& s, const LeastCost& lc, const std::string& costs) const {
    s += "\nLeast-cost removal (costs per lb/day removed from " + costs + ")\n";
    // The order of the tests matters: a reason in impossible ends the part before any other result
    // is read, and an unreachable target ends it before the per-card vectors are.
    if (!lc.impossible.empty()) {
      s += "  none could be made: " + lc.impossible + "\n";
      return;
    }
    if (!lc.reachable) {
      s += "  not reachable: even with every card at its greatest removal, " + where(lc.after, lc.short_of) + " has " +
           mg(lc.short_of.oxygen) + ", below the target\n";
      return;
    }
    s += "   card   run  section   removal %  removal lb/day  allowed load            cost\n";
    for (size_t c = 0; c < cards_.size(); ++c) {
      const LoadCard& k = cards_[c];
      // A card with no load shows 0 % and is kept from a division by zero. Removing 250 of 1000
      // lb/day gives 25.0000.
      const double percent = k.load > 0.0f ? lc.removed[c] / static_cast<double>(k.load) * 100.0 : 0.0;
      s += pad(std::to_string(k.card), 7) + pad(std::to_string(k.run), 6) + pad(std::to_string(k.section), 9) +
           pad(formatted("%.4f", percent), 12) + pad(formatted("%.4f", lc.removed[c]), 16) +
           pad(load(c, lc.allowed[c]), 14) + pad(formatted("%.4f", lc.cost[c]), 16) + "\n";
    }
    s += "  total cost: " + formatted("%.4f", lc.total) + "\n";
    // NaN marks an equal-percent removal that has no price. Which reason is given depends on the
    // bound: under Limit the removal exists but the cost segments do not reach it; otherwise there
    // is no such removal to price.
    if (std::isnan(lc.equal_percent)) {
      s += "  equal-percent removal on the same costs: not priced (" +
           std::string(a_.common == Bound::Limit ? "a card's equal-percent removal is beyond its segments"
                                                 : "no equal-percent removal meets the target") +
           ")\n";
    } else {
      // Costs of 200 for equal percent and 150 for least cost give a saving of 50.0000 (25.00 %).
      // The percentage is left out when the equal-percent cost is not positive, which also avoids
      // dividing by zero.
      const double saving = lc.equal_percent - lc.total;
      s += "  equal-percent removal on the same costs: " + formatted("%.4f", lc.equal_percent) +
           "; the least cost saves " + formatted("%.4f", saving) +
           (lc.equal_percent > 0.0 ? " (" + formatted("%.2f", saving / lc.equal_percent * 100.0) + " %)" : "") + "\n";
    }
    for (const ShadowPrice& b : lc.binding)
      s += "  binding: " + where(lc.after, b.place) + ", shadow price " + formatted("%.4f", b.per_tenth) +
           " per 0.1 mg/L more there\n";
    s += "  lowest dissolved oxygen at the least-cost loads: " + mg(lc.lowest_after.oxygen) + " in " +
         where(lc.after, lc.lowest_after) + ", " + distance(lc.lowest_after.oxygen) + "\n";
    s += "  runs of the deck made for it, without a listing: " + std::to_string(lc.runs) + "\n";
  }

  // A null pointer leaves that kind of rounding out, column and closing line alike; with both null
  // the part is not written. One step heads both columns, read from equal when it is there, so the
  // two must have been rounded to the same step.
  void rounded(std::string& s, const Rounded* equal, const Rounded* least) const {
    const Rounded* any = equal != nullptr ? equal : least;
    if (any == nullptr) return;
    s += "\nAllowed loads rounded down to " + formatted("%g", any->step) + " lb/day, for a permit\n";
    s += std::string("   card   run  section ") + (equal != nullptr ? " equal percent" : "") +
         (least != nullptr ? "    least cost" : "") + "\n";
    // As many decimals as the step has: a whole step shows whole pounds.
    int decimals = 0;
    // Multiplies the step by ten until it is whole: 0.25 goes to 2.5 and then 25, giving 2
    // decimals, while 10 gives none. The relative tolerance absorbs binary rounding in steps such
    // as 0.1, and the cap of 6 ends the loop for steps that do not come out whole.
    for (double scaled = any->step; decimals < 6 && std::fabs(scaled - std::round(scaled)) > 1e-9 * scaled;
         scaled *= 10.0)
      ++decimals;
    for (size_t c = 0; c < cards_.size(); ++c) {
      const LoadCard& k = cards_[c];
      // A null result gives an empty string, matching the heading that was left out, while an
      // impossible one keeps its column with a dash; its loads are not read.
      const auto column = [&](const Rounded* r) {
        if (r == nullptr) return std::string();
        if (!r->impossible.empty()) return pad("-", 14);
        // The largest float has 39 digits before the point, so with 6 decimals it fits with room
        // to spare.
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(r->loads[c]));
        return pad(text, 14);
      };
      s += pad(std::to_string(k.card), 7) + pad(std::to_string(k.run), 6) + pad(std::to_string(k.section), 9) + " " +
           column(equal) + column(least) + "\n";
    }
    for (const auto& [r, what] : {std::pair{equal, "equal-percent"}, std::pair{least, "least-cost"}}) {
      if (r == nullptr) continue;
      if (!r->impossible.empty()) {
        s += "  the rounded " + std::string(what) + " loads: " + r->impossible + "\n";
        continue;
      }
      s += "  lowest dissolved oxygen at the rounded " + std::string(what) + " loads: " + mg(r->lowest.oxygen) +
           " in " + where(a_.before, r->lowest) + ", " + distance(r->lowest.oxygen) + "\n";
    }
  }

  void cards(std::string& s) const {
    // Under the other bounds there are no allowed loads to punch, so no cards are offered. The
    // field is made from the same load and width as in the dischargers table, so the two show the
    // same figures.
    if (a_.common != Bound::Limit) return;
    s += "\nThe load cards with the allowed loads, in the deck's own columns\n";
    for (size_t c = 0; c < cards_.size(); ++c)
      s += "card " + std::to_string(cards_[c].card) + ":\n" +
           rewritten(cards_[c], load_field(a_.allowed[c], field_width(cards_[c]))) + "\n";
  }

  void tables(std::string& s) const {
    const bool zero = a_.common == Bound::NotReachable;
    s += std::string("\nDissolved oxygen (mg/L) before and ") +
         (zero ? "with no discharger load\n" : "after the allocation\n");
    s += std::string("   run  table             section      before") + (zero ? "     no load\n" : "       after\n");
    // Walks the tables as punched and reads the other run at the same table and row, so a_.after
    // must have the same shape as a_.before.
    for (size_t k = 0; k < a_.before.size(); ++k) {
      const OxygenTable& t = a_.before[k];
      for (size_t i = 0; i < t.rows.size(); ++i)
        s += row_start(t, t.rows[i].section) + pad(formatted("%.4f", t.rows[i].oxygen), 12) +
             pad(formatted("%.4f", a_.after[k].rows[i].oxygen), 12) + "\n";
    }
  }

 private:
  // Both are references: the allocation and the cards must outlive the Writer, as they do in
  // report_text, where it is a local.
  const Allocation& a_;
  const std::vector<LoadCard>& cards_;
};

}  // namespace

// Recognises a report by the opening lines that report_text writes, so a change to the wording
// there must be made here too. The rest of the file is read through only to check its line ends
// and that reading did not fail.
bool is_report(Lines& file) {
  std::string_view line;
  if (!file.next(line) || line != kReportHead || !file.ended()) return false;
  if (!file.next(line) || !line.starts_with("deck: ") || !file.ended()) return false;
  if (!file.next(line) || !line.starts_with("standard ") || line.find(" mg/L, margin ") == std::string_view::npos)
    return false;
  // The loop tests before it reads on, because the third line has been matched but its ending not
  // yet checked. The report ends its lines with a line feed alone, so a carriage return rules the
  // file out.
  do {
    if (!file.ended() || line.ends_with('\r')) return false;
  } while (file.next(line));
  return !file.failed();
}

std::string table_name(const OxygenTable& t) {
  return std::string(t.kind == TableKind::Combined ? "the combined table" : "the dissolved-oxygen table") +
         " after run " + std::to_string(t.run);
}

std::string report_text(const Allocation& a, const std::vector<LoadCard>& cards, const Standard& st,
                        const std::string& deck, const ReportExtras& extras) {
  std::string s = std::string(kReportHead) + "\n";
  s += "deck: " + deck + "\n";
  s += "standard " + formatted("%.2f", st.standard) + " mg/L, margin " + formatted("%.2f", st.margin) +
       " mg/L: target " + formatted("%.2f", a.target) + " mg/L of dissolved oxygen in every section of every table\n";
  // Stops after the heading, before the Writer is built: its methods index the per-card results,
  // which need an allocation that was made. The heading is complete by then, so is_report still
  // knows the file.
  if (!a.impossible.empty()) {
    s += "\nNo allocation is possible: " + a.impossible + ".\n";
    return s;
  }
  double total = 0.0;
  for (const LoadCard& c : cards) total += c.load;
  s += "dischargers: " + std::to_string(cards.size()) + " load card" + (cards.size() == 1 ? "" : "s") +
       " of the BOD runs, " + formatted("%.4f", total) + " lb/day in all\n";
  if (extras.background != nullptr) s += bod_basis(*extras.background);
  s += "tables:";
  for (size_t k = 0; k < a.before.size(); ++k) s += (k ? ", " : " ") + table_name(a.before[k]);
  s += "\nruns of the deck made for the allocation, without a listing: " + std::to_string(a.runs) + "\n";
  const Writer w(a, cards);
  w.equal_percent(s);
  w.dischargers(s);
  if (extras.least_cost != nullptr) w.least_cost(s, *extras.least_cost, extras.costs);
  w.rounded(s, extras.rounded_equal, extras.rounded_least);
  if (extras.background != nullptr) s += tmdl_table(a, st.standard, *extras.background);
  w.cards(s);
  w.tables(s);
  return s;
}

// Follows the same branches as the report's equal-percent part with fewer decimals: a factor of
// 0.8125 reads "cut by 18.75 %".
std::string summary_line(const Allocation& a) {
  std::string s = "estmod: allocation: ";
  if (!a.impossible.empty()) return s + "none is possible: " + a.impossible + "\n";
  switch (a.common) {
    case Bound::NotReachable: {
      // When saturation explains the failure, the line names the sections and their range;
      // otherwise it says only that the target is out of reach.
      const Saturated sat = above_saturation(a);
      if (sat.rows.empty()) return s + "the target is not reachable even with no discharger load\n";
      return s + "the target is not reachable: it is above the dissolved-oxygen saturation of " +
             saturated_sections(a, sat) + "\n";
    }
    case Bound::NoLimit:
      return s + "the loads could grow without limit\n";
    case Bound::Limit:
      break;
  }
  if (a.factor < 1.0)
    s += "every load cut by " + formatted("%.2f", (1.0 - a.factor) * 100.0) + " %";
  else
    s += "the loads meet the target and could grow by a factor of " + formatted("%.4f", a.factor);
  return s + ", loading capacity " + formatted("%.1f", a.loading_capacity) + " lb/day\n";
}

std::string csv_rows(const Allocation& a, const std::vector<LoadCard>& cards, const ReportExtras& extras) {
  const LeastCost* lc = extras.least_cost;
  std::string s;
  // The quantities and units passed here hold no commas, so they are written without quotes; a new
  // one must keep to that. Figures for the whole allocation, not tied to a section, go in with run
  // 0 and section 0.
  const auto row = [&s](int run, int section, const char* quantity, const char* unit, float v) {
    s += std::to_string(run) + ",allocation," + std::to_string(section) + "," + quantity + "," + unit + "," +
         report::csv_number(v) + "\r\n";
  };
  if (!a.impossible.empty()) return s;
  for (size_t c = 0; c < cards.size(); ++c) {
    row(cards[c].run, cards[c].section, "current load", "lb/day", cards[c].load);
    row(cards[c].run, cards[c].section, "allowed load", "lb/day", a.allowed[c]);
    row(cards[c].run, cards[c].section, "capacity alone", "lb/day", a.alone[c].load);
  }
  const float nan = std::nanf("");
  const bool limit = a.common == Bound::Limit;
  // Headroom is reported as a removal of 0: a factor of 1.25 would otherwise come out as -25 %. An
  // unreachable target has no removal, hence NaN.
  row(0, 0, "removal", "%",
      limit                        ? static_cast<float>(a.factor < 1.0 ? (1.0 - a.factor) * 100.0 : 0.0)
      : a.common == Bound::NoLimit ? 0.0f
                                   : nan);
  row(0, 0, "loading capacity", "lb/day", static_cast<float>(a.loading_capacity));
  // Only under Limit is the place in lowest_after looked up; the other bounds keep the row, with
  // NaN and no section, so the quantity is present whichever bound applies.
  if (limit)
    row(a.after[a.lowest_after.table].run, a.lowest_after.section, "lowest dissolved oxygen after allocation", "mg/L",
        a.lowest_after.oxygen);
  else
    row(0, 0, "lowest dissolved oxygen after allocation", "mg/L", nan);
  if (extras.background != nullptr) s += tmdl_rows(a, *extras.background);
  for (const auto& [r, load_name, lowest_name] :
       {std::tuple{extras.rounded_equal, "rounded allowed load", "lowest dissolved oxygen at rounded loads"},
        std::tuple{extras.rounded_least, "least-cost rounded allowed load",
                   "lowest dissolved oxygen at rounded least-cost loads"}}) {
    // A rounding that was not asked for or could not be made adds no rows, and its loads and
    // lowest place are not read.
    if (r == nullptr || !r->impossible.empty()) continue;
    for (size_t c = 0; c < cards.size(); ++c) row(cards[c].run, cards[c].section, load_name, "lb/day", r->loads[c]);
    row(a.before[r->lowest.table].run, r->lowest.section, lowest_name, "mg/L", r->lowest.oxygen);
  }
  // The least-cost rows must stay last, because this return ends the function when there are none
  // to write.
  if (lc == nullptr || !lc->impossible.empty()) return s;
  // An unreachable target still gets its rows, with NaN for the removals, loads and costs. The
  // flag also guards the indexing below: removed, allowed and cost are read only when it is true.
  const bool made = lc->reachable;
  for (size_t c = 0; c < cards.size(); ++c) {
    const double percent =
        made && cards[c].load > 0.0f ? lc->removed[c] / static_cast<double>(cards[c].load) * 100.0 : 0.0;
    row(cards[c].run, cards[c].section, "least-cost removal", "%", made ? static_cast<float>(percent) : nan);
    row(cards[c].run, cards[c].section, "least-cost allowed load", "lb/day", made ? lc->allowed[c] : nan);
    row(cards[c].run, cards[c].section, "least-cost cost", "cost", made ? static_cast<float>(lc->cost[c]) : nan);
  }
  row(0, 0, "least-cost cost", "cost", made ? static_cast<float>(lc->total) : nan);
  row(0, 0, "equal-percent cost", "cost", static_cast<float>(lc->equal_percent));
  for (const ShadowPrice& b : lc->binding)
    row(lc->after[b.place.table].run, b.place.section, "shadow price", "cost per 0.1 mg/L",
        static_cast<float>(b.per_tenth));
  // Both places index lc->after, which holds the run at the least-cost loads or, when the target
  // is out of reach, the one at the greatest removals. This row therefore carries a real oxygen
  // value in either case.
  const Place& low = made ? lc->lowest_after : lc->short_of;
  row(lc->after[low.table].run, low.section, "lowest dissolved oxygen after least-cost allocation", "mg/L", low.oxygen);
  return s;
}

}  // namespace estmod::analysis
