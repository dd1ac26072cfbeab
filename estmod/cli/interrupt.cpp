// Blocked signals, taken by the main thread at its writes or by a thread in
// sigwait(); an ordinary thread, so it may take the mutexes the main thread
// holds while it commits.
#include "estmod/cli/interrupt.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "estmod/cards/fdio.h"

namespace estmod {
namespace {

// The signals whose default action ends the process and that are sent to
// end it, by a person, a job control or a limit. The faults of the program
// itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS) keep
// their default action; SIGPIPE and SIGXFSZ are ignored (see the constructor).
struct Ending {
  int signal;
  const char* name;
};
constexpr Ending kEndings[] = {
    {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGUSR1, "SIGUSR1"},
    {SIGUSR2, "SIGUSR2"},     {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGXCPU, "SIGXCPU"},
    {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGIO, "SIGIO"},
#ifdef SIGSTKFLT
    {SIGSTKFLT, "SIGSTKFLT"},
#endif
#ifdef SIGPWR
    {SIGPWR, "SIGPWR"},
#endif
};

std::string signal_name(int s) {
  for (const Ending& e : kEndings)
    if (e.signal == s) return e.name;
  if (s >= SIGRTMIN && s <= SIGRTMAX) return "SIGRTMIN+" + std::to_string(s - SIGRTMIN);
  return "signal " + std::to_string(s);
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

// Ends the process by the signal itself, its temporaries already removed, so
// that whoever waits for it sees a signal, not an exit status (152 is also
// the status of an index beyond a table). No core file is left: the run was
// ended, not faulty.
[[noreturn]] void end_by(int s) {
  const struct rlimit no_core = {0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  ::signal(s, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, s);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(s);
  ::_exit(128 + s);
}

constexpr size_t kStack = 256 * 1024;

}  // namespace

Interruption::Interruption(Replacements& files) : files_(files) {
  ::signal(SIGPIPE, SIG_IGN);
  // A write past the file-size limit fails with EFBIG: that output is not
  // written, and the run goes on with the others, as on a full disk.
  ::signal(SIGXFSZ, SIG_IGN);
  sigemptyset(&signals_);
  for (const Ending& e : kEndings) take(e.signal);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) take(s);
  pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
}

// A signal the program was started with ignored (nohup, a background job of
// a shell without job control) stays ignored: blocked, it would be kept for
// sigwait() instead of dropped.
void Interruption::take(int s) {
  struct sigaction was {};
  if (sigaction(s, nullptr, &was) != 0 || was.sa_handler == SIG_IGN) return;
  sigaddset(&signals_, s);
  if (wake_ == 0) wake_ = s;
}

void Interruption::watch() {
  // With every signal ignored there is nothing to wait for.
  if (watching_ || wake_ == 0) return;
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
    // One of the thread's own signals (not one ignored from the start, which
    // would be dropped): blocked there, so it is taken by sigwait().
    pthread_kill(thread_, wake_);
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
  end_by(s);
}

}  // namespace estmod
