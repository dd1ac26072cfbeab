// An output file beside the listing, written through a buffer: text appended,
// written out when the buffer fills and when asked, the first failure kept so
// that the file's diagnostic can name it when the file is closed.
#pragma once

#include <string>
#include <string_view>

namespace estmod::report {

class OutFile {
 public:
  // fd: the file, new or written through, or -1 to keep the text in memory (tests,
  // fuzzing); what and name: "the CSV file" and the name as given, for the
  // diagnostic. The OutFile closes the file.
  OutFile(int fd, const char* what, std::string name) : fd_(fd), what_(what), name_(std::move(name)) {}
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  void append(std::string_view text) {
    buffer_ += text;
    if (fd_ >= 0 && buffer_.size() >= kWriteAt) write_out();
  }
  void write_out();  // the buffer to the file now
  // Writes out the rest and closes the file. False, with the diagnostic
  // appended to err, when any write or the close failed.
  bool close(std::string& err);
  // A write or the close has failed: the file is not whole.
  bool failed() const { return error_ != 0; }
  // What was appended, when the text is kept in memory.
  const std::string& memory() const { return buffer_; }

 private:
  static constexpr size_t kWriteAt = 1 << 16;
  int fd_;
  const char* what_;
  std::string name_;
  std::string buffer_;
  int error_ = 0;  // errno of the first failed write
};

}  // namespace estmod::report
