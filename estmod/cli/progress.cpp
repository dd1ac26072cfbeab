// The progress line: carriage return and erase-to-end-of-line, written
// straight to the error stream so it never mixes into the gathered diagnostics.
#include "estmod/cli/progress.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

namespace estmod {
namespace {

void put(const std::string& s) {
  size_t at = 0;
  while (at < s.size()) {
    const ssize_t n = ::write(STDERR_FILENO, s.data() + at, s.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a terminal that takes no more: the line is only a courtesy
    at += static_cast<size_t>(n);
  }
}

}  // namespace

ProgressLine::ProgressLine(bool quiet) : on_(!quiet && isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}

ProgressLine::~ProgressLine() { wipe(); }

void ProgressLine::update(const std::function<std::string()>& text) {
  if (!on_) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < std::chrono::seconds(1)) return;
  if (showing_ && now - drawn_ < std::chrono::milliseconds(100)) return;
  drawn_ = now;
  showing_ = true;
  put("\r" + text() + "\x1b[K");
}

void ProgressLine::wipe() {
  if (!showing_) return;
  showing_ = false;
  put("\r\x1b[K");
}

double ProgressLine::seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

std::string count_progress(size_t done, size_t total, const char* what, double seconds) {
  std::string line = std::to_string(done) + " of " + std::to_string(total) + " " + what;
  if (seconds <= 0.0 || done == 0) return line;
  const double rate = static_cast<double>(done) / seconds;
  char text[64];
  std::snprintf(text, sizeof text, ", %.0f a second, %.0f s left", rate,
                std::ceil(static_cast<double>(total - done) / rate));
  return line + text;
}

}  // namespace estmod
