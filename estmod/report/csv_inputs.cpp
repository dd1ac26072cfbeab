// The inputs table of the results file: a row for every field a change can
// name, as the run read it, in deck order; written with the changes of a
// run, so that a run without them writes the file as before.
#include <string>

#include "estmod/report/csv.h"

namespace estmod::report {

void CsvOutput::inputs(const std::vector<InputField>& fields) {
  for (const InputField& f : fields) {
    // A name with two numbers holds a comma: quoted, as RFC 4180 has it.
    const std::string name = f.name.find(',') == std::string::npos ? f.name : "\"" + f.name + "\"";
    survey_row(f.run, "inputs", f.section, name, "", f.unit, csv_number(static_cast<float>(f.value)));
  }
}

}  // namespace estmod::report
