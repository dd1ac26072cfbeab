// Each row of the calibration file written as a factor change in the --set
// notation and read by the same rules; its bounds checked as factors that
// hold 1, the deck's own value, where the fit starts.
#include "estmod/analysis/calibration_file.h"

#include <charconv>
#include <cmath>

#include "estmod/analysis/csv_names.h"
#include "estmod/cards/change_rows.h"
#include "estmod/cards/csv_table.h"
#include "estmod/driver/run.h"

namespace estmod::analysis {
namespace {

constexpr std::string_view kColumns[] = {"field", "sections", "slot", "run", "low", "high", "quantity", "weight"};

// Gives nothing unless the whole text is one finite number: "1.5x" is refused because reading
// stops before the end. The leading plus is removed first because from_chars does not take one,
// and a lone "+" is then empty and refused.
std::optional<double> number(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Keeps references to the table, the file's name and the error text, so all three must outlive it.
class FileRows {
 public:
  FileRows(const CsvTable& t, const std::string& name, std::string& err)
      : table_(t), columns_(t), name_(name), err_(err) {}

  // Always returns false, so that a check can report and refuse in one statement. It appends to
  // err and leaves the column out of the message when it is empty.
  bool fail(long line, std::string_view column, const std::string& why) {
    err_ += "estmod: the calibration file '" + name_ + "', line " + std::to_string(line) +
            (column.empty() ? std::string() : ", column " + std::string(column)) + ": " + why + "\n";
    return false;
  }

  bool header() {
    // Only these three are required, even of a file that also gives weights.
    for (std::string_view c : {"field", "low", "high"})
      if (table_.column(c) < 0)
        return fail(table_.header_line(), "",
                    "the header has no column " + std::string(c) +
                        "; a calibration file has the columns field, sections, run, low and high");
    return true;
  }

  // A row naming a quantity and its weight.
  bool weight(const CsvTable::Row& row, CalibrationSetup& setup) {
    // Quantities that no row names keep the weight the setup began with; if one is named twice,
    // the later row replaces the earlier. A weight of 0 is accepted.
    const std::string_view q = table_.cell(row, table_.column("quantity"));
    for (int k = 0; k < report::kObservables; ++k) {
      if (!same_name(q, report::observable_name(static_cast<report::Observable>(k)))) continue;
      const std::optional<double> w = number(table_.cell(row, table_.column("weight")));
      if (!w || *w < 0.0)
        return fail(
            row.line, "weight",
            "'" + std::string(table_.cell(row, table_.column("weight"))) + "' is not a weight (a number of 0 or more)");
      setup.weights[static_cast<size_t>(k)] = *w;
      return true;
    }
    return fail(row.line, "quantity",
                "'" + std::string(q) +
                    "' is not a quantity of a survey: chlorides, BOD, nitrogenous BOD, deficit or dissolved oxygen");
  }

  // Reports its own failure, so the caller only has to stop. Zero and below are refused because
  // the fit takes the logarithm of each bound.
  std::optional<double> bound(const CsvTable::Row& row, std::string_view column) {
    const std::string_view text = table_.cell(row, table_.column(column));
    if (text.empty()) {
      fail(row.line, column, "a parameter needs its bounds low and high, factors on the deck's value");
      return std::nullopt;
    }
    const std::optional<double> v = number(text);
    if (!v || *v <= 0.0 || *v > 1e6) {
      fail(row.line, column,
           "'" + std::string(text) + "' is not a bound: a factor on the deck's value, above 0 and at most 1e6");
      return std::nullopt;
    }
    return v;
  }

  bool parameter(const CsvTable::Row& row, CalibrationSetup& setup) {
    if (table_.cell(row, columns_.field).empty())
      return fail(row.line, "field", "names no field to fit (a row of a weight names its quantity instead)");
    CalibrationParameter p;
    p.line = row.line;
    // The value 1 is a placeholder that lets the row be read as a complete change; the fit sets
    // the real factor later.
    std::string text = columns_.change_text(row, "*", "1");
    // Cuts the value part from the end of the text, leaving a name such as KA(*)@3. This relies on
    // that part being exactly three characters long, so a longer value in the line above would
    // need a longer cut.
    p.name = text.substr(0, text.size() - 3);
    std::string why;
    std::optional<Change> c = parse_change(text, why);
    if (!c) return fail(row.line, "", "the parameter '" + p.name + "' (columns field, sections, slot, run): " + why);
    const std::optional<double> low = bound(row, "low");
    if (!low) return false;
    const std::optional<double> high = bound(row, "high");
    if (!high) return false;
    // Bounds of 0.5 and 2 pass. 1.2 and 3 are refused with the column low named, 0.2 and 0.8 with
    // high; 1 and 1 hold the start but leave no room to move, and are refused under high.
    if (!(*low <= 1.0 && *high >= 1.0 && *low < *high))
      return fail(row.line, *low > 1.0 ? "low" : "high",
                  "the bounds must hold 1 (the deck's own value, where the fit starts) and low be below high");
    for (const CalibrationParameter& q : setup.parameters)
      if (q.name == p.name)
        return fail(row.line, "field",
                    "the parameter '" + p.name + "' is named on line " + std::to_string(q.line) + " too");
    // Tested before the row is added, so the fiftieth parameter is accepted and the next one
    // refused. Weight rows do not count.
    if (setup.parameters.size() == kMostParameters)
      return fail(row.line, "", "more than " + std::to_string(kMostParameters) + " parameters to fit");
    // The change carries the parameter's name as its text from here on, without the placeholder
    // factor.
    c->text = p.name;
    p.change = std::move(*c);
    p.low = *low;
    p.high = *high;
    setup.parameters.push_back(std::move(p));
    return true;
  }

 private:
  const CsvTable& table_;
  const ChangeColumns columns_;
  const std::string& name_;
  std::string& err_;
};

}  // namespace

std::optional<CalibrationSetup> parse_calibration(std::string_view text, const std::string& name, std::string& err) {
  std::string why;
  const std::optional<CsvTable> table = CsvTable::parse(text, kColumns, why);
  if (!table) {
    err += "estmod: the calibration file '" + name + "', " + why + "\n";
    return std::nullopt;
  }
  if (table->header_line() == 0) {
    err += "estmod: the calibration file '" + name + "' is empty: it names no parameter to fit\n";
    return std::nullopt;
  }
  FileRows rows(*table, name, err);
  if (!rows.header()) return std::nullopt;
  CalibrationSetup setup;
  const int quantity = table->column("quantity");
  for (const CsvTable::Row& row : table->rows()) {
    // A filled quantity cell alone decides the kind of row, so a field named on the same row is
    // not read. Without a quantity column every row is a parameter.
    const bool weight_row = quantity >= 0 && !table->cell(row, quantity).empty();
    // Stops at the first bad row, so err gains one diagnostic and no partly filled setup is
    // returned.
    if (!(weight_row ? rows.weight(row, setup) : rows.parameter(row, setup))) return std::nullopt;
  }
  // Reached by a file with a header only, or with nothing but weight rows.
  if (setup.parameters.empty()) {
    err += "estmod: the calibration file '" + name + "' names no parameter to fit\n";
    return std::nullopt;
  }
  return setup;
}

std::string refuse_parameters(std::string_view deck, std::string_view deck_name, const CalibrationSetup& setup,
                              const std::string& name) {
  // Tries the parameters one at a time, so that a refusal can be tied to the line it came from.
  for (const CalibrationParameter& p : setup.parameters) {
    Change one = p.change;
    one.factor = true;
    // A factor of 1 leaves the deck's values as they are, so what is tested is whether the deck
    // takes a change of that field, not the size of a trial value.
    one.value = 1.0;
    const std::string why = refuse_changes(deck, deck_name, {one});
    if (!why.empty()) return "the calibration file '" + name + "', line " + std::to_string(p.line) + ": " + why;
  }
  return "";
}

}  // namespace estmod::analysis
