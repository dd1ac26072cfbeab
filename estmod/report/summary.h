// A few lines for a person at the terminal once the run is over: the files
// written, how many runs ended, and the lowest dissolved oxygen of each table
// with the section where it falls (the first kTablesShown tables; the
// others are counted, so that a deck of many runs keeps the summary short),
// and how each quantity of a survey fits.
#pragma once

#include <optional>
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

  // The summary, one line each, naming the files given as "what NAME": those
  // written, and those that could not be (the error stream says why).
  std::string text(const std::vector<std::string>& written, const std::vector<std::string>& failed = {}) const;

  // With a dissolved-oxygen standard, each table's line also counts the
  // sections below it; with a margin above 0 as well, the sections below
  // the target, standard + margin. Set before the run.
  void standard(float mg_per_l, float margin = 0.0f) {
    standard_ = mg_per_l;
    margin_ = margin;
  }
  // A line added at the end (the allocation's finding).
  void allocation(std::string line) { allocation_ = std::move(line); }

 private:
  static constexpr size_t kTablesShown = 10;
  struct Lowest {
    int run = 0;
    TableKind kind = TableKind::DissolvedOxygen;
    int section = 0;  // 0: no section holds a finite value
    float oxygen = 0.0f;
    int below = 0;         // sections below the standard
    int below_target = 0;  // sections below standard + margin
  };
  std::string below_standard(const Lowest& low) const;
  std::optional<float> standard_;
  float margin_ = 0.0f;
  std::string allocation_;
  int runs_ = 0;
  std::vector<Lowest> lowest_;  // of the first kTablesShown tables
  long tables_ = 0;
  bool stopped_ = false;
  StopRecord stop_;
  SurveyRecord survey_;
};

}  // namespace estmod::report
