// The two units of a run: the deck (unit 5), a source of cards that counts
// them, and the listing (unit 6), CR LF lines written through one buffer.
#pragma once

#include <string>
#include <string_view>

namespace estmod {

class Deck {
 public:
  // text: the whole deck; path: its full path, for diagnostics.
  Deck(std::string text, std::string path);

  // The next card (without its line end), or false when the deck is used up.
  bool next_card(std::string_view& card);
  int cards_read() const { return cards_read_; }
  const std::string& path() const { return path_; }

 private:
  std::string text_;
  std::string path_;
  size_t pos_ = 0;
  int cards_read_ = 0;
};

class Listing {
 public:
  Listing() = default;       // kept in memory (tests, fuzzing)
  explicit Listing(int fd);  // a file opened without truncation; the Listing closes it
  ~Listing();
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  // Appends one line: its text, then CR LF.
  void line(std::string_view text);
  // Writes out the buffer. The first write into a regular file cuts it to
  // what this run writes; a file that is never written keeps what it held.
  // Returns false once the file could not be written.
  bool flush();
  bool close();
  int error() const { return error_; }  // errno of the failed write or close
  const std::string& memory() const { return buffer_; }
  long lines() const { return lines_; }

 private:
  void fail(int e);
  int fd_ = -1;
  bool cut_ = false;  // set once the file needs no more cutting
  bool failed_ = false;
  int error_ = 0;
  long lines_ = 0;
  std::string buffer_;
};

// The units every card read and listing write goes to.
void bind_units(Deck* deck, Listing* listing);
Deck& deck();
Listing& listing();

}  // namespace estmod
