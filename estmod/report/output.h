// One interface for every file a run writes beside the listing (the CSV, the
// picture, the deck map). The driver calls it as the run goes on and once at
// the end, so a stop completes every output in one place.
#pragma once

#include <string>

#include "estmod/report/observed.h"
#include "estmod/results.h"

namespace estmod::report {

class Output {
 public:
  virtual ~Output() = default;
  virtual void network(const NetworkRecord&) {}  // DATA has read the network
  virtual void run_ended(const RunRecord&) {}    // a run's STORE has ended
  virtual void stopped(const StopRecord&) {}     // the deck stopped before its normal end
  virtual void warned(const std::string&) {}     // a warning line for the error stream, as it is given
  virtual void observed(const SurveyRecord&) {}  // a survey held against the runs, after the last
  // Completes and closes the file. False, with a diagnostic appended to err,
  // when it could not be written.
  virtual bool finish(std::string& err) = 0;
  // After finish(): the file was written whole (every byte, and closed).
  virtual bool whole() const { return true; }
};

}  // namespace estmod::report
