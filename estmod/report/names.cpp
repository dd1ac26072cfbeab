// The names the outputs give the runs' results, one place for all of them.
#include "estmod/report/observed.h"
#include "estmod/results.h"

namespace estmod::report {

std::string_view quantity_name(Constituent c, bool nitrogenous) {
  switch (c) {
    case Constituent::Chlorides: return "chlorides";
    case Constituent::BOD: return nitrogenous ? "nitrogenous BOD" : "BOD";
    case Constituent::Deficit: return nitrogenous ? "nitrogenous deficit" : "deficit";
  }
  return "";
}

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
