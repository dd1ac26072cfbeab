// One line on the terminal saying how far a long analysis has come. Shown only
// when the error stream is a terminal and the run is not quiet, and only once
// the analysis has taken a second; redrawn at most ten times a second and wiped
// when the analysis ends, so nothing of it stays on the screen, and nothing of
// it ever reaches a file or a pipe.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace estmod {

class ProgressLine {
 public:
  explicit ProgressLine(bool quiet);
  ~ProgressLine();  // wipes the line
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // The analysis says where it is: text() is called, and its line drawn,
  // only when one is due. Called from one thread at a time.
  void update(const std::function<std::string()>& text);
  // The line taken off the screen (before anything else is written there).
  void wipe();
  double seconds() const;  // since the analysis began

 private:
  using Clock = std::chrono::steady_clock;
  const bool on_;
  const Clock::time_point start_;
  Clock::time_point drawn_{};
  bool showing_ = false;
};

// "1200 of 10000 samples, 3400 a second, 3 s left": how many of total
// are done after seconds.
std::string count_progress(size_t done, size_t total, const char* what, double seconds);

}  // namespace estmod
