// The Monte Carlo ensemble of an uncertainty analysis for the Python package:
// the outputs a sample keeps, samples [first, last) of a plan run with the
// interpreter's lock released, and the statistics of the whole matrix. A
// plan is made again from its deck, its uncertainty file and its seed where
// the samples run, so chunks run in other processes join to the same matrix.
#include "estmod/analysis/monte_carlo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "estmod/analysis/uncertainty_file.h"
#include "estmod/analysis/uncertainty_report.h"
#include "estmod/estmod.h"
#include "python/bindings.h"

namespace estmod_python {
namespace {

namespace analysis = estmod::analysis;

// The outputs every sample of the deck keeps: those of its own run, which
// must end normally and give some.
std::vector<analysis::OutputSlot> slots_of(const analysis::DeckText& deck) {
  estmod::RunOptions quiet;
  quiet.quiet = true;
  quiet.listing = false;
  estmod::Result own;
  {
    py::gil_scoped_release unlocked;
    own = estmod::run(deck.text, deck.name, quiet);
  }
  const std::string head = "no uncertainty analysis can be made: ";
  if (own.status != estmod::Status::Normal)
    throw py::value_error(head + "the deck's own run ends with status " +
                          std::to_string(estmod::exit_status(own.status) & 0xff));
  std::vector<analysis::OutputSlot> slots = analysis::output_slots(own);
  if (slots.empty()) throw py::value_error(head + "the deck's runs give no results");
  return slots;
}

analysis::DeckText deck_text(const py::object& deck, const py::object& name) {
  return {text_of(deck, "deck"), text_of(name, "name")};
}

// The plan of samples samples of the deck over the uncertainty file's inputs.
analysis::MonteCarloPlan plan_of(const py::object& deck, const py::object& name, const py::object& uncertainty,
                                 const py::object& uncertainty_name, size_t samples, uint64_t seed, bool lhs) {
  analysis::MonteCarloPlan plan;
  plan.deck = deck_text(deck, name);
  const std::string text = text_of(uncertainty, "uncertainty");
  const std::string file = text_of(uncertainty_name, "uncertainty_name");
  std::string err;
  std::optional<std::vector<analysis::UncertainInput>> inputs;
  {
    py::gil_scoped_release unlocked;
    inputs = analysis::read_uncertainty(text, file, plan.deck, err);
  }
  if (!inputs) throw py::value_error(refusal_of(err));
  plan.inputs = std::move(*inputs);
  plan.slots = slots_of(plan.deck);
  if (samples < 1) throw py::value_error("samples must be 1 or more");
  if (samples > analysis::kMostSampleValues / plan.slots.size())
    throw py::value_error(std::to_string(samples) + " samples of " + std::to_string(plan.slots.size()) +
                          " outputs each are more than the " + std::to_string(analysis::kMostSampleValues) +
                          " numbers an analysis keeps");
  plan.samples = samples;
  plan.seed = seed;
  plan.sampling = lhs ? analysis::Sampling::LatinHypercube : analysis::Sampling::Random;
  return plan;
}

// Samples [first, last) of the plan: their outputs (a row a sample, a column
// an output) and their states (0 ran, 1 stopped, 2 singular).
py::tuple run_chunk(const py::object& deck, const py::object& name, const py::object& uncertainty,
                    const py::object& uncertainty_name, size_t samples, uint64_t seed, bool lhs, size_t first,
                    size_t last, unsigned threads) {
  const analysis::MonteCarloPlan plan = plan_of(deck, name, uncertainty, uncertainty_name, samples, seed, lhs);
  if (first > last || last > samples)
    throw py::value_error("samples [" + std::to_string(first) + ", " + std::to_string(last) + ") are not of the " +
                          std::to_string(samples) + " samples");
  analysis::SampleBlock block;
  {
    py::gil_scoped_release unlocked;
    block = analysis::run_samples(plan, first, last, threads);
  }
  const auto rows = static_cast<py::ssize_t>(last - first);
  py::array_t<float> values({rows, static_cast<py::ssize_t>(plan.slots.size())});
  if (!block.values.empty()) std::memcpy(values.mutable_data(), block.values.data(), block.values.size() * 4);
  py::array_t<uint8_t> states(rows);
  for (py::ssize_t k = 0; k < rows; ++k)
    states.mutable_at(k) = static_cast<uint8_t>(block.states[static_cast<size_t>(k)]);
  return py::make_tuple(values, states);
}

// The outputs as columns: kind (0 a table's DO, 1 a results block, 2 the
// lowest DO), run, section, table kind, quantity as the reports name it.
py::dict slot_columns(const std::vector<analysis::OutputSlot>& slots) {
  using S = analysis::OutputSlot;
  py::list quantity;
  for (const S& s : slots) quantity.append(analysis::slot_quantity(s));
  py::dict d;
  d["kind"] = column_of(slots, [](const S& s) { return static_cast<int>(s.kind); });
  d["run"] = column_of(slots, &S::run);
  d["section"] = column_of(slots, &S::section);
  d["table"] = column_of(slots, [](const S& s) { return static_cast<int>(s.table); });
  d["quantity"] = quantity;
  return d;
}

py::dict statistics_columns(const std::vector<analysis::OutputStatistics>& outputs) {
  using O = analysis::OutputStatistics;
  py::dict d;
  d["mean"] = column_of(outputs, &O::mean);
  d["sd"] = column_of(outputs, &O::sd);
  d["mean_se"] = column_of(outputs, &O::mean_se);
  d["p5"] = column_of(outputs, &O::p5);
  d["p50"] = column_of(outputs, &O::p50);
  d["p95"] = column_of(outputs, &O::p95);
  d["below"] = column_of(outputs, &O::below);
  d["below_se"] = column_of(outputs, &O::below_se);
  return d;
}

// The statistics of the whole matrix of the deck's samples (values a row a
// sample, in sample order); target: standard + margin, or None.
py::dict statistics_of(const py::object& deck, const py::object& name,
                       const py::array_t<float, py::array::c_style | py::array::forcecast>& values,
                       const py::array_t<uint8_t, py::array::c_style | py::array::forcecast>& states,
                       const py::object& standard_margin) {
  const std::optional<float> target =
      standard_margin.is_none() ? std::nullopt : std::optional<float>(standard_margin.cast<float>());
  const std::vector<analysis::OutputSlot> slots = slots_of(deck_text(deck, name));
  if (values.ndim() != 2 || states.ndim() != 1 || values.shape(0) != states.shape(0) ||
      values.shape(1) != static_cast<py::ssize_t>(slots.size()))
    throw py::value_error("values must hold a row of " + std::to_string(slots.size()) +
                          " outputs for each sample's state");
  std::vector<analysis::SampleState> state;
  for (py::ssize_t k = 0; k < states.shape(0); ++k) {
    if (states.at(k) > static_cast<uint8_t>(analysis::SampleState::Singular))
      throw py::value_error("a sample's state is 0 (ran), 1 (stopped) or 2 (singular)");
    state.push_back(static_cast<analysis::SampleState>(states.at(k)));
  }
  const std::vector<float> matrix(values.data(), values.data() + values.size());
  analysis::MonteCarloStatistics m;
  {
    py::gil_scoped_release unlocked;
    m = analysis::statistics(slots, matrix, state, target);
  }
  py::dict d;
  d["samples"] = m.samples;
  d["ran"] = m.ran;
  d["stopped"] = m.stopped;
  d["singular"] = m.singular;
  d["slots"] = slot_columns(slots);
  d["outputs"] = statistics_columns(m.outputs);
  d["all_meet"] = m.all_meet ? py::object(py::float_(*m.all_meet)) : py::object(py::none());
  d["all_meet_se"] = m.all_meet_se ? py::object(py::float_(*m.all_meet_se)) : py::object(py::none());
  py::list tables;
  for (const analysis::MonteCarloStatistics::TableMeets& t : m.tables)
    tables.append(py::make_tuple(t.run, static_cast<int>(t.kind), t.probability, t.se));
  d["tables"] = tables;
  return d;
}

}  // namespace

void bind_monte_carlo(py::module_& m) {
  m.def("monte_carlo_samples", &run_chunk, py::arg("deck"), py::arg("name"), py::arg("uncertainty"),
        py::arg("uncertainty_name"), py::arg("samples"), py::arg("seed"), py::arg("lhs"), py::arg("first"),
        py::arg("last"), py::arg("threads"),
        "Runs samples [first, last) of the plan: (outputs a row a sample, states).");
  m.def("monte_carlo_statistics", &statistics_of, py::arg("deck"), py::arg("name"), py::arg("values"),
        py::arg("states"), py::arg("target"), "The statistics of the whole matrix of samples, as plain values.");
}

}  // namespace estmod_python
