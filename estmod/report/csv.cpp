// The results file: the header, then the rows of each run as it ends, each
// run's rows written in one go so that a stop leaves no partial row.
#include "estmod/report/csv.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "estmod/report/kinds.h"

namespace estmod::report {
namespace {

// A quantity of the survey's tables: an observable's name and what is said of it.
bool survey_quantity(std::string_view q) {
  for (int k = 0; k < kObservables; ++k) {
    const std::string_view name = observable_name(static_cast<Observable>(k));
    if (!q.starts_with(name)) continue;
    const std::string_view rest = q.substr(name.size());
    for (std::string_view said : {"", " lowest", " highest", " observations", " observed mean", " model", " residual",
                                  " mean error", " mean absolute error", " root mean square error", " relative error",
                                  " sections", " model after calibration", " residual after calibration"})
      if (rest == said) return true;
  }
  return false;
}

// A whole number of at least least, all of the field.
bool whole_number(std::string_view s, int least) {
  int n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  return ec == std::errc() && end == s.data() + s.size() && n >= least;
}

// A value as the file writes it: all of the field reads as a float (one
// beyond a float's range reads, out of range, as the infinity it stands for).
bool float_value(std::string_view s) {
  float v;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && end == s.data() + s.size() && (ec == std::errc() || ec == std::errc::result_out_of_range);
}

// A row of the inputs table: a run and a section from 1, or empty for a
// field of the network or of no section, the field's name, no quantity but its
// unit (the catalogue's, or none), and the value read.
bool inputs_row(const std::string_view (&f)[6]) {
  const auto count = [](std::string_view s) { return s.empty() || whole_number(s, 1); };
  return count(f[0]) && count(f[2]) && !f[3].empty() && f[4].find('"') == std::string_view::npos &&
         (float_value(f[5]) || f[5] == "nan" || f[5] == "inf" || f[5] == "-inf");
}

// A row of the uncertainty analysis's tables: a run and a section from 0, a
// quantity that may be quoted (it names an input, whose slot follows a
// comma), a unit and a value that reads back whole.
bool uncertainty_row(std::string_view line) {
  std::string_view f[3];
  for (std::string_view& field : f) {
    const size_t comma = line.find(',');
    if (comma == std::string_view::npos) return false;
    field = line.substr(0, comma);
    line.remove_prefix(comma + 1);
  }
  if (f[1] != "sensitivity" && f[1] != "first order" && f[1] != "monte carlo") return false;
  const size_t last = line.rfind(','), unit = last == std::string_view::npos ? last : line.rfind(',', last - 1);
  if (unit == std::string_view::npos || unit == 0) return false;
  const std::string_view value = line.substr(last + 1), u = line.substr(unit + 1, last - unit - 1);
  bool unit_known = false;
  for (std::string_view known : {"", "mg/L", "%"}) unit_known = unit_known || u == known;
  return whole_number(f[0], 0) && whole_number(f[2], 0) && unit_known && float_value(value);
}

// A row as the file's rows are written: a table, quantity and unit this
// program names, a run and a section from 1 (from 0 in the allocation's
// table, whose totals belong to no run or section; empty for a survey's
// quantity held against no run and in the survey's fit), and a value that
// reads back whole.
bool csv_row(std::string_view line) {
  std::string_view f[6];
  for (int i = 0; i < 6; ++i) {
    // A quoted field (a field's name with two numbers, in the inputs table)
    // runs to its closing quote; it holds no quote itself.
    size_t from = 0;
    if (line.starts_with('"')) {
      from = line.find('"', 1);
      if (from == std::string_view::npos) return false;
    }
    const size_t comma = line.find(',', from);
    if ((comma == std::string_view::npos) != (i == 5)) return false;
    f[i] = line.substr(0, comma);
    line.remove_prefix(i == 5 ? line.size() : comma + 1);
  }
  if (f[1] == "inputs") return inputs_row(f);
  auto one_of = [](std::string_view s, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
      if (s == n) return true;
    return false;
  };
  const int least = f[1] == "allocation" ? 0 : 1;
  const bool survey = f[1] == "observed" || f[1] == "residuals" || f[1] == "fit";
  auto counter = [least](std::string_view s) { return whole_number(s, least); };
  return (counter(f[0]) || (f[1] == "observed" && f[0].empty())) &&
         one_of(f[1], {"results", "dissolved oxygen", "combined", "allocation", "observed", "residuals", "fit"}) &&
         (f[1] == "fit" ? f[2].empty() : counter(f[2])) &&
         (survey ? survey_quantity(f[3])
                 : one_of(f[3], {"chlorides",
                                 "BOD",
                                 "deficit",
                                 "nitrogenous BOD",
                                 "nitrogenous deficit",
                                 "total deficit",
                                 "temperature",
                                 "saturation",
                                 "dissolved oxygen",
                                 "current load",
                                 "allowed load",
                                 "capacity alone",
                                 "removal",
                                 "loading capacity",
                                 "lowest dissolved oxygen after allocation",
                                 "least-cost removal",
                                 "least-cost allowed load",
                                 "least-cost cost",
                                 "equal-percent cost",
                                 "shadow price",
                                 "lowest dissolved oxygen after least-cost allocation",
                                 "rounded allowed load",
                                 "least-cost rounded allowed load",
                                 "lowest dissolved oxygen at rounded loads",
                                 "lowest dissolved oxygen at rounded least-cost loads",
                                 "loading capacity at the standard",
                                 "wasteload allocation",
                                 "reserve for growth",
                                 "margin of safety",
                                 "background BOD boundary",
                                 "background deficit boundary",
                                 "background deficit load",
                                 "background oxygen term",
                                 "background benthal demand"})) &&
         one_of(f[4], {"mg/L", "C", "lb/day", "%", "", "cost", "cost per 0.1 mg/L", "mg/L/day", "g/m2/day"}) &&
         float_value(f[5]);
}

// A row of the calibration table: no run and no section; a figure of the
// whole fit, or a parameter as the calibration file names it and what is
// said of it, in its unit.
bool calibration_row(std::string_view line) {
  constexpr std::string_view kStart = ",calibration,,";
  if (!line.starts_with(kStart)) return false;
  line.remove_prefix(kStart.size());
  const size_t value_at = line.rfind(',');
  const size_t unit_at = value_at == std::string_view::npos ? value_at : line.rfind(',', value_at - 1);
  if (unit_at == std::string_view::npos) return false;
  const std::string_view quantity = line.substr(0, unit_at), unit = line.substr(unit_at + 1, value_at - unit_at - 1),
                         value = line.substr(value_at + 1);
  bool known = (quantity == "model runs" && unit.empty()) ||
               ((quantity == "objective before" || quantity == "objective after") && unit == "sum of squares");
  for (const auto& [said, said_unit] : {std::pair<std::string_view, std::string_view>{" factor", "factor"},
                                        {" factor low 95%", "factor"},
                                        {" factor high 95%", "factor"},
                                        {" on bound", ""}})
    known = known || (quantity.size() > said.size() && quantity.ends_with(said) && unit == said_unit);
  return known && quantity.find(',') == std::string_view::npos && float_value(value);
}

}  // namespace

bool is_csv(Lines& file) {
  std::string_view line;
  if (!file.next(line) || !line.starts_with(kCsvHeader)) return false;
  const bool crlf = line.size() == kCsvHeader.size() + 1 && line.back() == '\r';
  if (!file.ended() || (!crlf && line.size() != kCsvHeader.size())) return false;
  while (file.next(line)) {
    if (!file.ended() || line.ends_with('\r') != crlf) return false;
    const std::string_view row = crlf ? line.substr(0, line.size() - 1) : line;
    if (!csv_row(row) && !uncertainty_row(row) && !calibration_row(row)) return false;
  }
  return !file.failed();
}

std::string csv_number(float v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end);
}

