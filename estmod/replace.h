// The new files that replace the outputs: each made beside the file it
// replaces and renamed over it when the run ends, or removed, so that a file
// never holds part of a run. The list is shared with the thread that waits
// for signals, so every change to it is made under one mutex.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

namespace estmod {

class Replacements {
 public:
  Replacements() = default;
  ~Replacements() { abandon(); }
  Replacements(const Replacements&) = delete;
  Replacements& operator=(const Replacements&) = delete;

  // A new empty file in the directory of target, with the given mode, opened
  // for writing: its descriptor, or -1 with errno set. id names it to commit().
  int create(const std::string& target, mode_t mode, size_t& id);
  // Once the run has ended: each temporary whose keep[id] is true renamed
  // over its target, every other one removed. The errno of each rename that
  // failed (its temporary removed too), 0 for the others. Once, and after it
  // abandon() finds nothing to do.
  std::vector<int> commit(const std::vector<bool>& keep);
  // Removes every temporary not yet committed (safe from another thread).
  // True when commit() had not begun: no output was replaced.
  bool abandon();

 private:
  struct Temporary {
    std::string path;
    std::string target;
  };
  std::mutex mutex_;
  std::vector<Temporary> files_;
  bool settled_ = false;
};

}  // namespace estmod
