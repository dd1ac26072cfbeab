// The calibration as the program runs it: the file read whole, the fit on
// every core with a progress line on the terminal, and the texts the outputs
// take. A build without the solver library refuses --calibrate.
#include "estmod/cli/calibrate_step.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "estmod/analysis/calibration.h"
#include "estmod/cards/diagnostic_text.h"
#include "estmod/cards/stop.h"
#include "estmod/cli/options.h"
#include "estmod/cli/set_file.h"
#if ESTMOD_CALIBRATION
#include "estmod/analysis/calibration_file.h"
#include "estmod/analysis/calibration_report.h"
#include "estmod/analysis/calibration_solver.h"
#include "estmod/cli/progress.h"
#endif

namespace estmod {

CalibrationStep::CalibrationStep() = default;
CalibrationStep::~CalibrationStep() = default;

bool calibration_built_in() { return ESTMOD_CALIBRATION != 0; }

#if !ESTMOD_CALIBRATION

// Reached only when ESTMOD_CALIBRATION is 0: the message is appended to err, so text already there
// stays, and false reports the refusal.
bool CalibrationStep::read(const Options&, const std::string&, std::string& err) {
  err +=
      "estmod: option '--calibrate': this estmod is built without the calibration, which needs the solver library "
      "Ceres (package libceres-dev)\n";
  return false;
}

// Hands the status straight back, so a caller can make the same call in either build without a
// test of its own.
int CalibrationStep::fit(const Options&, const std::string&, const std::string&, const analysis::Survey&, int status,
                         std::string&) {
  return status;
}

#else

namespace {

// With no slash, rfind gives npos and adding 1 wraps to 0, so the whole path is kept; "runs/a.dat"
// gives "a.dat".
std::string file_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// One line for every fitted value its columns could not hold: how many, and the farthest.
std::string misfits_said(const std::vector<Misfit>& misfits) {
  // The list must hold at least one entry, as front() of an empty vector is undefined; fit() tests
  // for that before it calls.
  const Misfit* far = &misfits.front();
  // Distance is absolute, so 0.5 punched for 0.47 (0.03 off) loses to 0.10 punched for 0.15 (0.05
  // off); on a tie the earlier entry stays.
  for (const Misfit& m : misfits)
    if (std::fabs(m.wanted - m.written) > std::fabs(far->wanted - far->written)) far = &m;
  const size_t n = misfits.size();
  return "the calibrated deck: " + std::to_string(n) + (n == 1 ? " fitted value is" : " fitted values are") +
         " punched as the nearest their columns hold (the report lists each); the farthest: " +
         analysis::misfit_line(*far);
}

}  // namespace

// Each step needs the one before it: the text, its parse, then the parsed parameters against the
// deck. setup_ is assigned only after the last test, so a first read that fails leaves it empty
// and fit() does nothing.
bool CalibrationStep::read(const Options& options, const std::string& deck_text, std::string& err) {
  std::string why;
  const std::optional<std::string> text = whole_file(options.calibrate, why);
  if (!text) {
    err += "estmod: the calibration file '" + options.calibrate + "' cannot be read: " + why + "\n";
    return false;
  }
  std::optional<analysis::CalibrationSetup> setup = analysis::parse_calibration(*text, options.calibrate, err);
  // The parser was given err itself, so no line is added here.
  if (!setup) return false;
  why = analysis::refuse_parameters(deck_text, trim_blanks(options.files[0]), *setup, options.calibrate);
  if (!why.empty()) {
    err += "estmod: " + why + "\n";
    return false;
  }
  // Loaded here only to learn whether it can be; a solver that will not load is then reported
  // before fit() starts any work.
  const analysis::SolverModule module;
  if (module.minimize() == nullptr) {
    err += "estmod: option '--calibrate': the solver module cannot be loaded: " + module.why() + "\n";
    return false;
  }
  setup_ = std::make_unique<analysis::CalibrationSetup>(std::move(*setup));
  return true;
}

int CalibrationStep::fit(const Options& options, const std::string& deck_text, const std::string& deck_path,
                         const analysis::Survey& survey, int status, std::string& err) {
  if (!setup_) return status;
  ProgressLine progress(options.quiet);
  analysis::CalibrationOptions o;
  // The callback holds progress by reference, which is sound because calibrate() is called while
  // progress is still in scope.
  o.progress = [&progress](const analysis::CalibrationProgress& p) {
    progress.update([&p, &progress] {
      char text[160];
      std::snprintf(text, sizeof text, "calibration: trial %ld, %ld model runs, objective %.6g, %.0f s", p.iteration,
                    p.runs, p.objective, progress.seconds());
      return std::string(text);
    });
  };
  const analysis::CalibrationRecord r = analysis::calibrate(deck_text, deck_path, *setup_, survey, o);
  progress.wipe();
  // The results are stored whether or not the fit succeeded, so the report and summary also exist
  // for a failed one.
  fitted_ = r.fitted;
  report_ = analysis::calibration_report(r, file_name(deck_path), file_name(options.observed));
  summary_ = analysis::calibration_summary(r);
  csv_rows_ = analysis::calibration_csv_rows(r);
  deck_ = r.calibrated_deck;
  // Quiet drops this warning but not the failure message below.
  if (!options.quiet && !r.misfits.empty()) err += warning_line(misfits_said(r.misfits));
  if (!r.fitted) {
    err += "estmod: no calibration could be made: " + r.failure + "\n";
    // A status that already tells of an earlier trouble is kept; only a normal one gives way to
    // the calibration's.
    if (status == kExitNormal) status = r.status;
  }
  return status;
}

#endif

}  // namespace estmod
