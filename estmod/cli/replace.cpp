// Temporaries named after the file they replace (".NAME.XXXXXX" in its
// directory, so that the rename never crosses a file system), given the
// permissions, owner and group of that file before anything is written into them.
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

}  // namespace

int Replacements::create(const std::string& target, mode_t mode, size_t& id) {
  return make(target, mode, nullptr, id);
}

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
  if (::fchmod(fd, mode & 07777 & ~(S_ISUID | S_ISGID)) != 0) {
    const int e = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = e;
    return -1;
  }
  id = files_.size();
  files_.push_back({std::move(path), target});
  return fd;
}

std::vector<int> Replacements::commit(const std::vector<bool>& keep) {
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<int> errors(files_.size(), 0);
  settled_ = true;
  for (size_t i = 0; i < files_.size(); ++i) {
    const Temporary& t = files_[i];
    if (i < keep.size() && keep[i] && std::rename(t.path.c_str(), t.target.c_str()) == 0) continue;
    if (i < keep.size() && keep[i]) errors[i] = errno;
    ::unlink(t.path.c_str());
  }
  files_.clear();
  return errors;
}

bool Replacements::abandon() {
  std::lock_guard<std::mutex> hold(mutex_);
  for (const Temporary& t : files_) ::unlink(t.path.c_str());
  files_.clear();
  const bool untouched = !settled_;
  settled_ = true;
  return untouched;
}

}  // namespace estmod
