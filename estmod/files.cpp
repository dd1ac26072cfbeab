// Deck and listing: cards split at line feeds (a CR before the LF dropped),
// listing lines buffered, written out when the buffer fills and at every end.
#include "estmod/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace estmod {
namespace {
Deck* g_deck = nullptr;
Listing* g_listing = nullptr;
}  // namespace

Deck::Deck(std::string text, std::string path) : text_(std::move(text)), path_(std::move(path)) {}

bool Deck::next_card(std::string_view& card) {
  if (pos_ >= text_.size()) return false;
  size_t end = text_.find('\n', pos_);
  size_t next = end == std::string::npos ? text_.size() : end + 1;
  if (end == std::string::npos) end = text_.size();
  size_t len = end - pos_;
  if (len > 0 && text_[pos_ + len - 1] == '\r' && end < text_.size()) --len;
  card = std::string_view(text_).substr(pos_, len);
  pos_ = next;
  ++cards_read_;
  return true;
}

// Only a regular file that already holds something needs cutting; a terminal,
// pipe or device takes the lines as they come. (Cutting an empty file would
// still cost the file system a flush at close.)
Listing::Listing(int fd) : fd_(fd) {
  struct stat st {};
  cut_ = fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0;
  make_room(kFlushAt + 4096);
}

Listing::~Listing() { close(); }

// A file's buffer is written out first; memory only grows.
void Listing::make_room(size_t n) {
  if (fd_ >= 0 && size_ > 0) flush();
  if (n <= capacity_ - size_) return;
  size_t capacity = capacity_ == 0 ? 4096 : capacity_;
  while (capacity - size_ < n) capacity *= 2;
  std::unique_ptr<char[]> data(new char[capacity]);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

bool Listing::flush() {
  if (fd_ < 0 || size_ == 0) return !failed_;
  if (!cut_) {
    if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) fail(errno);
    cut_ = true;
  }
  const char* p = data_.get();
  size_t left = size_;
  while (left > 0 && !failed_) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail(n < 0 ? errno : ENOSPC);
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  size_ = 0;
  return !failed_;
}

bool Listing::close() {
  if (fd_ < 0) return !failed_;
  flush();
  if (::close(fd_) != 0) fail(errno);
  fd_ = -1;
  return !failed_;
}

void Listing::fail(int e) {
  if (!failed_) error_ = e;
  failed_ = true;
}

void bind_units(Deck* d, Listing* l) {
  g_deck = d;
  g_listing = l;
}

BoundUnits::BoundUnits(Deck* deck, Listing* listing) : outer_deck_(g_deck), outer_listing_(g_listing) {
  bind_units(deck, listing);
}
BoundUnits::~BoundUnits() { bind_units(outer_deck_, outer_listing_); }

Deck& deck() { return *g_deck; }
Listing& listing() { return *g_listing; }

}  // namespace estmod
