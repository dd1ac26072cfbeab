// What a survey gives when held against the runs: for each quantity observed,
// the run it was held against, the observations section by section beside
// the model's value, and the fit statistics. Plain values for the outputs;
// and the face the run driver holds a survey by.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "estmod/results.h"

namespace estmod::report {

// The quantities a survey may observe, in the order the outputs give them.
enum class Observable { Chlorides, BOD, NitrogenousBOD, Deficit, DissolvedOxygen };
inline constexpr int kObservables = 5;

// The survey's and the CSV's name of each: "dissolved oxygen".
std::string_view observable_name(Observable q);

// The observations of one section.
struct ObservedSection {
  int section = 0;
  long long count = 0;  // rows
  double mean = 0.0;    // mg/L
  double lowest = 0.0;
  double highest = 0.0;
  float model = 0.0f;  // the run's value at the section; 0 when not held
};

struct ObservedQuantity {
  Observable quantity = Observable::Chlorides;
  // The run held against: its results block, or for the deficit and the
  // dissolved oxygen the table it printed. 0: no run computed the quantity.
  int run = 0;
  std::vector<ObservedSection> sections;  // of the network, ascending
  long long observations = 0;             // rows over those sections
  long long rows = 0;                     // rows of the survey for the quantity, used or not
  // The fit over the sections observed, when run > 0 and there are some:
  // model minus observed mean.
  double mean_error = 0.0;
  double mean_absolute_error = 0.0;
  double root_mean_square_error = 0.0;
  double relative_error = 0.0;  // %: absolute errors over the observed means, summed; NaN when those sum to 0 or less
  bool held() const { return run > 0 && !sections.empty(); }
};

struct SurveyRecord {
  std::vector<ObservedQuantity> quantities;  // those observed, in Observable order
};

// A survey as the run driver holds it against the runs: told of every run
// that ends, then, once the deck is over and before the outputs are
// finished, asked for its warnings and for its record. sections: NSEC, 0 when
// the network was not read.
class SurveyComparison {
 public:
  virtual ~SurveyComparison() = default;
  virtual void run_ended(const RunRecord& run) = 0;
  virtual std::string warnings(int sections) const = 0;
  virtual SurveyRecord record(int sections) const = 0;
};

}  // namespace estmod::report
