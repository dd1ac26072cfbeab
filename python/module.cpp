// The compiled part of the Python package, estmod._estmod: one deck run through
// estmod::run with the interpreter's lock released, its changes read in the --set
// notation, its result handed back as plain Python values for estmod.Result.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "estmod/estmod.h"
#include "python/bindings.h"

namespace estmod_python {

// A table as its sections and its five columns (chlorides, temperature,
// deficit, saturation, dissolved oxygen), one row a section.
py::dict table_of(const estmod::OxygenTable& t) {
  std::vector<int> sections;
  py::array_t<float> columns({static_cast<py::ssize_t>(t.rows.size()), py::ssize_t{5}});
  auto c = columns.mutable_unchecked<2>();
  for (size_t i = 0; i < t.rows.size(); ++i) {
    const estmod::OxygenRow& r = t.rows[i];
    const auto k = static_cast<py::ssize_t>(i);
    sections.push_back(r.section);
    c(k, 0) = r.chlorides;
    c(k, 1) = r.temperature;
    c(k, 2) = r.deficit;
    c(k, 3) = r.saturation;
    c(k, 4) = r.oxygen;
  }
  py::dict d;
  d["run"] = t.run;
  d["kind"] = static_cast<int>(t.kind);
  d["sections"] = array_of(sections);
  d["columns"] = columns;
  return d;
}

namespace {

std::string_view trimmed_text(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

py::dict run_of(const estmod::RunRecord& r) {
  const estmod::RunResults& res = r.results;
  py::dict d;
  d["run"] = res.run;
  d["constituent"] = static_cast<int>(res.constituent);
  d["nitrogenous"] = res.nitrogenous;
  d["quantity"] = std::string(estmod::quantity_name(res.constituent, res.nitrogenous));
  d["values"] = array_of(res.values);
  d["loaded"] = array_of(res.loaded);
  d["meaningless"] = r.meaningless;
  d["after_warning"] = r.after_warning;
  d["table"] = r.table ? py::object(table_of(*r.table)) : py::object(py::none());
  return d;
}

py::dict result_of(const estmod::Result& r) {
  py::dict d;
  d["status"] = estmod::exit_status(r.status);
  d["listing"] = py::bytes(r.listing);
  d["diagnostics"] = py::bytes(r.diagnostics);
  py::dict network;
  network["title"] = py::bytes(r.network.title);
  network["sections"] = r.network.sections;
  network["whole"] = r.network.whole;
  d["network"] = network;
  py::list runs;
  for (const estmod::RunRecord& run : r.runs) runs.append(run_of(run));
  d["runs"] = runs;
  if (r.stop) {
    py::dict s;
    s["status"] = r.stop->status;
    s["message"] = py::bytes(r.stop->message);
    s["where"] = py::bytes(r.stop->where);
    s["cards_read"] = r.stop->cards_read;
    s["runs_ended"] = r.stop->runs_ended;
    s["listing_explains"] = r.stop->listing_explains;
    d["stop"] = s;
  } else {
    d["stop"] = py::none();
  }
  return d;
}

// The loads as the library takes them: None keeps the card's own load; a
// number must be finite and within single precision.
estmod::LoadChanges loads_of(const py::object& loads) {
  estmod::LoadChanges out;
  if (loads.is_none()) return out;
  if (!py::isinstance<py::sequence>(loads) || py::isinstance<py::str>(loads) || py::isinstance<py::bytes>(loads))
    throw py::type_error("loads must be a sequence of numbers (lb/day) or None, one entry a load card");
  size_t k = 0;
  for (const py::handle item : loads.cast<py::sequence>()) {
    if (item.is_none()) {
      out.emplace_back();
    } else if (py::isinstance<py::bool_>(item) || !(py::isinstance<py::float_>(item) ||
                                                    py::isinstance<py::int_>(item) || py::hasattr(item, "__float__"))) {
      throw py::type_error("loads[" + std::to_string(k) + "] must be a number (lb/day) or None, not " +
                           std::string(py::str(py::type::of(item).attr("__name__"))));
    } else {
      double v = 0.0;
      try {
        v = py::float_(py::reinterpret_borrow<py::object>(item)).cast<double>();
      } catch (const py::error_already_set&) {  // an int beyond any float
        v = std::numeric_limits<double>::infinity();
      }
      if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        throw py::value_error("loads[" + std::to_string(k) + "] is " + std::string(py::str(item)) +
                              ": a load must be a finite number within single precision");
      out.emplace_back(static_cast<float>(v));
    }
    ++k;
  }
  return out;
}

// The changes as the library takes them, each written in the --set notation
// (the package writes an estmod.Change so): one that is not a change raises
// ValueError with the program's words for it.
estmod::Changes changes_of(const py::object& changes) {
  estmod::Changes out;
  if (changes.is_none()) return out;
  for (const py::handle item : changes.cast<py::sequence>()) {
    if (!py::isinstance<py::str>(item) && !py::isinstance<py::bytes>(item))
      throw py::type_error("a change must be a str in the --set notation or an estmod.Change, not " +
                           std::string(py::str(py::type::of(item).attr("__name__"))));
    const std::string text = item.cast<std::string>();
    std::string why;
    std::optional<estmod::Change> c = estmod::parse_change(text, why);
    if (!c) throw py::value_error("the change '" + std::string(trimmed_text(text)) + "': " + why);
    out.push_back(std::move(*c));
  }
  return out;
}

// The inputs list as columns, one entry a field; texts as bytes, for the
// package to decode as it does the deck's.
py::dict inputs_of(const std::vector<estmod::InputField>& fields) {
  py::list field, name, meaning, unit, card_text, text;
  std::vector<int> section, slot, run, card, first, last;
  std::vector<double> value;
  std::vector<bool> changed;
  py::bytes last_text;
  int last_card = 0;
  for (const estmod::InputField& f : fields) {
    field.append(py::bytes(f.field));
    name.append(py::bytes(f.name));
    meaning.append(py::bytes(f.meaning));
    unit.append(py::bytes(f.unit));
    // The fields of one card share its text: one object for them all.
    if (card_text.empty() || f.card != last_card) last_text = py::bytes(f.card_text);
    last_card = f.card;
    card_text.append(last_text);
    text.append(py::bytes(f.text));
    section.push_back(f.section);
    slot.push_back(f.slot);
    run.push_back(f.run);
    card.push_back(f.card);
    first.push_back(f.first);
    last.push_back(f.last);
    value.push_back(f.value);
    changed.push_back(f.changed);
  }
  py::array_t<bool> changed_array(static_cast<py::ssize_t>(changed.size()));
  for (size_t k = 0; k < changed.size(); ++k) changed_array.mutable_at(static_cast<py::ssize_t>(k)) = changed[k];
  py::dict d;
  d["field"] = field;
  d["name"] = name;
  d["meaning"] = meaning;
  d["unit"] = unit;
  d["section"] = array_of(section);
  d["slot"] = array_of(slot);
  d["run"] = array_of(run);
  d["card"] = array_of(card);
  d["first"] = array_of(first);
  d["last"] = array_of(last);
  d["card_text"] = card_text;
  d["text"] = text;
  d["value"] = array_of(value);
  d["changed"] = changed_array;
  return d;
}

// The deck's bytes: bytes as they are (the package hands a str over as its
// UTF-8 bytes); a str here must be UTF-8 text.
std::string deck_of(const py::object& deck) {
  if (py::isinstance<py::bytes>(deck)) return deck.cast<std::string>();
  if (py::isinstance<py::str>(deck)) return deck.cast<std::string>();
  throw py::type_error("deck must be the deck's text (str or bytes), not " +
                       std::string(py::str(py::type::of(deck).attr("__name__"))));
}

py::dict run_deck(const py::object& deck, const py::object& name, const py::object& loads, const py::object& changes,
                  bool listing, bool quiet, bool inputs) {
  const std::string text = deck_of(deck);
  if (!py::isinstance<py::str>(name) && !py::isinstance<py::bytes>(name))
    throw py::type_error("name must be a str, not " + std::string(py::str(py::type::of(name).attr("__name__"))));
  const std::string deck_name = name.cast<std::string>();
  estmod::RunOptions options;
  options.listing = listing;
  options.quiet = quiet;
  options.loads = loads_of(loads);
  options.changes = changes_of(changes);
  options.inputs = inputs;
  estmod::Result r;
  {
    py::gil_scoped_release unlocked;
    r = estmod::run(text, deck_name, options);
  }
  // With in-memory outputs, the only status Files is a change the deck
  // cannot take: refused before anything of the run is kept.
  if (!options.changes.empty() && r.status == estmod::Status::Files && !r.stop)
    throw py::value_error(refusal_of(r.diagnostics));
  py::dict d = result_of(r);
  d["inputs"] = inputs ? py::object(inputs_of(r.inputs)) : py::object(py::none());
  return d;
}

py::dict statuses() {
  using estmod::Status;
  py::dict d;
  for (auto [name, s] : {std::pair{"Normal", Status::Normal},
                         {"Files", Status::Files},
                         {"Network", Status::Network},
                         {"EndOfFile", Status::EndOfFile},
                         {"Conversion", Status::Conversion},
                         {"Internal", Status::Internal},
                         {"Subscript", Status::Subscript}})
    d[name] = estmod::exit_status(s);
  return d;
}

py::dict constituents() {
  using estmod::Constituent;
  py::dict d;
  for (auto [name, c] :
       {std::pair{"Chlorides", Constituent::Chlorides}, {"BOD", Constituent::BOD}, {"Deficit", Constituent::Deficit}})
    d[name] = static_cast<int>(c);
  return d;
}

py::dict table_kinds() {
  using estmod::TableKind;
  py::dict d;
  d["DissolvedOxygen"] = static_cast<int>(TableKind::DissolvedOxygen);
  d["Combined"] = static_cast<int>(TableKind::Combined);
  return d;
}

}  // namespace
}  // namespace estmod_python

PYBIND11_MODULE(_estmod, m) {
  using namespace estmod_python;
  m.doc() = "The deck-to-listing library: estmod.run over estmod::run.";
  m.def("run", &run_deck, py::arg("deck"), py::arg("name"), py::arg("loads"), py::arg("changes"), py::arg("listing"),
        py::arg("quiet"), py::arg("inputs"), "Runs the deck (its text) and returns the result as plain values.");
  m.def("statuses", &statuses, "The named statuses and their exit statuses.");
  m.def("constituents", &constituents, "The constituents of a run and their codes.");
  m.def("table_kinds", &table_kinds, "The kinds of dissolved-oxygen table and their codes.");
  m.def(
      "version", [] { return std::string(estmod::version()); }, "The version of the library linked.");
  bind_analyses(m);
  bind_monte_carlo(m);
#if ESTMOD_CALIBRATION
  bind_calibration(m);
#endif
  m.attr("calibration_built_in") = ESTMOD_CALIBRATION != 0;
}
