// The uncertainty report as text: a heading that names the deck, the inputs
// and the samples, then one table per analysis with a line per output, and
// what the comparison of first order and Monte Carlo recommends.
#include "estmod/analysis/uncertainty_report.h"

#include <cmath>
#include <cstdio>

namespace estmod::analysis {
namespace {

// v with the given number of decimals.
std::string fixed(double v, int decimals) {
  // The buffer holds 63 characters and the end mark, and snprintf cuts a longer number there
  // instead of writing past it. fixed(7.126, 2) gives "7.13"; a not-a-number is not caught here as
  // column catches it.
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// A number in a column of width w: "nan" stays readable.
std::string column(double v, int w = 12, int decimals = 4) {
  // w is a least width: a longer number pushes the rest of its line to the right. With the
  // defaults, 2.5 becomes six blanks and "2.5000".
  char text[64];
  if (std::isnan(v)) {
    std::snprintf(text, sizeof text, "%*s", w, "none");
  } else {
    std::snprintf(text, sizeof text, "%*.*f", w, decimals, v);
  }
  return text;
}

const char* distribution_name(Distribution d) {
  // There is no default case, so a compiler that warns of unhandled enumerators points here when a
  // distribution is added.
  switch (d) {
    case Distribution::Normal:
      return "normal";
    case Distribution::Lognormal:
      return "lognormal";
    case Distribution::Uniform:
      return "uniform";
    case Distribution::Triangular:
      return "triangular";
  }
  return "";
}

// The columns that say which output a line is about.
std::string output_label(const OutputSlot& s) {
  // Both formats lay out the columns that kLabelHead spells out, 6 + 2 + 20 + 1 + 7 = 36
  // characters, so a width changed here must be changed there too. The lowest DO leaves run and
  // section blank.
  char text[96];
  if (s.kind == OutputKind::LowestOxygen) {
    std::snprintf(text, sizeof text, "%6s  %-20s %7s", "", "lowest DO", "");
  } else {
    const std::string what = s.kind == OutputKind::Results    ? slot_quantity(s) + " results"
                             : s.table == TableKind::Combined ? "combined DO"
                                                              : "DO";
    std::snprintf(text, sizeof text, "%6d  %-20s %7d", s.run, what.c_str(), s.section);
  }
  return text;
}

// The output in words: "section 4 of the DO table after run 3".
std::string output_words(const OutputSlot& s) {
  // The lowest DO is told without a section or run, so it leaves before the words are built from
  // them.
  if (s.kind == OutputKind::LowestOxygen) return "the lowest DO";
  const std::string where = "section " + std::to_string(s.section) + " of the ";
  if (s.kind == OutputKind::Results) return where + slot_quantity(s) + " results of run " + std::to_string(s.run);
  return where + (s.table == TableKind::Combined ? "combined" : "DO") + " table after run " + std::to_string(s.run);
}

const char* kLabelHead = "   run  output               section";

std::string heading(const UncertaintyAnalysis& a) {
  // is_uncertainty_report knows a report by this start and the deck line after it, so a change to
  // either text, or to their order, must be made there too.
  std::string s(kUncertaintyStart);
  s += "deck: " + a.deck + "\n";
  s += "uncertain inputs: " + std::to_string(a.inputs.size()) + ", from " + a.file + "\n";
  const MonteCarloStatistics& m = a.monte_carlo;
  s += "Monte Carlo: " + std::to_string(a.plan.samples) + " samples, " +
       (a.plan.sampling == Sampling::LatinHypercube ? "Latin hypercube" : "random") + " sampling, seed " +
       std::to_string(a.plan.seed) + ": " + std::to_string(m.ran) + " ran, " + std::to_string(m.stopped) +
       " stopped, " + std::to_string(m.singular) + " singular (the statistics are of the samples that ran)\n";
  // target() holds a value exactly when standard does, so this one test covers both dereferences.
  // A standard of 5 with a margin of 0.5 prints a target of 5.50.
  if (a.standard)
    s += "standard " + fixed(*a.standard, 2) + " mg/L, margin " + fixed(a.margin, 2) + " mg/L: target " +
         fixed(*a.target(), 2) + " mg/L of dissolved oxygen\n";
  s += "\nUncertain inputs (each moves its values together by one factor on the deck's values)\n";
  s += "  input  line  field                 distribution  factor mean   factor sd      low     high\n";
  // The number printed is j + 1, and it is what ties a line here to the columns "input 1" and
  // "share 1" of the later tables; all of them must walk the inputs in the same order.
  for (size_t j = 0; j < a.inputs.size(); ++j) {
    const UncertainInput& in = a.inputs[j];
    // The other laws pass NAN for low and high, which column turns into "none".
    const bool bounded =
        in.law.distribution == Distribution::Uniform || in.law.distribution == Distribution::Triangular;
    char text[200];
    // The strings column returns are temporaries that live to the end of this statement, so their
    // c_str() pointers hold for the call but must not be kept after it.
    std::snprintf(text, sizeof text, "  %5zu  %4ld  %-20s  %-12s %12.4f %11.4f %s %s\n", j + 1, in.line,
                  in.name.c_str(), distribution_name(in.law.distribution), law_mean(in.law),
                  std::sqrt(law_variance(in.law)), column(bounded ? in.law.low : NAN, 8).c_str(),
                  column(bounded ? in.law.high : NAN, 8).c_str());
    s += text;
  }
  return s;
}

std::string input_columns(size_t inputs, const char* what) {
  std::string s;
  // Each heading is 12 wide to stand over cells of width 12: "share 1" gets five blanks before it.
  for (size_t j = 0; j < inputs; ++j) {
    const std::string name = std::string(what) + " " + std::to_string(j + 1);
    char text[48];
    std::snprintf(text, sizeof text, "%12s", name.c_str());
    s += text;
  }
  return s;
}

std::string sensitivity_table(const UncertaintyAnalysis& a) {
  const Sensitivity& sens = a.sensitivity;
  std::string s =
      "\nSensitivity coefficients (relative change of the output over relative change of the input, by "
      "central differences at " +
      std::to_string(static_cast<int>(kSensitivityStep * 100.0)) + " % of the deck's values)\n";
  // A reason is too long for a cell, so it is printed above the table under the number that heads
  // the input's column.
  for (size_t j = 0; j < a.inputs.size(); ++j)
    if (!sens.failed[j].empty()) s += "  input " + std::to_string(j + 1) + ": none: " + sens.failed[j] + "\n";
  s += std::string(kLabelHead) + "     output" + input_columns(a.inputs.size(), "input") + "\n";
  // The coefficients are indexed by input first and output second, while the table has a line per
  // output, so the inner loop moves the first index.
  for (size_t o = 0; o < a.slots.size(); ++o) {
    s += output_label(a.slots[o]) + column(sens.base[o], 11);
    for (size_t j = 0; j < a.inputs.size(); ++j) s += column(sens.coefficient[j][o], 12, 5);
    s += "\n";
  }
  return s;
}

std::string first_order_table(const UncertaintyAnalysis& a) {
  const FirstOrder& f = a.first_order;
  std::string s =
      "\nFirst-order error analysis (standard deviation from the inputs' variances and the slopes; each input's "
      "share of the variance, %)\n";
  s += std::string(kLabelHead) + "       mean          sd" + input_columns(a.inputs.size(), "share") + "\n";
  // A share is held as a fraction and printed in percent: 0.25 becomes 25.00. Like the
  // coefficients it is indexed by input first.
  for (size_t o = 0; o < a.slots.size(); ++o) {
    s += output_label(a.slots[o]) + column(f.mean[o], 11) + column(f.sd[o]);
    for (size_t j = 0; j < a.inputs.size(); ++j) s += column(f.share[j][o] * 100.0, 12, 2);
    s += "\n";
  }
  return s;
}

std::string monte_carlo_table(const UncertaintyAnalysis& a) {
  // This one flag decides both whether the heading has the two probability columns and whether the
  // lines fill them, which keeps the two in step.
  const bool target = a.target().has_value();
  std::string s = "\nMonte Carlo (mg/L; percentiles between the order statistics)\n";
  s += std::string(kLabelHead) +
       "  deck's run        mean          sd   5th pct.   50th pct.   95th pct.  first-order sd";
  s += target ? "  P(below)   its s.e.\n" : "\n";
  for (size_t o = 0; o < a.slots.size(); ++o) {
    const OutputStatistics& m = a.monte_carlo.outputs[o];
    // m.p5 == m.p5 is false only for a not-a-number, so the median is shown only when the 5th
    // percentile is a number, and is "none" otherwise.
    s += output_label(a.slots[o]) + column(a.sensitivity.base[o]) + column(m.mean) + column(m.sd) + column(m.p5, 11) +
         column(m.p5 == m.p5 ? m.p50 : NAN) + column(m.p95) + column(a.first_order.sd[o], 16);
    // The target is one of dissolved oxygen, so the line of a run's results ends before the two
    // probability columns.
    if (target && a.slots[o].kind != OutputKind::Results) s += column(m.below, 10) + column(m.below_se, 11);
    s += "\n";
  }
  // The standard error is dereferenced on the strength of all_meet alone, so whoever fills one
  // must fill the other.
  if (a.monte_carlo.all_meet)
    s += "probability that every section of every table meets the target: " + fixed(*a.monte_carlo.all_meet, 4) +
         " (standard error " + fixed(*a.monte_carlo.all_meet_se, 4) + ")\n";
  return s;
}

std::string comparison(const UncertaintyAnalysis& a) {
  const Disagreement d = largest_disagreement(a);
  std::string s = "\nFirst order against Monte Carlo\n";
  // A slot of -1 has to leave here: cast to size_t below, it would become a huge index.
  if (d.slot < 0) return s + "  no output has both standard deviations\n";
  const OutputSlot& o = a.slots[static_cast<size_t>(d.slot)];
  s += "  largest difference of the standard deviations: " + output_words(o) + ", first order " +
       fixed(a.first_order.sd[static_cast<size_t>(d.slot)], 4) + ", Monte Carlo " +
       fixed(a.monte_carlo.outputs[static_cast<size_t>(d.slot)].sd, 4) + ", " + fixed(d.errors, 1) +
       " standard errors of the Monte Carlo figure\n";
  // Exactly 3 counts as agreement. The test takes the unrounded figure, so 3.04 is printed as 3.0
  // and still lands in this branch.
  if (d.errors > 3.0)
    return s +
           "  they disagree beyond the sampling error: the outputs are not linear in the inputs over their spread, "
           "so use the Monte Carlo figures\n";
  return s +
         "  they agree within three standard errors: the outputs are close to linear in the inputs over their "
         "spread, and first order is enough\n";
}

}  // namespace

std::string slot_quantity(const OutputSlot& s) {
  // Only a Results slot has its constituent and nitrogenous flag looked at; the two oxygen kinds
  // have fixed names.
  switch (s.kind) {
    case OutputKind::Oxygen:
      return "dissolved oxygen";
    case OutputKind::Results:
      return std::string(quantity_name(s.constituent, s.nitrogenous));
    case OutputKind::LowestOxygen:
      return "lowest dissolved oxygen";
  }
  return "";
}

Disagreement largest_disagreement(const UncertaintyAnalysis& a) {
  Disagreement d;
  const double n = static_cast<double>(a.monte_carlo.ran);
  // The test of n stands in the loop condition so that n - 1 is above zero in the root below; with
  // one sample or none the loop is not entered and the slot stays -1.
  for (size_t o = 0; o < a.slots.size() && n > 1.0; ++o) {
    const double mc = a.monte_carlo.outputs[o].sd, fo = a.first_order.sd[o];
    // The standard error of a sample's standard deviation, near normal: sd / sqrt(2 (n - 1)).
    const double se = mc / std::sqrt(2.0 * (n - 1.0));
    // Written as !(se > 0.0), the test turns away a not-a-number as well as a zero, which could
    // not be divided by.
    if (!std::isfinite(mc) || !std::isfinite(fo) || !(se > 0.0)) continue;
    // With a Monte Carlo figure of 0.50 from 201 samples, se is 0.50 / sqrt(400) = 0.025, and a
    // first-order figure of 0.40 lies 4 errors away. On a tie the earlier slot is kept.
    const double errors = std::fabs(mc - fo) / se;
    if (d.slot < 0 || errors > d.errors) d = {static_cast<long>(o), errors};
  }
  return d;
}

std::string uncertainty_text(const UncertaintyAnalysis& a) {
  std::string s = heading(a);
  // When the deck's own run failed, the text ends with its reason and no table is built.
  if (!a.sensitivity.base_failed.empty())
    return s + "\nno analysis: the deck's own run: " + a.sensitivity.base_failed + "\n";
  return s + sensitivity_table(a) + first_order_table(a) + monte_carlo_table(a) + comparison(a);
}

std::string uncertainty_summary(const UncertaintyAnalysis& a) {
  std::string s;
  // The loop has no step of its own: o jumps to end, which is at least o + 1 because the first
  // slot matches itself. It relies on the oxygen slots standing first and those of one run
  // standing together, as it stops at the first slot of another kind.
  for (size_t o = 0; o < a.slots.size();) {
    const OutputSlot& first = a.slots[o];
    if (first.kind != OutputKind::Oxygen) break;
    // The table's rows: the slots of its run.
    size_t lowest = o, end = o;
    for (; end < a.slots.size() && a.slots[end].kind == OutputKind::Oxygen && a.slots[end].run == first.run; ++end)
      if (a.monte_carlo.outputs[end].mean < a.monte_carlo.outputs[lowest].mean) lowest = end;
    // The percentile printed is that of the section with the lowest mean, which need not be the
    // lowest 5th percentile in the table.
    const OutputStatistics& m = a.monte_carlo.outputs[lowest];
    s += "estmod: uncertainty, " + std::string(first.table == TableKind::Combined ? "combined" : "dissolved-oxygen") +
         " table after run " + std::to_string(first.run) + ": lowest mean DO " + fixed(m.mean, 2) +
         " mg/L in section " + std::to_string(a.slots[lowest].section) + ", its 5th percentile " + fixed(m.p5, 2) +
         " mg/L";
    for (const MonteCarloStatistics::TableMeets& t : a.monte_carlo.tables)
      if (t.run == first.run) s += ", probability the target is met in every section " + fixed(t.probability, 3);
    s += "\n";
    o = end;
  }
  const MonteCarloStatistics& m = a.monte_carlo;
  // With 3 stopped and 2 singular of 1000 samples the line reads "5 of 1000 samples did not run";
  // when all ran there is no line.
  if (m.stopped + m.singular > 0)
    s += "estmod: uncertainty: " + std::to_string(m.stopped + m.singular) + " of " + std::to_string(m.samples) +
         " samples did not run (" + std::to_string(m.stopped) + " stopped, " + std::to_string(m.singular) +
         " singular) and are left out of the statistics\n";
  if (a.monte_carlo.all_meet)
    s += "estmod: uncertainty: probability every section of every table meets the target " +
         fixed(*a.monte_carlo.all_meet, 3) + "\n";
  return s;
}

bool is_uncertainty_report(Lines& file) {
  std::string_view line;
  // The heading is compared without its line feed, so ended() is asked separately. A file that
  // differs in its first two lines is refused before the rest is read.
  if (!file.next(line) || line != kUncertaintyHead || !file.ended()) return false;
  if (!file.next(line) || !line.starts_with("deck: ") || !file.ended()) return false;
  while (file.next(line))
    if (!file.ended() || line.ends_with('\r')) return false;
  // The loop also stops when reading fails, so a file read only in part must not pass for a
  // report.
  return !file.failed();
}

}  // namespace estmod::analysis
