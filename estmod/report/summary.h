// A few lines for a person at the terminal once the run is over: the files
// written, how many runs ended, and the lowest dissolved oxygen of each table
// with the section where it falls (the first kTablesShown tables; the
// others are counted, so that a deck of many runs keeps the summary short),
// and how each quantity of a survey fits. A deck that stopped leads with the
// stop, and gives no finding from the runs read after a warning.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "estmod/report/output.h"

namespace estmod::report {

class Summary : public Output {
 public:
  void run_ended(const RunRecord& run) override;
  void stopped(const StopRecord& stop) override {
    stop_ = stop;
    stopped_ = true;
  }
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
  // Lines added after it (the uncertainty analysis's findings).
  void uncertainty(std::string lines) { uncertainty_ = std::move(lines); }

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
  // A table or a fit of run `run` is not a finding: the deck stopped after
  // a warning that came before that run's results.
  bool withheld(int run) const { return stopped_ && suspect_from_ > 0 && run >= suspect_from_; }
  std::string withheld_tables() const;
  std::optional<float> standard_;
  float margin_ = 0.0f;
  std::string allocation_;
  std::string uncertainty_;
  int runs_ = 0;
  std::vector<Lowest> lowest_;  // of the first kTablesShown tables
  long tables_ = 0;
  // The first run that ended after a warning, 0 for none; every later run
  // did too. The tables of those runs: how many, the runs of the first and last.
  int suspect_from_ = 0;
  long suspect_tables_ = 0;
  int first_suspect_table_ = 0;
  int last_suspect_table_ = 0;
  TableKind suspect_kind_ = TableKind::DissolvedOxygen;  // of the first
  bool stopped_ = false;
  StopRecord stop_;
  SurveyRecord survey_;
};

}  // namespace estmod::report
