// Temporaries named after the file they replace (".NAME.XXXXXX" in its
// directory, so that the rename never crosses a file system), given the
// permissions, owner and group of that file before anything is written into
// them, synced before they are renamed and their directories after.
#include "estmod/cli/replace.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace estmod {
namespace {

// Room left in a file name for the dot and the six letters of the suffix.
constexpr size_t kBaseKept = 200;

// The owner and group of the file replaced, as far as the process may give
// them: both as root; otherwise the group, where the process belongs to it.
// What cannot be given stays the process's own, as for a new file.
void take_owner(int fd, const struct stat& replaced) {
  struct stat made {};
  if (::fstat(fd, &made) != 0 || (made.st_uid == replaced.st_uid && made.st_gid == replaced.st_gid)) return;
  if (::fchown(fd, replaced.st_uid, replaced.st_gid) == 0) return;
  (void)::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
}

// The entries of a directory written to the device; errno when that failed,
// 0 also where it does not apply: a directory the process may write but not
// open (mode -wx), a file system with no sync for directories (EINVAL).
int sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  const int e = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return e;
}

}  // namespace

int Replacements::create(const std::string& target, mode_t mode, size_t& id) { return make(target, mode, nullptr, id); }

int Replacements::create(const std::string& target, const struct stat& replaced, size_t& id) {
  return make(target, replaced.st_mode, &replaced, id);
}

int Replacements::make(const std::string& target, mode_t mode, const struct stat* replaced, size_t& id) {
  const size_t slash = target.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string path = dir + "." + base.substr(0, kBaseKept) + ".XXXXXX";
  std::lock_guard<std::mutex> hold(mutex_);
  if (settled_) {
    errno = EINVAL;
    return -1;
  }
  files_.reserve(files_.size() + 1);  // what can fail is done before the file exists
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // The owner first: a change of owner clears the mode's special bits.
  if (replaced != nullptr) take_owner(fd, *replaced);
  const int own = ::fchmod(fd, mode & 07777 & ~(S_ISUID | S_ISGID)) == 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 3) : -1;
  if (own < 0) {
    const int e = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = e;
    return -1;
  }
  id = files_.size();
  files_.push_back({std::move(path), target, own});
  return fd;
}

std::vector<int> Replacements::sync(const std::vector<bool>& keep) {
  std::vector<int> fds;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    for (size_t i = 0; i < files_.size(); ++i) fds.push_back(i < keep.size() && keep[i] ? files_[i].fd : -1);
  }
  // Without the mutex: a signal that comes during a long sync ends the run at once.
  std::vector<int> errors(fds.size(), 0);
  for (size_t i = 0; i < fds.size(); ++i) {
    // EINVAL: a file system that has no sync to give; nothing more can be done.
    if (fds[i] >= 0 && ::fsync(fds[i]) != 0 && errno != EINVAL) errors[i] = errno;
  }
  return errors;
}

std::vector<Replacements::Placed> Replacements::commit(const std::vector<bool>& keep) {
  // Everything allocated before the first rename: nothing can fail between
  // the renames and the syncs of their directories.
  std::vector<Placed> placed;
  std::vector<std::string> dirs;
  std::vector<int> synced;  // per temporary: the errno of its directory's sync, -1 not yet synced
  {
    std::lock_guard<std::mutex> hold(mutex_);
    placed.resize(files_.size());
    synced.assign(files_.size(), -1);
    dirs.reserve(files_.size());
    for (const Temporary& t : files_) {
      const size_t slash = t.target.find_last_of('/');
      dirs.push_back(slash == std::string::npos ? "." : slash == 0 ? "/" : t.target.substr(0, slash));
    }
    settled_ = true;
    for (size_t i = 0; i < files_.size(); ++i) {
      const Temporary& t = files_[i];
      ::close(t.fd);
      if (i < keep.size() && keep[i]) {
        placed[i].renamed = std::rename(t.path.c_str(), t.target.c_str()) == 0;
        if (placed[i].renamed) continue;
        placed[i].error = errno;
      }
      ::unlink(t.path.c_str());
    }
    files_.clear();
  }
  // Each directory once, after all its renames.
  for (size_t i = 0; i < placed.size(); ++i) {
    if (!placed[i].renamed) continue;
    for (size_t j = 0; j < i && synced[i] < 0; ++j)
      if (synced[j] >= 0 && dirs[j] == dirs[i]) synced[i] = synced[j];
    if (synced[i] < 0) synced[i] = sync_directory(dirs[i]);
    placed[i].error = synced[i];
  }
  return placed;
}

bool Replacements::abandon() {
  std::lock_guard<std::mutex> hold(mutex_);
  for (const Temporary& t : files_) {
    ::unlink(t.path.c_str());
    ::close(t.fd);
  }
  files_.clear();
  const bool untouched = !settled_;
  settled_ = true;
  return untouched;
}

}  // namespace estmod
