// The names the outputs give the runs' results, as the catalogue spells them, and the survey's quantities.
#include "estmod/catalogue.h"
#include "estmod/report/observed.h"
#include "estmod/report/results.h"

namespace estmod::report {

std::string_view quantity_name(Constituent c, bool nitrogenous) { return results_name(c, nitrogenous); }

std::string_view observable_name(Observable q) {
  switch (q) {
    case Observable::Chlorides: return "chlorides";
    case Observable::BOD: return "BOD";
    case Observable::NitrogenousBOD: return "nitrogenous BOD";
    case Observable::Deficit: return "deficit";
    case Observable::DissolvedOxygen: return "dissolved oxygen";
  }
  return "";
}

}  // namespace estmod::report
