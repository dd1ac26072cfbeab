// The allocation report and its rows in the results file. Loads are shown as
// the rewritten cards hold them, dissolved oxygen with four decimals (the
// tables print two), and how far the proving run is from the target.
#include "estmod/analysis/allocation_report.h"

#include <cmath>
#include <cstdio>

#include "estmod/report/csv.h"

namespace estmod::analysis {
namespace {

std::string fmt(const char* f, double v) {
  char text[64];
  std::snprintf(text, sizeof text, f, v);
  return text;
}

std::string mg(double v) { return fmt("%.4f", v) + " mg/L"; }

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? s : s.substr(a);
}

std::string pad(std::string s, size_t width, bool right = true) {
  if (s.size() >= width) return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

class Writer {
 public:
  Writer(const Allocation& a, const std::vector<LoadCard>& cards) : a_(a), cards_(cards) {}

  std::string where(const std::vector<OxygenTable>& tables, const Place& p) const {
    return "section " + std::to_string(p.section) + " of " + table_name(tables[p.table]);
  }

  // The load as card c holds it once rewritten.
  std::string load(size_t c, float v) const {
    if (std::isnan(v)) return "none";
    if (std::isinf(v)) return "unlimited";
    return trimmed(load_field(v, field_width(cards_[c])));
  }

  std::string distance(float oxygen) const {
    const double d = static_cast<double>(oxygen) - static_cast<double>(a_.target);
    if (d == 0.0) return "exactly at the target";
    return fmt("%.3g", std::fabs(d)) + " mg/L " + (d > 0 ? "above" : "below") + " the target";
  }

  void equal_percent(std::string& s) const {
    s += "\nEqual-percent removal\n";
    switch (a_.common) {
      case Bound::NotReachable:
        s += "  not reachable: with no discharger load " + where(a_.after, a_.without) + " has " +
             mg(a_.without.oxygen) + ", below the target\n";
        s += "  loading capacity: none\n";
        return;
      case Bound::NoLimit:
        s += "  removal 0 %: the loads meet the target and no section's dissolved oxygen falls as they grow,\n"
             "  so they could grow without limit\n";
        s += "  loading capacity: no limit\n";
        return;
      case Bound::Limit: break;
    }
    if (a_.factor < 1.0) {
      s += "  every discharger's load cut by " + fmt("%.4f", (1.0 - a_.factor) * 100.0) + " %\n";
    } else {
      s += "  removal 0 %: the loads already meet the target; headroom: they could all grow by a factor of " +
           fmt("%.6f", a_.factor) + "\n";
    }
    s += "  loading capacity: " + fmt("%.4f", a_.loading_capacity) + " lb/day (the sum of the allowed loads)\n";
    for (const Place& p : a_.binding) s += "  binding: " + where(a_.before, p) + "\n";
    s += "  lowest dissolved oxygen after the allocation: " + mg(a_.lowest_after.oxygen) + " in " +
         where(a_.after, a_.lowest_after) + ", " + distance(a_.lowest_after.oxygen) + "\n";
  }

  void dischargers(std::string& s) const {
    s += "\nDischargers (loads in lb/day)\n";
    s += "   card   run  section  current load  allowed load  capacity alone  lowest DO at capacity alone\n";
    for (size_t c = 0; c < cards_.size(); ++c) {
      const LoadCard& k = cards_[c];
      const Alone& al = a_.alone[c];
      s += pad(std::to_string(k.card), 7) + pad(std::to_string(k.run), 6) + pad(std::to_string(k.section), 9) +
           pad(trimmed(k.text.substr(static_cast<size_t>(k.first - 1), static_cast<size_t>(k.last - k.first + 1))),
               14) + pad(load(c, a_.allowed[c]), 14) +
           pad(load(c, al.load), 16) + "  ";
      switch (al.bound) {
        case Bound::Limit:
          s += mg(al.lowest.oxygen) + " in " + where(a_.before, al.lowest);
          break;
        case Bound::NotReachable:
          s += "none: with this card at zero, " + mg(al.lowest.oxygen) + " in " + where(a_.before, al.lowest);
          break;
        case Bound::NoLimit: s += "no section's dissolved oxygen falls with this load"; break;
      }
      s += "\n";
    }
  }

  void cards(std::string& s) const {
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
    for (size_t k = 0; k < a_.before.size(); ++k) {
      const OxygenTable& t = a_.before[k];
      for (size_t i = 0; i < t.rows.size(); ++i)
        s += pad(std::to_string(t.run), 6) + "  " +
             pad(t.kind == TableKind::Combined ? "combined" : "dissolved oxygen", 16, false) +
             pad(std::to_string(t.rows[i].section), 9) + pad(fmt("%.4f", t.rows[i].oxygen), 12) +
             pad(fmt("%.4f", a_.after[k].rows[i].oxygen), 12) + "\n";
    }
  }

 private:
  const Allocation& a_;
  const std::vector<LoadCard>& cards_;
};

}  // namespace

bool is_report(Lines& file) {
  std::string_view line;
  if (!file.next(line) || line != kReportHead || !file.ended()) return false;
  if (!file.next(line) || !line.starts_with("deck: ") || !file.ended()) return false;
  if (!file.next(line) || !line.starts_with("standard ") || line.find(" mg/L, margin ") == std::string_view::npos)
    return false;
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
                        const std::string& deck) {
  std::string s = std::string(kReportHead) + "\n";
  s += "deck: " + deck + "\n";
  s += "standard " + fmt("%.2f", st.standard) + " mg/L, margin " + fmt("%.2f", st.margin) + " mg/L: target " +
       fmt("%.2f", a.target) + " mg/L of dissolved oxygen in every section of every table\n";
  if (!a.impossible.empty()) {
    s += "\nNo allocation is possible: " + a.impossible + ".\n";
    return s;
  }
  double total = 0.0;
  for (const LoadCard& c : cards) total += c.load;
  s += "dischargers: " + std::to_string(cards.size()) + " load card" + (cards.size() == 1 ? "" : "s") +
       " of the BOD runs, " + fmt("%.4f", total) + " lb/day in all\n";
  s += "tables:";
  for (size_t k = 0; k < a.before.size(); ++k) s += (k ? ", " : " ") + table_name(a.before[k]);
  s += "\nruns of the deck made for the allocation, without a listing: " + std::to_string(a.runs) + "\n";
  const Writer w(a, cards);
  w.equal_percent(s);
  w.dischargers(s);
  w.cards(s);
  w.tables(s);
  return s;
}

std::string summary_line(const Allocation& a) {
  std::string s = "estmod: allocation: ";
  if (!a.impossible.empty()) return s + "none is possible: " + a.impossible + "\n";
  switch (a.common) {
    case Bound::NotReachable: return s + "the target is not reachable even with no discharger load\n";
    case Bound::NoLimit: return s + "the loads could grow without limit\n";
    case Bound::Limit: break;
  }
  if (a.factor < 1.0) s += "every load cut by " + fmt("%.2f", (1.0 - a.factor) * 100.0) + " %";
  else s += "the loads meet the target and could grow by a factor of " + fmt("%.4f", a.factor);
  return s + ", loading capacity " + fmt("%.1f", a.loading_capacity) + " lb/day\n";
}

std::string csv_rows(const Allocation& a, const std::vector<LoadCard>& cards) {
  std::string s;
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
  row(0, 0, "removal", "%", limit ? static_cast<float>(a.factor < 1.0 ? (1.0 - a.factor) * 100.0 : 0.0)
                                  : a.common == Bound::NoLimit ? 0.0f : nan);
  row(0, 0, "loading capacity", "lb/day", static_cast<float>(a.loading_capacity));
  if (limit)
    row(a.after[a.lowest_after.table].run, a.lowest_after.section, "lowest dissolved oxygen after allocation",
        "mg/L", a.lowest_after.oxygen);
  else
    row(0, 0, "lowest dissolved oxygen after allocation", "mg/L", nan);
  return s;
}

}  // namespace estmod::analysis