// No field holds a comma, a quote or a line end, so none is quoted. The row
// is laid out in place: the file of a long deck has tens of thousands.
void CsvOutput::row(int run, std::string_view table, int section, std::string_view q, std::string_view unit,
                    float value) {
  char line[160];
  char* p = line;
  const auto put = [&p](std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    p += s.size();
    *p++ = ',';
  };
  p = std::to_chars(p, line + 16, run).ptr;
  *p++ = ',';
  put(table);
  p = std::to_chars(p, p + 16, section).ptr;
  *p++ = ',';
  put(q);
  put(unit);
  if (std::isfinite(value)) {
    p = std::to_chars(p, p + 32, value).ptr;
  } else {
    const std::string text = csv_number(value);
    std::memcpy(p, text.data(), text.size());
    p += text.size();
  }
  *p++ = '\r';
  *p++ = '\n';
  file_.append(std::string_view(line, static_cast<size_t>(p - line)));
}

void CsvOutput::run_ended(const RunRecord& r) {
  const RunResults& res = r.results;
  for (size_t i = 0; i < res.values.size(); ++i)
    row(res.run, "results", static_cast<int>(i) + 1, quantity_name(res.constituent, res.nitrogenous), "mg/L",
        res.values[i]);
  if (r.table) {
    const OxygenTable& t = *r.table;
    const bool combined = t.kind == TableKind::Combined;
    const std::string_view name = combined ? "combined" : "dissolved oxygen";
    for (const OxygenRow& x : t.rows) {
      row(t.run, name, x.section, "chlorides", "mg/L", x.chlorides);
      row(t.run, name, x.section, "temperature", "C", x.temperature);
      row(t.run, name, x.section, combined ? "total deficit" : "deficit", "mg/L", x.deficit);
      row(t.run, name, x.section, "saturation", "mg/L", x.saturation);
      row(t.run, name, x.section, "dissolved oxygen", "mg/L", x.oxygen);
    }
  }
  file_.write_out();
}

bool CsvOutput::finish(std::string& err) {
  if (inputs_ != nullptr) inputs(*inputs_);
  return file_.close(err);
}

}  // namespace estmod::report
