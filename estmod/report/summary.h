// A few lines for a person at the terminal once the run is over: the files
// written, how many runs ended, and the lowest dissolved oxygen of each table
// with the section where it falls (the first kTablesShown tables; the
// others are counted, so that a deck of many runs keeps the summary short),
// and how each quantity of a survey fits.
#pragma once

#include <string>
#include <vector>

#include "estmod/report/output.h"

namespace estmod::report {

class Summary : public Output {
 public:
  void run_ended(const RunRecord& run) override;
  void stopped(const StopRecord& stop) override { stop_ = stop; stopped_ = true; }
  void observed(const SurveyRecord& survey) override { survey_ = survey; }
  bool finish(std::string&) override { return true; }

  // The summary, one line each, naming the files given as "what NAME".
  std::string text(const std::vector<std::string>& files) const;

 private:
  static constexpr size_t kTablesShown = 10;
  struct Lowest {
    int run = 0;
    TableKind kind = TableKind::DissolvedOxygen;
    int section = 0;  // 0: no section holds a finite value
    float oxygen = 0.0f;
  };
  int runs_ = 0;
  std::vector<Lowest> lowest_;  // of the first kTablesShown tables
  long tables_ = 0;
  bool stopped_ = false;
  StopRecord stop_;
  SurveyRecord survey_;
};

}  // namespace estmod::report
