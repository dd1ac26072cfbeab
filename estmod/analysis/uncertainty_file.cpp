// Reading the uncertainty file: the columns of a row in the --set notation,
// the distribution and its spread; a spread given in the field's own unit is
// turned into one of the factor by the value the deck gives the group.
#include "estmod/analysis/uncertainty_file.h"

#include <charconv>
#include <cmath>

#include "estmod/analysis/csv_names.h"
#include "estmod/cards/change_rows.h"
#include "estmod/cards/csv_table.h"
#include "estmod/estmod.h"

namespace estmod::analysis {
namespace {

constexpr std::string_view kColumns[] = {"field", "sections", "slot", "run", "distribution", "cv", "sd", "low", "high"};

struct Names {
  std::string_view name;
  Distribution distribution;
};
constexpr Names kDistributions[] = {{"normal", Distribution::Normal},
                                    {"lognormal", Distribution::Lognormal},
                                    {"uniform", Distribution::Uniform},
                                    {"triangular", Distribution::Triangular}};

// A row refused: the column and why.
struct Fault {
  std::string column;
  std::string why;
};

// A number in the cell, finite and not negative; nothing for an empty cell.
std::optional<double> amount(std::string_view cell, const char* column, std::optional<Fault>& fault) {
  if (cell.empty()) return std::nullopt;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), v);
  if (ec != std::errc() || end != cell.data() + cell.size() || !std::isfinite(v) || v < 0.0) {
    fault = Fault{column, "'" + std::string(cell) + "' is not a finite number of 0 or more"};
    return std::nullopt;
  }
  return v;
}

// The one value the deck gives the group the change names (its fields as a
// run with the change at factor 1 reads them); nothing, with the fault, when
// the deck cannot take the change or gives the group more than one value.
std::optional<double> group_value(const DeckText& deck, const Change& change, std::optional<Fault>& fault) {
  RunOptions options;
  options.quiet = true;
  options.listing = false;
  options.inputs = true;
  options.changes = {change};
  const Result r = run(deck.text, deck.name, options);
  if (r.status == Status::Files) {
    std::string why = r.diagnostics;
    if (why.starts_with("estmod: ")) why.erase(0, 8);
    while (!why.empty() && why.back() == '\n') why.pop_back();
    fault = Fault{"field", why};
    return std::nullopt;
  }
  std::optional<double> value;
  for (const InputField& f : r.inputs) {
    if (!f.changed) continue;
    if (value && *value != f.value) {
      value = std::nan("");
      break;
    }
    value = f.value;
  }
  return value;
}

