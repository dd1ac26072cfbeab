// Blocked signals, taken by the main thread at its writes or by a thread in
// sigwait(); an ordinary thread, so it may take the mutexes the main thread
// holds while it commits.
#include "estmod/cli/interrupt.h"

#include <pthread.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "estmod/cards/fdio.h"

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
}

void Interruption::watch() {
  if (watching_) return;
  // A small stack: the thread only waits, and memory may be short.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStack);
  const int e = pthread_create(&thread_, &attr, &Interruption::waiting, this);
  pthread_attr_destroy(&attr);
  if (e != 0) throw std::bad_alloc();
  watching_ = true;
}

void Interruption::take_pending() {
  if (watching_) return;
  const timespec now{};
  const int s = sigtimedwait(&signals_, nullptr, &now);
  if (s <= 0) return;
  std::lock_guard<std::mutex> hold(mutex_);
  if (files_.abandon()) interrupted(s);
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
  if (watching_) {
    // The thread's own SIGHUP: blocked there, so it is taken by sigwait().
    pthread_kill(thread_, SIGHUP);
    pthread_join(thread_, nullptr);
  }
  // A signal that came once the outputs were being put in place is over with.
  const timespec now{};
  while (sigtimedwait(&signals_, nullptr, &now) > 0) {
  }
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
    interrupted(s);
  }
}

void Interruption::interrupted(int s) {
  const std::string said = warnings_ + "estmod: interrupted by " + signal_name(s) +
                           "; no output file was replaced: each is left as it was\n";
  write_all(STDERR_FILENO, said.data(), said.size());
  ::_exit(128 + s);
}

}  // namespace estmod
