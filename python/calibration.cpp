// The calibration of a deck against a field survey for the Python package:
// the parameters file's text and the survey's checked as the program checks
// them, the fit made without the interpreter's lock, its record as plain values.
#include "estmod/analysis/calibration.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "estmod/analysis/calibration_file.h"
#include "estmod/analysis/survey.h"
#include "python/bindings.h"

namespace estmod_python {
namespace {

using estmod::analysis::CalibrationRecord;
using estmod::report::ObservedQuantity;
using estmod::report::ObservedSection;

// A survey record as a list of quantities, each with its sections as columns.
py::list record_of(const estmod::report::SurveyRecord& record) {
  py::list out;
  for (const ObservedQuantity& q : record.quantities) {
    // A fresh dict for each quantity: append keeps a reference, so one dict reused across the loop
    // would leave every entry showing the last quantity.
    py::dict d;
    d["quantity"] = static_cast<int>(q.quantity);
    d["run"] = q.run;
    d["held"] = q.held();
    put_fit_statistics(d, q);
    // The four columns are read from the same sections vector, so they have equal length and entry
    // k of each belongs to the same section; a quantity without sections gives empty arrays.
    d["section"] = column_of(q.sections, &ObservedSection::section);
    d["count"] = column_of(q.sections, &ObservedSection::count);
    d["mean"] = column_of(q.sections, &ObservedSection::mean);
    d["model"] = column_of(q.sections, &ObservedSection::model);
    out.append(d);
  }
  return out;
}

// The parameters as parallel columns: entry k under every key is the same parameter, in the
// record's order. column_of ends in a memcpy into a numpy array, which suits plain numbers only,
// so the names are gathered in a Python list instead.
py::dict parameters_of(const CalibrationRecord& r) {
  using P = estmod::analysis::FittedParameter;
  py::dict d;
  py::list names, undetermined;
  for (const P& p : r.parameters) {
    names.append(p.name);
    undetermined.append(p.undetermined);
  }
  d["name"] = names;
  d["fields"] = column_of(r.parameters, &P::fields);
  d["deck_lowest"] = column_of(r.parameters, &P::deck_lowest);
  d["deck_highest"] = column_of(r.parameters, &P::deck_highest);
  d["factor"] = column_of(r.parameters, &P::factor);
  d["low95"] = column_of(r.parameters, &P::low95);
  d["high95"] = column_of(r.parameters, &P::high95);
  d["on_bound"] = column_of(r.parameters, [](const P& p) { return static_cast<int>(p.on_bound); });
  d["undetermined"] = undetermined;
  return d;
}

// Makes Python objects throughout, so the interpreter's lock must be held. A fit that did not
// succeed raises nothing here: fitted, failure and status go out as values, for the caller to look
// at.
py::dict record_dict(const CalibrationRecord& r) {
  py::dict d;
  d["fitted"] = r.fitted;
  d["failure"] = r.failure;
  d["status"] = r.status;
  d["parameters"] = parameters_of(r);
  py::list correlations, scales, misfits;
  // These tuples carry no keys: a reader knows the members by position alone, so their order is
  // part of the interface.
  for (const auto& c : r.correlations) correlations.append(py::make_tuple(c.first, c.second, c.r));
  for (const auto& s : r.scales) scales.append(py::make_tuple(static_cast<int>(s.quantity), s.scale, s.weight));
  for (const auto& m : r.misfits) misfits.append(py::make_tuple(m.name, m.card, m.wanted, m.written));
  d["correlations"] = correlations;
  d["scales"] = scales;
  d["misfits"] = misfits;
  d["before"] = record_of(r.before);
  d["after"] = record_of(r.after);
  d["objective_before"] = r.objective_before;
  d["objective_after"] = r.objective_after;
  d["observations"] = r.observations;
  d["residual_variance"] = r.residual_variance;
  d["runs"] = r.runs;
  d["solver_runs"] = r.solver_runs;
  d["failed_trials"] = r.failed_trials;
  d["failed_trial"] = r.failed_trial;
  d["solver_end"] = r.solver_end;
  // As bytes, because pybind11 makes a str of a std::string by decoding UTF-8 and would raise on a
  // deck holding other bytes.
  d["calibrated_deck"] = py::bytes(r.calibrated_deck);
  return d;
}

// Every argument becomes a C++ string first, since no Python object may be touched once the lock
// is released. A wrong type raises TypeError, a refused text ValueError; the parameters are
// checked before the survey, so their refusal is the one seen when both are bad.
py::dict calibrate_deck(const py::object& deck, const py::object& name, const py::object& parameters,
                        const py::object& survey, const py::object& survey_name) {
  const std::string text = text_of(deck, "deck");
  const std::string deck_name = text_of(name, "name");
  const std::string table = text_of(parameters, "parameters");
  const std::string observations = text_of(survey, "survey");
  const std::string observations_name = text_of(survey_name, "survey_name");
  std::string err;
  const std::optional<estmod::analysis::CalibrationSetup> setup =
      estmod::analysis::parse_calibration(table, "parameters", err);
  if (!setup) throw py::value_error(refusal_of(err));
  // Here an empty string means accepted.
  const std::string why = estmod::analysis::refuse_parameters(text, deck_name, *setup, "parameters");
  if (!why.empty()) throw py::value_error(why);
  const std::unique_ptr<estmod::analysis::Survey> held =
      estmod::analysis::Survey::parse(observations, observations_name, err);
  if (!held) throw py::value_error(refusal_of(err));
  // Declared outside the block so that it outlives it: the lock is retaken at the closing brace,
  // also when an exception leaves the block, and only then may record_dict run.
  CalibrationRecord r;
  {
    py::gil_scoped_release unlocked;
    r = estmod::analysis::calibrate(text, deck_name, *setup, *held);
  }
  return record_dict(r);
}

}  // namespace

void bind_calibration(py::module_& m) {
  // No argument has a default, so a call must give all five, by position or by these names.
  m.def("calibrate", &calibrate_deck, py::arg("deck"), py::arg("name"), py::arg("parameters"), py::arg("survey"),
        py::arg("survey_name"),
        "The fit of the deck's fields the parameters (a calibration file's text) name to the survey (its CSV "
        "text), as plain values.");
}

}  // namespace estmod_python