// The law of the row's factor, from its spread; the deck's value x of the
// group turns a spread in the field's unit into one of the factor.
std::optional<FactorLaw> law_of(const CsvTable& t, const CsvTable::Row& row, Distribution d, const DeckText& deck,
                                const Change& change, std::optional<Fault>& fault) {
  const std::optional<double> cv = amount(t.cell(row, t.column("cv")), "cv", fault);
  const std::optional<double> sd = amount(t.cell(row, t.column("sd")), "sd", fault);
  const std::optional<double> low = amount(t.cell(row, t.column("low")), "low", fault);
  const std::optional<double> high = amount(t.cell(row, t.column("high")), "high", fault);
  if (fault) return std::nullopt;
  const bool bounded = d == Distribution::Uniform || d == Distribution::Triangular;
  const int given = (cv ? 1 : 0) + (sd ? 1 : 0) + (low || high ? 1 : 0);
  if (given != 1 || (low.has_value() != high.has_value()) || (!bounded && (low || high))) {
    fault = Fault{"cv", bounded ? "give one spread: cv (%), sd, or low and high"
                                : "give one spread: cv (%) or sd (the field's unit)"};
    return std::nullopt;
  }
  if (low && *low > *high) {
    fault = Fault{"low", "low is above high"};
    return std::nullopt;
  }
  double x = 1.0;
  if (!cv) {
    const std::optional<double> v = group_value(deck, change, fault);
    if (fault) return std::nullopt;
    if (!v || std::isnan(*v) || *v <= 0.0) {
      fault = Fault{sd ? "sd" : "low", !v ? "the change names no value of the deck"
                                       : std::isnan(*v)
                                           ? "the deck gives the sections of the group different values: give cv (%)"
                                           : "the deck's value is not above 0: a factor cannot move it"};
      return std::nullopt;
    }
    x = *v;
  }
  // A spread as a fraction of the deck's value: a half width or a standard deviation.
  const double s = cv ? *cv / 100.0 : sd ? *sd / x : 0.0;
  FactorLaw law{d, s, 1.0, 1.0, 1.0};
  if (low) {
    law.low = *low / x;
    law.high = *high / x;
  } else if (d == Distribution::Uniform) {
    law.low = 1.0 - std::sqrt(3.0) * s;
    law.high = 1.0 + std::sqrt(3.0) * s;
  } else if (d == Distribution::Triangular) {
    law.low = 1.0 - std::sqrt(6.0) * s;
    law.high = 1.0 + std::sqrt(6.0) * s;
  }
  if (d == Distribution::Triangular && !(law.low <= 1.0 && 1.0 <= law.high)) {
    fault = Fault{"low", "the deck's value " + std::to_string(x) + " is the mode and must lie between low and high"};
    return std::nullopt;
  }
  return law;
}

std::optional<UncertainInput> input_of(const CsvTable& t, const ChangeColumns& columns, const CsvTable::Row& row,
                                       const DeckText& deck, std::optional<Fault>& fault) {
  std::string text = columns.change_text(row, "*", "1");
  std::string why;
  std::optional<Change> change = parse_change(text, why);
  if (!change) {
    fault = Fault{"field", "the change '" + text + "': " + why};
    return std::nullopt;
  }
  const std::string_view name = t.cell(row, t.column("distribution"));
  const Names* d = nullptr;
  for (const Names& n : kDistributions) d = same_name(n.name, name) ? &n : d;
  if (!d) {
    fault = Fault{"distribution", "'" + std::string(name) + "' is none of normal, lognormal, uniform, triangular"};
    return std::nullopt;
  }
  if (!group_value(deck, *change, fault) && fault) return std::nullopt;
  std::optional<FactorLaw> law = law_of(t, row, d->distribution, deck, *change, fault);
  if (!law) return std::nullopt;
  text.resize(text.size() - 3);  // the name, without "=*1"
  return UncertainInput{std::move(*change), *law, text, row.line};
}

}  // namespace

std::optional<std::vector<UncertainInput>> read_uncertainty(std::string_view text, const std::string& file,
                                                            const DeckText& deck, std::string& err) {
  const std::string head = "estmod: the uncertainty file '" + file + "'";
  std::string why;
  std::optional<CsvTable> table = CsvTable::parse(text, kColumns, why);
  if (!table) {
    err += head + ", " + why + "\n";
    return std::nullopt;
  }
  const ChangeColumns columns(*table);
  if (columns.field < 0 || table->column("distribution") < 0) {
    err += head + ", line " + std::to_string(table->header_line()) +
           ": the header needs the columns field and distribution, and cv, sd, or low and high\n";
    return std::nullopt;
  }
  std::vector<UncertainInput> inputs;
  for (const CsvTable::Row& row : table->rows()) {
    std::optional<Fault> fault;
    std::optional<UncertainInput> input = input_of(*table, columns, row, deck, fault);
    if (!input) {
      err += head + ", line " + std::to_string(row.line) + ", column " + fault->column + ": " + fault->why + "\n";
      return std::nullopt;
    }
    inputs.push_back(std::move(*input));
  }
  if (inputs.empty()) {
    err += head + " names no uncertain input\n";
    return std::nullopt;
  }
  return inputs;
}

}  // namespace estmod::analysis
