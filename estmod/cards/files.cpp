// Deck and listing: cards split at line feeds (a CR before the line end
// dropped) as they are asked for, listing lines buffered, written out when the
// buffer fills and at every end.
#include "estmod/cards/files.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "estmod/cards/diagnostic_text.h"
#include "estmod/cards/fdio.h"
#include "estmod/cards/stop.h"

namespace estmod {
namespace {

// UTF-8's byte-order mark, which an editor may put before card 1.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

Deck::Deck(std::string text, std::string path) : path_(std::move(path)), text_(std::move(text)) {
  p_ = text_.data();
  end_ = p_ + text_.size();
  at_end_ = true;
}

Deck::Deck(Borrowed, std::string_view text) : p_(text.data()), end_(text.data() + text.size()), at_end_(true) {}

std::vector<std::string_view> Deck::split_cards(std::string_view text) {
  Deck d(Borrowed{}, text);
  std::vector<std::string_view> cards;
  std::string_view card;
  while (d.next_card(card)) cards.push_back(card);
  return cards;
}

Deck::Deck(int fd, std::string path)
    : path_(std::move(path)), fd_(fd), buffer_(new char[kBufferSize]), p_(buffer_.get()), end_(p_) {}

Deck::~Deck() {
  if (fd_ >= 0) ::close(fd_);
}

// One read() of at most want bytes (a pipe or a terminal gives what it has,
// without waiting for the rest of the buffer). Returns the bytes read, 0 at
// the end of the deck, -1 with errno set when the read fails.
ssize_t Deck::fill(size_t want) {
  if (at_end_) return 0;
  if (want > kBufferSize) want = kBufferSize;
  for (;;) {
    ssize_t n = ::read(fd_, buffer_.get(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) at_end_ = true;
    if (n > 0) {
      p_ = buffer_.get();
      end_ = p_ + n;
    }
    return n;
  }
}

bool Deck::more() {
  const ssize_t n = fill(kBufferSize);
  if (n < 0) {
    const int e = errno;
    throw Stop{kExitFiles, "cannot read the deck (unit 5) " + quoted(path_) + ": " + std::strerror(e), ""};
  }
  return n > 0;
}

bool Deck::skip_line() {
  for (;;) {
    const void* lf = std::memchr(p_, '\n', static_cast<size_t>(end_ - p_));
    if (lf != nullptr) {
      p_ = static_cast<const char*>(lf) + 1;
      line_open_ = false;
      return true;
    }
    p_ = end_;
    if (!more()) {
      line_open_ = false;
      return false;
    }
  }
}

// A card whose line has ended (at a line feed or at the end of the deck): a
// carriage return just before the end is no part of it.
std::string_view Deck::ended(const char* p, size_t len) {
  if (len > 0 && p[len - 1] == '\r') --len;
  ++cards_read_;
  return {p, len < kColumns ? len : kColumns};
}

// A card is taken in place when its line end, or more than the columns kept,
// is in the buffer; else it is gathered in card_ across reads. One byte more
// than the columns kept tells whether a carriage return in the last column
// kept ends the line.
bool Deck::next_card(std::string_view& card) {
  if (!take_card(card)) return false;
  if (cards_read_ == 1) first_card(card);
  if (keeping_) keep(card);
  return true;
}

// Kept so that the kept text splits into these very cards: a card that ends
// in a carriage return gets one more before its line feed (only the last is
// dropped), and card 1 its byte-order mark back (only one is dropped).
void Deck::keep(std::string_view card) {
  if (kept_too_much_) return;
  const bool mark = cards_read_ == 1 && byte_order_mark_;
  const bool cr = !card.empty() && card.back() == '\r';
  if (kept_.size() + (mark ? kByteOrderMark.size() : 0) + card.size() + (cr ? 2 : 1) > keep_limit_) {
    kept_too_much_ = true;
    std::string().swap(kept_);
    return;
  }
  if (mark) kept_ += kByteOrderMark;
  kept_ += card;
  kept_ += cr ? "\r\n" : "\n";
}

void Deck::keep_cards(size_t max_bytes) {
  keeping_ = true;
  keep_limit_ = max_bytes;
}

std::optional<std::string> Deck::take_kept() {
  if (kept_too_much_) return std::nullopt;
  return std::move(kept_);
}

// A byte-order mark before card 1 is no part of it; a carriage return inside
// card 1 means the deck's lines end in CR alone and the whole deck is this card.
void Deck::first_card(std::string_view& card) {
  if (card.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    card.remove_prefix(kByteOrderMark.size());
    byte_order_mark_ = true;
  }
  cr_line_ends_ = card.find('\r') != std::string_view::npos;
}

bool Deck::take_card(std::string_view& card) {
  if (done_) return false;
  if (line_open_ && !skip_line()) return false;
  if (p_ == end_ && !more()) return false;
  size_t n = 0;  // bytes gathered in card_
  for (;;) {
    const size_t room = kColumns + 1 - n;
    const size_t at_hand = static_cast<size_t>(end_ - p_);
    const size_t look = at_hand < room ? at_hand : room;
    const char* lf = static_cast<const char*>(std::memchr(p_, '\n', look));
    const size_t len = lf != nullptr ? static_cast<size_t>(lf - p_) : look;
    const char* text = p_;
    // A deck in memory is at hand whole: its cards are always taken in place.
    if (fd_ >= 0 && (n > 0 || (lf == nullptr && look < room))) {
      std::memcpy(card_ + n, p_, len);
      text = card_;
    }
    n += len;
    p_ += len;
    if (lf != nullptr) {
      ++p_;
      card = ended(text, n);
      return true;
    }
    if (n > kColumns) {
      line_open_ = true;
      ++cards_read_;
      card = {text, kColumns};
      return true;
    }
    if (!more()) {
      card = ended(text, n);
      return true;
    }
  }
}

// A card of blanks only (a blank line left at the end by an editor, say)
// holds nothing that was meant to be read and is not counted; a carriage
// return before the line end, or at the end of the deck, is no part of a card.
Deck::Rest Deck::count_rest(size_t max_bytes, RestSink* each) {
  Rest r;
  if (done_) return r;
  done_ = true;
  bool skipping = line_open_;  // the rest of a line already taken as a card
  bool punched = false;        // the card at hand holds more than blanks
  bool cr = false;             // the byte before was a carriage return
  bool open = false;           // bytes of a card after the last line feed
  size_t kept = 0;             // bytes of the card at hand, counted up to kColumns + 1
  int number = cards_read_;
  auto card_ends = [&] {
    if (!skipping) {
      ++number;
      if (punched) ++r.cards;
      size_t len = kept < kColumns ? kept : kColumns;
      if (cr && kept <= kColumns) --len;  // the carriage return before the line end
      if (each != nullptr) each->card(number, {card_, len});
    }
    skipping = punched = cr = open = false;
    kept = 0;
  };
  size_t left = max_bytes;
  for (;;) {
    size_t at_hand = static_cast<size_t>(end_ - p_);
    if (at_hand > left) at_hand = left;
    left -= at_hand;
    for (const char* lim = p_ + at_hand; p_ < lim; ++p_) {
      const char c = *p_;
      if (c == '\n') {
        card_ends();
        continue;
      }
      open = true;
      if (cr || (c != ' ' && c != '\r')) punched = true;
      cr = c == '\r';
      if (kept < kColumns) card_[kept] = c;
      if (kept <= kColumns) ++kept;
    }
    if (p_ < end_ || (left == 0 && !at_end_)) return r;  // the bound came first
    // A pipe, FIFO or terminal gives only what it already holds: the program
    // never waits past its end card for a writer that keeps the deck open.
    struct pollfd ready = {fd_, POLLIN, 0};
    if (!at_end_ && fd_ >= 0 && ::poll(&ready, 1, 0) == 0) {
      r.pending = true;
      return r;
    }
    const ssize_t n = at_end_ ? 0 : fill(left);
    if (n < 0) return r;
    if (n == 0) {
      if (open) card_ends();  // a last card without its line feed
      r.complete = true;
      return r;
    }
  }
}

// The file is new (a temporary) or written through as it stands: nothing to
// cut. Its buffer comes with the first line (see make_room).
Listing::Listing(int fd, bool own_file) : fd_(fd), own_file_(own_file) {}

Listing::~Listing() { close(); }

// A file's buffer starts at 4 KiB and goes straight to kFlushAt and a page
// more once the listing passes that (no buffer of a size between is left
// behind in the heap); it is written out whenever the next lines would pass
// kFlushAt. A listing in memory doubles its buffer. Memory only grows.
void Listing::make_room(size_t n) {
  if (fd_ >= 0 && size_ > 0 && size_ + n > kFlushAt) {
    reserve_blocks();
    flush();
  }
  if (n <= capacity_ - size_) return;
  size_t capacity = capacity_ == 0 ? 4096 : capacity_;
  if (fd_ >= 0 && capacity_ != 0 && capacity < kFlushAt + 4096) capacity = kFlushAt + 4096;
  while (capacity - size_ < n) capacity *= 2;
  std::unique_ptr<char[]> data(new char[capacity]);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

// A long listing's own file has its blocks reserved ahead of the writes, a
// MiB first, then as much again as is reserved: the file system takes them
// in a few large steps instead of a block at a time as each page is written
// (about a sixth of the kernel's cost of writing the file). What is left
// unused past the end is given back when the file is closed. Where the file
// system cannot reserve, the listing is written as it comes.
void Listing::reserve_blocks() {
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
  if (!own_file_ || failed_ || written_ + size_ <= reserved_) return;
  const size_t more = reserved_ > 0 ? reserved_ : size_t{1} << 20;  // reserved_ doubles
  if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(reserved_), static_cast<off_t>(more)) == 0)
    reserved_ += more;
  else
    own_file_ = false;
#endif
}

bool Listing::flush() {
  if (fd_ < 0 || size_ == 0) return !failed_;
  if (watch_) watch_->writing();
  if (!failed_) {
    if (const int e = write_all(fd_, data_.get(), size_); e != 0) fail(e);
  }
  written_ += size_;
  size_ = 0;
  return !failed_;
}

bool Listing::close() {
  if (fd_ < 0) return !failed_;
  flush();
  // The blocks reserved past the end go back; the listing is whole either way.
  if (reserved_ > written_ && !failed_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) reserved_ = 0;
  if (::close(fd_) != 0) fail(errno);
  fd_ = -1;
  return !failed_;
}

void Listing::fail(int e) {
  if (!failed_) error_ = e;
  failed_ = true;
}

}  // namespace estmod
