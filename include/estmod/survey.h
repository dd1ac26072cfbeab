// A field survey held against a run as plain records: for each quantity
// observed, the run it is held against, the observations section by section
// beside the model's value and their residuals, and the fit statistics.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "estmod/estmod.h"

namespace estmod {

// What a survey observes; each is held against the last run of its kind (the
// deficit and the dissolved oxygen against the last combined table, else the
// last dissolved-oxygen table).
enum class SurveyQuantity { Chlorides, BOD, NitrogenousBOD, Deficit, DissolvedOxygen };

// One observation: the rows of --observed's file as data.
struct Observation {
  int section = 0;  // a section the deck does not have is not used (a warning says so)
  SurveyQuantity quantity = SurveyQuantity::Chlorides;
  double value = 0.0;  // mg/L; finite, at most 3.4e38 in magnitude
};

// The observations of one section beside the model.
struct SectionFit {
  int section = 0;
  long long count = 0;  // observations
  double mean = 0.0;    // mg/L
  double lowest = 0.0;
  double highest = 0.0;
  float model = 0.0f;     // the run's value at the section; 0 when the quantity is not held
  double residual = 0.0;  // model minus observed mean; NaN when the quantity is not held
};

struct QuantityFit {
  SurveyQuantity quantity = SurveyQuantity::Chlorides;
  int run = 0;                       // the run held against; 0 when no run computed the quantity
  long long rows = 0;                // observations of the quantity, used or not
  long long observations = 0;        // those of the deck's sections
  std::vector<SectionFit> sections;  // the deck's sections observed, ascending
  bool held = false;                 // a run, and sections observed: the statistics below
  double mean_error = 0.0;           // mg/L, model minus observed mean, averaged
  double mean_absolute_error = 0.0;
  double root_mean_square_error = 0.0;
  double relative_error = 0.0;  // %: absolute errors over the observed means, summed; NaN when those sum to 0 or less
};

struct SurveyFitRecord {
  // Files when the survey cannot be held (a CSV text that is not a survey,
  // an observation that is not a finite number): diagnostics say why, and
  // quantities is empty.
  Status status = Status::Normal;
  std::string diagnostics;              // the reason, or the warnings --observed gives
  std::vector<QuantityFit> quantities;  // those observed, in SurveyQuantity order
};

// The fit of the result's runs to the observations; name: the survey's, for the diagnostics.
[[nodiscard]] SurveyFitRecord fit_survey(const Result& result, const std::vector<Observation>& observations,
                                         std::string_view name = "observations");
// The same from a survey's CSV text, in the format of --observed's file.
[[nodiscard]] SurveyFitRecord fit_survey_csv(const Result& result, std::string_view csv, std::string_view name);

}  // namespace estmod
