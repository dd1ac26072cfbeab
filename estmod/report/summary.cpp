// The terminal summary. Values are shown as the tables print them (F9.2), so
// that they can be found in the listing.
#include "estmod/report/summary.h"

#include <cmath>

#include "estmod/cards/decimal.h"

namespace estmod::report {
namespace {

// Formats v right-aligned in nine columns with two decimals, then drops the leading blanks so the
// figure can sit inside a sentence. A field of nothing but blanks comes back whole, since substr
// cannot start at npos.
std::string fixed(float v) {
  char field[9];
  format_fixed(field, 9, 2, v);
  std::string s(field, 9);
  return s.substr(s.find_first_not_of(' ') == std::string::npos ? 0 : s.find_first_not_of(' '));
}

// "a, b and c"
std::string listed(const std::vector<std::string>& items) {
  std::string s;
  for (size_t i = 0; i < items.size(); ++i) {
    // The last item is joined with "and" and the earlier ones with commas, so two items give "a
    // and b" and a single one stands alone.
    if (i > 0) s += i + 1 == items.size() ? " and " : ", ";
    s += items[i];
  }
  return s;
}

// "12 observations", "1 section"
std::string counted(long long n, const char* noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

// "dissolved oxygen: 12 observations in 8 sections; RMSE 0.31 mg/L, mean error -0.12 mg/L"
std::string fit_line(const ObservedQuantity& q) {
  std::string s = "estmod: " + std::string(observable_name(q.quantity)) + ": ";
  // These two cases have no fit to print, so they give the survey's row count, which includes rows
  // that were not used. The run is tested first, so a quantity no run computed is reported that
  // way whatever its sections.
  if (q.run == 0) return s + counted(q.rows, "observation") + "; no run of the deck computed it\n";
  if (q.sections.empty()) return s + counted(q.rows, "observation") + ", none at a section of the deck\n";
  return s + counted(q.observations, "observation") + " in " +
         counted(static_cast<long long>(q.sections.size()), "section") + "; RMSE " +
         fixed(static_cast<float>(q.root_mean_square_error)) + " mg/L, mean error " +
         fixed(static_cast<float>(q.mean_error)) + " mg/L\n";
}

}  // namespace

// Gathers what text() needs as each run ends. A run without a table still moves the run number on
// and can begin the suspect range.
void Summary::run_ended(const RunRecord& r) {
  runs_ = r.results.run;
  if (r.after_warning && suspect_from_ == 0) suspect_from_ = r.results.run;
  if (!r.table) return;
  // Once a warning has been seen, the tables of all later runs count as suspect too. They are
  // tallied before the limit below, so the withheld count stays right in a long deck.
  if (suspect_from_ > 0) {
    if (suspect_tables_++ == 0) {
      suspect_kind_ = r.table->kind;
      first_suspect_table_ = r.table->run;
    }
    last_suspect_table_ = r.table->run;
  }
  // Tables past the limit are counted but not kept; text() needs the full count to say how many
  // more there were.
  if (++tables_ > static_cast<long>(kTablesShown)) return;
  Lowest low;
  low.run = r.table->run;
  low.kind = r.table->kind;
  // The target as the allocation forms it.
  const float target = standard_ ? *standard_ + margin_ : 0.0f;
  for (const OxygenRow& row : r.table->rows) {
    if (standard_ && row.oxygen < *standard_) ++low.below;
    if (standard_ && row.oxygen < target) ++low.below_target;
    // A NaN taken as the first value would stay the lowest, because no later value compares less
    // than it. The two counts above need no such guard: NaN is never below a limit.
    if (std::isnan(row.oxygen)) continue;
    // Section 0 marks that no value has been taken yet. Equal values keep the section met first.
    if (low.section == 0 || row.oxygen < low.oxygen) {
      low.section = row.section;
      low.oxygen = row.oxygen;
    }
  }
  lowest_.push_back(low);
}

std::string Summary::text(const std::vector<std::string>& written, const std::vector<std::string>& failed) const {
  std::string s;
  // A deck that stopped did not give what it was meant to: that comes first.
  if (stopped_)
    s += "estmod: the deck stopped (status " + std::to_string(stop_.status & 0xff) + ") after " +
         counted(runs_, "run") + " ended; the " + (stop_.listing_explains ? "listing" : "error stream") + " says why\n";
  if (!written.empty()) s += "estmod: wrote " + listed(written) + "\n";
  if (!failed.empty()) s += "estmod: could not write " + listed(failed) + "\n";
  if (!stopped_) s += "estmod: " + counted(runs_, "run") + " ended\n";
  long shown = 0;
  for (const Lowest& low : lowest_) {
    if (withheld(low.run)) continue;
    ++shown;
    s += "estmod: lowest dissolved oxygen of the ";
    s += low.kind == TableKind::Combined ? "combined table" : "dissolved-oxygen table";
    s += " after run " + std::to_string(low.run) + ": ";
    if (low.section == 0)
      s += "no section holds a value\n";
    else
      s += fixed(low.oxygen) + " mg/L in section " + std::to_string(low.section) + below_standard(low) + "\n";
  }
  // Suspect tables leave the total only when the deck stopped, matching what withheld() skips
  // above. With 15 tables, the last 3 suspect, a stopped deck has 12 findings: 10 shown and 2
  // more.
  const long findings = stopped_ ? tables_ - suspect_tables_ : tables_;
  if (findings > shown)
    s += "estmod: and " + std::to_string(findings - shown) + " more tables after those; the listing holds them all\n";
  s += withheld_tables();
  // A quantity with run 0 is never withheld, so fit_line() still says that no run computed it.
  for (const ObservedQuantity& q : survey_.quantities) {
    if (withheld(q.run))
      s += "estmod: " + std::string(observable_name(q.quantity)) + ": held against run " + std::to_string(q.run) +
           ", read after a warning before the deck stopped: no fit is given\n";
    else
      s += fit_line(q);
  }
  // Both texts are appended as they were given, so they must bring their own line ends.
  return s + allocation_ + uncertainty_;
}

// "no finding from the dissolved-oxygen table after run 3: ..."
std::string Summary::withheld_tables() const {
  // Without a stop, tables read after a warning are reported like the others, and nothing is said
  // here.
  if (!stopped_ || suspect_tables_ == 0) return "";
  const std::string why = ": the runs from run " + std::to_string(suspect_from_) +
                          " on were read after a warning, and the deck then stopped; the listing holds ";
  if (suspect_tables_ == 1)
    return std::string("estmod: no finding from the ") +
           (suspect_kind_ == TableKind::Combined ? "combined table" : "dissolved-oxygen table") + " after run " +
           std::to_string(first_suspect_table_) + why + "it\n";
  return "estmod: no finding from the " + std::to_string(suspect_tables_) + " tables after runs " +
         std::to_string(first_suspect_table_) + " to " + std::to_string(last_suspect_table_) + why + "them\n";
}

// "; 3 sections below the standard of 5.00 mg/L", and with a margin
// ", 5 sections below the target of 5.40 mg/L (standard + margin 0.40 mg/L)"
std::string Summary::below_standard(const Lowest& low) const {
  // The counts were taken in run_ended(), so a standard set after the runs would print with counts
  // of zero.
  if (!standard_) return "";
  auto below = [](int n, const std::string& of) {
    return (n == 0 ? std::string("no section") : counted(n, "section")) + " below the " + of;
  };
  std::string s = "; " + below(low.below, "standard of " + fixed(*standard_) + " mg/L");
  // The target count includes the sections already below the standard: with 5.00 and a margin of
  // 0.40, values of 4.80 and 5.20 give one below the standard and two below the target.
  if (margin_ > 0.0f)
    s += ", " + below(low.below_target, "target of " + fixed(*standard_ + margin_) + " mg/L (standard + margin " +
                                            fixed(margin_) + " mg/L)");
  return s;
}

}  // namespace estmod::report
