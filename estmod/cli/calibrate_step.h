// The program's calibration step: the calibration file read and held against
// the deck before any output is opened, then, after the deck's own run, the
// fit, with its report, terminal summary, CSV rows and calibrated deck.
#pragma once

#include <memory>
#include <string>

namespace estmod {

struct Options;
namespace analysis {
class Survey;
struct CalibrationSetup;
}  // namespace analysis

class CalibrationStep {
 public:
  CalibrationStep();
  ~CalibrationStep();
  CalibrationStep(const CalibrationStep&) = delete;
  CalibrationStep& operator=(const CalibrationStep&) = delete;

  // With --calibrate: its file read and each parameter held against the
  // deck's text. False, with the diagnostic in err, when either cannot be.
  bool read(const Options& options, const std::string& deck_text, std::string& err);
  bool asked() const { return setup_ != nullptr; }
  // The fit of the deck to the survey, after the deck's own run ended with
  // status: the status, not 0 when nothing could be fitted.
  int fit(const Options& options, const std::string& deck_text, const std::string& deck_path,
          const analysis::Survey& survey, int status, std::string& err);

  bool fitted() const { return fitted_; }
  const std::string& report() const { return report_; }  // begins with the report's start
  const std::string& summary() const { return summary_; }
  const std::string& csv_rows() const { return csv_rows_; }
  const std::string& calibrated_deck() const { return deck_; }

 private:
  std::unique_ptr<analysis::CalibrationSetup> setup_;
  bool fitted_ = false;
  std::string report_, summary_, csv_rows_, deck_;
};

// Whether this program was built with the calibration.
bool calibration_built_in();

}  // namespace estmod
