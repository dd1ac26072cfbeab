// The signal thread: sigwait() on the blocked signals; an ordinary thread,
// so it may take the mutexes the main thread holds while it commits.
#include "estmod/interrupt.h"

#include <pthread.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "estmod/fdio.h"

namespace estmod {
namespace {

const char* signal_name(int s) {
  switch (s) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
  }
  return "a signal";
}

constexpr size_t kStack = 256 * 1024;

}  // namespace

Interruption::Interruption(Replacements& files) : files_(files) {
  ::signal(SIGPIPE, SIG_IGN);
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  sigaddset(&signals_, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
  // A small stack: the thread only waits, and memory may be short.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStack);
  const int e = pthread_create(&thread_, &attr, &Interruption::waiting, this);
  pthread_attr_destroy(&attr);
  if (e != 0) {
    pthread_sigmask(SIG_UNBLOCK, &signals_, nullptr);
    throw std::bad_alloc();
  }
}

void* Interruption::waiting(void* self) {
  static_cast<Interruption*>(self)->wait();
  return nullptr;
}

Interruption::~Interruption() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    done_ = true;
  }
  // The thread's own SIGHUP: blocked there, so it is taken by sigwait().
  pthread_kill(thread_, SIGHUP);
  pthread_join(thread_, nullptr);
  pthread_sigmask(SIG_UNBLOCK, &signals_, nullptr);
}

void Interruption::warned(const std::string& line) {
  std::lock_guard<std::mutex> hold(mutex_);
  warnings_ += line;
}

void Interruption::wait() {
  for (;;) {
    int s = 0;
    if (sigwait(&signals_, &s) != 0) continue;
    std::lock_guard<std::mutex> hold(mutex_);
    if (done_) return;
    // Once the outputs are being put in place the run is over: it ends by itself.
    if (!files_.abandon()) return;
    const std::string said = warnings_ + "estmod: interrupted by " + signal_name(s) +
                             "; no output file was replaced: each is left as it was\n";
    write_all(STDERR_FILENO, said.data(), said.size());
    ::_exit(128 + s);
  }
}

}  // namespace estmod
