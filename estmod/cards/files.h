// The two units of a run: the deck (unit 5), a source of cards that counts
// them, and the listing (unit 6), CR LF lines written through one buffer.
#pragma once

#include <sys/types.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace estmod {

// The deck is read card by card as the routines ask for cards, never as a
// whole: from a file descriptor through one fixed buffer, or from a text in
// memory (tests, fuzzing). Memory does not grow with the size of the deck or
// the length of a line.
class Deck {
 public:
  // Columns kept of a card; the rest of a longer line is skipped, never
  // stored. No field list of the program reaches past column 80: a card's
  // fields are read left to right, each at most its width, and a comma only
  // ends a field early (the next field starts right after it), so a read
  // never gets past the sum of the widths of the items before the card ends,
  // 80 for the widest card. 256 leaves room for any wider list a test reads.
  static constexpr size_t kColumns = 256;
  // Bytes taken from the file by one read.
  static constexpr size_t kBufferSize = 1 << 16;

  // text: the whole deck; path: its full path, for diagnostics.
  Deck(std::string text, std::string path);
  // fd: the deck opened for reading, read from where it stands; the Deck closes it.
  Deck(int fd, std::string path);
  ~Deck();
  Deck(const Deck&) = delete;
  Deck& operator=(const Deck&) = delete;

  // The next card (without its line end, at most kColumns), or false when the
  // deck is used up. The text stays valid until the next call. A read of the
  // file that fails stops the run (status 2, the deck and the reason named).
  bool next_card(std::string_view& card);
  int cards_read() const { return cards_read_; }
  // Card 1 began with a UTF-8 byte-order mark, which was dropped from it.
  bool byte_order_mark() const { return byte_order_mark_; }
  // Card 1 holds a carriage return before its end: the deck's lines end in CR alone.
  bool cr_line_ends() const { return cr_line_ends_; }

  const std::string& path() const { return path_; }

  // From here on every card taken is also kept, as a text that split_cards()
  // splits into the very cards next_card() gave: the deck as the run read it,
  // to be run again. At most max_bytes are kept; past them all are given up.
  void keep_cards(size_t max_bytes);
  // The cards kept since keep_cards(), or nothing when they passed its bound.
  std::optional<std::string> take_kept();

  // The cards of a deck held whole, each as next_card() gives it (at most
  // kColumns, a byte-order mark before card 1 no part of it), pointing into
  // text: the one way of splitting a deck into cards.
  static std::vector<std::string_view> split_cards(std::string_view text);

  // The cards after the last card read that hold more than blanks, counted
  // without keeping them, from at most max_bytes more bytes of the deck.
  // complete: the end of the deck was reached within them (else cards is a
  // lower bound; a read that fails also leaves it incomplete). No card is
  // read after this.
  // A deck on a pipe, FIFO or terminal is looked at only as far as it already
  // holds bytes (pending: it held no more, and had not ended).
  struct Rest {
    long cards = 0;
    bool complete = false;
    bool pending = false;
  };
  // Told of every card count_rest() passes over, blank ones too: its number in
  // the deck and its first kColumns columns, valid during the call only.
  class RestSink {
   public:
    virtual ~RestSink() = default;
    virtual void card(int number, std::string_view text) = 0;
  };
  Rest count_rest(size_t max_bytes, RestSink* each = nullptr);

 private:
  struct Borrowed {};
  Deck(Borrowed, std::string_view text);  // a deck in memory the caller keeps
  bool take_card(std::string_view& card);
  void keep(std::string_view card);
  void first_card(std::string_view& card);
  ssize_t fill(size_t want);
  bool more();       // fill(), a failed read a stop; false at the end of the deck
  bool skip_line();  // past the next line feed; false when the deck ends first
  std::string_view ended(const char* p, size_t len);

  std::string path_;
  int fd_ = -1;
  std::string text_;                // the memory deck
  std::unique_ptr<char[]> buffer_;  // the file deck's bytes as read
  const char* p_ = nullptr;         // next unread byte
  const char* end_ = nullptr;       // end of the bytes at hand
  bool at_end_ = false;             // nothing more will come from the file
  bool line_open_ = false;          // the last card's line goes on past what was kept
  bool done_ = false;               // count_rest() has run
  char card_[kColumns + 1];         // a card that spans two reads, gathered
  int cards_read_ = 0;
  bool keeping_ = false;        // keep_cards() was called
  bool kept_too_much_ = false;  // the cards kept passed keep_limit_
  size_t keep_limit_ = 0;
  std::string kept_;
  bool byte_order_mark_ = false;
  bool cr_line_ends_ = false;
};

class Listing {
 public:
  // Bytes gathered before a file is written. Writes of this size let the
  // kernel take the page cache in large folios: about a fifth less system
  // time for a long listing than writes of 64 KiB, at 64 KiB more resident
  // memory (writes of 256 KiB gain little more).
  static constexpr size_t kFlushAt = 1 << 17;

  // Told before each write of the listing to its file.
  class Watch {
   public:
    virtual void writing() = 0;

   protected:
    ~Watch() = default;
  };

  Listing() = default;  // kept in memory (tests, fuzzing)
  // fd: a new file, or one written through; the Listing closes it. own_file:
  // fd is a new, empty regular file of this run's alone (the temporary that
  // replaces the listing), whose blocks may be reserved ahead of the writes.
  explicit Listing(int fd, bool own_file = false);
  // A listing that keeps nothing: its writers skip their formatting, and a
  // line given to it is dropped.
  struct KeepNothing {};
  explicit Listing(KeepNothing) : keeps_(false) {}
  ~Listing();
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  // Appends one line: its text, then CR LF.
  void line(std::string_view text) {
    if (!keeps_) return;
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
    if (!keeps_) return;
    size_ += n;
    lines_ += count;
    if (size_ >= kFlushAt && fd_ >= 0) {
      reserve_blocks();
      flush();
    }
  }
  // Writes out the buffer. Returns false once the file could not be written.
  bool flush();
  bool close();
  int error() const { return error_; }  // errno of the failed write or close
  std::string_view memory() const { return {data_.get(), size_}; }
  long lines() const { return lines_; }
  bool keeps() const { return keeps_; }
  void watch(Watch* w) { watch_ = w; }

 private:
  void make_room(size_t n);
  void reserve_blocks();
  void fail(int e);
  int fd_ = -1;
  bool own_file_ = false;
  size_t written_ = 0;   // bytes in the file
  size_t reserved_ = 0;  // bytes of the file's blocks reserved, from its start
  Watch* watch_ = nullptr;
  bool keeps_ = true;
  bool failed_ = false;
  int error_ = 0;
  long lines_ = 0;
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace estmod
