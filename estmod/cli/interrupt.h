// An interrupted run: every signal sent to end a process (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGXCPU, SIGUSR1, SIGALRM, the real-time signals, ...)
// stays blocked, so that no handler and no global are needed. It removes
// every temporary, says on the error stream, as far as the stream takes it at
// once, which warnings had been given and that no output was replaced, and
// ends the program by that signal (status 128 + the signal). A run whose
// files cannot block takes a pending signal at its next write of the listing
// and before its outputs are put in place; any other run starts a thread that
// waits for the signals (starting it costs more than a short run).
#pragma once

#include <pthread.h>
#include <signal.h>

#include <mutex>
#include <string>

#include "estmod/cards/files.h"
#include "estmod/cli/replace.h"

namespace estmod {

class Interruption : public Listing::Watch {
 public:
  // Blocks the signals in the calling thread and every thread it starts (so
  // this comes before any other thread) and ignores SIGPIPE and SIGXFSZ, so
  // that an output whose reader has gone, or that would pass the file-size
  // limit, fails as any write does (EPIPE, EFBIG).
  explicit Interruption(Replacements& files);
  // Stops the thread if there is one, drops a signal that came while the
  // outputs were put in place, and takes the signals back.
  ~Interruption();
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

  // A warning line as it is given: said again if the run is interrupted.
  void warned(const std::string& line);
  // From now on a signal is taken at once, by a thread that waits for it:
  // for a run that may block on a file or the console. Throws std::bad_alloc
  // when the thread cannot be started.
  void watch();
  // Without the thread: ends the program here if a signal is pending.
  void take_pending();
  void writing() override { take_pending(); }

 private:
  void take(int s);
  static void* waiting(void* self);
  void wait();
  [[noreturn]] void interrupted(int s);
  Replacements& files_;
  sigset_t signals_;
  std::mutex mutex_;
  std::string warnings_;
  bool done_ = false;
  int wake_ = 0;  // a signal of signals_, sent to stop the thread
  bool watching_ = false;
  pthread_t thread_{};
};

}  // namespace estmod
