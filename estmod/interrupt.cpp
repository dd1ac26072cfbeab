// Blocked signals, taken by the main thread at its writes or by a thread in
// sigwait(); an ordinary thread, so it may take the mutexes the main thread
// holds while it commits.
#include "estmod/interrupt.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// Writes what the error stream takes at once and drops the rest: a stream on
// a full pipe that nobody reads must not keep a run that was told to end from
// ending. The shared descriptor's flags are the shell's, so a pipe, FIFO or
// terminal is written through a non-blocking descriptor of its own.
void say_at_once(const std::string& text) {
  struct stat st {};
  if (fstat(STDERR_FILENO, &st) != 0) return;
  if (S_ISREG(st.st_mode)) {
    write_all(STDERR_FILENO, text.data(), text.size());
    return;
  }
  const char* p = text.data();
  size_t left = text.size();
  if (S_ISSOCK(st.st_mode)) {
    for (ssize_t n; left > 0 && (n = ::send(STDERR_FILENO, p, left, MSG_DONTWAIT | MSG_NOSIGNAL)) > 0;) {
      p += n;
      left -= static_cast<size_t>(n);
    }
    return;
  }
  const int fd = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Without /proc: one write of what a pipe takes whole, if it has room now.
    struct pollfd room = {STDERR_FILENO, POLLOUT, 0};
    if (::poll(&room, 1, 0) == 1 && (room.revents & POLLOUT) != 0)
      (void)!::write(STDERR_FILENO, p, left < PIPE_BUF ? left : PIPE_BUF);
    return;
  }
  for (ssize_t n; left > 0 && ((n = ::write(fd, p, left)) > 0 || (n < 0 && errno == EINTR));) {
    if (n < 0) continue;
    p += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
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
  say_at_once(warnings_ + "estmod: interrupted by " + signal_name(s) +
              "; no output file was replaced: each is left as it was\n");
  ::_exit(128 + s);
}

}  // namespace estmod
