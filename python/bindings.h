// What the compiled module's files share: the entry of each part of the
// module (the deck's run, the allocation, the survey fit and the calibration,
// the Monte Carlo samples and their statistics), and the conversions between them and Python.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "estmod/results.h"

namespace estmod_python {

namespace py = pybind11;

// The allocation and the survey fit (analyses.cpp).
void bind_analyses(py::module_& m);
// The calibration of a deck against a survey, where the build has it (calibration.cpp).
void bind_calibration(py::module_& m);
// The Monte Carlo samples of an uncertainty analysis and their statistics (monte_carlo.cpp).
void bind_monte_carlo(py::module_& m);

template <class T>
py::array_t<T> array_of(const std::vector<T>& v) {
  py::array_t<T> a(static_cast<py::ssize_t>(v.size()));
  if (!v.empty()) std::memcpy(a.mutable_data(), v.data(), v.size() * sizeof(T));
  return a;
}

// One column of records: field (a member, or a callable of a record) of each.
template <class R, class F>
auto column_of(const std::vector<R>& rows, F field) {
  using T = std::decay_t<std::invoke_result_t<F, const R&>>;
  std::vector<T> v;
  v.reserve(rows.size());
  for (const R& r : rows) v.push_back(std::invoke(field, r));
  return array_of(v);
}

// The name of a Python value's type, for the messages of a TypeError.
inline std::string type_name(const py::handle& h) { return py::str(py::type::of(h).attr("__name__")); }

// A text argument (str, or bytes as they are) as the library takes it.
inline std::string text_of(const py::object& o, const char* what) {
  if (!py::isinstance<py::str>(o) && !py::isinstance<py::bytes>(o))
    throw py::type_error(std::string(what) + " must be text (str or bytes), not " + type_name(o));
  return o.cast<std::string>();
}

// The refusal as the program words it, without its "estmod: " and line end.
inline std::string refusal_of(std::string diagnostics) {
  if (diagnostics.starts_with("estmod: ")) diagnostics.erase(0, 8);
  while (diagnostics.ends_with('\n')) diagnostics.pop_back();
  return diagnostics;
}

// The counts and fit statistics of a quantity of a survey held against a
// run, under the names the package's DataFrames give them.
template <class Q>
void put_fit_statistics(py::dict& d, const Q& q) {
  d["rows"] = q.rows;
  d["observations"] = q.observations;
  d["mean_error"] = q.mean_error;
  d["mean_absolute_error"] = q.mean_absolute_error;
  d["root_mean_square_error"] = q.root_mean_square_error;
  d["relative_error"] = q.relative_error;
}

// A table as its sections and its five columns (chlorides, temperature,
// deficit, saturation, dissolved oxygen), one row a section.
py::dict table_of(const estmod::OxygenTable& t);

}  // namespace estmod_python
