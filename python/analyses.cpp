// The analyses of estmod/allocation.h and estmod/survey.h for the Python
// package: the allocation of a deck's loads and the fit of a survey to a
// result, each handed back as plain values (columns as arrays) for estmod.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "estmod/allocation.h"
#include "estmod/survey.h"
#include "python/bindings.h"

namespace estmod_python {
namespace {

// The tuple is read by position, and its order is not the record's: kind comes before run. Kind
// crosses as its enum number, and an absent lowest becomes None rather than a tuple of zeros.
py::object lowest_of(const std::optional<estmod::LowestOxygen>& lowest) {
  if (!lowest) return py::none();
  return py::make_tuple(lowest->oxygen, lowest->section, static_cast<int>(lowest->kind), lowest->run);
}

py::list tables_of(const std::vector<estmod::OxygenTable>& tables) {
  py::list out;
  for (const estmod::OxygenTable& t : tables) out.append(table_of(t));
  return out;
}

// The dischargers as columns, one entry a load card of a BOD run.
py::dict dischargers_of(const std::vector<estmod::DischargerAllocation>& dischargers) {
  using D = estmod::DischargerAllocation;
  // A Python list, not an array column, because an entry is either a tuple or None. Entry k
  // belongs to the same load card as entry k of each column below.
  py::list lowest;
  for (const D& d : dischargers) lowest.append(lowest_of(d.lowest_alone));
  py::dict d;
  d["card"] = column_of(dischargers, &D::card);
  d["run"] = column_of(dischargers, &D::run);
  d["section"] = column_of(dischargers, &D::section);
  d["current_load"] = column_of(dischargers, &D::current_load);
  d["allowed_load"] = column_of(dischargers, &D::allowed_load);
  d["alone"] = column_of(dischargers, [](const D& x) { return static_cast<int>(x.alone); });
  d["capacity_alone"] = column_of(dischargers, &D::capacity_alone);
  d["lowest_alone"] = lowest;
  return d;
}

// A deck that ends badly does not raise here: its status, diagnostics and reason are returned in
// the dict with whatever else the record holds, so the caller must look at status and impossible
// before using the figures.
py::dict allocate_deck(const py::object& deck, const py::object& name, float standard, float margin) {
  const std::string text = text_of(deck, "deck");
  const std::string deck_name = text_of(name, "name");
  estmod::Allocation a;
  {
    // The text and name are already C++ strings, so the runs touch no Python object and other
    // Python threads can go on meanwhile. The block must close before the dict is built, since
    // making Python objects needs the lock again.
    py::gil_scoped_release unlocked;
    // Filled by position: standard first, then margin. With 5 and 0.5 the target is 5.5 mg/L.
    a = estmod::allocate(text, deck_name, {standard, margin});
  }
  py::dict d;
  d["status"] = estmod::exit_status(a.status);
  // Bytes rather than str: pybind11 decodes a std::string as UTF-8 when it makes a str and raises
  // on bytes that are not.
  d["diagnostics"] = py::bytes(a.diagnostics);
  d["impossible"] = a.impossible;
  d["target"] = a.target;
  d["runs"] = a.runs;
  d["common"] = static_cast<int>(a.common);
  d["factor"] = a.factor;
  d["removal"] = a.removal;
  d["loading_capacity"] = a.loading_capacity;
  py::list binding;
  for (const estmod::LowestOxygen& b : a.binding) binding.append(lowest_of(b));
  d["binding"] = binding;
  d["lowest_after"] = lowest_of(a.lowest_after);
  d["before"] = tables_of(a.before);
  d["after"] = tables_of(a.after);
  d["dischargers"] = dischargers_of(a.dischargers);
  return d;
}

template <class T>
std::vector<T> vector_of(const py::handle& h) {
  // Forcecast converts other element types to T, and c_style makes the data contiguous, which the
  // pointer range below relies on. The returned vector is a copy, so it outlives the array.
  const auto a =
      py::reinterpret_borrow<py::object>(h).cast<py::array_t<T, py::array::c_style | py::array::forcecast>>();
  return std::vector<T>(a.data(), a.data() + a.size());
}

// A table of a Result's raw runs back as the library's record.
estmod::OxygenTable table_from(const py::dict& t) {
  estmod::OxygenTable out;
  out.run = t["run"].cast<int>();
  out.kind = static_cast<estmod::TableKind>(t["kind"].cast<int>());
  const auto sections = t["sections"].cast<py::array_t<int, py::array::c_style | py::array::forcecast>>();
  const auto columns = t["columns"].cast<py::array_t<float, py::array::c_style | py::array::forcecast>>();
  // This must come before the unchecked access below, which tests no bounds. The dimension count
  // is tested first so that shape(1) exists when it is asked for: three sections need a 3 by 5
  // array.
  if (columns.ndim() != 2 || columns.shape(1) != 5 || columns.shape(0) != sections.size())
    throw py::value_error("a table's columns must be its sections by five");
  const auto c = columns.unchecked<2>();
  for (py::ssize_t k = 0; k < sections.size(); ++k)
    out.rows.push_back({sections.at(k), c(k, 0), c(k, 1), c(k, 2), c(k, 3), c(k, 4)});
  return out;
}

// The runs of a Result as the package holds them (the raw runs estmod.run
// made), back as the library's records: all the survey fit reads of a result.
estmod::Result result_from(const py::list& runs, int sections) {
  estmod::Result r;
  // Passed in separately because the run dicts do not carry the section count.
  r.network.sections = sections;
  for (const py::handle item : runs) {
    const auto d = item.cast<py::dict>();
    // The record is filled in place through this reference, which holds only until the next
    // emplace_back may move the vector's storage.
    estmod::RunRecord& run = r.runs.emplace_back();
    run.results.run = d["run"].cast<int>();
    run.results.constituent = static_cast<estmod::Constituent>(d["constituent"].cast<int>());
    run.results.nitrogenous = d["nitrogenous"].cast<bool>();
    run.results.values = vector_of<float>(d["values"]);
    run.results.loaded = vector_of<int>(d["loaded"]);
    run.meaningless = d["meaningless"].cast<bool>();
    run.after_warning = d["after_warning"].cast<bool>();
    // None leaves the optional empty, which is how a run that printed no table is told apart from
    // one with an empty table.
    if (!d["table"].is_none()) run.table = table_from(d["table"].cast<py::dict>());
  }
  return r;
}

// When held is false the section columns are still filled, but model is 0 and residual NaN, so
// held has to be read first.
py::dict quantity_of(const estmod::QuantityFit& q) {
  using S = estmod::SectionFit;
  py::dict d;
  d["quantity"] = static_cast<int>(q.quantity);
  d["run"] = q.run;
  d["held"] = q.held;
  put_fit_statistics(d, q);
  d["section"] = column_of(q.sections, &S::section);
  d["count"] = column_of(q.sections, &S::count);
  d["mean"] = column_of(q.sections, &S::mean);
  d["lowest"] = column_of(q.sections, &S::lowest);
  d["highest"] = column_of(q.sections, &S::highest);
  d["model"] = column_of(q.sections, &S::model);
  d["residual"] = column_of(q.sections, &S::residual);
  return d;
}

py::dict fit_result(const py::list& runs, int sections, const py::object& survey, const py::object& name) {
  const estmod::Result result = result_from(runs, sections);
  const std::string csv = text_of(survey, "survey");
  const std::string survey_name = text_of(name, "name");
  estmod::SurveyFitRecord fit;
  {
    // The result was rebuilt from the Python lists and arrays beforehand, so the fit works on C++
    // copies alone.
    py::gil_scoped_release unlocked;
    fit = estmod::fit_survey_csv(result, csv, survey_name);
  }
  // Unlike the allocation, a refused survey raises ValueError. Diagnostics returned below are
  // therefore warnings of a fit that was made.
  if (fit.status != estmod::Status::Normal) throw py::value_error(refusal_of(fit.diagnostics));
  py::dict d;
  d["diagnostics"] = py::bytes(fit.diagnostics);
  py::list quantities;
  for (const estmod::QuantityFit& q : fit.quantities) quantities.append(quantity_of(q));
  d["quantities"] = quantities;
  return d;
}

}  // namespace

void bind_analyses(py::module_& m) {
  m.def("allocate", &allocate_deck, py::arg("deck"), py::arg("name"), py::arg("standard"), py::arg("margin"),
        "The waste-load allocation of the deck against standard + margin, as plain values.");
  m.def("fit_survey", &fit_result, py::arg("runs"), py::arg("sections"), py::arg("survey"), py::arg("name"),
        "The fit of a survey (the text of its CSV file) to a result's runs, as plain values.");
  // The numbers are taken from the enum, so reordering it needs no edit here, but a new enumerator
  // needs its own entry. They are the codes found in "common" and "alone".
  py::dict bounds;
  bounds["Limit"] = static_cast<int>(estmod::AllocationBound::Limit);
  bounds["NotReachable"] = static_cast<int>(estmod::AllocationBound::NotReachable);
  bounds["NoLimit"] = static_cast<int>(estmod::AllocationBound::NoLimit);
  m.attr("allocation_bounds") = bounds;
  py::dict quantities;
  // The first entry spells out std::pair because the list's element type is deduced from it; the
  // plain braces after it convert to that type.
  for (auto [key, q] : {std::pair{"Chlorides", estmod::SurveyQuantity::Chlorides},
                        {"BOD", estmod::SurveyQuantity::BOD},
                        {"NitrogenousBOD", estmod::SurveyQuantity::NitrogenousBOD},
                        {"Deficit", estmod::SurveyQuantity::Deficit},
                        {"DissolvedOxygen", estmod::SurveyQuantity::DissolvedOxygen}})
    quantities[key] = static_cast<int>(q);
  m.attr("survey_quantities") = quantities;
}

}  // namespace estmod_python
