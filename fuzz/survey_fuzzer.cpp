// Survey files of arbitrary bytes through the survey reader under libFuzzer.
// Whatever the bytes, the reader either gives a survey whose every section
// holds a count, a finite lowest, mean and highest in that order, or refuses
// it with one diagnostic line of printable text that names the file and says
// nothing was written. Read one byte, seven bytes or the whole at a time, the
// outcome is the same: where the reads split the text never matters.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "estmod/analysis/survey.h"

namespace {

using estmod::analysis::Survey;
using estmod::report::Observable;

constexpr const char* kName = "/fuzz/survey.csv";

[[noreturn]] void broken(const char* what, const std::string& detail) {
  std::fprintf(stderr, "survey_fuzzer: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// Everything the survey holds, as text, to compare two readings.
std::string contents(const Survey& s) {
  std::string out;
  for (int k = 0; k < estmod::report::kObservables; ++k) {
    const auto q = static_cast<Observable>(k);
    out += std::to_string(s.rows(q)) + ";";
    for (int section = 1; section <= estmod::analysis::kSurveySections; ++section) {
      const estmod::analysis::Observations& o = s.at(q, section);
      if (o.count == 0) continue;
      const double mean = o.sum / static_cast<double>(o.count);
      if (!std::isfinite(o.lowest) || !std::isfinite(o.highest) || o.lowest > o.highest)
        broken("an observation out of order", std::to_string(o.lowest) + " " + std::to_string(o.highest));
      if (std::isfinite(mean) &&
          (mean < o.lowest - 1e-9 * std::abs(o.lowest) || mean > o.highest + 1e-9 * std::abs(o.highest)))
        broken("a mean outside its range", std::to_string(mean));
      char line[160];
      std::snprintf(line, sizeof line, "%d:%d:%lld:%a:%a:%a:%lld;", k, section, o.count, o.sum, o.lowest, o.highest,
                    o.first_line);
      out += line;
    }
  }
  return out + s.beyond_warning(6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string outcome[3];
  const size_t chunks[3] = {std::string_view::npos, 1, 7};
  for (int k = 0; k < 3; ++k) {
    std::string err;
    const std::unique_ptr<Survey> s = Survey::parse(text, kName, err, chunks[k]);
    if (s) {
      if (!err.empty()) broken("a survey with a diagnostic", err);
      outcome[k] = contents(*s);
      continue;
    }
    const std::string head = std::string("estmod: the survey \"") + kName + "\" ";
    if (err.rfind(head, 0) != 0 || !err.ends_with("; nothing was written\n") || err.find('\n') != err.size() - 1)
      broken("a refusal that is not one diagnostic line", err);
    for (char c : err)
      if (c != '\n' && (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f))
        broken("a diagnostic with a byte that is not printable", err);
    outcome[k] = "refused: " + err;
  }
  if (outcome[1] != outcome[0] || outcome[2] != outcome[0])
    broken("the outcome depends on how the text is split", outcome[0] + "\n" + outcome[1] + "\n" + outcome[2]);
  return 0;
}
