// The BOD basis and the total maximum daily load of the allocation report.
// The parts in lb/day are those of the point sources' BOD; the background is
// stated as the deck gives it, since no honest lb/day of BOD can be made of
// a boundary concentration, an oxygen-deficit load or a benthal demand.
#include "estmod/analysis/tmdl_report.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "estmod/analysis/figures.h"
#include "estmod/report/csv.h"

namespace estmod::analysis {
namespace {

// "runs 3 and 5", "run 3"
std::string runs_named(const std::vector<int>& runs) {
  // Callers pass at least one run: bod_basis tests each list for emptiness first. An empty list
  // would give the bare word "runs ".
  std::string s = runs.size() == 1 ? "run " : "runs ";
  // The separator goes before a number and the last one gets "and", so 3, 5 and 7 come out as
  // "runs 3, 5 and 7".
  for (size_t k = 0; k < runs.size(); ++k)
    s += (k == 0 ? "" : k + 1 == runs.size() ? " and " : ", ") + std::to_string(runs[k]);
  return s;
}

// A line of the table: its words, then the figure at a fixed column.
std::string part(const std::string& words, double v) {
  const std::string figure = formatted("%.4f", v);
  const size_t width = 84;
  // The figure is set to end at column 84: 60 characters of words and "1234.5000" leave 84 - 60 -
  // 9 = 15 blanks. The test comes first because the subtraction is unsigned and would wrap for a
  // longer line, which gets one blank instead.
  const size_t blanks = words.size() + figure.size() < width ? width - words.size() - figure.size() : 1;
  return words + std::string(blanks, ' ') + figure + "\n";
}

struct KindText {
  const char* what;  // the report's words
  const char* unit;
  const char* quantity;  // its rows' in the results file
  const char* csv_unit;
};

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// later without a case; until it has one, its words and units are empty.
KindText kind_text(FixedKind k) {
  switch (k) {
    case FixedKind::BodBoundary:
      return {"BOD at the boundary", "mg/L of BOD", "background BOD boundary", "mg/L"};
    case FixedKind::DeficitBoundary:
      return {"oxygen deficit at the boundary", "mg/L of deficit", "background deficit boundary", "mg/L"};
    case FixedKind::DeficitLoad:
      return {"oxygen-deficit load", "lb/day of oxygen deficit", "background deficit load", "lb/day"};
    case FixedKind::OxygenTerm:
      return {"oxygen term PMR", "mg/L per day", "background oxygen term", "mg/L/day"};
    case FixedKind::Benthal:
      return {"benthal demand BD", "g/m2/day at 20 C", "background benthal demand", "g/m2/day"};
  }
  return {"", "", "", ""};
}

// The oxygen terms and benthal demands of a run, one line each: the sections
// they are given for and the least and greatest of them.
void per_section(std::string& s, const Background& b) {
  // Keyed by run, then kind, so the lines come out in rising run order whatever the order of
  // b.fixed, with a run's two kinds next to each other.
  std::map<std::pair<int, FixedKind>, std::pair<int, std::pair<float, float>>> spread;  // count, least, most
  for (const Fixed& f : b.fixed) {
    if (f.kind != FixedKind::OxygenTerm && f.kind != FixedKind::Benthal) continue;
    // The first entry of a run and kind starts at count 0 with its own value as both ends; a later
    // one finds the element already there and leaves it alone. The references bind into the map,
    // so the updates below are kept. Values 0.5, 0.2 and 0.9 end as 3 sections, 0.2000 to 0.9000.
    auto& [count, range] = spread.try_emplace({f.run, f.kind}, 0, std::pair{f.value, f.value}).first->second;
    ++count;
    range = {std::fmin(range.first, f.value), std::fmax(range.second, f.value)};
  }
  for (const auto& [key, value] : spread) {
    const auto& [count, range] = value;
    const KindText t = kind_text(key.second);
    s += "    " + std::string(t.what) + " of run " + std::to_string(key.first) + ": " + std::to_string(count) +
         (count == 1 ? " section, " : " sections, ") +
         (range.first == range.second ? formatted("%.4f", range.first)
                                      : formatted("%.4f", range.first) + " to " + formatted("%.4f", range.second)) +
         " " + t.unit;
    // THBD is given per run, not per section, so it is looked up by run and put once at the end of
    // the benthal line; a run without an entry in b.thbd gets no such words.
    if (key.second == FixedKind::Benthal) {
      for (const RunValue& v : b.thbd)
        if (v.run == key.first) s += ", THBD " + formatted("%.4g", v.value);
    }
    s += "\n";
  }
}

// Two passes over b.fixed: boundary values and deficit loads get a line each, with their card, in
// the order given; oxygen terms and benthal demands are then summed up by per_section.
void background(std::string& s, const Background& b) {
  s += "  held fixed, in the deck's own units: no lb/day of BOD can be made of them, so none is in the sum\n";
  if (b.fixed.empty()) {
    s += "    nothing: no boundary concentration of BOD or deficit, no deficit load, oxygen term or benthal demand\n";
    return;
  }
  for (const Fixed& f : b.fixed) {
    // This test is the complement of the one in per_section. Keep the two in step, or a kind is
    // printed twice or left out.
    if (f.kind == FixedKind::OxygenTerm || f.kind == FixedKind::Benthal) continue;
    const KindText t = kind_text(f.kind);
    s += "    " + std::string(t.what) + " of section " + std::to_string(f.section) + ", run " + std::to_string(f.run) +
         " (card " + std::to_string(f.card) + "): " + formatted("%.4f", f.value) + " " + t.unit + "\n";
  }
  per_section(s, b);
}

}  // namespace

// The reserve is what is left of the loading capacity, not the reserve fraction times it, so the
// three parts add up to the capacity whatever rounding the allowed loads have had. Allowed loads
// of 300 and 500, a loading capacity of 900 and 1000 at the standard give allowed 800, reserve 100
// and margin 100.
TmdlParts tmdl_parts(const Allocation& a) {
  TmdlParts p;
  for (float x : a.allowed) p.allowed += x;
  p.reserve = a.loading_capacity - p.allowed;
  p.margin = a.capacity_at_standard - a.loading_capacity;
  p.capacity = a.capacity_at_standard;
  return p;
}

std::string bod_basis(const Background& b) {
  std::vector<int> carbonaceous, nitrogenous, deficit, fl_one;
  for (const BodRun& r : b.bod_runs) (r.nitrogenous ? nitrogenous : carbonaceous).push_back(r.run);
  // Stays true when b.fl is empty, so a deck without deficit runs is worded as ultimate BOD. The
  // comparison with 1 is exact: an FL of 1.001 already changes the wording.
  bool all_one = true;
  for (const RunValue& v : b.fl) {
    deficit.push_back(v.run);
    all_one = all_one && v.value == 1.0f;
  }
  std::string runs;
  if (!carbonaceous.empty()) runs += runs_named(carbonaceous) + " carbonaceous";
  if (!nitrogenous.empty()) runs += (runs.empty() ? "" : ", ") + runs_named(nitrogenous) + " nitrogenous";
  std::string s = std::string("BOD basis: ") +
                  (all_one ? "ultimate BOD" : "BOD whose ultimate oxygen demand is FL times it") + " (" + runs +
                  "): the BOD runs remove it at the\n  first-order rate KA";
  // Without a deficit run there is no FL to state, and the text ends here, before the five-day
  // conversion.
  if (deficit.empty()) return s + "; no deficit run takes its oxygen demand\n";
  s += " and the deficit runs take KD x FL x BOD of oxygen, FL ";
  if (all_one) {
    s += "1 in " + runs_named(deficit);
  } else {
    // FL values that are not all 1 are listed with their runs, as in "1 (run 2), 1.46 (run 4)".
    for (size_t k = 0; k < b.fl.size(); ++k)
      s += (k ? ", " : "") + formatted("%.4g", b.fl[k].value) + " (run " + std::to_string(b.fl[k].run) + ")";
  }
  return s +
         ";\n  from five-day BOD, ultimate BOD = BOD5 / (1 - exp(-5 k1)), k1 the bottle rate at 20 C, per day to base "
         "e\n";
}

// The standard serves for the wording only; the figures come from the allocation. Split figures
// are printed for Limit alone, but the background follows in all three cases.
std::string tmdl_table(const Allocation& a, float standard, const Background& b) {
  std::string s = "\nTotal maximum daily load (lb/day of BOD at the point sources)\n";
  switch (a.common) {
    case Bound::NotReachable:
      s += "  none: the target is not reachable even with no discharger load\n";
      break;
    case Bound::NoLimit:
      s += "  no limit: no section's dissolved oxygen falls as the loads grow\n";
      break;
    case Bound::Limit: {
      const TmdlParts p = tmdl_parts(a);
      const std::string at_standard = formatted("%.2f", standard), at_target = formatted("%.2f", a.target);
      s += part("  loading capacity at the standard, " + at_standard + " mg/L", p.capacity);
      s += part("    wasteload allocation: the sum of the allowed loads", p.allowed);
      // a.reserve is a fraction, so 0.1 reads "10 %", while the figure is the remainder in lb/day
      // from tmdl_parts. That figure can differ from zero even where the words say none is kept.
      s += part(a.reserve > 0.0 ? "    reserve for growth: " + formatted("%g", a.reserve * 100.0) +
                                      " % of the capacity at " + at_target + " mg/L"
                                : std::string("    reserve for growth: none kept"),
                p.reserve);
      s += part("    margin of safety: the capacity at " + at_standard + " less that at " + at_target + " mg/L",
                p.margin);
      break;
    }
  }
  background(s, b);
  return s;
}

std::string tmdl_rows(const Allocation& a, const Background& b) {
  std::string s;
  // The quantities and units passed here hold no comma, so the fields go out unquoted; a new one
  // with a comma would shift the columns. Values are narrowed to single precision for csv_number.
  const auto row = [&s](int run, int section, const std::string& quantity, const std::string& unit, double v) {
    s += std::to_string(run) + ",allocation," + std::to_string(section) + "," + quantity + "," + unit + "," +
         report::csv_number(static_cast<float>(v)) + "\r\n";
  };
  if (a.common == Bound::Limit) {
    const TmdlParts p = tmdl_parts(a);
    // Run 0 and section 0 mark figures that belong to the allocation as a whole.
    row(0, 0, "loading capacity at the standard", "lb/day", p.capacity);
    row(0, 0, "wasteload allocation", "lb/day", p.allowed);
    row(0, 0, "reserve for growth", "lb/day", p.reserve);
    row(0, 0, "margin of safety", "lb/day", p.margin);
  }
  // Unlike the printed table, which condenses oxygen terms and benthal demands to a range, this
  // writes a row per entry, whatever the outcome of the allocation.
  for (const Fixed& f : b.fixed) {
    const KindText t = kind_text(f.kind);
    row(f.run, f.section, t.quantity, t.csv_unit, f.value);
  }
  return s;
}

}  // namespace estmod::analysis
