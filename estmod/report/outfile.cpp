// Writing an output file's buffer: every byte or the first error.
#include "estmod/report/outfile.h"

#include <unistd.h>

#include <cerrno>

#include "estmod/cards/diagnostic_text.h"
#include "estmod/cards/fdio.h"

namespace estmod::report {

OutFile::~OutFile() {
  if (fd_ >= 0) ::close(fd_);
}

void OutFile::write_out() {
  if (fd_ < 0) return;
  if (error_ == 0) error_ = write_all(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
}

bool OutFile::close(std::string& err) {
  if (fd_ < 0) return true;
  write_out();
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  if (error_ == 0) return true;
  err += not_written(what_, name_, error_);
  return false;
}

}  // namespace estmod::report
