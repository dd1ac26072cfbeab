// An existing file read line by line for the kind tests, through one fixed
// buffer: memory stays bounded whatever the file holds.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace estmod {

class Lines {
 public:
  // The longest line a kind test looks at; a longer one fails every kind.
  static constexpr size_t kLongest = 1 << 16;

  explicit Lines(std::string_view text);  // a file's text in memory (tests)
  explicit Lines(int fd);                 // read from where fd stands; fd is not closed

  // The next line without its line feed, valid until the next call. False at
  // the end of the file, and for good once a read fails or a line is longer
  // than kLongest (failed() then tells the two ends apart).
  bool next(std::string_view& line);
  // The line last given ended with a line feed (only the last one may not).
  bool ended() const { return ended_; }
  bool failed() const { return failed_; }
  int error() const { return error_; }  // errno of a failed read, 0 for a long line

 private:
  bool fill();
  int fd_ = -1;
  std::string_view text_;           // the bytes at hand
  std::unique_ptr<char[]> buffer_;  // the file's bytes as read
  std::string line_;                // a line that spans two reads, gathered
  bool at_end_ = false;
  bool ended_ = true;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace estmod
