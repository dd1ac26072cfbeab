// The two units of a run: the deck (unit 5), a source of cards that counts
// them, and the listing (unit 6), CR LF lines written through one buffer.
#pragma once

#include <cstring>
#include <memory>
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
  void line(std::string_view text) {
    char* p = reserve(text.size() + 2);
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\r';
    p[text.size() + 1] = '\n';
    commit(text.size() + 2, 1);
  }
  // Room for n bytes at the end of the listing, valid until commit(): lines
  // laid out in place, each ended by the caller with CR LF.
  char* reserve(size_t n) {
    if (n > capacity_ - size_) make_room(n);
    return data_.get() + size_;
  }
  // The n bytes written at reserve()'s pointer join the listing, as count lines.
  void commit(size_t n, long count) {
    size_ += n;
    lines_ += count;
    if (size_ >= kFlushAt && fd_ >= 0) flush();
  }
  // Writes out the buffer. The first write into a regular file cuts it to
  // what this run writes; a file that is never written keeps what it held.
  // Returns false once the file could not be written.
  bool flush();
  bool close();
  int error() const { return error_; }  // errno of the failed write or close
  std::string_view memory() const { return {data_.get(), size_}; }
  long lines() const { return lines_; }

 private:
  static constexpr size_t kFlushAt = 1 << 16;
  void make_room(size_t n);
  void fail(int e);
  int fd_ = -1;
  bool cut_ = false;  // set once the file needs no more cutting
  bool failed_ = false;
  int error_ = 0;
  long lines_ = 0;
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// The units every card read and listing write goes to.
void bind_units(Deck* deck, Listing* listing);
Deck& deck();
Listing& listing();

// Binds the units for its lifetime. However the scope is left, an exception
// included, the units bound before it are bound again, so that none is left
// pointing at a deck or listing that is gone.
class BoundUnits {
 public:
  BoundUnits(Deck* deck, Listing* listing);
  ~BoundUnits();
  BoundUnits(const BoundUnits&) = delete;
  BoundUnits& operator=(const BoundUnits&) = delete;

 private:
  Deck* outer_deck_;
  Listing* outer_listing_;
};

}  // namespace estmod
