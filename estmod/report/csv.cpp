// The results file: the header, then the rows of each run as it ends, each
// run's rows written in one go so that a stop leaves no partial row.
#include "estmod/report/csv.h"

#include "estmod/report/kinds.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace estmod::report {
bool is_csv_head(std::string_view text) {
  if (!text.starts_with(kCsvHeader)) return false;
  text.remove_prefix(kCsvHeader.size());
  return text.starts_with("\r\n") || text.starts_with("\n");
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
void CsvOutput::row(int run, std::string_view table, int section, std::string_view q,
                    std::string_view unit, float value) {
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

bool CsvOutput::finish(std::string& err) { return file_.close(err); }

}  // namespace estmod::report
