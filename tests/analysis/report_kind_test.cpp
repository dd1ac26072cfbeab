// The test of an existing allocation report, read whole: a report this
// program wrote passes, and no deck, listing or report cut short does, so
// --allocate never replaces one of them.
#include <gtest/gtest.h>

#include "estmod/analysis/allocation_report.h"
#include "tests/support/corpus.h"
#include "tests/support/deck_fixture.h"

namespace estmod::analysis {
namespace {

bool is_report_text(std::string_view text) {
  Lines lines(text);
  return is_report(lines);
}

TEST(ReportKind, OnlyAWholeReportOfThisProgramPasses) {
  const std::string report = testing::read_file(ESTMOD_SOURCE_DIR "/examples/nitrogen.alloc");
  ASSERT_TRUE(is_report_text(report));
  const std::string head = std::string(kReportStart) + "deck: x.dat\n";
  EXPECT_TRUE(
      is_report_text(head + "standard 5.00 mg/L, margin 0.00 mg/L: target 5.00 mg/L\n\nNo allocation is possible.\n"));
  int others = 0;
  for (const char* extension : {".dat", ".lst"})
    for (const auto& path : testing::corpus_files(extension)) {
      EXPECT_FALSE(is_report_text(testing::read_file(path.string()))) << path;
      ++others;
    }
  EXPECT_GT(others, 400);
  std::string crlf = report;
  crlf.insert(crlf.find('\n', 100), "\r");
  for (const std::string& text :
       {report.substr(0, report.size() - 1), crlf, std::string(kReportStart), head,
        std::string("ESTMOD waste-load allocation                ") + "   6  0  3\n", std::string()})
    EXPECT_FALSE(is_report_text(text)) << text.substr(0, 100);
}

}  // namespace
}  // namespace estmod::analysis
