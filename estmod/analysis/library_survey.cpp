// The library's survey fit (estmod/survey.h): a survey given as data or as
// the text of --observed's file, held against a result's runs by the same
// fit --observed makes, its record handed back as plain values.
#include <cmath>
#include <limits>
#include <memory>

#include "estmod/analysis/survey.h"
#include "estmod/cards/diagnostic_text.h"
#include "estmod/survey.h"

namespace estmod {
namespace {

using report::Observable;

// The public quantities name the same five as the outputs, in the same order.
constexpr Observable kObservables[] = {Observable::Chlorides, Observable::BOD, Observable::NitrogenousBOD,
                                       Observable::Deficit, Observable::DissolvedOxygen};
constexpr SurveyQuantity kQuantities[] = {SurveyQuantity::Chlorides, SurveyQuantity::BOD,
                                          SurveyQuantity::NitrogenousBOD, SurveyQuantity::Deficit,
                                          SurveyQuantity::DissolvedOxygen};
static_assert(std::size(kObservables) == report::kObservables && std::size(kQuantities) == report::kObservables);

SurveyQuantity quantity_of(Observable q) { return kQuantities[static_cast<size_t>(q)]; }

SurveyFitRecord refused(std::string why) {
  SurveyFitRecord r;
  r.status = Status::Files;
  r.diagnostics = std::move(why);
  return r;
}

// The survey held against every run of the result, as the run driver holds it.
SurveyFitRecord held(const Result& result, const analysis::Survey& survey) {
  analysis::SurveyFit fit(survey);
  for (const RunRecord& run : result.runs) fit.run_ended(run);
  const int sections = result.network.sections;
  SurveyFitRecord out;
  out.diagnostics = fit.warnings(sections);
  for (const report::ObservedQuantity& q : fit.record(sections).quantities) {
    QuantityFit& f = out.quantities.emplace_back();
    f.quantity = quantity_of(q.quantity);
    f.run = q.run;
    f.rows = q.rows;
    f.observations = q.observations;
    f.held = q.held();
    for (const report::ObservedSection& s : q.sections)
      f.sections.push_back({s.section, s.count, s.mean, s.lowest, s.highest, s.model,
                            f.held ? static_cast<double>(s.model) - s.mean : std::nan("")});
    if (!f.held) continue;
    f.mean_error = q.mean_error;
    f.mean_absolute_error = q.mean_absolute_error;
    f.root_mean_square_error = q.root_mean_square_error;
    f.relative_error = q.relative_error;
  }
  return out;
}

}  // namespace

SurveyFitRecord fit_survey(const Result& result, const std::vector<Observation>& observations, std::string_view name) {
  std::vector<analysis::Survey::Row> rows;
  rows.reserve(observations.size());
  for (size_t k = 0; k < observations.size(); ++k) {
    const Observation& o = observations[k];
    const auto q = static_cast<size_t>(o.quantity);
    if (q >= std::size(kObservables))
      return refused("estmod: the survey " + quoted(name) + " line " + std::to_string(k + 1) +
                     ": the quantity is not one of a survey's\n");
    rows.push_back({kObservables[q], o.section, o.value});
  }
  std::string err;
  const std::unique_ptr<analysis::Survey> survey = analysis::Survey::of_rows(rows, std::string(name), err);
  if (!survey) return refused(err);
  return held(result, *survey);
}

SurveyFitRecord fit_survey_csv(const Result& result, std::string_view csv, std::string_view name) {
  std::string err;
  const std::unique_ptr<analysis::Survey> survey = analysis::Survey::parse(csv, std::string(name), err);
  if (!survey) return refused(err);
  return held(result, *survey);
}

}  // namespace estmod
