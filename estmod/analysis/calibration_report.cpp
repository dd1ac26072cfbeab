// The calibration report as a person reads it: the objective, the solver and
// its runs, each parameter's estimate and interval, what the survey cannot
// determine, the fit before and after per quantity, and the residual at every
// observed station; then the terminal summary and the CSV rows.
#include "estmod/analysis/calibration_report.h"

#include <cmath>
#include <cstdio>

#include "estmod/report/csv.h"

namespace estmod::analysis {
namespace {

// Each section of the report is a helper that appends to one string handed down in turn, so the
// order of the calls is the order on the page. The report, the summary and the CSV rows are built
// apart from the same record, and each gives less when nothing was fitted. The record's scales
// decide which quantities the tables show and in what order; the before and after runs are
// searched by quantity. This heading is also what is_calibration_report looks for, and the header
// repeats it with its line end as kCalibrationStart, so the two must change together.
constexpr std::string_view kHead = "ESTMOD calibration";

// f must hold exactly one conversion, for a double. The text is cut at 63 characters, which "%.6f"
// would pass only from 1e56 up.
std::string fmt(const char* f, double v) {
  char text[64];
  std::snprintf(text, sizeof text, f, v);
  return text;
}

// NaN and infinity become "-", so a variance or interval that could not be had still fills its
// column.
std::string g(double v) { return std::isfinite(v) ? fmt("%.6g", v) : std::string("-"); }

// Right-aligned in width columns, and never run into the column before it.
std::string padded(std::string s, size_t width) {
  // A text that fills the width still gets one blank: in 9 columns "12" gets seven, while a number
  // of nine digits gets one and pushes the row right by one.
  s.insert(0, s.size() < width ? width - s.size() : 1, ' ');
  return s;
}

// A text of the full width or more comes back as it is, with no blank after it; a padded column
// that follows brings its own.
std::string left(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string deck_value(const FittedParameter& p) {
  if (p.fields == 0) return "none";
  if (p.deck_lowest == p.deck_highest) return g(p.deck_lowest);
  return g(p.deck_lowest) + " to " + g(p.deck_highest);
}

// The factor times the deck's range: 0.2 to 0.5 with a factor of 1.5 gives "0.3 to 0.75". This is
// the plain product; where a card holds something else, the misfit lines say so.
std::string fitted_value(const FittedParameter& p) {
  if (p.fields == 0) return "none";
  if (p.deck_lowest == p.deck_highest) return g(p.deck_lowest * p.factor);
  return g(p.deck_lowest * p.factor) + " to " + g(p.deck_highest * p.factor);
}

std::string interval(const FittedParameter& p) {
  // The low end speaks for both, since estimate_uncertainty sets the two together or leaves both
  // NaN.
  if (!std::isfinite(p.low95)) return "none";
  return g(p.low95) + " to " + g(p.high95);
}

std::string quantity_name(report::Observable q) { return std::string(report::observable_name(q)); }

// Null when the quantity is absent or has nothing held against it. The pointer is into r's own
// list, so it lasts no longer than the record.
const report::ObservedQuantity* held(const report::SurveyRecord& r, report::Observable q) {
  for (const report::ObservedQuantity& o : r.quantities)
    if (o.quantity == q && o.held()) return &o;
  return nullptr;
}

void objective_text(const CalibrationRecord& r, std::string& s) {
  s += "\nThe objective: the sum, over every observed section of every quantity the deck computes, of\n"
       "((model - observed mean) / scale)^2 x weight. A quantity's scale is the standard deviation of its\n"
       "observed section means (the size of its mean where it is observed at one section), so that each\n"
       "quantity counts by how well its own pattern is fitted, whatever its unit and size.\n";
  s += "  quantity            sections         scale    weight\n";
  for (const QuantityScale& q : r.scales) {
    const report::ObservedQuantity* o = held(r.before, q.quantity);
    // A scale without a held quantity in the first run is listed with 0 sections instead of being
    // dropped.
    s += "  " + left(quantity_name(q.quantity), 18) + padded(std::to_string(o ? o->sections.size() : 0), 9) +
         padded(g(q.scale), 14) + padded(g(q.weight), 10) + "\n";
  }
  s += "Observed values (a quantity at a section): " + std::to_string(r.observations) +
       "; parameters: " + std::to_string(r.parameters.size()) + "\n";
}

void parameters_text(const CalibrationRecord& r, std::string& s) {
  s += "\nParameters: factors on the deck's values, fitted within their bounds; approximate 95% intervals\n"
       "from the Jacobian at the estimates and the residual variance (" +
       g(r.residual_variance) + ")\n";
  s += "  parameter           fields  deck value            factor     95% interval of the factor  fitted value\n";
  for (const FittedParameter& p : r.parameters) {
    s += "  " + left(p.name, 18) + padded(std::to_string(p.fields), 7) + "  " + left(deck_value(p), 20) +
         padded(fmt("%.6f", p.factor), 10) + "     " + left(interval(p), 28) + fitted_value(p) +
         (p.on_bound ? "  (on a bound)" : "") + "\n";
  }
  // The remarks come in loops of their own after the table, so that they do not break up its rows.
  for (const FittedParameter& p : r.parameters)
    if (p.on_bound) s += "The estimate of " + p.name + " sits on a bound: the survey would take it further.\n";
  // first and second are positions in the fitted list, so r.parameters must keep the order in
  // which estimate_uncertainty saw it.
  for (const Correlation& c : r.correlations)
    s += "Highly correlated estimates: " + r.parameters[c.first].name + " and " + r.parameters[c.second].name +
         ", r = " + fmt("%.3f", c.r) + "\n";
  for (const FittedParameter& p : r.parameters)
    if (!p.undetermined.empty()) s += "The survey cannot determine " + p.name + ": " + p.undetermined + ".\n";
  for (const Misfit& m : r.misfits) s += "Punched: " + misfit_line(m) + "\n";
}

void fit_text(const CalibrationRecord& r, std::string& s) {
  s += "\nThe fit before (the deck) and after (a run of the calibrated deck), model minus observed mean:\n";
  s += "  quantity            sections   mean error before     after    RMSE before       after\n";
  for (const QuantityScale& q : r.scales) {
    const report::ObservedQuantity* b = held(r.before, q.quantity);
    const report::ObservedQuantity* a = held(r.after, q.quantity);
    // A row compares two runs, so a quantity held in only one of them is left out.
    if (b == nullptr || a == nullptr) continue;
    s += "  " + left(quantity_name(q.quantity), 18) + padded(std::to_string(b->sections.size()), 9) +
         padded(g(b->mean_error), 20) + padded(g(a->mean_error), 10) + padded(g(b->root_mean_square_error), 15) +
         padded(g(a->root_mean_square_error), 12) + "\n";
  }
  s += "Objective: " + g(r.objective_before) + " before, " + g(r.objective_after) + " after\n";
}

void residuals_text(const CalibrationRecord& r, std::string& s) {
  s += "\nResiduals at every observed station (after: the calibrated deck):\n";
  s += "  section  quantity            observed mean  model before   model after      residual\n";
  for (const QuantityScale& q : r.scales) {
    const report::ObservedQuantity* b = held(r.before, q.quantity);
    const report::ObservedQuantity* a = held(r.after, q.quantity);
    // Sections are paired by position below, so unequal counts would read past the shorter list.
    if (b == nullptr || a == nullptr || a->sections.size() != b->sections.size()) continue;
    for (size_t k = 0; k < b->sections.size(); ++k) {
      const report::ObservedSection& x = b->sections[k];
      const report::ObservedSection& y = a->sections[k];
      // The residual is that of the calibrated deck, positive where the model is above the
      // observation: a model of 7.5 against a mean of 8 gives -0.5.
      s += padded(std::to_string(x.section), 9) + "  " + left(quantity_name(q.quantity), 18) + padded(g(x.mean), 15) +
           padded(g(x.model), 14) + padded(g(y.model), 14) + padded(g(static_cast<double>(y.model) - y.mean), 14) +
           "\n";
    }
  }
}

}  // namespace

// Nine significant digits tell any two floats apart, so the punched value is shown exactly enough
// to know it again.
std::string misfit_line(const Misfit& m) {
  return m.name + " on card " + std::to_string(m.card) + ", columns " + std::to_string(m.first) + "-" +
         std::to_string(m.last) + ": the fitted " + fmt("%.9g", m.wanted) + " is punched as " +
         fmt("%.9g", static_cast<double>(m.written)) + ", " +
         fmt("%.3g", std::fabs(m.wanted - static_cast<double>(m.written))) + " from it";
}

// Whether a line was ended is asked after each read, as it concerns the line just taken. The
// heading needs no check for a carriage return, since the exact comparison already refuses one.
bool is_calibration_report(Lines& file) {
  std::string_view line;
  if (!file.next(line) || line != kHead || !file.ended()) return false;
  if (!file.next(line) || !line.starts_with("deck: ") || !file.ended()) return false;
  // The loop starts on the deck line already in hand, so that line is checked for a carriage
  // return too.
  do {
    if (!file.ended() || line.ends_with('\r')) return false;
  } while (file.next(line));
  // Reading also stops when the file fails, and a file read only in part must not pass for a
  // report.
  return !file.failed();
}

// The first two lines must stay the heading and "deck: ", or a later calibration would not know
// the file as a report.
std::string calibration_report(const CalibrationRecord& r, const std::string& deck, const std::string& survey) {
  std::string s = std::string(kHead) + "\n";
  s += "deck: " + deck + "\n";
  s += "survey: " + survey + "\n";
  if (!r.scales.empty()) objective_text(r, s);
  s += "\nModel runs: " + std::to_string(r.runs) + " (" + std::to_string(r.solver_runs) +
       " of the solver, Ceres' Levenberg-Marquardt over the logarithms of the factors";
  s += r.solver_end.empty() ? std::string(")\n") : "; it " + r.solver_end + ")\n";
  if (r.failed_trials > 0)
    s += std::to_string(r.failed_trials) + (r.failed_trials == 1 ? " trial point" : " trial points") +
         " gave no result, the first because " + r.failed_trial + "\n";
  // The runs and the reason are still reported; the sections below need estimates and a run of the
  // calibrated deck.
  if (!r.fitted) {
    s += "\nNothing could be fitted: " + r.failure + ".\n";
    return s;
  }
  parameters_text(r, s);
  fit_text(r, s);
  residuals_text(r, s);
  return s;
}

// A parameter's line reads, for a factor of 1.25 on a deck value of 0.2, "factor 1.250000 (95%
// ...), 0.2 -> 0.25".
std::string calibration_summary(const CalibrationRecord& r) {
  if (!r.fitted) return "calibration: nothing could be fitted: " + r.failure + "\n";
  std::string s;
  for (const FittedParameter& p : r.parameters) {
    s += "calibration: " + p.name + " factor " + fmt("%.6f", p.factor) + " (95% " + interval(p) + "), " +
         deck_value(p) + " -> " + fitted_value(p);
    if (p.on_bound) s += ", on a bound";
    if (!p.undetermined.empty()) s += ", undetermined";
    s += "\n";
  }
  s += "calibration: objective " + g(r.objective_before) + " -> " + g(r.objective_after) + " in " +
       std::to_string(r.runs) + " model runs\n";
  return s;
}

std::string calibration_csv_rows(const CalibrationRecord& r) {
  std::string s;
  // The fields are run, table, section, quantity, unit and value; run and section stay empty here
  // because the row belongs to the whole calibration. Values narrow to float, which keeps a count
  // of runs exact up to 16777216.
  const auto row = [&s](const std::string& quantity, const char* unit, double v) {
    s += ",calibration,," + quantity + "," + unit + "," + report::csv_number(static_cast<float>(v)) + "\r\n";
  };
  row("model runs", "", static_cast<double>(r.runs));
  // The count of runs is given even for a failed calibration; the other rows need a fit.
  if (!r.fitted) return s;
  row("objective before", "sum of squares", r.objective_before);
  row("objective after", "sum of squares", r.objective_after);
  for (const FittedParameter& p : r.parameters) {
    // Fields are written without quotes, so a comma in a name would shift the columns: "KA(1,2)"
    // becomes "KA(1;2)".
    std::string name = p.name;
    for (char& c : name)
      if (c == ',') c = ';';
    row(name + " factor", "factor", p.factor);
    row(name + " factor low 95%", "factor", p.low95);
    row(name + " factor high 95%", "factor", p.high95);
    row(name + " on bound", "", p.on_bound ? 1.0 : 0.0);
  }
  // Only the calibrated deck's run is listed, two rows a section, each carrying the run and
  // section numbers the calibration rows leave empty.
  for (const report::ObservedQuantity& q : r.after.quantities) {
    if (!q.held()) continue;
    const std::string name = quantity_name(q.quantity);
    for (const report::ObservedSection& x : q.sections) {
      const std::string start = std::to_string(q.run) + ",residuals," + std::to_string(x.section) + "," + name;
      s += start + " model after calibration,mg/L," + report::csv_number(x.model) + "\r\n";
      // The difference is taken in double and narrowed afterwards, so the mean is not rounded
      // first.
      s += start + " residual after calibration,mg/L," +
           report::csv_number(static_cast<float>(static_cast<double>(x.model) - x.mean)) + "\r\n";
    }
  }
  return s;
}

}  // namespace estmod::analysis
