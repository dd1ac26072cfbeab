// Running the whole program on a deck: in this process, or as the estmod
// binary in a child process with its exit status as the shell sees it.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "estmod/cards/files.h"
#include "estmod/driver/run.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

// Runs the program in two ways: run_deck calls execute inside this process, while the run_binary
// functions all end in spawn, which forks, ties the child's three standard streams to pipes and
// collects its exit. Those callers differ in the path, input, privileges and memory limit they
// hand over. Output is drained before the child is reaped, so a child that fills a pipe can go on
// writing and end.
constexpr uid_t kNobody = 65534;

ProcessResult spawn(const std::string& binary, const std::vector<std::string>& args, const std::string& input,
                    bool drop, rlim_t address_space = RLIM_INFINITY) {
  ProcessResult r;
  std::vector<std::string> argv_s = binary_command(binary, args);
  // These pointers refer into argv_s, which must stay unchanged until execv; the null pointer ends
  // the list as execv requires.
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return r;
  // With the signal ignored, writing to a child that has already exited fails with an error
  // instead of killing the test process.
  signal(SIGPIPE, SIG_IGN);
  pid_t pid = fork();
  if (pid == 0) {
    // A new session: the child has no controlling terminal.
    setsid();
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    // Groups and gid go before the uid, because once setuid has given up root the other two calls
    // are refused.
    if (drop && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(125);
    if (address_space != RLIM_INFINITY) {
      const struct rlimit limit = {address_space, address_space};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held a write end of out or err, read would never report end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return r;
  }
  if (!input.empty()) (void)!write(in[1], input.data(), input.size());
  close(in[1]);
  struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open_fds = 2;
  char buf[65536];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (open_fds > 0 && std::chrono::steady_clock::now() < deadline) {
    if (poll(fds, 2, 1000) < 0) break;
    for (auto& p : fds) {
      // A closed stream keeps fd -1, which poll skips; a hang-up still leads to read, whose 0
      // marks the end.
      if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(p.fd, buf, sizeof buf);
      if (n <= 0) {
        close(p.fd);
        p.fd = -1;
        --open_fds;
      } else {
        (&p == &fds[0] ? r.out : r.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  if (open_fds > 0) kill(pid, SIGKILL);  // hung: reported as killed
  for (auto& p : fds)
    if (p.fd >= 0) close(p.fd);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  r.peak_kib = usage.ru_maxrss;
  // An exit with 3 gives 3; a child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

}  // namespace

std::vector<std::string> binary_command(const std::string& path, const std::vector<std::string>& args) {
  std::vector<std::string> command;
  // A configured runner becomes argv[0] and receives the binary's path as its first argument.
  if (*ESTMOD_RUNNER != '\0') command.emplace_back(ESTMOD_RUNNER);
  command.push_back(path);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

RunResult run_deck(const std::string& text) {
  Deck d(text, "/decks/test.dat");
  Listing l;
  RunResult r;
  r.status = execute(d, l, r.err);
  r.listing = l.memory();
  return r;
}

ProcessResult run_binary(const std::vector<std::string>& args, const std::string& input) {
  return spawn(ESTMOD_BINARY, args, input, false);
}

ProcessResult run_binary_limited(const std::vector<std::string>& args, size_t address_space) {
  return spawn(ESTMOD_BINARY, args, "", false, static_cast<rlim_t>(address_space));
}

ProcessResult run_binary_unprivileged(const std::vector<std::string>& args) {
  // Only root can switch to another user; any other caller runs the binary as it is.
  if (geteuid() != 0) return run_binary(args);
  // A copy in a directory anyone may enter: the build tree may lie where nobody may.
  const std::string dir = temp_dir();
  const std::string copy = dir + "/estmod";
  write_file(copy, read_file(ESTMOD_BINARY));
  if (chmod(dir.c_str(), 0755) != 0 || chmod(copy.c_str(), 0755) != 0) return ProcessResult{};
  return spawn(copy, args, "", true);
}

}  // namespace estmod::testing
