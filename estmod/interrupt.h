// An interrupted run (SIGINT, SIGTERM, SIGHUP): a thread of its own waits for
// the signals, so that no handler and no global are needed. It removes every
// temporary, says on the error stream which warnings had been given and that
// no output was replaced, and ends the program with status 128 + the signal.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <mutex>
#include <string>

#include "estmod/replace.h"

namespace estmod {

class Interruption {
 public:
  // Blocks the three signals in the calling thread and every thread it starts
  // (so this comes before any other thread) and ignores SIGPIPE, so that an
  // output whose reader has gone fails as any write does. Throws
  // std::bad_alloc when the thread cannot be started.
  explicit Interruption(Replacements& files);
  // Stops the thread and takes the signals back.
  ~Interruption();
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

  // A warning line as it is given: said again if the run is interrupted.
  void warned(const std::string& line);

 private:
  static void* waiting(void* self);
  void wait();
  Replacements& files_;
  sigset_t signals_;
  std::mutex mutex_;
  std::string warnings_;
  bool done_ = false;
  pthread_t thread_;
};

}  // namespace estmod
