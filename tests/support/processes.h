// Test support: the estmod binary as a child process the test holds on to
// (started on descriptors of its own, waited for with a bound, signalled),
// and the files a run leaves in a directory.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/deck_fixture.h"

namespace estmod::testing {

// The program started with the given descriptors as its standard input,
// output and error (-1: /dev/null); before it starts, prepare() runs in the
// child (limits, signal dispositions).
inline pid_t start_on(const std::vector<std::string>& args, int in, int out, int err,
                      const std::function<void()>& prepare = {}) {
  std::vector<std::string> argv_s = binary_command(ESTMOD_BINARY, args);
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(in >= 0 ? in : null, 0);
    dup2(out >= 0 ? out : null, 1);
    dup2(err >= 0 ? err : null, 2);
    if (prepare) prepare();
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// The same with the error stream into the file err_path.
inline pid_t start(const std::vector<std::string>& args, int in, int out, const std::string& err_path) {
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = start_on(args, in, out, err);
  close(err);
  return pid;
}

// The exit status as the shell sees it; 128 + the signal that ended it.
inline int finish(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The names of the hidden files of a directory: the temporaries of a run.
inline std::vector<std::string> temporaries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().starts_with(".")) names.push_back(e.path().filename().string());
  return names;
}

// Every file of a directory with what it holds.
inline std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    files[e.path().filename().string()] = e.is_regular_file() ? read_file(e.path().string()) : "<other>";
  return files;
}

// The long deck of the benchmark: 100 sections, 300 runs, an 88 MB listing
// (with 30 runs, the benchmark deck itself, 8.5 MB). Empty when it cannot be
// made (no Python).
inline std::string long_deck(const std::string& dir, int runs = 300, const std::string& name = "long.dat") {
  const std::string path = dir + "/" + name;
  const std::string command =
      "python3 '" ESTMOD_SOURCE_DIR "/bench/make_deck' 100 1 " + std::to_string(runs) + " -o '" + path + "'";
  if (std::system(command.c_str()) != 0) return "";
  return path;
}

// The wait status of a run given `tries` waits of `step` to end (an exit or
// the signal that ended it, as waitpid() gives it); nothing when it has not
// ended by then (it is then killed).
inline std::optional<int> wait_status(pid_t pid, int tries, std::chrono::milliseconds step) {
  for (int i = 0; i < tries; ++i) {
    int s = 0;
    if (waitpid(pid, &s, WNOHANG) == pid) return s;
    std::this_thread::sleep_for(step);
  }
  kill(pid, SIGKILL);
  finish(pid);
  return std::nullopt;
}

// The same as finish() gives it; -1 when it has not ended.
inline int wait_at_most(pid_t pid, int tries, std::chrono::milliseconds step) {
  const std::optional<int> s = wait_status(pid, tries, step);
  if (!s) return -1;
  return WIFEXITED(*s) ? WEXITSTATUS(*s) : 128 + WTERMSIG(*s);
}

// Waits until the run has made a temporary in dir, or has ended: then its
// exit status as finish() gives it, else nothing (finish() is still to come).
inline std::optional<int> wait_for_temporary(const std::string& dir, pid_t pid) {
  for (;;) {
    if (!temporaries(dir).empty()) return std::nullopt;
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

}  // namespace estmod::testing
