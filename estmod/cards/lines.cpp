// Lines split at line feeds, from memory or from a file read in fixed blocks.
#include "estmod/cards/lines.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace estmod {
namespace {
// Hands out lines from text_, the bytes not yet consumed, refilled block by block; a line inside
// one block is a view into it, and one crossing blocks is gathered in line_.
constexpr size_t kBlock = 1 << 16;
}  // namespace

// With at_end_ set, fill() never touches fd_.
Lines::Lines(std::string_view text) : text_(text), at_end_(true) {}

Lines::Lines(int fd) : fd_(fd), buffer_(new char[kBlock]) {}

bool Lines::fill() {
  if (at_end_) return false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.get(), kBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = errno;
      failed_ = true;
      at_end_ = true;
      return false;
    }
    if (n == 0) {
      at_end_ = true;
      return false;
    }
    // Overwrites the previous block, so next() refills only once text_ is empty.
    text_ = std::string_view(buffer_.get(), static_cast<size_t>(n));
    return true;
  }
}

bool Lines::next(std::string_view& line) {
  if (failed_) return false;
  line_.clear();
  for (;;) {
    if (text_.empty() && !fill()) {
      // Text after the last line feed is still a line: "a\nb" gives "a", then "b" with ended_
      // false.
      if (failed_ || line_.empty()) return false;
      ended_ = false;
      line = line_;
      return true;
    }
    const size_t lf = text_.find('\n');
    const std::string_view part = text_.substr(0, lf);
    // Tested before appending, so line_ never outgrows kLongest.
    if (line_.size() + part.size() > kLongest) {
      failed_ = true;
      return false;
    }
    if (lf != std::string_view::npos && line_.empty()) {
      line = part;
      text_.remove_prefix(lf + 1);
      ended_ = true;
      return true;
    }
    line_.append(part);
    if (lf != std::string_view::npos) {
      text_.remove_prefix(lf + 1);
      ended_ = true;
      line = line_;
      return true;
    }
    text_ = {};
  }
}

}  // namespace estmod
