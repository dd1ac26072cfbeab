// The survey held against the runs: which run each quantity is held against
// (the last of its kind; the deficit and the dissolved oxygen against the
// last combined table, else the last dissolved-oxygen table), the model's
// value beside each section's observations, and the fit statistics.
#include <cmath>
#include <limits>

#include "estmod/analysis/survey.h"
#include "estmod/cards/diagnostic_text.h"

namespace estmod::analysis {
namespace {

using report::Observable;

// The end of the warning in never_computed(). The two quantities read from a table leave the
// switch and share the last return.
const char* wanted(Observable q) {
  switch (q) {
    case Observable::Chlorides:
      return "no chlorides run";
    case Observable::BOD:
      return "no carbonaceous BOD run";
    case Observable::NitrogenousBOD:
      return "no nitrogenous BOD run";
    case Observable::Deficit:
    case Observable::DissolvedOxygen:
      break;
  }
  return "no dissolved-oxygen or combined table";
}

// The statistics of the sections observed, in double precision.
void fit(report::ObservedQuantity& q) {
  // Each section weighs the same, however many observations its mean is taken from. Means of 6 and
  // 8 against model values of 7 and 7 give errors of 1 and -1: mean error 0, mean absolute and
  // root mean square error 1, relative error 100 * 2 / 14, about 14.3 %.
  double sum = 0.0, absolute = 0.0, square = 0.0, observed = 0.0;
  for (const report::ObservedSection& s : q.sections) {
    const double e = static_cast<double>(s.model) - s.mean;
    sum += e;
    absolute += std::abs(e);
    square += e * e;
    observed += s.mean;
  }
  const double n = static_cast<double>(q.sections.size());
  q.mean_error = sum / n;
  q.mean_absolute_error = absolute / n;
  q.root_mean_square_error = std::sqrt(square / n);
  // Relative to the sum of the observed means, which has to be above zero for the percentage to
  // mean anything.
  q.relative_error = observed > 0.0 ? 100.0 * absolute / observed : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

// Each run overwrites what was kept of its kind, which is how the last one wins; the other kinds
// are left as they were.
void SurveyFit::run_ended(const RunRecord& r) {
  switch (r.results.constituent) {
    case Constituent::Chlorides:
      chlorides_ = r.results;
      break;
    case Constituent::BOD:
      (r.results.nitrogenous ? nitrogenous_bod_ : bod_) = r.results;
      break;
    // Nothing is kept of these results, since the deficit is read from the table below.
    case Constituent::Deficit:
      break;
  }
  // Outside the switch, so a table is kept whatever constituent its run computed.
  if (r.table) (r.table->kind == TableKind::Combined ? combined_ : table_) = *r.table;
}

// Tells two absences apart: nullptr means the quantity is read from a table, while a pointer to an
// empty optional means that no run of its kind has ended. record() and never_computed() both
// branch on this.
const std::optional<RunResults>* SurveyFit::block_of(Observable q) const {
  switch (q) {
    case Observable::Chlorides:
      return &chlorides_;
    case Observable::BOD:
      return &bod_;
    case Observable::NitrogenousBOD:
      return &nitrogenous_bod_;
    case Observable::Deficit:
    case Observable::DissolvedOxygen:
      break;
  }
  return nullptr;
}

std::string SurveyFit::warnings(int sections) const { return survey_.beyond_warning(sections) + never_computed(); }

report::SurveyRecord SurveyFit::record(int sections) const {
  const Survey& survey = survey_;
  report::SurveyRecord record;
  // A combined table is taken even when a plain one came after it.
  const OxygenTable* table = combined_ ? &*combined_ : table_ ? &*table_ : nullptr;
  for (int k = 0; k < report::kObservables; ++k) {
    const auto q = static_cast<Observable>(k);
    if (survey.rows(q) == 0) continue;
    report::ObservedQuantity& held = record.quantities.emplace_back();
    held.quantity = q;
    held.rows = survey.rows(q);
    // The model's value of section s (from 1), and how many sections it has.
    const std::optional<RunResults>* block = block_of(q);
    // Null both for a quantity read from a table and for one whose run never came; on_table
    // separates the two.
    const std::vector<float>* values = block != nullptr && *block ? &(*block)->values : nullptr;
    const bool on_table = block == nullptr;
    if (values != nullptr) {
      held.run = (*block)->run;
    } else if (on_table && table != nullptr) {
      held.run = table->run;
    }
    // Both limits are needed: the deck's number of sections and the most the survey is read for
    // here. held.rows counts the survey's rows for the quantity, held.observations just those of
    // the sections visited.
    for (int s = 1; s <= sections && s <= kSurveySections; ++s) {
      const Observations& o = survey.at(q, s);
      if (o.count == 0) continue;
      report::ObservedSection& at = held.sections.emplace_back();
      at.section = s;
      at.count = o.count;
      at.mean = o.sum / static_cast<double>(o.count);
      at.lowest = o.lowest;
      at.highest = o.highest;
      const size_t i = static_cast<size_t>(s) - 1;
      // When the run is absent or has fewer values than this section needs, model keeps its
      // default and the observations are recorded all the same.
      if (values != nullptr && i < values->size()) at.model = (*values)[i];
      if (on_table && table != nullptr && i < table->rows.size())
        at.model = q == Observable::Deficit ? table->rows[i].deficit : table->rows[i].oxygen;
      held.observations += o.count;
    }
    // fit() divides by the number of sections, so it must not be reached with none.
    if (held.held()) fit(held);
  }
  return record;
}

std::string SurveyFit::never_computed() const {
  const Survey& survey = survey_;
  std::string w;
  const bool table = combined_ || table_;
  for (int k = 0; k < report::kObservables; ++k) {
    const auto q = static_cast<Observable>(k);
    const std::optional<RunResults>* block = block_of(q);
    // For a table quantity either kind of table will do, matching the choice record() makes.
    const bool computed = block != nullptr ? block->has_value() : table;
    if (survey.rows(q) == 0 || computed) continue;
    const long long n = survey.rows(q);
    w += warning_line("the survey " + quoted(survey.name()) + " observes " + std::string(report::observable_name(q)) +
                      " (" + std::to_string(n) + (n == 1 ? " row" : " rows") + ") but the deck gave " + wanted(q) +
                      " to hold it against");
  }
  return w;
}

}  // namespace estmod::analysis
