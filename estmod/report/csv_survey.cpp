// The survey's tables in the results file: `observed`, per section and
// quantity the mean, lowest, highest and number of the observations;
// `residuals`, per section observed the model's value beside the observed
// mean; and `fit`, per quantity the statistics against the run it was held against.
#include <string>

#include "estmod/report/csv.h"

namespace estmod::report {
namespace {

// Narrowed to float first, so the text is the shortest that reads back as that float: a mean of
// 1.0/3 gives 0.33333334, not the double's longer digits.
std::string number(double v) { return csv_number(static_cast<float>(v)); }

}  // namespace

// A run or section of 0 leaves its column empty but keeps its comma, so the row still has six
// columns: run 2, section 0 gives "2,fit,,BOD mean error,mg/L,0.25". Nothing is quoted here, so no
// argument may hold a comma, a quote or a line end.
void CsvOutput::survey_row(int run, std::string_view table, int section, std::string_view quantity,
                           std::string_view suffix, std::string_view unit, const std::string& value) {
  std::string line;
  if (run > 0) line += std::to_string(run);
  line += ',';
  line += table;
  line += ',';
  if (section > 0) line += std::to_string(section);
  line += ',';
  line += quantity;
  line += suffix;
  line += ',';
  line += unit;
  line += ',';
  line += value;
  line += "\r\n";
  file_.append(line);
}

void CsvOutput::observed(const SurveyRecord& survey) {
  for (const ObservedQuantity& q : survey.quantities) {
    const std::string_view name = observable_name(q.quantity);
    for (const ObservedSection& s : q.sections) {
      survey_row(q.run, "observed", s.section, name, "", "mg/L", number(s.mean));
      survey_row(q.run, "observed", s.section, name, " lowest", "mg/L", number(s.lowest));
      survey_row(q.run, "observed", s.section, name, " highest", "mg/L", number(s.highest));
      survey_row(q.run, "observed", s.section, name, " observations", "", std::to_string(s.count));
    }
  }
  // The residual is the model minus the observed mean, as the fit's errors are.
  for (const ObservedQuantity& q : survey.quantities) {
    if (!q.held()) continue;
    const std::string_view name = observable_name(q.quantity);
    for (const ObservedSection& s : q.sections) {
      survey_row(q.run, "residuals", s.section, name, " observed mean", "mg/L", number(s.mean));
      survey_row(q.run, "residuals", s.section, name, " model", "mg/L", csv_number(s.model));
      survey_row(q.run, "residuals", s.section, name, " residual", "mg/L",
                 number(static_cast<double>(s.model) - s.mean));
    }
  }
  for (const ObservedQuantity& q : survey.quantities) {
    if (!q.held()) continue;
    const std::string_view name = observable_name(q.quantity);
    survey_row(q.run, "fit", 0, name, " mean error", "mg/L", number(q.mean_error));
    survey_row(q.run, "fit", 0, name, " mean absolute error", "mg/L", number(q.mean_absolute_error));
    survey_row(q.run, "fit", 0, name, " root mean square error", "mg/L", number(q.root_mean_square_error));
    survey_row(q.run, "fit", 0, name, " relative error", "%", number(q.relative_error));
    survey_row(q.run, "fit", 0, name, " sections", "", std::to_string(q.sections.size()));
  }
  file_.write_out();
}

}  // namespace estmod::report
