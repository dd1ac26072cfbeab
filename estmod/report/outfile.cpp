// Writing an output file's buffer: every byte or the first error.
#include "estmod/report/outfile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace estmod::report {

OutFile::~OutFile() {
  if (fd_ >= 0) ::close(fd_);
}

void OutFile::write_out() {
  if (fd_ < 0) return;
  const char* p = buffer_.data();
  size_t left = buffer_.size();
  while (left > 0 && error_ == 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : ENOSPC;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  buffer_.clear();
}

bool OutFile::close(std::string& err) {
  if (fd_ < 0) return true;
  write_out();
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  if (error_ == 0) return true;
  err += std::string("estmod: ") + what_ + " \"" + name_ + "\" could not be written: " + std::strerror(error_) + "\n";
  return false;
}

}  // namespace estmod::report
