// The allocation report: a plain-text file a person reads and pastes cards
// from, and the rows of the results file's allocation table.
#pragma once

#include <string>
#include <vector>

#include "estmod/analysis/allocation.h"
#include "estmod/analysis/background.h"
#include "estmod/analysis/least_cost.h"
#include "estmod/analysis/loadcards.h"
#include "estmod/analysis/rounding.h"
#include "estmod/cards/lines.h"

namespace estmod::analysis {

// Every report begins with this line.
inline constexpr std::string_view kReportHead = "ESTMOD waste-load allocation";
inline constexpr std::string_view kReportStart = "ESTMOD waste-load allocation\n";

// An existing file that is an earlier report, read whole: its heading, the
// lines naming the deck and the standard, and every line ended by a line
// feed alone, which no deck the program runs is.
bool is_report(Lines& file);

struct Standard {
  float standard = 0.0f;  // mg/L
  float margin = 0.0f;    // mg/L
  float target() const { return standard + margin; }
};

// What a report may add to the allocation: the least-cost allocation (costs:
// the cost file's name), the allowed loads rounded down for a permit, and
// what the deck holds fixed (the BOD basis and the total maximum daily load).
struct ReportExtras {
  const Background* background = nullptr;
  const LeastCost* least_cost = nullptr;
  std::string costs;
  const Rounded* rounded_equal = nullptr;
  const Rounded* rounded_least = nullptr;
};

std::string report_text(const Allocation& a, const std::vector<LoadCard>& cards, const Standard& s,
                        const std::string& deck, const ReportExtras& extras = {});

// The rows of table "allocation" in the results file's columns
// (run,table,section,quantity,unit,value), each ended by CR LF.
std::string csv_rows(const Allocation& a, const std::vector<LoadCard>& cards, const ReportExtras& extras = {});

// One line for the terminal summary: what the allocation found.
std::string summary_line(const Allocation& a);

// "the combined table after run 5"
std::string table_name(const OxygenTable& t);

}  // namespace estmod::analysis
