// The new files that replace the outputs: each made beside the file it
// replaces and renamed over it when the run ends, or removed, so that a file
// never holds part of a run, and made durable as atomic replacement needs: the
// new file synced before its rename, its directory after it, so that after a
// power cut the name holds the old file or the whole new one. The list is
// shared with the thread that waits for signals, so every change to it is
// made under one mutex.
#pragma once

#include <sys/stat.h>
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

  // A new empty file in the directory of target, opened for writing: its
  // descriptor, or -1 with errno set. id names it to commit(). It takes the
  // permissions of mode, never a setuid or setgid bit: the new file must not
  // gain a privilege its writer gave it (a root-owned file that runs as root).
  int create(const std::string& target, mode_t mode, size_t& id);
  // The same for a file that replaces the one described by replaced: its
  // permissions, and its owner and group where the process may set them (as
  // root, or a group the process belongs to), so that whoever could read or
  // run the file before still can.
  int create(const std::string& target, const struct stat& replaced, size_t& id);
  // Once the run has ended and the temporaries are written and closed, before
  // commit(): the data of each temporary whose keep[id] is true written to
  // the device (fsync). The errno of each that failed, a write failure of its
  // output, 0 for the others. A signal may end the program meanwhile.
  std::vector<int> sync(const std::vector<bool>& keep);
  // What became of one temporary at commit().
  struct Placed {
    int error = 0;  // errno of its rename, or once renamed, of syncing its directory
    bool renamed = false;
  };
  // Each temporary whose keep[id] is true renamed over its target, every
  // other one removed; then each directory a temporary was renamed in is
  // synced, so that the rename is on the device too. Once, and after it
  // abandon() finds nothing to do.
  std::vector<Placed> commit(const std::vector<bool>& keep);
  // Removes every temporary not yet committed (safe from another thread).
  // True when commit() had not begun: no output was replaced.
  bool abandon();

 private:
  int make(const std::string& target, mode_t mode, const struct stat* replaced, size_t& id);
  struct Temporary {
    std::string path;
    std::string target;
    int fd = -1;  // a descriptor of its own on the file, for the sync once the writer has closed it
  };
  std::mutex mutex_;
  std::vector<Temporary> files_;
  bool settled_ = false;
};

}  // namespace estmod
