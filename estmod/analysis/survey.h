// A field survey held against the model: the CSV file of observations read
// into a fixed table (count, sum, lowest and highest per quantity and
// section, so memory is bounded whatever the file), and the statistics of
// the runs that end against it.
#pragma once

#include <sys/types.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "estmod/report/observed.h"
#include "estmod/results.h"

namespace estmod::analysis {

// No network has more sections than this.
inline constexpr int kSurveySections = 100;

// The rows of one quantity at one section.
struct Observations {
  long long count = 0;
  double sum = 0.0;
  double lowest = 0.0;
  double highest = 0.0;
  long long first_line = 0;  // the line of its first row
};

class Survey {
 public:
  Survey() = default;
  ~Survey();
  Survey(const Survey&) = delete;
  Survey& operator=(const Survey&) = delete;

  // Reads the survey file. Null, with a diagnostic naming the line and the
  // column appended to err, when it cannot be read or is not a survey. The
  // table is kept on the heap: a run without a survey never has it.
  static std::unique_ptr<Survey> read(const std::string& path, std::string& err);
  // The same from the file's text, for tests; name is used in diagnostics.
  // The text is taken `chunk` bytes at a time, as a file is read.
  static std::unique_ptr<Survey> parse(std::string_view text, const std::string& name, std::string& err,
                                       size_t chunk = std::string_view::npos);

  // The same from rows given as data: row k (from 0) stands for line k + 1 in
  // the diagnostics. Null, with the diagnostic, for a value that is not a
  // finite number or is past single precision.
  struct Row {
    report::Observable quantity = report::Observable::Chlorides;
    long long section = 0;
    double value = 0.0;
  };
  static std::unique_ptr<Survey> of_rows(const std::vector<Row>& rows, const std::string& name, std::string& err);

  const std::string& name() const { return name_; }
  // The file's identity, so that no output may be the survey; regular false
  // for a pipe or a device. A regular file is held open while the survey is
  // held, so that the identity stays its own: a survey removed or replaced
  // meanwhile keeps its inode, which no file made since can have.
  bool regular() const { return regular_; }
  dev_t device() const { return dev_; }
  ino_t inode() const { return ino_; }

  const Observations& at(report::Observable q, int section) const {
    return table_[static_cast<size_t>(q)][static_cast<size_t>(section) - 1];
  }
  long long rows(report::Observable q) const { return rows_[static_cast<size_t>(q)]; }

  // Rows for sections that a network of `sections` sections does not have:
  // how many, and the first by line. Empty text when there are none.
  std::string beyond_warning(int sections) const;

 private:
  friend class SurveyReader;
  void add(report::Observable q, long long section, double value, long long line);

  std::string name_;
  bool regular_ = false;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  int held_fd_ = -1;  // the regular file read, open while the survey is held
  std::array<std::array<Observations, kSurveySections>, report::kObservables> table_{};
  std::array<long long, report::kObservables> rows_{};
  long long outside_count_ = 0;  // rows for sections below 1 or above kSurveySections
  long long outside_line_ = 0;   // the first of them
  long long outside_section_ = 0;
};

// The survey held against the last runs of each kind, kept as they end.
class SurveyFit : public report::SurveyComparison {
 public:
  explicit SurveyFit(const Survey& survey) : survey_(survey) {}
  void run_ended(const RunRecord& r) override;
  // Rows for sections the deck does not have, and each quantity observed that no run computed.
  std::string warnings(int sections) const override;
  report::SurveyRecord record(int sections) const override;

 private:
  std::string never_computed() const;
  // The last results block of the quantity's kind; null for the quantities
  // held against a table (the deficit and the dissolved oxygen).
  const std::optional<RunResults>* block_of(report::Observable q) const;

  const Survey& survey_;
  std::optional<RunResults> chlorides_, bod_, nitrogenous_bod_;
  std::optional<OxygenTable> table_, combined_;
};

}  // namespace estmod::analysis
