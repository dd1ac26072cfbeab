// A pseudo-terminal as the console of the estmod binary.
#include "tests/support/console.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace estmod::testing {
namespace {

// Starts the binary with forkpty and keeps three descriptors: the terminal's master side and the
// read ends of two pipes for standard output and error. What the terminal shows gathers in screen_
// through read_some, which both expect and finish call; expect searches it from seen_ onwards.
// finish reaps the child, takes what the terminal still holds and only then drains the pipes,
// which end once the child's write ends are closed.
std::string drain(int fd) {
  std::string s;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return s;
    s.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

Console::Console(const std::vector<std::string>& args, bool output_on_terminal) {
  std::vector<std::string> argv_s = binary_command(ESTMOD_BINARY, args);
  std::vector<char*> argv;
  // These pointers lead into the strings of argv_s, which must stay unchanged until execv.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2], err[2];
  // A failure here leaves pid_ at -1, which makes finish return its default result, status -1.
  if (pipe(out) != 0 || pipe(err) != 0) return;
  pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
  if (pid_ == 0) {
    // The terminal stays the controlling terminal (/dev/tty), held open by one
    // spare descriptor until the program ends; the standard streams go elsewhere.
    (void)!dup(0);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    // forkpty has put the terminal on descriptors 0 to 2, so without this dup2 standard output
    // stays there.
    if (!output_on_terminal) dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {null, out[0], out[1], err[0], err[1]}) close(fd);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // With the write ends open here too, drain would never see the end of the pipes.
  close(out[1]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
}

Console::~Console() {
  // finish sets pid_ to -1 after reaping, so a process that later gets the same number is not
  // killed.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {master_, out_, err_})
    if (fd >= 0) close(fd);
}

bool Console::read_some(int timeout_ms) {
  if (master_ < 0 || closed_) return false;
  struct pollfd p = {master_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  char buf[4096];
  ssize_t n = read(master_, buf, sizeof buf);
  if (n <= 0) {
    closed_ = true;  // EIO: the program has ended and closed the terminal
    return false;
  }
  screen_.append(buf, static_cast<size_t>(n));
  return true;
}

bool Console::expect(const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    size_t at = screen_.find(text, seen_);
    if (at != std::string::npos) {
      // Moving past the match makes a second expect of the same prompt wait for the prompt to be
      // shown again.
      seen_ = at + text.size();
      return true;
    }
    if (closed_ || std::chrono::steady_clock::now() >= deadline) return false;
    read_some(100);
  }
}

void Console::type(const std::string& text) { (void)!write(master_, text.data(), text.size()); }

ProcessResult Console::finish() {
  ProcessResult r;
  if (pid_ <= 0) return r;  // never started
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  for (;;) {
    // Reading while waiting keeps a program that fills the terminal's buffer from blocking before
    // it can end.
    read_some(50);
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
  }
  pid_ = -1;
  while (read_some(0)) {
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = drain(out_);
  r.err = drain(err_);
  return r;
}

}  // namespace estmod::testing
