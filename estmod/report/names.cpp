// The names the outputs give the runs' results, as the catalogue spells them, and the survey's quantities.
#include "estmod/cards/catalogue.h"
#include "estmod/report/observed.h"
#include "estmod/results.h"

namespace estmod {

std::string_view quantity_name(Constituent c, bool nitrogenous) noexcept { return results_name(c, nitrogenous); }

namespace report {

// A quantity that a run's results block gives goes by that block's name.
std::string_view observable_name(Observable q) {
  switch (q) {
    case Observable::Chlorides:
      return results_name(Constituent::Chlorides, false);
    case Observable::BOD:
      return results_name(Constituent::BOD, false);
    case Observable::NitrogenousBOD:
      return results_name(Constituent::BOD, true);
    case Observable::Deficit:
      return results_name(Constituent::Deficit, false);
    case Observable::DissolvedOxygen:
      return "dissolved oxygen";
  }
  return "";
}

}  // namespace report
}  // namespace estmod
