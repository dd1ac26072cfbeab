// The survey reader on texts taken a few bytes at a time, as a file is read:
// where the reads split the text (inside a byte-order mark, between CR and
// LF, inside a quoted field or a doubled quote) never changes what is read
// or the line a diagnostic names.
#include <gtest/gtest.h>

#include <string>

#include "estmod/analysis/survey.h"

namespace estmod::analysis {
namespace {

using report::Observable;

std::string outcome(std::string_view text, size_t chunk) {
  std::string err;
  const std::unique_ptr<Survey> s = Survey::parse(text, "s.csv", err, chunk);
  if (!s) return err;
  std::string out;
  for (int k = 0; k < report::kObservables; ++k)
    for (int section = 1; section <= kSurveySections; ++section) {
      const Observations& o = s->at(static_cast<Observable>(k), section);
      if (o.count > 0)
        out += std::to_string(k) + "/" + std::to_string(section) + ": " + std::to_string(o.count) + " rows, sum " +
               std::to_string(o.sum) + ", " + std::to_string(o.lowest) + " to " + std::to_string(o.highest) +
               ", first on line " + std::to_string(o.first_line) + "\n";
    }
  return out;
}

TEST(SurveyReader, WhereTheReadsSplitTheTextChangesNothing) {
  const struct {
    const char* what;
    std::string text;
    std::string whole;  // the outcome read whole
  } cases[] = {
      // clang-format off
      {"a mark, CR LF and quotes",
       "\xEF\xBB\xBF" "section,notes,quantity,value\r\n2,\"a \"\"b\"\"\r\nc\",BOD,1.5\r\n2,,BOD,2.5\r\n",
       "1/2: 2 rows, sum 4.000000, 1.500000 to 2.500000, first on line 2\n"},
      {"a lone CR ends a line", "section,quantity,value\r1,deficit,0.5\r1,deficit,1\r",
       "3/1: 2 rows, sum 1.500000, 0.500000 to 1.000000, first on line 2\n"},
      {"an error after a field of two lines", "section,notes,quantity,value\r\n1,\"x\r\ny\",BOD,1\r\n1,,BOD,one\r\n",
       "estmod: the survey \"s.csv\" line 4, column 4 (value): 'one' is not a number; nothing was written\n"},
      {"a mark cut short is text", "\xEF\xBBsection,quantity,value\n",
       "estmod: the survey \"s.csv\" line 1, the header (the first line) has no column section; a survey names the "
       "columns section, quantity and value; nothing was written\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(outcome(c.text, std::string_view::npos), c.whole);
    for (size_t chunk : {1, 2, 3, 5, 64}) EXPECT_EQ(outcome(c.text, chunk), c.whole) << chunk << " bytes at a time";
  }
}

}  // namespace
}  // namespace estmod::analysis
